// Home tiles: rows by screen width, filling, pictures, badges and taps by kind, type and mode.
#include <mutex>
#include <set>
#include <thread>

#include "MainInterface/DetailViewControllers/Device/DeviceCommandQueue.h"
#include "MainInterface/DetailViewControllers/Device/ModeCell.h"
#include "MainInterface/DetailViewControllers/Device/SingleDeviceColorPicker.h"
#include "device_fixture.h"
#include "device_gateway_stage.h"
#include "platform/ui/text_style.h"
#include "support/click_burst.h"
#include "support/screen_checks.h"

using namespace lintel::platform;
using device_test::Bytes;
using device_test::makeDevice;
using lintel::testing::screenshot;
using lintel::testing::tap;

namespace {

class TilesTest : public device_test::GatewayUiTest {
 protected:
  void TearDown() override {
    drainGlobalQueues();
    ModeItemView::destinations() = {};
    delete row;
    GatewayUiTest::TearDown();
  }
  // One row of the list in the screen's view.
  ModeCell* fillRow(const std::vector<TileItem>& list, int rowIndex, unsigned kind) {
    if (!row) {
      row = new ModeCell;
      row->setParent(screen->view());
      row->setGeometry(0, 0, window->width(), 120);
      row->show();
      new device_test::TileRowFollowsWindow(row, window.get(), [this] { fillShown(); });
    }
    shown = list;
    shownRow = rowIndex;
    shownKind = kind;
    fillShown();
    settle();
    stage.mark();
    return row;
  }
  void fillShown() {
    row->fillCellWithInfosArray(&shown, {0, shownRow}, shownKind, window->height() > window->width(), screen);
  }
  ModeItemView* tile(int i) { return row->itemArray().at(i); }
  ModeCell* row = nullptr;
  std::vector<TileItem> shown;
  int shownRow = 0;
  unsigned shownKind = 0;
};

}  // namespace

TEST_F(TilesTest, RowsHoldAsManyTilesAsTheWidthAllows) {
  std::vector<TileItem> devices;
  for (int i = 0; i < 5; ++i) devices.push_back({nullptr, nullptr, makeDevice(0x0002, 0x10 + i, 1, "开关")});
  fillRow(devices, 0, 2);
  EXPECT_EQ(row->maxItemNum(), 2);
  EXPECT_NEAR(row->layoutInPoints().gap, 21.33, 0.01);
  EXPECT_EQ(tile(0)->geometry(), QRect(21, 0, 128, 120));
  EXPECT_EQ(tile(1)->geometry(), QRect(171, 0, 128, 120));
  EXPECT_EQ(tile(1)->objectName(), "tile1001");
  // The third row of five shows one tile and hides the other.
  fillRow(devices, 2, 2);
  EXPECT_TRUE(tile(0)->isVisible());
  EXPECT_FALSE(tile(1)->isVisible());
  EXPECT_EQ(tile(0)->theCurrentTag(), 4);
  // Each filled device tile is registered with the hub.
  EXPECT_EQ(hub->deviceModelViewArray().size(), 3u);
  // An empty list hides every tile; no list leaves the row as it is.
  fillRow({}, 0, 2);
  EXPECT_FALSE(tile(0)->isVisible());
  ModeItemView* before = tile(0);
  row->fillCellWithInfosArray(nullptr, {0, 0}, 2, true, screen);
  EXPECT_EQ(tile(0), before);

  window->resize(768, 1024);
  settle();
  delete row;
  row = nullptr;
  fillRow(devices, 0, 2);
  // 768 would hold six tiles edge to edge: five keep their gaps.
  EXPECT_EQ(row->maxItemNum(), 5);
  EXPECT_NEAR(row->layoutInPoints().gap, 21.33, 0.01);
  EXPECT_EQ(tile(4)->geometry(), QRect(619, 0, 128, 120));
}

TEST_F(TilesTest, DeviceTilesShowNameStateDotAndBadge) {
  auto lamp = makeDevice(0x0102, 0x0101, 1, "彩灯", 1);
  auto lock = makeDevice(0x000A, 0x0102, 1, "门锁", 0);
  lock->setDeviceStatus(0);
  hub->deviceBadgeNumDictinary()[std::to_string(lamp->uId())] = "3";
  hub->deviceBadgeNumDictinary()[std::to_string(lock->uId())] = "0";
  fillRow(tileItems(std::vector<std::shared_ptr<DeviceInfo>>{lamp, lock}), 0, 2);
  EXPECT_EQ(tile(0)->titleLabel()->text(), "彩灯");
  EXPECT_EQ(tile(0)->imageString(), "icon_device_bulb_color_on");
  EXPECT_TRUE(tile(0)->ColorSetButton()->isVisible());
  EXPECT_EQ(tile(0)->badgeView()->badgeValue(), "3");
  EXPECT_EQ(tile(0)->deviceStatusView()->backgroundColor(), QColor(0x30, 0xB0, 0x50));
  EXPECT_EQ(tile(1)->imageString(), "ic_device_doorlock");
  EXPECT_FALSE(tile(1)->ColorSetButton()->isVisible());
  EXPECT_EQ(tile(1)->badgeView()->badgeValue(), "");
  EXPECT_EQ(tile(1)->deviceStatusView()->backgroundColor(), QColor(0xD3, 0xD3, 0xD3));
  EXPECT_EQ(tile(0)->titleLabel()->textColor(), QColor(Qt::black));
  // The picture of the two tiles: taken now, since the tap on the lock below opens the lock
  // screen, which then slides in over them.
  screenshot(window.get(), "tiles_devices");
  // A tile is filled once: a second fill changes neither title nor picture, only the mode colour.
  hub->setTheCurrentLoginMode(1);
  tile(0)->fillItemViewWithInfo({nullptr, nullptr, lock}, 2, screen, 1);
  EXPECT_EQ(tile(0)->titleLabel()->text(), "彩灯");
  EXPECT_EQ(tile(0)->imageString(), "icon_device_bulb_color_on");
  EXPECT_EQ(tile(0)->titleLabel()->textColor(), lintel::platform::kDestructiveColor);  // a red that reads on white
  // The lock shows its tap picture after a tap; the tap clears the badge but not the count.
  hub->setTheCurrentLoginMode(0);
  tap(tile(0)->butt(), QPoint(20, 20));
  EXPECT_EQ(tile(0)->badgeView()->badgeValue(), "");
  EXPECT_EQ(hub->deviceBadgeNumDictinary()[std::to_string(lamp->uId())], "3");
  tap(tile(1)->butt(), QPoint(20, 20));
  EXPECT_EQ(tile(1)->shownPicture(), "icon_device_door_lock");
}

TEST_F(TilesTest, ATapTogglesBySwitchingTheLowestBit) {
  auto sw = makeDevice(0x0002, 0x1234, 0x0B, "开关", 3);
  fillRow(tileItems(std::vector<std::shared_ptr<DeviceInfo>>{sw}), 0, 2);
  EXPECT_EQ(tile(0)->imageString(), "icon_device_switch_pressed");  // state 3 is not 1
  tap(tile(0)->butt(), QPoint(30, 30));
  EXPECT_EQ(sw->deviceState(), 0);
  EXPECT_EQ(tile(0)->shownPicture(), "icon_device_switch_pressed");
  tap(tile(0)->butt(), QPoint(30, 30));
  EXPECT_EQ(sw->deviceState(), 1);
  EXPECT_EQ(tile(0)->shownPicture(), "icon_device_switch_normal");
  const auto cmds = sent(2);
  ASSERT_GE(cmds.size(), 2u);
  EXPECT_EQ(cmds[0], (Bytes{0x82, 0x0D, 0x02, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0x0B, 0, 0, 0x00}));
  EXPECT_EQ(cmds[1][14], 1);
}

TEST_F(TilesTest, TapsThatDoNothing) {
  // Key fobs (zone types 277 and 0), and in manager mode a siren or an unknown type.
  auto fob = makeDevice(0x0402, 0x0201, 1, "遥控器", 0, 277);
  auto zone0 = makeDevice(0x0402, 0x0202, 1, "防区", 0, 0);
  fillRow(tileItems(std::vector<std::shared_ptr<DeviceInfo>>{fob, zone0}), 0, 2);
  int sensorsOpened = 0;
  ModeItemView::destinations().sensor = [&](ZqDefaultViewController*, std::shared_ptr<DeviceInfo>) { ++sensorsOpened; };
  for (int i = 0; i < 2; ++i) {
    const QString before = tile(i)->shownPicture();
    tap(tile(i)->butt(), QPoint(30, 30));
    EXPECT_EQ(tile(i)->shownPicture(), before);
  }
  hub->setTheCurrentLoginMode(1);
  auto siren = makeDevice(0x0403, 0x0203, 1, "警报器", 0);
  auto odd = makeDevice(0x0777, 0x0204, 1, "?", 0);
  fillRow(tileItems(std::vector<std::shared_ptr<DeviceInfo>>{siren, odd}), 0, 2);
  tap(tile(0)->butt(), QPoint(30, 30));
  tap(tile(1)->butt(), QPoint(30, 30));
  EXPECT_EQ(siren->deviceState(), 0);
  drainGlobalQueues();
  EXPECT_TRUE(stage.commandsSinceMark().empty());
  EXPECT_EQ(sensorsOpened, 0);
  EXPECT_EQ(nav->topViewController(), screen);
}

TEST_F(TilesTest, ManagerModeOpensTheControlScreenAndTheColourButtonOpensItToo) {
  auto lamp = makeDevice(0x0105, 0x0301, 1, "彩灯", 1);
  fillRow(tileItems(std::vector<std::shared_ptr<DeviceInfo>>{lamp}), 0, 2);
  hub->setTheCurrentLoginMode(1);
  tap(tile(0)->butt(), QPoint(30, 30));
  advance(400);
  auto* control = dynamic_cast<SingleDeviceColorPicker*>(nav->topViewController());
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->currentDeviceInfo(), lamp);
  EXPECT_EQ(lamp->deviceState(), 1);  // nothing switched
  nav->popViewControllerAnimated(false);
  settle();

  // One tap with the mouse on the window: the button hides as the touch begins and still
  // gets its release; the tile beneath it switches nothing.
  hub->setTheCurrentLoginMode(0);
  stage.mark();
  lintel::testing::windowPress(tile(0)->ColorSetButton());
  EXPECT_FALSE(tile(0)->ColorSetButton()->isVisible());  // hidden for half a second
  lintel::testing::windowRelease(tile(0)->ColorSetButton());
  advance(500);
  EXPECT_TRUE(tile(0)->ColorSetButton()->isVisible());
  advance(100);
  control = dynamic_cast<SingleDeviceColorPicker*>(nav->topViewController());
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->currentDeviceInfo(), lamp);
  EXPECT_EQ(lamp->deviceState(), 1);
  drainGlobalQueues();
  EXPECT_TRUE(stage.commandsSinceMark().empty());
}

// A double or triple click on a colour light's colour button opens one colour screen: the button
// hides as the first touch begins, and the rest of the burst lands on the tile beneath it,
// which in manager mode opens the same screen at once.
TEST_F(TilesTest, AHurriedClickOnTheColourButtonOpensOneColourScreen) {
  auto lamp = makeDevice(0x0105, 0x0301, 1, "彩灯", 1);
  fillRow(tileItems(std::vector<std::shared_ptr<DeviceInfo>>{lamp}), 0, 2);
  hub->setTheCurrentLoginMode(1);
  for (int clicks : {2, 3}) {
    SCOPED_TRACE(std::to_string(clicks) + " clicks");
    const std::size_t before = nav->viewControllers().size();
    lintel::testing::windowClicks(tile(0)->ColorSetButton(), clicks, 40, [&] {
      advance(40);
      settle();
    });
    advance(700);
    settle();
    EXPECT_EQ(nav->viewControllers().size(), before + 1);
    EXPECT_NE(dynamic_cast<SingleDeviceColorPicker*>(nav->topViewController()), nullptr);
    while (nav->viewControllers().size() > before) nav->popViewControllerAnimated(false);
    settle();
    advance(1000);  // the pause before the next burst, the button shown again
    settle();
  }
}

TEST_F(TilesTest, SceneTilesSwitchEverythingOrRunTheScene) {
  auto allOn = std::make_shared<SenceInfo>();
  allOn->setSenceName(std::string("全开"));
  auto allOff = std::make_shared<SenceInfo>();
  allOff->setSenceName(std::string("全关"));
  auto home = std::make_shared<SenceInfo>();
  home->setSenceID(0x0102);
  home->setSenceName(std::string("回家"));
  std::vector<TileItem> scenes = tileItems(std::vector<std::shared_ptr<SenceInfo>>{allOn, allOff, home});
  fillRow(scenes, 0, 0);
  EXPECT_EQ(tile(0)->imageString(), "icon_scene");
  EXPECT_FALSE(tile(0)->deviceStatusView()->isVisible());
  tap(tile(0)->butt(), QPoint(30, 30));
  tap(tile(1)->butt(), QPoint(30, 30));
  auto cmds = sent(2);
  ASSERT_GE(cmds.size(), 2u);
  EXPECT_EQ(cmds[0], (Bytes{0x82, 0x0D, 0x02, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0x01}));
  EXPECT_EQ(cmds[1][14], 0);
  fillRow(scenes, 1, 0);
  tap(tile(0)->butt(), QPoint(30, 30));
  cmds = sent(1);
  ASSERT_GE(cmds.size(), 1u);
  EXPECT_EQ(cmds[0], (Bytes{0x92, 0x02, 0x02, 0x01}));  // run scene 0x0102
  // In manager mode the two built-in entries do nothing.
  hub->setTheCurrentLoginMode(1);
  fillRow(scenes, 0, 0);
  tap(tile(0)->butt(), QPoint(30, 30));
  tap(tile(1)->butt(), QPoint(30, 30));
  drainGlobalQueues();
  EXPECT_TRUE(stage.commandsSinceMark().empty());
  EXPECT_FALSE(LYHudView::defaultHudView()->isShowing());
  hub->setTheCurrentLoginMode(0);
}

TEST_F(TilesTest, GroupTileOpensTheGroupOnlyWhenItHasMembers) {
  auto group = std::make_shared<GroupInfo>();
  group->setGroupID(7);
  group->setGroupName(std::string("客厅"));
  hub->allTheGroupsArray().push_back(group);
  std::vector<std::shared_ptr<GroupInfo>> opened;
  ModeItemView::destinations().groupControl = [&](ZqDefaultViewController*, std::shared_ptr<GroupInfo> g) {
    opened.push_back(g);
  };
  ModeItemView::destinations().groupEditor = [&](ZqDefaultViewController*, std::shared_ptr<GroupInfo> g) {
    opened.push_back(g);
  };
  fillRow(tileItems(hub->allTheGroupsArray()), 0, 1);
  EXPECT_EQ(tile(0)->imageString(), "icon_group");
  tap(tile(0)->butt(), QPoint(30, 30));
  EXPECT_TRUE(LYHudView::defaultHudView()->isShowing());
  advance(1500);
  EXPECT_TRUE(opened.empty());  // no members: a toast instead
  advance(200);  // the HUD's shade, which takes every touch, fades out
  group->deviceArray().push_back(makeDevice(0x0101, 0x0901, 1, "灯"));
  tap(tile(0)->butt(), QPoint(30, 30));
  advance(1500);
  ASSERT_EQ(opened.size(), 1u);
  advance(200);  // the HUD's shade fades out
  // Manager mode: every group's members are asked for; the editor opens once the hub has
  // counted an answer per group (or after 10 s).
  hub->setTheCurrentLoginMode(1);
  tap(tile(0)->butt(), QPoint(30, 30));
  advance(300);
  EXPECT_EQ(opened.size(), 1u);
  hub->setGroupMemberCallBackCount(1);
  advance(300);
  EXPECT_EQ(opened.size(), 2u);
  hub->setTheCurrentLoginMode(0);
}

TEST_F(TilesTest, CustomIconFilesStayInTheDocumentsFolder) {
  auto group = std::make_shared<GroupInfo>();
  group->setGroupName(std::string("../../x"));
  fillRow(tileItems(std::vector<std::shared_ptr<GroupInfo>>{group}), 0, 1);
  const QString path = tile(0)->getTheItemIconPath();
  EXPECT_TRUE(path.endsWith("/Documents/______x_group.png")) << path.toStdString();
  auto custom = makeDevice(0x0162, 0x0A01, 1, "自定义");
  fillRow(tileItems(std::vector<std::shared_ptr<DeviceInfo>>{custom}), 0, 2);
  EXPECT_TRUE(tile(0)->getTheItemIconPath().endsWith(QString("/Documents/%1_device.png").arg(custom->uId())));
  EXPECT_EQ(tile(0)->shownPicture(), "icon_device_transmission");
}

TEST_F(TilesTest, GalleryScreenshot) {
  window->resize(768, 1024);
  settle();
  struct T {
    std::uint16_t id, zone;
    std::uint8_t state;
    const char* name;
  } types[] = {{0x0002, 0, 1, "开关"},       {0x0002, 0, 0, "开关 关"},   {0x0009, 0, 1, "插座"},
               {0x0009, 0, 0, "插座 关"},    {0x0101, 0, 1, "调光灯"},    {0x0110, 0, 0, "色温灯 关"},
               {0x0102, 0, 1, "彩灯"},       {0x0105, 0, 0, "彩灯 关"},   {0x0202, 0, 1, "窗帘 开"},
               {0x0202, 0, 0, "窗帘 关"},    {0x000A, 0, 0, "门锁"},      {0x0004, 0, 0, "场景开关"},
               {0x0060, 0, 0, "门磁"},       {0x0106, 0, 0, "光照"},      {0x0107, 0, 0, "人体"},
               {0x0161, 0, 0, "红外转发"},   {0x0162, 0, 0, "自定义"},    {0x0302, 0, 0, "温湿度"},
               {0x0308, 0, 0, "燃气"},       {0x0309, 0, 0, "PM2.5"},     {0x0310, 0, 0, "烟雾"},
               {0x0402, 42, 0, "水浸"},      {0x0402, 44, 0, "紧急按钮"}, {0x0402, 45, 0, "震动"},
               {0x0402, 277, 0, "遥控器"},   {0x0402, 549, 0, "报警"},    {0x0402, 32769, 0, "一氧化碳"},
               {0x0403, 0, 1, "声光报警"},   {0x0403, 0, 0, "声光 响"},   {0x7777, 0, 0, "未知"}};
  std::vector<std::shared_ptr<DeviceInfo>> devices;
  int n = 0;
  for (const T& t : types) {
    devices.push_back(makeDevice(t.id, 0x0C00 + n, 1, t.name, t.state, t.zone));
    if (n % 7 == 3) devices.back()->setDeviceStatus(0);
    ++n;
  }
  hub->deviceBadgeNumDictinary()[std::to_string(devices[6]->uId())] = "2";
  const std::vector<TileItem> list = tileItems(devices);
  std::vector<std::unique_ptr<ModeCell>> rows;
  for (int r = 0; r < 6; ++r) {  // five tiles to a 768-point row
    auto cell = std::make_unique<ModeCell>();
    cell->setParent(screen->view());
    cell->setGeometry(0, 10 + 124 * r, 768, 120);
    cell->fillCellWithInfosArray(&list, {0, r}, 2, true, screen);
    cell->show();
    rows.push_back(std::move(cell));
  }
  settle();
  // Every device has its tile in the rows, each with its name and a picture, whole on screen.
  std::vector<ModeItemView*> shown;
  for (const auto& row : rows)
    for (const auto& tile : row->itemArray())
      if (tile && tile->isVisible()) shown.push_back(tile);
  ASSERT_EQ(shown.size(), devices.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(types[i].name);
    EXPECT_TRUE(lintel::testing::shownInside(shown[i], window.get()));
    EXPECT_TRUE(lintel::testing::shownInside(shown[i]->titleLabel(), window.get()));
    EXPECT_EQ(shown[i]->titleLabel()->text(), QString::fromUtf8(types[i].name));
    EXPECT_TRUE(lintel::testing::shownInside(shown[i]->imageView(), window.get()));
  }
  EXPECT_TRUE(lintel::testing::notBlank(window->grab().toImage()));
  EXPECT_TRUE(lintel::testing::notBlank(QImage(screenshot(window.get(), "tiles_gallery"))));
}

TEST_F(TilesTest, APressPaintsTheTileAndTheGroundComesBackAfterTheTouch) {
  fillRow(tileItems(std::vector<std::shared_ptr<DeviceInfo>>{makeDevice(0x0107, 0x0B01, 1, "人体")}), 0, 2);
  auto ground = [&] { return tile(0)->grab().toImage().pixelColor(3, 3); };
  lintel::testing::windowPress(tile(0)->butt(), QPoint(30, 30));
  EXPECT_GT(ground().red(), 200);
  EXPECT_LT(ground().blue(), 100);  // yellow under the nearly clear button
  lintel::testing::windowRelease(tile(0)->butt(), QPoint(30, 30));
  advance(299);
  EXPECT_LT(ground().blue(), 100);
  advance(1);
  EXPECT_GT(ground().blue(), 200);
}

TEST(DeviceCommandQueue, BlocksRunInTheOrderTheyWereQueuedOffTheCallingThread) {
  lintel::device::DeviceCommandQueue queue;
  std::mutex mutex;
  std::vector<int> ran;
  std::set<std::thread::id> threads;
  for (int i = 0; i < 500; ++i) {
    queue.async([&, i] {
      std::lock_guard<std::mutex> lock(mutex);
      ran.push_back(i);
      threads.insert(std::this_thread::get_id());
    });
  }
  drainGlobalQueues();
  EXPECT_EQ(queue.pending(), 0u);
  ASSERT_EQ(ran.size(), 500u);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(ran[i], i);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}
