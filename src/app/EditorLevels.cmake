# Levels are build output: quarry-editor builds every recipe of content/levels into
# ${QR_GENERATED_DIR}/levels, and the generated build list names the boot scene, then them.
file(GLOB QR_LEVEL_RECIPES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/levels/*.json)
list(SORT QR_LEVEL_RECIPES)
file(GLOB QR_LEVEL_INPUTS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/content/templates/*.json ${CMAKE_SOURCE_DIR}/content/materials/*.json)

set(QR_LEVEL_SCENES)
set(QR_BUILD_LIST_SCENES "\"${CMAKE_SOURCE_DIR}/content/scenes/boot.json\"")
foreach(recipe ${QR_LEVEL_RECIPES})
  get_filename_component(name ${recipe} NAME)
  set(scene ${QR_GENERATED_DIR}/levels/${name})
  add_custom_command(OUTPUT ${scene}
    COMMAND quarry-editor build ${recipe} -o ${scene} --content ${QR_CONTENT_DIR}
    DEPENDS quarry-editor ${recipe} ${QR_LEVEL_INPUTS}
    COMMENT "Building level ${name}"
    VERBATIM)
  list(APPEND QR_LEVEL_SCENES ${scene})
  string(APPEND QR_BUILD_LIST_SCENES ",\n    \"levels/${name}\"")
endforeach()

file(GENERATE OUTPUT ${QR_GENERATED_DIR}/build.json
  CONTENT "{\n  \"scenes\": [\n    ${QR_BUILD_LIST_SCENES}\n  ]\n}\n")
add_custom_target(levels ALL DEPENDS ${QR_LEVEL_SCENES})
# The game reads the generated build list first: its levels must exist when it runs.
add_dependencies(quarry-rally levels)
