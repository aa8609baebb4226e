qr_add_bench(audio_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/AudioBench.cpp LIBS feedback platform_audio)
