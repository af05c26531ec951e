# Code-set matching at a tap: one step of a matching screen (the test frame built and queued),
# "next" pressed through the window on an open matching screen at three sizes of the code-set
# list, and the opening of the brand choice, with the sample library and with lists of a real
# library's size.
if(TARGET IRScreens)
  add_executable(bench_ir_match ${CMAKE_CURRENT_LIST_DIR}/ir_match_bench.cpp)
  target_include_directories(bench_ir_match PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  target_link_libraries(bench_ir_match PRIVATE IRScreens Qt6::Test benchmark::benchmark)
  add_dependencies(bench_ir_match ir_library_bundle)
endif()
