qr_add_bench(core_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/CoreBench.cpp LIBS platform_core)
