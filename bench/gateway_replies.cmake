# Reply parsing on the reader thread's path, up to the main-queue post.
add_executable(bench_gateway_replies ${CMAKE_CURRENT_LIST_DIR}/gateway_replies_bench.cpp)
target_link_libraries(bench_gateway_replies PRIVATE gateway benchmark::benchmark_main)
