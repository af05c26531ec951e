# The cloud history client: reading column-wise answers into records (Qt).
if(LINTEL_WITH_QT)
  add_executable(bench_history ${CMAKE_CURRENT_LIST_DIR}/history_bench.cpp)
  target_link_libraries(bench_history PRIVATE sensor benchmark::benchmark_main)
endif()
