# Lock record files: adding one record (read, insert, cap, atomic write) to a full and to a
# small file, and merging 100 to 3,000 fetched records into a file of as many (and in memory).
if(LINTEL_WITH_QT)
  add_executable(bench_doorlock ${CMAKE_CURRENT_LIST_DIR}/doorlock_bench.cpp)
  target_link_libraries(bench_doorlock PRIVATE doorlock benchmark::benchmark_main)
endif()
