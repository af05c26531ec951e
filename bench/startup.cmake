# Cold start: the lintel program from its start to its login window painted, beside a bare Qt
# window program started the same way in the same run.
if(LINTEL_WITH_QT)
  add_executable(startup_bare_window ${CMAKE_CURRENT_LIST_DIR}/startup_bare_window.cpp)
  target_link_libraries(startup_bare_window PRIVATE Qt6::Widgets)
  add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
  target_link_libraries(bench_startup PRIVATE benchmark::benchmark)
  target_compile_definitions(bench_startup PRIVATE LINTEL_APP="$<TARGET_FILE:lintel>"
                                                   LINTEL_BARE_WINDOW="$<TARGET_FILE:startup_bare_window>")
  add_dependencies(bench_startup lintel startup_bare_window)
endif()
