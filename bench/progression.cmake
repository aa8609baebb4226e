qr_add_bench(progression_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProgressionBench.cpp LIBS progression platform_analytics)
