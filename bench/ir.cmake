# Infrared data: the learned-code conversion (runs on the main thread when a key is learned).
add_executable(bench_ir ${CMAKE_CURRENT_LIST_DIR}/ir_bench.cpp)
target_link_libraries(bench_ir PRIVATE irdata benchmark::benchmark_main)
