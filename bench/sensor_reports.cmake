# The hub's sensor-report decoding on the main thread, with and without linkage tasks.
if(LINTEL_WITH_QT)
  add_executable(bench_sensor_reports ${CMAKE_CURRENT_LIST_DIR}/sensor_reports_bench.cpp)
  target_link_libraries(bench_sensor_reports PRIVATE MainInterface benchmark::benchmark)
endif()
