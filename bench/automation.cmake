# The scene editor's device lists and first table fill, for a small and a large gateway.
if(TARGET AutomationScreens)
  add_executable(bench_automation ${CMAKE_CURRENT_LIST_DIR}/automation_bench.cpp)
  target_link_libraries(bench_automation PRIVATE AutomationScreens benchmark::benchmark)
endif()
