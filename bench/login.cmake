# The login screen: reading QR codes from camera frames and picture files with zbar.
if(LINTEL_WITH_QT)
  pkg_check_modules(QRENCODE_BENCH REQUIRED IMPORTED_TARGET libqrencode)
  add_executable(bench_login ${CMAKE_CURRENT_LIST_DIR}/login_bench.cpp)
  target_include_directories(bench_login PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(bench_login PRIVATE MainInterface PkgConfig::QRENCODE_BENCH benchmark::benchmark)
endif()
