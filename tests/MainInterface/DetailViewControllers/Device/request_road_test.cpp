// The road of one request: a tap on a device tile toggles the device at the fake gateway, and
// the gateway's state report comes back through the link and the hub to the tile (when the
// tab refills its rows) and to the open control screen.
#include "MainInterface/DetailViewControllers/Device/ModeCell.h"
#include "MainInterface/DetailViewControllers/Device/SingleDeviceColorPicker.h"
#include "device_fixture.h"
#include "device_gateway_stage.h"
#include "platform/strings.h"
#include "support/patience.h"

using namespace lintel::platform;
using device_test::Bytes;
using device_test::makeDevice;
using lintel::testing::screenshot;
using lintel::testing::tap;
using std::chrono::milliseconds;

namespace {

class RequestRoadTest : public device_test::GatewayUiTest {
 protected:
  // What the device tab does on a reload: refill the row from the hub's list.
  void refill() {
    list = tileItems(hub->allTheDevicesArray());
    row->fillCellWithInfosArray(&list, {0, 0}, 2, true, screen);
    settle();
  }
  ModeItemView* tile() { return row->itemArray().at(0); }

  ModeCell* row = nullptr;
  std::vector<TileItem> list;
};

}  // namespace

TEST_F(RequestRoadTest, ATileTapSwitchesTheDeviceAndTheReportComesBackToTileAndControlScreen) {
  auto lamp = makeDevice(0x0102, 0x4A21, 0x0B, "餐厅彩灯", 0);
  hub->allTheDevicesArray().push_back(lamp);
  row = new ModeCell;
  row->setParent(screen->view());
  row->setGeometry(0, 0, window->width(), 120);
  row->show();
  new device_test::TileRowFollowsWindow(row, window.get(),
                                        [this] { row->fillCellWithInfosArray(&list, {0, 0}, 2, true, screen); });
  refill();
  EXPECT_EQ(tile()->shownPicture(), "icon_device_bulb_color_off");

  // 1. The tap: the gateway receives the 15-byte state command.
  stage.mark();
  tap(tile()->butt(), QPoint(30, 30));
  ASSERT_TRUE(stage.waitForCommands(1));
  EXPECT_EQ(stage.commandsSinceMark()[0], (Bytes{0x82, 0x0D, 0x02, 0x21, 0x4A, 0, 0, 0, 0, 0, 0, 0x0B, 0, 0, 0x01}));
  EXPECT_EQ(tile()->shownPicture(), "icon_device_bulb_color_on");  // at once, before any report

  // 2. The light did not come on: the gateway reports state 0. The hub stores it; the tab's
  //    refill shows it on the new tile.
  stage.reportValue(7, 0x4A21, 0x0B, 0);
  ASSERT_TRUE(loop.runUntil([&] { return lamp->deviceState() == 0; }, lintel::testing::kPatience));
  refill();
  EXPECT_EQ(tile()->shownPicture(), "icon_device_bulb_color_off");

  // 3. With the control screen open (from the tile's colour button), the next tap and the
  //    gateway's answer reach the screen's switch and state text.
  tap(tile()->ColorSetButton());
  advance(600);
  settle();
  auto* control = dynamic_cast<SingleDeviceColorPicker*>(nav->topViewController());
  ASSERT_NE(control, nullptr);
  ASSERT_EQ(hub->stateChangedDelegate(), control);
  EXPECT_FALSE(control->onOffSwitch()->isOn());
  stage.mark();
  tile()->touchUpInside();  // the tile lies under the control screen: its tap action
  ASSERT_TRUE(stage.waitForCommands(1));
  EXPECT_EQ(stage.commandsSinceMark()[0][14], 1);
  stage.reportValue(7, 0x4A21, 0x0B, 1);
  ASSERT_TRUE(loop.runUntil([&] { return control->onOffSwitch()->isOn(); }, lintel::testing::kPatience));
  const QString on = QString::fromStdString(lintel::platform::localizedString("deviceStateOn"));
  EXPECT_EQ(control->stateLabel()->text(), QString(on).replace("%@", QString::fromStdString(lamp->deviceName().value_or(""))));
  advance(300);
  screenshot(window.get(), "road_control_screen_after_report");

  // 4. Back on the tab, the refill shows the reported state.
  nav->popViewControllerAnimated(false);
  settle();
  refill();
  EXPECT_EQ(tile()->shownPicture(), "icon_device_bulb_color_on");
  screenshot(window.get(), "road_tile_after_report");
  delete row;
}
