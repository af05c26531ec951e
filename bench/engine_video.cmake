# The video engine's live path (unpacketise, decode, draw on the display) against the
# ffmpeg tool decoding the same stream on one thread.
add_executable(bench_engine_video ${CMAKE_CURRENT_LIST_DIR}/engine_video_bench.cpp)
target_include_directories(bench_engine_video PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_engine_video PRIVATE viewer_display viewer_video viewer_utils benchmark::benchmark_main)
set_target_properties(bench_engine_video PROPERTIES AUTOMOC OFF)
