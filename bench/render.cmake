qr_add_bench(render_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/RenderBench.cpp LIBS platform_input)
