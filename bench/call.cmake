# Calls: time from opening a call to the first picture at the display, over each path on
# loopback (kit API, fake cloud and simulated viewer, coturn, fake TURN and relay servers).
if(LINTEL_WITH_QT AND TARGET viewer_qelto_player AND TARGET viewer_call)
  add_executable(bench_call ${CMAKE_CURRENT_LIST_DIR}/call_bench.cpp)
  target_include_directories(bench_call PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  target_link_libraries(bench_call PRIVATE viewer_call fakes_qt fakes Qt6::Test benchmark::benchmark)
endif()
