// The device tab against the fake gateway, offscreen, in virtual time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>

#include "Common/ZqSettingAlertView.h"
#include "MainInterface/DetailViewControllers/Device/DeviceViewController.h"
#include "MainInterface/DetailViewControllers/Device/ModeCell.h"
#include "MainInterface/DetailViewControllers/Sensor/ZqNudgerModel.h"
#include "MainInterface/DetailViewControllers/Device/device_tab_fixture.h"
#include "app/NaviTitleButton.h"
#include "fakes/fake_push_service.h"
#include "platform/push_service.h"
#include "platform/qt/pictures.h"
#include "platform/user_defaults.h"
#include "support/click_burst.h"
#include "support/patience.h"

using namespace lintel::platform;
using namespace device_tab_test;
using lintel::testing::tap;

namespace {

constexpr std::uint8_t kPermitJoin = 0x9F;
constexpr std::uint8_t kDevices = 0x81;

class DeviceTab : public DeviceTabTest {
 protected:
  void SetUp() override {
    DeviceTabTest::SetUp();
    UserDefaults::standardUserDefaults().setObject(Value("YES"), DeviceViewController::kPushRemindedKey);
    tab = new DeviceViewController(hub);
    show(tab);
  }
  void TearDown() override {
    if (tab) tab->permitJoinTap();
    DeviceTabTest::TearDown();
  }
  std::vector<ModeItemView*> tiles() const {
    std::vector<ModeItemView*> out;
    for (const auto& w : hub->deviceModelViewArray())
      if (auto* t = qobject_cast<ModeItemView*>(w.data())) out.push_back(t);
    return out;
  }
  ModeItemView* tileOf(const std::shared_ptr<DeviceInfo>& d) const {
    for (auto* t : tiles())
      if (t->theDeviceInfo() && t->theDeviceInfo()->uId() == d->uId()) return t;
    return nullptr;
  }

  QPointer<DeviceViewController> tab;
};

}  // namespace

TEST_F(DeviceTab, OpeningTheTabReloadsEveryDeviceFromTheGateway) {
  EXPECT_EQ(tab->naviTitle(), QString::fromStdString(localizedString("allDevice")));
  EXPECT_EQ(hub->deviceBadgeNumberDelegate(), tab.data());
  GatewayStage::shared().mark();
  report(0x0101, 0x1001, "客厅灯");
  tab->refreshingDeviceItems();
  EXPECT_TRUE(hub->allTheDevicesArray().empty());
  EXPECT_TRUE(hub->deviceExtraInfoArray().empty());
  for (const auto& list : hub->typedDeviceArray()) EXPECT_TRUE(list.empty());
  advance(1999);
  flush();
  EXPECT_TRUE(sent(kDevices).empty());
  advance(1);
  EXPECT_TRUE(waitForSent(kDevices, 1));
}

TEST_F(DeviceTab, SortedWithLampsAndSensorsGivesTwoSectionsInThatOrder) {
  report(0x0402, 0x2001, "门磁", 0, 21);
  report(0x0101, 0x2002, "客厅灯", 1);
  report(0x0102, 0x2003, "彩灯", 0);
  tab->reloadDeviceTableView();
  TableView* table = tab->theTableView();
  EXPECT_EQ(table->numberOfSections(), 1);
  EXPECT_EQ(table->numberOfRowsInSection(0), 2);  // 3 devices, 2 a row at 320 points
  EXPECT_EQ(tiles().size(), 3u);

  tab->editButtonClidk();  // normal mode: the settings list
  ASSERT_NE(tab->settingMenu(), nullptr);
  tap(tab->settingMenu()->buttonAt(1));  // "sortingTheDevice"
  settle();
  ASSERT_EQ(table->numberOfSections(), 2);
  auto* lamp = qobject_cast<Label*>(table->headerViewForSection(0));
  auto* sensor = qobject_cast<Label*>(table->headerViewForSection(1));
  ASSERT_NE(lamp, nullptr);
  ASSERT_NE(sensor, nullptr);
  EXPECT_EQ(lamp->text(), "灯");
  EXPECT_EQ(sensor->text(), "传感器");
  EXPECT_EQ(table->numberOfRowsInSection(0), 1);
  EXPECT_EQ(table->numberOfRowsInSection(1), 1);
  EXPECT_EQ(table->rectForHeaderInSection(0).height(), 44);
  // The first row of the lamps holds both lamps, in the hub's order.
  auto* row = qobject_cast<ModeCell*>(table->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->itemArray().size(), 2u);
  EXPECT_EQ(row->itemArray()[0]->titleLabel()->text(), "客厅灯");
  EXPECT_EQ(row->itemArray()[1]->titleLabel()->text(), "彩灯");

  // Sorting again goes back to one section.
  tab->editButtonClidk();
  tap(tab->settingMenu()->buttonAt(1));
  settle();
  EXPECT_EQ(table->numberOfSections(), 1);
}

// The settings menu stays open while the window turns wide and back and is maximised: at each
// size, once the window has taken it, the dimmed backing covers the whole window and the items
// lie inside it, and in a desktop window the menu keeps the width it has on a phone turned
// wide. Turned wide, a click beside the menu, on the hall light's tile, closes the menu and
// never reaches the tile: the light stays on and nothing is sent.
TEST_F(DeviceTab, TheSettingsMenuFollowsTheWindowAndAClickBesideItReachesNothingBelow) {
  constexpr std::uint8_t kSetState = 0x82;
  auto hall = report(0x0101, 0x2101, "走廊灯", 1);
  tab->reloadDeviceTableView();
  settle();
  tab->editButtonClidk();  // normal mode: the settings menu (its button is the hub's)
  settle();
  QPointer<ZqSettingAlertView> menu = tab->settingMenu();
  ASSERT_FALSE(menu.isNull());
  ASSERT_TRUE(menu->isVisible());
  for (QSize size : {QSize(568, 320), QSize(320, 568), QSize(1280, 1024), QSize(320, 568), QSize(568, 320)}) {
    SCOPED_TRACE(::testing::Message() << size.width() << " x " << size.height());
    window->resize(size);
    settle();
    ASSERT_FALSE(menu.isNull());
    EXPECT_EQ(menu->modelView()->geometry(), window->rect());
    EXPECT_EQ(menu->isPortrait(), size.height() > size.width());
    // 0.9 of the window's width, at most of a phone's longer side (667).
    EXPECT_EQ(menu->width(), int(std::lround(0.9 * std::min(size.width(), 667))));
    for (int i = 0; i < menu->count(); ++i) {
      Button* item = menu->buttonAt(i);
      const QRect r(item->mapTo(window.get(), QPoint(0, 0)), item->size());
      EXPECT_TRUE(window->rect().contains(r)) << "item " << i << " at " << ::testing::PrintToString(r);
    }
  }

  // Turned wide: a point of the hall light's tile beside the menu.
  ModeItemView* tile = tileOf(hall);
  ASSERT_NE(tile, nullptr);
  Button* light = tile->butt();
  const QRect menuRect(menu->mapTo(window.get(), QPoint(0, 0)), menu->size());
  QPoint beside;
  for (int y = 0; y < light->height() && beside.isNull(); y += 4)
    for (int x = 0; x < light->width() && beside.isNull(); x += 4) {
      const QPoint at = light->mapTo(window.get(), QPoint(x, y));
      if (window->rect().contains(at) && !menuRect.contains(at) && at.y() > Window::kStatusBarHeight) beside = QPoint(x, y);
    }
  ASSERT_FALSE(beside.isNull()) << "no part of the tile lies beside the menu";
  GatewayStage::shared().mark();
  lintel::testing::windowClick(light, beside);
  advance(400);  // the backing fades
  EXPECT_TRUE(menu.isNull());
  EXPECT_EQ(hall->deviceState(), 1);
  flush();
  EXPECT_TRUE(sent(kSetState).empty());
}

TEST_F(DeviceTab, TheTypeFilterShowsOneTypedListAndTakesPrecedenceOverSorting) {
  report(0x000A, 0x3001, "大门锁");
  report(0x0101, 0x3002, "客厅灯");
  tab->reloadDeviceTableView();
  hub->setTheCurrentLoginMode(1);
  tab->editButtonClidk();
  tab->managerSheet()->clickButton(1);  // "changeSort"
  settle();
  EXPECT_EQ(tab->theTableView()->numberOfSections(), 2);

  tab->listButtonClick();
  ASSERT_NE(tab->filterMenu(), nullptr);
  tap(tab->filterMenu()->buttonAt(6));  // "doorLock"
  settle();
  EXPECT_EQ(tab->naviTitle(), "门锁");
  EXPECT_EQ(tab->layout().currentShowByType, 5u);
  EXPECT_EQ(tab->theTableView()->numberOfSections(), 1);
  ASSERT_EQ(tiles().size(), 1u);
  EXPECT_EQ(tiles()[0]->titleLabel()->text(), "大门锁");
  ASSERT_NE(tab->naviTitleButton(), nullptr);
  EXPECT_EQ(tab->naviTitleButton()->currentTitle(), "门锁");

  tab->listButtonClick();
  tap(tab->filterMenu()->buttonAt(0));  // "allDevice", while sorting is still on
  settle();
  EXPECT_EQ(tab->theTableView()->numberOfSections(), 1);
  EXPECT_EQ(tiles().size(), 2u);
}

TEST_F(DeviceTab, PermitJoinATapAfterTenSecondsHasSentTenCommands) {
  GatewayStage::shared().mark();
  openPermitJoin(tab);
  EXPECT_TRUE(hub->isPermittingJoinGateway());
  EXPECT_EQ(tab->showPermitCountLabel()->text(), "60");
  flush();
  EXPECT_TRUE(sent(kPermitJoin).empty());  // nothing when the overlay opens
  lintel::testing::screenshot(window.get(), "device_tab_permit_join");
  for (int s = 1; s <= 10; ++s) advance(1000);
  EXPECT_EQ(tab->showPermitCountLabel()->text(), "50");
  tap(tab->permitJoinView(), QPoint(5, 5));
  EXPECT_FALSE(tab->isPermitJoinShown());
  EXPECT_FALSE(hub->isPermittingJoinGateway());
  advance(5000);
  flush();
  EXPECT_EQ(sent(kPermitJoin).size(), 10u);
}

// A hurried double or triple click on the manager menu's "Permit joining", through the window,
// opens the panel and leaves it counting down: the burst's later clicks fall where the panel now
// lies and are not the tap that stops the joining they started (it stopped at once, nothing
// sent). A click after a pause is the user's own and stops it.
TEST_F(DeviceTab, AHurriedClickOnPermitJoiningLeavesThePanelCounting) {
  struct Case {
    QSize size;
    int clicks;
  };
  for (const Case& c : {Case{{375, 667}, 2}, Case{{1280, 400}, 2}, Case{{568, 280}, 3}, Case{{320, 568}, 3}}) {
    SCOPED_TRACE(std::to_string(c.size.width()) + " x " + std::to_string(c.size.height()) + ", " +
                 std::to_string(c.clicks) + " clicks");
    window->resize(c.size);
    settle();
    hub->setTheCurrentLoginMode(1);
    tab->setTheNavigationView();
    tab->editButtonClidk();
    settle();
    ASSERT_NE(tab->managerSheet(), nullptr);
    QWidget* permit = tab->managerSheet()->findChild<QWidget*>("alertButton2");
    ASSERT_NE(permit, nullptr);
    ASSERT_EQ(tab->managerSheet()->buttonTitleAtIndex(2), QString::fromStdString(localizedString("permitJoin")));
    lintel::testing::windowClicks(permit, c.clicks, 100, [&] {
      advance(100);
      settle();
    });
    advance(400);
    EXPECT_TRUE(tab->isPermitJoinShown());
    EXPECT_TRUE(hub->isPermittingJoinGateway());
    advance(1000);
    if (!tab->isPermitJoinShown()) continue;
    lintel::testing::windowClick(tab->permitJoinView(), QPoint(5, 5));
    settle();
    EXPECT_FALSE(tab->isPermitJoinShown());
    EXPECT_FALSE(hub->isPermittingJoinGateway());
  }
}

TEST_F(DeviceTab, PermitJoinSendsSixtyCommandsOneASecondAndAnnouncesNewDevices) {
  report(0x0101, 0x4001, "客厅灯");
  GatewayStage::shared().mark();
  openPermitJoin(tab);
  advance(1000);
  ASSERT_TRUE(waitForSent(kPermitJoin, 1));
  // A device of zone type 44 joins; a device already listed is not announced.
  GatewayStage::shared().relay().sendReply(deviceRecord(0x4002, 1, 0x0402, "按钮", 0, 44));
  GatewayStage::shared().relay().sendReply(deviceRecord(0x4001, 1, 0x0101, "客厅灯", 1));
  ASSERT_TRUE(loop.runUntil([&] { return hub->model().deviceByUid(deviceUid(0x4002, 1)) != nullptr; },
                            lintel::testing::kPatience));
  settle();
  ASSERT_EQ(toasts->size(), 1u);
  EXPECT_EQ(toasts->at(0), "设备紧急按钮入网成功");
  for (int s = 2; s <= 59; ++s) advance(1000);
  EXPECT_TRUE(tab->isPermitJoinShown());
  advance(1000);
  EXPECT_FALSE(tab->isPermitJoinShown());
  EXPECT_FALSE(hub->isPermittingJoinGateway());
  ASSERT_TRUE(waitForSent(kPermitJoin, 60));
  advance(3000);
  flush();
  EXPECT_EQ(sent(kPermitJoin).size(), 60u);
}

TEST_F(DeviceTab, BadgesShowTheHubsCountAndHideAtZero) {
  auto sensor = report(0x0402, 0x5001, "门磁", 0, 21);
  report(0x0101, 0x5002, "客厅灯");
  tab->reloadDeviceTableView();
  ModeItemView* tile = tileOf(sensor);
  ASSERT_NE(tile, nullptr);
  const std::string key = std::to_string(static_cast<int>(sensor->uId()));
  struct Case {
    const char* count;
    const char* shown;
  };
  for (const Case c : {Case{"3", "3"}, Case{"0", ""}, Case{"12", "12"}, Case{nullptr, ""}}) {
    if (c.count) hub->deviceBadgeNumDictinary()[key] = c.count;
    else hub->deviceBadgeNumDictinary().erase(key);
    hub->deviceBadgeNumberDelegate()->refreshBadgeViewWithDeviceInfo(sensor);
    EXPECT_EQ(tile->badgeView()->badgeValue(), c.shown) << (c.count ? c.count : "none");
  }
  // The hub's own count goes through the delegate too.
  hub->deviceBadgeNumDictinary().erase(key);
  hub->setBadgeNumberWithDeviceInfo(*sensor);
  hub->deviceBadgeNumberDelegate()->refreshBadgeViewWithDeviceInfo(sensor);
  EXPECT_EQ(tile->badgeView()->badgeValue(), "1");
}

TEST_F(DeviceTab, TheOfflinePushPromptUntilTheUserDeclinesForGood) {
  auto push = std::make_shared<lintel::fakes::RecordingPushService>();
  setPushService(push);
  auto& defaults = UserDefaults::standardUserDefaults();
  defaults.setObject(Value(Array{Value(Dictionary{{"usernamekey", Value("alice")}, {"userpasskey", Value("x")}})}),
                     DetailTabBarViewController::kSavedAccountsKey);
  defaults.removeObjectForKey(DeviceViewController::kPushRemindedKey);

  tab->pushSetAnswered(true);  // a lock has push: no prompt
  advance(1500);
  EXPECT_EQ(tab->pushAlert(), nullptr);
  tab->pushSetAnswered(false);
  advance(999);
  EXPECT_EQ(tab->pushAlert(), nullptr);
  advance(1);
  ASSERT_NE(tab->pushAlert(), nullptr);
  EXPECT_EQ(tab->pushAlert()->title(), "是否开启离线消息推送");
  ASSERT_EQ(tab->pushAlert()->numberOfButtons(), 3);
  EXPECT_EQ(tab->pushAlert()->buttonTitleAtIndex(1), "开启");
  advance(400);
  lintel::testing::screenshot(window.get(), "device_tab_push_prompt");
  tab->pushAlert()->clickButton(1);
  settle();
  EXPECT_EQ(defaults.stringForKey(DeviceViewController::kRemotePushSetKey), "YES");
  ASSERT_EQ(push->tags.size(), 1u);
  EXPECT_EQ(push->tags[0], (std::set<std::string>{"alice", "alice__DBAlarm", "alice__DBCall"}));

  tab->pushSetAnswered(false);
  advance(1000);
  ASSERT_NE(tab->pushAlert(), nullptr);
  tab->pushAlert()->clickButton(2);  // "不再提醒"
  settle();
  EXPECT_EQ(defaults.stringForKey(DeviceViewController::kPushRemindedKey), "YES");
  tab->pushSetAnswered(false);
  advance(1500);
  EXPECT_EQ(tab->pushAlert(), nullptr);
  setPushService(nullptr);
  defaults.removeObjectForKey(DetailTabBarViewController::kSavedAccountsKey);
}

// The push model calls its block with every answer, whoever asked (the About tab too), and an
// answer may come late: an answer asked for before a log out asks nothing over the next login's
// tab, and one appearance asks once, not again when another answer comes after the user has
// declined. The next appearance asks again.
TEST_F(DeviceTab, TheOfflinePushQuestionComesOncePerAppearanceAndNeverFromAnEarlierOnesAnswer) {
  auto& defaults = UserDefaults::standardUserDefaults();
  defaults.removeObjectForKey(DeviceViewController::kPushRemindedKey);
  ZqNudgerModel& model = ZqNudgerModel::sharedInstanced();
  const auto visibleQuestions = [&] {
    int n = 0;
    for (auto* a : window->findChildren<lintel::platform::AlertView*>("offlinePushAlert")) n += a->isVisible();
    return n;
  };

  tab->remoteMessagePushSet();  // an appearance before the log out
  const ZqNudgerModel::SetBlock before = model.setBlock();
  ASSERT_TRUE(before);
  before(false);                // its answer, late
  tab->remoteMessagePushSet();  // the tab appears again (the login again) before the delay ends
  advance(1500);
  EXPECT_EQ(tab->pushAlert(), nullptr) << "an earlier appearance's answer asked";

  const ZqNudgerModel::SetBlock now = model.setBlock();
  now(false);
  advance(1000);
  ASSERT_NE(tab->pushAlert(), nullptr) << "the appearance's own answer did not ask";
  tab->pushAlert()->clickButton(0);  // "cancel"
  settle();
  now(false);  // another screen's answer during the same appearance
  advance(1500);
  EXPECT_EQ(tab->pushAlert(), nullptr);
  EXPECT_EQ(visibleQuestions(), 0) << "asked again after the user declined";

  tab->remoteMessagePushSet();
  model.setBlock()(false);
  advance(1000);
  EXPECT_NE(tab->pushAlert(), nullptr) << "the next appearance did not ask";
  EXPECT_EQ(visibleQuestions(), 1);
  defaults.setObject(Value("YES"), DeviceViewController::kPushRemindedKey);
}

TEST_F(DeviceTab, ANewDeviceTypeNameForEveryJoin) {
  struct Case {
    std::uint16_t id, zone;
    std::uint8_t plugs;
    const char* text;
  };
  for (const Case c : {Case{0x0402, 44, 0, "设备紧急按钮入网成功"}, Case{0x0777, 0, 0, "设备未知设备入网成功"},
                       Case{0x0002, 0, 2, "设备二路智能开关入网成功"}, Case{0x0002, 0, 7, "设备未知设备入网成功"}}) {
    toasts->clear();
    auto d = makeDevice(c.id, 0x6001, 1, "x", 0, c.zone);
    d->setSmartPlugNumber(c.plugs);
    tab->newDeviceJoinNotificationCome(d);
    ASSERT_EQ(toasts->size(), 1u);
    EXPECT_EQ(toasts->at(0), c.text);
  }
}

namespace {

// The device tab as the hub's selected tab, in the window.
class DeviceTabInHub : public DeviceTabTest {
 protected:
  void SetUp() override {
    DeviceTabTest::SetUp();
    UserDefaults::standardUserDefaults().setObject(Value("YES"), DeviceViewController::kPushRemindedKey);
    hub->initTabBarWithViewControllers();
    window->setRootViewController(hub);
    window->makeKeyAndVisible();
    hub->setSelectedIndex(2);
    settle();
    advance(2000);  // the tab's opening refresh
    tab = qobject_cast<DeviceViewController*>(hub->selectedViewController());
  }
  QPointer<DeviceViewController> tab;
};

}  // namespace

// The tab's table lives in its view: once the view has gone (the window closed under it), a
// report's reload finds no table instead of reaching a freed one.
TEST_F(DeviceTabInHub, AReloadAfterTheTablesViewHasGoneDoesNothing) {
  ASSERT_NE(tab, nullptr);
  report(0x0101, 0x6001, "灯", 0);
  advance(1500);
  ASSERT_NE(tab->theTableView(), nullptr);
  delete tab->theTableView();
  EXPECT_EQ(tab->theTableView(), nullptr);
  report(0x0101, 0x6002, "灯二", 0);
  advance(1500);
  hub->reloadTheDetailsTableView();
  settle();
  EXPECT_EQ(hub->allTheDevicesArray().size(), 2u);
}

// The tab lives for the process, its choices do not: a type filter chosen before a log out
// (the hub's lists emptied) would leave the next session's "changeSort" without its sections,
// and its title naming a filter nobody chose in that session.
TEST_F(DeviceTabInHub, ALogOutForgetsTheTypeFilterAndOrderOfTheSessionBefore) {
  ASSERT_NE(tab, nullptr);
  const auto householdAndSort = [&] {
    report(0x000A, 0x6101, "大门锁");
    report(0x0101, 0x6102, "客厅灯");
    advance(1600);
    hub->setTheCurrentLoginMode(1);
    tab->editButtonClidk();
    ASSERT_NE(tab->managerSheet(), nullptr);
    tab->managerSheet()->clickButton(1);  // "changeSort"
    advance(400);
  };
  ASSERT_NO_FATAL_FAILURE(householdAndSort());
  tab->listButtonClick();
  ASSERT_NE(tab->filterMenu(), nullptr);
  tap(tab->filterMenu()->buttonAt(0));  // "allDevice"
  advance(400);
  ASSERT_EQ(tab->theTableView()->numberOfSections(), 1);

  hub->setTheCurrentLoginMode(0);  // log out, as the About tab does
  hub->clearData();
  EXPECT_EQ(tab->layout().currentTableShowType, 0u);
  EXPECT_EQ(tab->layout().currentSortType, 0u);
  EXPECT_EQ(tab->layout().currentShowByType, lintel::device::kShowAllDevices);
  EXPECT_EQ(tab->naviTitle(), QString::fromStdString(localizedString("allDevice")));

  // The next login: one "changeSort" gives a section per type.
  ASSERT_NO_FATAL_FAILURE(householdAndSort());
  EXPECT_EQ(tab->theTableView()->numberOfSections(), 2);
}

// 500 lamps listed: a state report for one of them changes that lamp's tile in place (its
// picture, from the picture cache) and rebuilds nothing; the other tiles stay as they were.
TEST_F(DeviceTabInHub, AStateReportRepaintsOnlyThatDevicesTile) {
  ASSERT_NE(tab, nullptr);
  for (int i = 0; i < 500; ++i) report(0x0101, static_cast<std::uint16_t>(0x6000 + i), "灯", 0);
  advance(1500);  // the device reports' one reload
  std::vector<QPointer<ModeItemView>> shown;
  std::vector<QString> pictures;
  for (const auto& w : hub->deviceModelViewArray())
    if (auto* t = qobject_cast<ModeItemView*>(w.data())) {
      shown.emplace_back(t);
      pictures.push_back(t->shownPicture());
    }
  ASSERT_GE(shown.size(), 4u);
  int rebuilds = 0;
  QObject counting;  // the count ends with this test (the tab lives on in the hub)
  QObject::connect(tab, &DeviceViewController::deviceTableReloaded, &counting, [&] { ++rebuilds; });

  ModeItemView* lamp = shown[1];
  hub->iOSSDK_GetDeviceState(1, lamp->theDeviceInfo()->uId());
  settle();
  EXPECT_EQ(rebuilds, 0);
  ASSERT_EQ(hub->deviceModelViewArray().size(), shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    ASSERT_FALSE(shown[i].isNull()) << "tile " << i << " was rebuilt";
    EXPECT_EQ(hub->deviceModelViewArray()[i].data(), shown[i].data());
    if (i != 1) {
      EXPECT_EQ(shown[i]->shownPicture(), pictures[i]) << i;
    }
  }
  EXPECT_EQ(lamp->shownPicture(), "icon_device_bulb_temperature_on");
  EXPECT_EQ(lamp->imageView()->image().cacheKey(),
            imageNamed("icon_device_bulb_temperature_on", lamp->imageView()->size()).cacheKey());
  // A new device's report still waits 1.5 s after the last and rebuilds the tab once.
  report(0x0101, 0x6000 + 500, "灯", 0);
  advance(1499);
  EXPECT_EQ(rebuilds, 0);
  advance(1);
  EXPECT_EQ(rebuilds, 1);
}

namespace {

// Whether the table shows its rows as laid out: every row cell shown in it is the table's cell of
// its row, at that row's place and with that row's devices, and no other row cell is shown.
::testing::AssertionResult rowsAsLaidOut(TableView* table, const std::vector<std::shared_ptr<DeviceInfo>>& devices) {
  const auto tracked = table->visibleCells();
  for (auto* cell : table->widget()->findChildren<ModeCell*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!cell->isVisible()) continue;
    const auto ip = table->indexPathForCell(cell);
    if (!ip || std::find(tracked.begin(), tracked.end(), cell) == tracked.end())
      return ::testing::AssertionFailure() << "a row shown at y " << cell->y() << " is no row of the table";
    if (cell->geometry() != table->rectForRowAtIndexPath(*ip))
      return ::testing::AssertionFailure() << "row " << ip->row << " is shown at y " << cell->y() << ", laid out at "
                                           << table->rectForRowAtIndexPath(*ip).y();
    int i = 0;
    for (const auto& tile : cell->itemArray()) {
      const std::size_t k = std::size_t(ip->row * cell->maxItemNum() + i++);
      if (k >= devices.size() || !tile || !tile->isVisible()) continue;
      if (tile->theDeviceInfo() != devices[k])
        return ::testing::AssertionFailure() << "row " << ip->row << " shows another device in place " << i - 1;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

// A tile keeps the keyboard focus after a tap. When its row leaves sight or the table reloads,
// the row is hidden for reuse; the focus must not go on to another tile and scroll the table in
// the middle of its layout (which laid a second set of rows over the first: rows drawn over
// others, rows left as empty bands).
TEST_F(DeviceTab, ARowWithTheFocusGoesOutOfSightWithoutMovingTheOthers) {
  struct Case {
    const char* name;
    std::function<void()> then;
  };
  const std::vector<Case> cases = {
      {"scrolled to the end", [&] { tab->theTableView()->setContentOffset(QPoint(0, 100000)); }},
      {"reloaded", [&] { tab->reloadDeviceTableView(); }},
  };
  std::vector<std::shared_ptr<DeviceInfo>> lamps;
  for (int i = 0; i < 12; ++i) lamps.push_back(report(0x0101, std::uint16_t(0x5001 + i), "灯", 1));
  window->activateWindow();
  QApplication::setActiveWindow(window.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tab->reloadDeviceTableView();
    TableView* table = tab->theTableView();
    table->setContentOffset(QPoint(0, 0));
    settle();
    ModeItemView* first = tileOf(lamps[0]);
    ASSERT_NE(first, nullptr);
    tap(first->butt());
    settle();
    ASSERT_TRUE(first->butt()->hasFocus()) << "the tapped tile has no focus";
    const int offset = table->contentOffset().y();
    c.then();
    settle();
    EXPECT_TRUE(rowsAsLaidOut(table, hub->allTheDevicesArray()));
    if (std::string(c.name) == "reloaded") {
      EXPECT_EQ(table->contentOffset().y(), offset) << "the reload scrolled";
    }
  }
}
