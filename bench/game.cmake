qr_add_bench(game_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/GameBench.cpp LIBS game_runner)
target_compile_definitions(game_bench PRIVATE QR_BUILD_LIST="${QR_GENERATED_DIR}/build.json")
# It plays the built levels.
add_dependencies(game_bench levels)
