# Device control: a tap on a device tile to the state command arriving at the fake gateway
# (through the cloud relay fake, on loopback); median and 99th percentile.
if(TARGET device)
  add_executable(bench_device_control ${CMAKE_CURRENT_LIST_DIR}/device_control_bench.cpp)
  target_include_directories(bench_device_control PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(bench_device_control PRIVATE device fakes benchmark::benchmark)
endif()
