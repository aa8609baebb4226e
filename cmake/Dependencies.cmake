# Every library comes from Debian: its packages (scripts/install-deps.sh), and Bullet built from
# its source package (cmake/Bullet.cmake); nothing else is downloaded.
# The engine layer links the qr:: targets, the same names in the native and the web build.
if(EMSCRIPTEN)
  include(${CMAKE_CURRENT_LIST_DIR}/WebDependencies.cmake)
  return()
endif()

find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(glm REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(QR_SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2)
pkg_check_modules(QR_EPOXY REQUIRED IMPORTED_TARGET GLOBAL epoxy)
pkg_check_modules(QR_EGL REQUIRED IMPORTED_TARGET GLOBAL egl)
pkg_check_modules(QR_STB REQUIRED IMPORTED_TARGET GLOBAL stb)
add_library(qr::sdl2 ALIAS PkgConfig::QR_SDL2)
include(${CMAKE_CURRENT_LIST_DIR}/Bullet.cmake)
add_library(qr::stb ALIAS PkgConfig::QR_STB)
add_library(qr_gl INTERFACE)
target_link_libraries(qr_gl INTERFACE PkgConfig::QR_EPOXY PkgConfig::QR_EGL)
add_library(qr::gl ALIAS qr_gl)

if(QR_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(QR_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# glm's headers trip -Wpedantic in places; mark them as system headers.
if(TARGET glm::glm)
  set(QR_GLM glm::glm)
else()
  add_library(qr_glm INTERFACE)
  target_include_directories(qr_glm SYSTEM INTERFACE ${GLM_INCLUDE_DIRS})
  set(QR_GLM qr_glm)
endif()
