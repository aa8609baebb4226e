# The web build (emscripten). Its toolchain searches only its own sysroot, so every library is
# named here: SDL2 and Bullet from the prefix scripts/web-deps.sh fills from Debian's sources,
# the header-only libraries from Debian's include folders through a folder of links (the
# system include folder itself would pull in glibc's headers).
set(QR_WEB_PREFIX "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "SDL2 and Bullet built for the web")
if(NOT EXISTS "${QR_WEB_PREFIX}/lib/libSDL2.a" OR NOT EXISTS "${QR_WEB_PREFIX}/lib/libBulletDynamics.a")
  message(FATAL_ERROR "No web libraries in ${QR_WEB_PREFIX}: run scripts/web-deps.sh first")
endif()

set(QR_WEB_INCLUDE "${CMAKE_BINARY_DIR}/web-include")
file(MAKE_DIRECTORY "${QR_WEB_INCLUDE}")
foreach(lib nlohmann glm stb)
  if(NOT EXISTS "${QR_WEB_INCLUDE}/${lib}")
    file(CREATE_LINK "/usr/include/${lib}" "${QR_WEB_INCLUDE}/${lib}" SYMBOLIC)
  endif()
endforeach()

# emcc runs node for its JavaScript steps: Debian's acorn, and no built-in fetch.
set(QR_WEB_ENV "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs NODE_OPTIONS=--no-experimental-fetch")
set_property(GLOBAL PROPERTY RULE_LAUNCH_COMPILE "${QR_WEB_ENV}")
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${QR_WEB_ENV}")

add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# This emscripten's C++ library has coroutines only as <experimental/coroutine>, and says so.
add_compile_options(-Wno-deprecated-experimental-coroutine)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${QR_WEB_INCLUDE}")
add_library(qr_glm INTERFACE)
target_include_directories(qr_glm SYSTEM INTERFACE "${QR_WEB_INCLUDE}")
set(QR_GLM qr_glm)

add_library(qr_sdl2 INTERFACE)
target_include_directories(qr_sdl2 SYSTEM INTERFACE "${QR_WEB_PREFIX}/include" "${QR_WEB_PREFIX}/include/SDL2")
target_link_libraries(qr_sdl2 INTERFACE "${QR_WEB_PREFIX}/lib/libSDL2.a")
add_library(qr::sdl2 ALIAS qr_sdl2)

add_library(qr_bullet INTERFACE)
target_include_directories(qr_bullet SYSTEM INTERFACE "${QR_WEB_PREFIX}/include/bullet")
foreach(lib BulletDynamics BulletCollision LinearMath)
  target_link_libraries(qr_bullet INTERFACE "${QR_WEB_PREFIX}/lib/lib${lib}.a")
endforeach()
add_library(qr::bullet ALIAS qr_bullet)

add_library(qr_stb INTERFACE)
target_include_directories(qr_stb SYSTEM INTERFACE "${QR_WEB_INCLUDE}")
add_library(qr::stb ALIAS qr_stb)

# WebGL 2 only: what the drawing code asks of OpenGL ES 3.0.
add_library(qr_gl INTERFACE)
target_link_options(qr_gl INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
add_library(qr::gl ALIAS qr_gl)
