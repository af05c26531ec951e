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

  // A double click opens the screen once: the second click lands on the tab while it slides
  // away under the new screen.
  ModeItemView* tile = ModeItemView::instanceModeItemView();
  tile->setParent(tab->view());
  tile->fillItemViewWithInfo({nullptr, nullptr, theTransponder}, 2, tab, 0);
  tile->show();
  lintel::testing::windowDoubleClick(tile->butt(), QPoint(20, 20));
  settle();
  advance(400);
  ASSERT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_NE(dynamic_cast<IRDeviceViewController*>(nav->topViewController()), nullptr);
  // Once the push has ended, the tab below takes touches again.
  nav->popViewControllerAnimated(false);
  settle();
  lintel::testing::tap(tile->butt(), QPoint(20, 20));
  settle();
  advance(400);
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  nav->popViewControllerAnimated(false);
  settle();
  delete tile;

  hub->setTheCurrentLoginMode(0);
  hub->deviceModelViewArray().clear();
  ModeItemView::destinations() = {};
}
