// main() of the lock record screen tests: a fresh application home, the Chinese string table
// (unless LINTEL_LANG names another),
// the UTC time zone (record times read as written), screens off screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <ctime>

#include "support/outside_services.h"
#include "support/temp_dir.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  lintel::testing::TempDir home;
  ::setenv("LINTEL_HOME", home.path().c_str(), 1);
  if (!std::getenv("LINTEL_LANG")) ::setenv("LINTEL_LANG", "zh-Hans", 1);
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  lintel::testing::isolateOutsideServices();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
