qr_add_bench(physics_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhysicsBench.cpp LIBS platform_physics)
