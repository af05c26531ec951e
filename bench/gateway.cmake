# The gateway link: one command from the call to the socket, and the call alone, against a
# bare pipe write.
add_executable(bench_gateway ${CMAKE_CURRENT_LIST_DIR}/gateway_bench.cpp)
target_link_libraries(bench_gateway PRIVATE gateway fakes benchmark::benchmark)
# The benchmark counts allocations with its own operator new over malloc; GCC cannot see that
# the matching operator delete frees with free.
target_compile_options(bench_gateway PRIVATE -Wno-mismatched-new-delete)
