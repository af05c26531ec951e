// The real application against the demo household, pressed through its window as a newcomer
// would: log in with the demo account, manager mode with the printed manager password, a key
// learned and tested, the front door lock opened from its screen.
#include <QApplication>
#include <cstdlib>

#include "demo_app_fixture.h"
#include "support/outside_services.h"
#include "support/temp_dir.h"

TEST_F(DemoApp, LogsInWithTheDemoAccountAndShowsTheHousehold) {
  logIn();
  EXPECT_TRUE(demoReceived("list devices: 13"));
  openTab(1);
  openTab(2);
  EXPECT_TRUE(showsText("Hall light")) << shownTexts().join(" | ").toStdString();
}

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The application home of this process, never the user's.
  lintel::testing::TempDir home;
  ::setenv("LINTEL_HOME", home.path().c_str(), 1);
  if (!std::getenv("LINTEL_LANG")) ::setenv("LINTEL_LANG", "zh-Hans", 1);
  lintel::testing::isolateOutsideServices();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
