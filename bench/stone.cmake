qr_add_bench(stone_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/StoneBench.cpp LIBS editor)
