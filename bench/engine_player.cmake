# The player: time from the first media packet on the path to the first picture at the display,
# over each of the three paths on loopback (the ffmpeg tool's H.264 RTP stream as the viewer).
add_executable(bench_engine_player ${CMAKE_CURRENT_LIST_DIR}/engine_player_bench.cpp)
target_include_directories(bench_engine_player PRIVATE ${CMAKE_SOURCE_DIR}/tests
                           ${CMAKE_SOURCE_DIR}/tests/viewer/qelto_player)
target_link_libraries(bench_engine_player PRIVATE viewer_qelto_player fakes benchmark::benchmark_main)
set_target_properties(bench_engine_player PROPERTIES AUTOMOC OFF)
