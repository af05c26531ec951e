# The gateway command set: cost of one command operation (payload build and one record into the
# send pipe), and of building a payload alone.
add_executable(bench_gateway_commands ${CMAKE_CURRENT_LIST_DIR}/gateway_commands_bench.cpp)
target_link_libraries(bench_gateway_commands PRIVATE gateway fakes benchmark::benchmark_main)
# The benchmark counts allocations with its own operator new over malloc; GCC cannot see that
# the matching operator delete frees with free.
target_compile_options(bench_gateway_commands PRIVATE -Wno-mismatched-new-delete)
