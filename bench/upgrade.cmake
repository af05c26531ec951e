# The gateway firmware upgrade: packets per second through the worker and the link against the
# fake LAN gateway on loopback, the 10 ms ticks taken out in virtual time; and the byte sum.
add_executable(bench_upgrade ${CMAKE_CURRENT_LIST_DIR}/upgrade_bench.cpp)
target_link_libraries(bench_upgrade PRIVATE gateway fakes benchmark::benchmark_main)
