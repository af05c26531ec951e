// Screenshots of the device tab in the hub with the fake gateway's devices. This file comes
// last in the test program: its scripted device list answers every later device request.
#include <gtest/gtest.h>

#include <map>

#include "MainInterface/DetailViewControllers/Device/DeviceViewController.h"
#include "MainInterface/DetailViewControllers/Device/device_tab_fixture.h"
#include "app/NaviTitleButton.h"
#include "platform/strings.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/user_defaults.h"
#include "MainInterface/DetailViewControllers/Device/ModeItemView.h"
#include "Common/Helpers/DeviceControlRules.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/table_view.h"
#include "support/long_names.h"

using namespace lintel::platform;
using namespace device_tab_test;

namespace {
constexpr std::uint8_t kDevices = 0x81;
}  // namespace

// In manager mode one click on the bar's button of the group tab and of the scene tab, through
// the window, opens the screen that creates one.
TEST_F(DeviceTabTest, OneClickOnTheGroupAndSceneTabsBarButtonOpensItsScreen) {
  hub->initTabBarWithViewControllers();
  show(hub);
  hub->setTheCurrentLoginMode(1);
  for (int index : {0, 1}) {
    SCOPED_TRACE(index);
    hub->setSelectedIndex(index);
    hub->reloadTheDetailsTableView();
    settle();
    advance(500);
    QWidget* button = nullptr;
    for (auto* w : nav->navigationBar()->findChildren<QWidget*>(index == 0 ? "groupEditButton" : "sceneEditButton"))
      if (w->isVisible()) button = w;
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(qobject_cast<Button*>(button)->title(), QString::fromStdString(localizedString("add")));
    lintel::testing::tap(button);
    settle();
    advance(3000);
    EXPECT_NE(nav->topViewController(), hub);
    nav->popToRootViewControllerAnimated(false);
    settle();
    advance(500);
  }
  hub->setTheCurrentLoginMode(0);
  hub->setSelectedIndex(0);
  settle();
}

// The hub with its five tabs, the device tab selected, showing the fake gateway's devices.
TEST_F(DeviceTabTest, ScreenshotsOfTheTabWithTheGatewaysDevices) {
  UserDefaults::standardUserDefaults().setObject(Value("YES"), DeviceViewController::kPushRemindedKey);
  auto& relay = GatewayStage::shared().relay();
  relay.replyTo(kDevices, deviceRecord(0x1001, 1, 0x0101, "客厅灯", 1) + deviceRecord(0x1002, 1, 0x0102, "彩灯", 0) +
                              deviceRecord(0x1003, 1, 0x0009, "插座", 1) + deviceRecord(0x1004, 1, 0x0202, "窗帘", 1) +
                              deviceRecord(0x1005, 1, 0x0402, "门磁", 0, 21) +
                              deviceRecord(0x1006, 1, 0x0302, "温湿度", 0) + deviceRecord(0x1007, 1, 0x000A, "大门锁", 0) +
                              deviceRecord(0x1008, 1, 0x0000, "开关", 1) + deviceRecord(0x1009, 1, 0x0161, "红外", 0));
  hub->initTabBarWithViewControllers();
  show(hub);
  hub->setSelectedIndex(2);
  settle();
  auto* tab = qobject_cast<DeviceViewController*>(hub->selectedViewController());
  ASSERT_NE(tab, nullptr);
  inOneList(tab);
  // The tab asks for the devices 2 s after it opens; they come back one report at a time and
  // the tab reloads 1.5 s after the last.
  advance(2000);
  ASSERT_TRUE(loop.runUntil([&] { return hub->allTheDevicesArray().size() >= 9; }));
  advance(1600);
  settle();
  EXPECT_EQ(hub->allTheDevicesArray().size(), 9u);
  // The rows on screen (4 of the 5) have registered their tiles.
  EXPECT_EQ(hub->deviceModelViewArray().size(), 8u);
  hub->deviceBadgeNumDictinary()[std::to_string(deviceUid(0x1005, 1))] = "3";
  tab->refreshBadgeViewWithDeviceInfo(hub->model().deviceByUid(deviceUid(0x1005, 1)));
  auto* titleView = hub->naviItem()->titleView();
  ASSERT_NE(titleView, nullptr);
  EXPECT_EQ(titleView->findChild<NaviTitleButton*>()->currentTitle(), "全部设备");
  lintel::testing::screenshot(window.get(), "device_tab_portrait");

  window->resize(568, 320);
  settle();
  advance(500);
  EXPECT_FALSE(tab->isGoingToPortrait());
  EXPECT_EQ(tab->theTableView()->numberOfRowsInSection(0), 3);  // 4 tiles a row
  lintel::testing::screenshot(window.get(), "device_tab_landscape");

  hub->setTheCurrentLoginMode(1);
  tab->editButtonClidk();
  tab->managerSheet()->clickButton(1);  // sorted by type
  settle();
  window->resize(320, 568);
  settle();
  advance(500);
  lintel::testing::screenshot(window.get(), "device_tab_sorted_manager");
  hub->setSelectedIndex(0);
  settle();
}

// Rows of tiles as wide as the table that shows them, in either orientation: as many 128-point
// tiles as that width holds, evenly spaced, every tile whole.
TEST_F(DeviceTabTest, EveryTileShowsWholeAtTheWidthInUse) {
  auto* tab = deviceTabWithLamps(12, 0x2101);
  ASSERT_NE(tab, nullptr);
  auto inWindow = [&](QWidget* w) { return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()); };
  struct Case {
    QSize window;
    int perRow;
    const char* picture;
  } cases[] = {{{667, 375}, 4, "device_tab_landscape_667"}, {{320, 568}, 2, nullptr}, {{375, 667}, 2, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window.width());
    window->resize(c.window);
    settle();
    advance(500);
    const QRect shown = inWindow(tab->theTableView()->viewport());
    const int width = shown.width();
    std::map<int, std::vector<QRect>> rows;  // by top edge
    for (auto* t : window->findChildren<ModeItemView*>())
      if (t->isVisible() && inWindow(t).intersects(shown)) rows[inWindow(t).top()].push_back(inWindow(t));
    ASSERT_FALSE(rows.empty());
    const auto& first = rows.begin()->second;
    EXPECT_EQ(int(first.size()), c.perRow);
    EXPECT_EQ(int(first.size()), lintel::device::tileRowLayout(width).maxItemNum);
    const double gap = (width - 128.0 * c.perRow) / (c.perRow + 1);
    for (auto& [top, tiles] : rows) {
      std::sort(tiles.begin(), tiles.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
      for (std::size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles[i].width(), 128);
        EXPECT_LE(shown.left(), tiles[i].left()) << i;
        EXPECT_GE(shown.right(), tiles[i].right()) << i;
        EXPECT_NEAR(tiles[i].left() - shown.left(), gap + (gap + 128) * double(i), 1.0) << i;
      }
    }
    if (c.picture) lintel::testing::screenshot(window.get(), c.picture);
  }
  hub->setSelectedIndex(0);
  settle();
}

// The group, scene and device tabs in a desktop's wide windows: neighbouring tiles keep a gap
// between them and from both sides of the list (where whole tiles would fill the row edge to
// edge, the row holds one fewer), rows keep the device tab's margin between them, and the first
// row starts the same margin below the bar on the three tabs, its tiles' top border in sight.
TEST_F(DeviceTabTest, TilesKeepApartAndBelowTheBarAlikeOnTheThreeTabs) {
  ASSERT_NE(deviceTabWithLamps(14, 0x2201), nullptr);
  // The scene tab asks the gateway for its scenes when it first shows: past that, the list
  // below is the one it shows.
  hub->setSelectedIndex(1);
  settle();
  advance(2500);
  for (int i = 0; i < 14; ++i) {
    auto g = std::make_shared<GroupInfo>();
    g->setGroupID(std::uint16_t(0x60 + i));
    g->setGroupName(lintel::testing::longName("Group"));
    hub->allTheGroupsArray().push_back(g);
    auto s = std::make_shared<SenceInfo>();
    s->setSenceID(std::uint16_t(0x60 + i));
    s->setSenceName(lintel::testing::longName("Scene"));
    hub->allTheSencesArray().push_back(s);
  }
  QMetaObject::invokeMethod(hub->selectedViewController(), "reloadSceneTableView");
  auto inWindow = [&](QWidget* w) { return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()); };
  for (QSize size : {QSize(900, 500), QSize(1280, 400), QSize(1280, 1024)}) {
    window->resize(size);
    settle();
    advance(500);
    for (int index : {0, 1, 2}) {
      SCOPED_TRACE(::testing::Message() << size.width() << " x " << size.height() << ", tab " << index);
      hub->setSelectedIndex(index);
      settle();
      QWidget* tab = hub->selectedViewController()->view();
      auto* table = tab->findChild<TableView*>("theTableView");
      ASSERT_NE(table, nullptr);
      table->setContentOffset(QPoint(0, 0));
      settle();
      const QRect shown = inWindow(table->viewport());
      std::map<int, std::vector<QRect>> rows;  // by top edge
      for (auto* t : tab->findChildren<ModeItemView*>())
        if (t->isVisible() && inWindow(t).intersects(shown)) rows[inWindow(t).top()].push_back(inWindow(t));
      ASSERT_GE(rows.size(), 2u);
      for (auto& [top, tiles] : rows) {
        std::sort(tiles.begin(), tiles.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
        EXPECT_GE(tiles.front().left() - shown.left(), lintel::device::kTileLeastGap) << "row at " << top;
        EXPECT_GE(shown.right() - tiles.back().right(), lintel::device::kTileLeastGap) << "row at " << top;
        for (std::size_t i = 1; i < tiles.size(); ++i)
          EXPECT_GE(tiles[i].left() - tiles[i - 1].right() - 1, lintel::device::kTileLeastGap) << "row at " << top;
      }
      // Rows stand apart too, as far as the first row from the bar.
      EXPECT_GE(std::next(rows.begin())->first - rows.begin()->second.front().bottom() - 1, lintel::device::kTilesTopMargin);
      const int barBottom = inWindow(nav->navigationBar()).bottom() + 1;
      EXPECT_EQ(rows.begin()->first - barBottom, lintel::device::kTilesTopMargin);
    }
    if (size == QSize(900, 500)) lintel::testing::screenshot(window.get(), "device_tab_wide_900");
  }
  window->resize(320, 568);
  hub->setSelectedIndex(0);
  settle();
}

// The tab on a 375 x 667 phone as a person reads it: the first row of tiles keeps the rows'
// gap below the bar, the tab titles read on the blue bar, the manager sheet begins with its
// first choice, and the English "Settings" keeps its size on a wider button.
TEST_F(DeviceTabTest, TheTabReadsWellOnAPhone) {
  window->resize(375, 667);
  auto* tab = deviceTabWithLamps(4, 0x2001);
  ASSERT_NE(tab, nullptr);
  ASSERT_FALSE(tab->layout().sectionsPerType());
  tab->reloadDeviceTableView();
  settle();

  auto inWindow = [&](QWidget* w) { return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()); };
  std::vector<QRect> tiles;
  for (auto* t : window->findChildren<ModeItemView*>())
    if (t->isVisible()) tiles.push_back(inWindow(t));
  ASSERT_GE(tiles.size(), 3u);
  std::sort(tiles.begin(), tiles.end(), [](const QRect& a, const QRect& b) { return a.y() < b.y(); });
  const int barBottom = inWindow(nav->navigationBar()).bottom() + 1;
  const int rowGap = tiles.back().top() - (tiles.front().bottom() + 1);
  EXPECT_GT(rowGap, 0);
  EXPECT_EQ(tiles.front().top() - barBottom, rowGap);

  // Tab titles: white, the selected one a light red, at the platform's size, both readable
  // over the gateway blue.
  TabBar* bar = hub->tabBar();
  EXPECT_EQ(bar->unselectedItemTintColor(), QColor(Qt::white));
  EXPECT_EQ(bar->tintColor(), QColor(0xFF, 0xB3, 0xB3));
  EXPECT_EQ(TabBar::kTitleSize, 10);
  const QImage shot = window->grab().toImage();
  const QColor barColour = shot.pixelColor(inWindow(bar).topLeft() + QPoint(2, 2));
  EXPECT_GE(lintel::testing::contrastRatio(bar->unselectedItemTintColor(), barColour), 4.5);
  EXPECT_GE(lintel::testing::contrastRatio(bar->tintColor(), barColour), 4.5);
  lintel::testing::screenshot(window.get(), "device_tab_phone");

  // The manager sheet: no empty band above its first choice.
  hub->setTheCurrentLoginMode(1);
  lintel::testing::windowClick(tab->settingButton());
  settle();
  AlertView* sheet = tab->managerSheet();
  ASSERT_NE(sheet, nullptr);
  auto* box = sheet->findChild<QWidget*>("alertBox");
  ASSERT_NE(box, nullptr);
  int firstTop = box->height();
  for (auto* b : box->findChildren<Button*>()) firstTop = std::min(firstTop, b->y());
  EXPECT_EQ(firstTop, 0);
  lintel::testing::screenshot(window.get(), "device_tab_manager_sheet");
  sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
  settle();
  hub->setTheCurrentLoginMode(0);

  // In English the settings button is as wide as its title needs at the size the bar gives.
  const std::string language = currentLanguage();
  setLanguage("en");
  tab->setTheNavigationView();
  settle();
  Button* settings = tab->settingButton();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->currentTitle(), "Settings");
  const QFont font = settings->titleFont();
  EXPECT_GE(font.pixelSize(), 14);
  EXPECT_GE(settings->width(), QFontMetrics(font).horizontalAdvance("Settings"));
  lintel::testing::screenshot(window.get(), "device_tab_english");
  setLanguage(language);
  hub->setSelectedIndex(0);
  settle();
}

// The permit-join panel over a low wide window full of tiles, opened there and made that size
// while it shows: the screen under it is dimmed over the whole window and no tile's name reads
// through the panel.
TEST_F(DeviceTabTest, ThePermitJoinPanelReadsAsAPopUpOverALowWideWindow) {
  const QSize low(1280, 400);
  window->resize(low);
  auto* tab = deviceTabWithLamps(0, 0x2101);
  ASSERT_NE(tab, nullptr);
  static const char* const kNames[] = {"Kettle socket", "客厅灯", "Desk lamp", "卧室窗帘", "Hall light",
                                       "热水壶插座", "Porch light", "书房灯"};
  std::uint16_t shortAdr = 0x2101;
  for (int round = 0; round < 3; ++round)
    for (const char* name : kNames) report(0x0009, shortAdr++, name, 1);
  advance(1600);  // the hub's reload after the last report
  settle();
  struct Case {
    QSize opened;
    const char* picture;
  };
  for (const Case& c : {Case{low, "device_tab_permit_join_1280x400"},
                        Case{QSize(375, 667), "device_tab_permit_join_resized_1280x400"}}) {
    SCOPED_TRACE(c.picture);
    window->resize(c.opened);
    settle();
    advance(500);
    openPermitJoin(tab);
    if (HasFatalFailure()) return;
    window->resize(low);
    settle();
    advance(500);
    EXPECT_EQ(tab->permitJoinView()->geometry(), QRect(QPoint(0, 0), low));
    lintel::testing::screenshot(window.get(), c.picture);
    tab->permitJoinTap();
    settle();
  }
  hub->setTheCurrentLoginMode(0);
  hub->setSelectedIndex(0);
  settle();
}
