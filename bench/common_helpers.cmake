# The shared helpers: pinyin ordering, first letters, emoji walk, mobile-number patterns.
add_executable(bench_common_helpers ${CMAKE_CURRENT_LIST_DIR}/common_helpers_bench.cpp)
target_link_libraries(bench_common_helpers PRIVATE common_helpers benchmark::benchmark_main)
