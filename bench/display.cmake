# The live view: decoding, conversion and drawing of a call's pictures into the phone-sized
# view, against the decoding alone, and the drawing through Qt's scaling for comparison.
if(LINTEL_WITH_QT AND TARGET viewer_display)
  add_executable(bench_display ${CMAKE_CURRENT_LIST_DIR}/display_bench.cpp)
  target_include_directories(bench_display PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  target_link_libraries(bench_display PRIVATE viewer_display viewer_video viewer_utils Qt6::Gui benchmark::benchmark)
endif()
