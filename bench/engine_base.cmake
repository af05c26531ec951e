# The media engine's base: STUN codec, timer heap, packet pool.
add_executable(bench_engine_base ${CMAKE_CURRENT_LIST_DIR}/engine_base_bench.cpp)
target_link_libraries(bench_engine_base PRIVATE viewer_stun viewer_utils benchmark::benchmark_main)
set_target_properties(bench_engine_base PROPERTIES AUTOMOC OFF)
