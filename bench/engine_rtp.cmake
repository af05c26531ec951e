# The media engine's RTP path: muxer and demuxer throughput, and frames over the TCP TURN peer.
add_executable(bench_engine_rtp ${CMAKE_CURRENT_LIST_DIR}/engine_rtp_bench.cpp)
target_include_directories(bench_engine_rtp PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_engine_rtp PRIVATE viewer_muxer viewer_demuxer viewer_transports fakes
                      benchmark::benchmark_main)
set_target_properties(bench_engine_rtp PROPERTIES AUTOMOC OFF)
