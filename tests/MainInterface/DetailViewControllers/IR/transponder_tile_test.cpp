// The transponder's tile on the device tab opens its infrared devices.
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Device/ModeItemView.h"
#include "MainInterface/DetailViewControllers/IR/IRDeviceViewController.h"
#include "MainInterface/HubAppBridge.h"
#include "ir_screens_fixture.h"

using namespace ir_test;

TEST_F(IRScreensTest, TheTransponderTilePushesTheDeviceScreenAndRecordsIt) {
  writeStore({room("卧室", 0, {device("电视", 6)})});
  auto* hub = DetailTabBarViewController::defaultDetailTabBarViewController();
  connectHubToApplication(hub);
  auto* tab = new ZqDefaultViewController;
  show(tab);
  for (std::uint64_t mode : {0u, 1u}) {
    hub->setTheCurrentLoginMode(mode);
    ModeItemView* tile = ModeItemView::instanceModeItemView();
    tile->setParent(tab->view());
    tile->fillItemViewWithInfo({nullptr, nullptr, theTransponder}, 2, tab, 0);
    tile->show();
    lintel::testing::tap(tile->butt(), QPoint(20, 20));
    settle();
    auto* screen = dynamic_cast<IRDeviceViewController*>(nav->topViewController());
    ASSERT_NE(screen, nullptr) << mode;
    EXPECT_EQ(app->theCurrentIRSceneVC(), screen);
    EXPECT_EQ(screen->currentIRDeviceInfo(), theTransponder);
    EXPECT_EQ(screen->iRUString(), "IR70196");
    ASSERT_EQ(screen->tiles().size(), 1u);
    EXPECT_EQ(screen->tiles()[0]->currentTitle(), "电视");
    nav->popViewControllerAnimated(false);
    settle();
    delete tile;
  }
  // Popped and gone, the screen leaves no reference behind.
  EXPECT_EQ(app->theCurrentIRSceneVC(), nullptr);
  hub->setTheCurrentLoginMode(0);
  hub->deviceModelViewArray().clear();
  ModeItemView::destinations() = {};
}
