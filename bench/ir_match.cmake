# Code-set matching at a tap: one step of a matching screen (the code-set list read anew, the
# test frame built and queued) and the opening of the brand choice, each with the sample library
# and with lists of a real library's size.
if(TARGET IRScreens)
  add_executable(bench_ir_match ${CMAKE_CURRENT_LIST_DIR}/ir_match_bench.cpp)
  target_include_directories(bench_ir_match PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(bench_ir_match PRIVATE IRScreens benchmark::benchmark)
  add_dependencies(bench_ir_match ir_library_bundle)
endif()
