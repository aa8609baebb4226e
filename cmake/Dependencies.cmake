# Every library comes from Debian's packages (scripts/install-deps.sh); nothing is downloaded.
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(glm REQUIRED)
find_package(Threads REQUIRED)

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
