# The live view: decoding, drawing and the Qt view's paint of a call's pictures in the
# phone-sized window, against the decoding alone, and the drawing through Qt's scaling for
# comparison.
if(LINTEL_WITH_QT AND TARGET viewer_display_qt)
  add_executable(bench_display ${CMAKE_CURRENT_LIST_DIR}/display_bench.cpp)
  target_include_directories(bench_display PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  find_package(Qt6 REQUIRED COMPONENTS Gui Widgets)
  target_link_libraries(bench_display PRIVATE viewer_display_qt viewer_display viewer_video viewer_utils Qt6::Gui
                                              Qt6::Widgets benchmark::benchmark)
endif()
