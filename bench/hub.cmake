# The hub's report handling on the main thread.
if(LINTEL_WITH_QT)
  add_executable(bench_hub ${CMAKE_CURRENT_LIST_DIR}/hub_bench.cpp)
  target_link_libraries(bench_hub PRIVATE MainInterface benchmark::benchmark)
endif()
