// main() for GoogleTest programs that need Qt's event loop: a fresh application home in a
// temporary folder, a QCoreApplication, and the platform's main queue bound to it. Include
// it in exactly one source file of the test program.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>

#include "platform/qt/qt_main_queue.h"
#include "support/temp_dir.h"
#include "support/outside_services.h"

int main(int argc, char** argv) {
  lintel::testing::TempDir home;
  ::setenv("LINTEL_HOME", home.path().c_str(), 1);
  lintel::testing::isolateOutsideServices();
  QCoreApplication app(argc, argv);
  lintel::platform::QtMainQueue mainQueue;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
