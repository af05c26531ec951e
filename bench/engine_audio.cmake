# The media engine's audio: talk-back encoding and playback decoding per 200 ms buffer.
add_executable(bench_engine_audio ${CMAKE_CURRENT_LIST_DIR}/engine_audio_bench.cpp)
target_link_libraries(bench_engine_audio PRIVATE viewer_audio viewer_utils benchmark::benchmark_main)
set_target_properties(bench_engine_audio PROPERTIES AUTOMOC OFF)
