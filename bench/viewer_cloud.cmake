# The viewer kit's cloud code: QR pictures and message models (Qt).
if(LINTEL_WITH_QT)
  add_executable(bench_viewer_cloud ${CMAKE_CURRENT_LIST_DIR}/viewer_cloud_bench.cpp)
  target_link_libraries(bench_viewer_cloud PRIVATE viewer_call benchmark::benchmark_main)
endif()
