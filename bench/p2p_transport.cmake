# The peer-to-peer UDP transport: media through two punched transports on loopback.
add_executable(bench_p2p_transport ${CMAKE_CURRENT_LIST_DIR}/p2p_transport_bench.cpp)
target_link_libraries(bench_p2p_transport PRIVATE viewer_transports benchmark::benchmark_main)
set_target_properties(bench_p2p_transport PROPERTIES AUTOMOC OFF)
