# The picture pager opening on 20 / 200 / 2,000 snapshots (640 x 480 JPEG, files on the phone):
# time to the page on show and the memory it holds, beside decoding every page or only three on
# the main thread; the snapshot gallery filling and scrolling its cells, whole files beside
# decoding at cell size.
if(LINTEL_WITH_QT)
  add_executable(bench_divirad ${CMAKE_CURRENT_LIST_DIR}/divirad_bench.cpp)
  target_include_directories(bench_divirad PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(bench_divirad PRIVATE divirad benchmark::benchmark)
endif()
