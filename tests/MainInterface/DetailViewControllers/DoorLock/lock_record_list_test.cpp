// The record list of a lock against the fake gateway cloud, and the three-line record view
// of the lock screen.
#include <algorithm>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTest>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "MainInterface/DetailViewControllers/Device/DeviceHistoryCell.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockRecordLabel.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockUserManagerViewController.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockHistoryViewController.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockRecordText.h"
#include "MainInterface/DetailViewControllers/Device/history_row_room.h"
#include "lock_screens_stage.h"
#include "support/screen_checks.h"
#include "support/ui_test.h"
#include "support/patience.h"

using lintel::platform::Array;
using lintel::platform::Button;
using namespace locktest;

namespace {

constexpr std::int64_t kBase = 1700000000;

class LockRecordListTest : public LockScreensTest {
 protected:
  // Opens the list as the lock screen and the alarm notice do, and lets its first load run.
  LockHistoryViewController* openList() {
    list = LockHistoryViewController::initWithDevice(lock);
    list->setCurrentDeviceInfo(lock);
    const int before = int(requests().size());
    push(list);
    letThreeListsGo(before);
    EXPECT_TRUE(waitLoaded(list));
    return list;
  }
  QStringList rowUsers() { return LockScreensTest::rowUsers(list->tableView()); }
  // Waits for the model's answer to a pull (the list's flags drop or the count moves).
  bool waitAnswer(std::function<bool()> done) {
    return QTest::qWaitFor([&] { settle(); return done(); }, lintel::testing::kPatienceMs);
  }

  LockHistoryViewController* list = nullptr;
};

// Records of the file newer than the cloud's first (stored on the phone, not yet in the
// cloud) stand on top of the cloud's list.
TEST_F(LockRecordListTest, FileRecordsNewerThanTheCloudGoOnTop) {
  cloud->addRecords(lock->uId(), 8, {CloudRecord(kBase, 2, QString("1"), 0).withAttData(0),
                                     CloudRecord(kBase + 100, 2, QString("2"), 0).withAttData(0)});
  saveLockUser(*lock, "5", "Grandma");
  DoorLockTools::defaultTools().saveDoorLockHistoryArray(
      Array{opRecord("5", "opened", kBase + 500), opRecord("6", "closed", kBase + 400, "1"),
            opRecord("7", "older", kBase + 50)},
      *lock);
  openList();
  EXPECT_EQ(rowUsers(), (QStringList{"Grandma", "6", "2号用户", "1号用户"}));
  EXPECT_EQ(hub->doorLockRefreshDelegate(), static_cast<DoorLockRefreshDelegate*>(list));
  EXPECT_TRUE(tips(list).isEmpty());
  auto* first = static_cast<DeviceHistoryCell*>(list->tableView()->cellForRowAtIndexPath({0, 0}));
  EXPECT_EQ(first->iconImgName(), "icon_device_door_lock_open");
  EXPECT_TRUE(lintel::testing::shownInside(first, window.get()));
  EXPECT_TRUE(lintel::testing::shownInside(find<Button>("comeBackButton"), window.get()));
  lintel::testing::screenshot(window.get(), "lock_record_list");

  // Without a newer file record the cloud's list stands.
  removeLockFiles(*lock);
  pull(list->tableView(), 200);
  EXPECT_TRUE(list->isHeadRefresh());
  letThreeListsGo(3);
  ASSERT_TRUE(waitAnswer([&] { return !list->isHeadRefresh(); }));
  EXPECT_FALSE(list->header()->isRefreshing());
  EXPECT_EQ(rowUsers(), (QStringList{"2号用户", "1号用户"}));  // users the cloud named
}

// The phone files a live lock report stamped by its own clock, the cloud files the same event
// stamped by the lock's: a record of the file and one of the cloud's list less than 6 s apart
// are one row (the file read at the first answer or told of later), the nearest pairs first,
// one to one; 6 s and more apart they are two events. Two records of one source (two in the
// file, two in the cloud's list) are always two events, however near in time.
TEST_F(LockRecordListTest, OneEventIsOneRow) {
  using namespace lintel::doorlock;
  const std::string opened = lockEventText(kLockKindOperation, kLockSourceKeypad, 1, 0, LockRoad::Live).text;
  ASSERT_FALSE(opened.empty());
  const std::int64_t event = kBase + 100;
  const auto onPhone = [&](std::int64_t later) { return opRecord("1", opened, event + later); };
  struct Case {
    const char* name;
    std::vector<std::int64_t> inCloud;  // copies the cloud lists, seconds after the event
    Array inFile;
    bool toldLive;                      // the file written while the list is shown, the hub tells it
    std::vector<std::int64_t> rows;     // the times shown, newest first
  };
  const Case cases[] = {
      {"the phone's copy 1 s later", {0}, {onPhone(1)}, false, {event, kBase}},
      {"2 s later", {0}, {onPhone(2)}, false, {event, kBase}},
      {"5 s later", {0}, {onPhone(5)}, false, {event, kBase}},
      {"7 s later: two events", {0}, {onPhone(7)}, false, {event + 7, event, kBase}},
      {"6 s later: two events", {0}, {onPhone(6)}, false, {event + 6, event, kBase}},
      {"the file holds two alike 2 s apart: two events, the cloud lists one", {0}, {onPhone(2), onPhone(0)}, false,
       {event + 2, event, kBase}},
      {"only the file holds two alike", {}, {onPhone(2), onPhone(0)}, false, {event + 2, event, kBase}},
      {"the file holds two alike in one second", {}, {onPhone(0), onPhone(0)}, false, {event, event, kBase}},
      {"the cloud lists two alike 3 s apart: two events", {3, 0}, {}, false, {event + 3, event, kBase}},
      {"three alike 4 s apart in the cloud", {8, 4, 0}, {}, false, {event + 8, event + 4, event, kBase}},
      {"two in the file, two in the cloud: each pairs with its nearest", {3, 0}, {onPhone(4), onPhone(1)}, false,
       {event + 3, event, kBase}},
      {"two in the file, one in the cloud nearer the older: the newer is its own", {0}, {onPhone(5), onPhone(1)}, false,
       {event + 5, event, kBase}},
      {"told live 2 s later", {0}, {onPhone(2)}, true, {event, kBase}},
      {"told live 7 s later", {0}, {onPhone(7)}, true, {event + 7, event, kBase}},
      {"told live: two alike 1 s apart, the cloud lists one", {0}, {onPhone(1), onPhone(0)}, true,
       {event + 1, event, kBase}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cloud->clearRecords();
    removeLockFiles(*lock);
    QList<CloudRecord> rows{CloudRecord(kBase, 2, QString("2"), kLockSourceCard).withAttData(0)};
    for (std::int64_t later : c.inCloud)
      rows.append(CloudRecord(event + later, 2, QString("1"), kLockSourceKeypad).withAttData(0));
    cloud->addRecords(lock->uId(), 8, rows);
    if (!c.toldLive) DoorLockTools::defaultTools().saveDoorLockHistoryArray(c.inFile, *lock);
    openList();
    if (c.toldLive) {
      DoorLockTools::defaultTools().saveDoorLockHistoryArray(c.inFile, *lock);
      hub->doorLockRefreshDelegate()->doorLockIsRefresh(lock->uId(), true);
      settle();
    }
    std::vector<std::int64_t> shown;
    for (const auto& r : list->dataArray()) shown.push_back(r["time"].toInteger(0));
    EXPECT_EQ(shown, c.rows);
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), int(c.rows.size()));
    nav->popViewControllerAnimated(false);
    settle();
  }
}

// A record keeps the language it was made in: a remote opening the phone filed while the
// application ran in one language, fetched from the cloud in that language and again after a
// restart in the other, is one row each time, and the file (read by Python) keeps the record
// as it was written, with no copy of the event in the other language. The phone's copy a
// second after the cloud's stands on top of the list unless paired; a second before, it is
// merged into with each fetched page.
TEST_F(LockRecordListTest, ARecordFetchedInTheOtherLanguageIsStillOneRow) {
  using namespace lintel::doorlock;
  const std::string language = lintel::platform::currentLanguage();
  const std::int64_t event = kBase + 100;
  struct Case {
    const char *made, *fetchedAgain;
    std::int64_t phoneLater;  // the phone's stamp, seconds after the cloud's
  };
  auto run = [&](const Case& c) {
    lintel::platform::setLanguage(c.made);
    const std::string remote = lockEventText(kLockKindOperation, kLockSourceRemote, 1, 0, LockRoad::Live).text;
    const std::string keys = lockEventText(kLockKindOperation, kLockSourceKeypad, 3, 0, LockRoad::Live).text;
    cloud->clearRecords();
    removeLockFiles(*lock);
    DoorLockTools::defaultTools().saveDoorLockHistoryArray(
        Array{opRecord("1", remote, event + c.phoneLater), opRecord("3", keys, kBase - 100)}, *lock);
    cloud->addRecords(lock->uId(), 8, {CloudRecord(kBase, 2, QString("2"), kLockSourceCard).withAttData(0),
                                       CloudRecord(event, 2, QString("1"), kLockSourceRemote).withAttData(0)});
    // Merged into the file when its newest record is no newer than the page's first: the
    // next merge is seen by a record the cloud has added since.
    auto merged = [&](std::int64_t time) {
      if (c.phoneLater > 0) return true;
      return QTest::qWaitFor(
          [&] {
            const auto stored = DoorLockTools::defaultTools().getLocalHistoryDataWithDeviceInfo(*lock);
            return stored && std::any_of(stored->begin(), stored->end(),
                                         [&](const auto& r) { return r["time"].toInteger(0) == time; });
          },
          lintel::testing::kPatienceMs);
    };
    auto shownTimes = [&] {
      std::vector<std::int64_t> shown;
      for (const auto& r : list->dataArray()) shown.push_back(r["time"].toInteger(0));
      return shown;
    };
    openList();
    EXPECT_EQ(shownTimes(), (std::vector<std::int64_t>{event, kBase}));
    ASSERT_TRUE(merged(kBase));
    nav->popViewControllerAnimated(false);
    settle();

    // A restart in the other language; the cloud has one more record since.
    lintel::platform::setLanguage(c.fetchedAgain);
    cloud->addRecords(lock->uId(), 8, {CloudRecord(kBase + 50, 2, QString("2"), kLockSourceCard).withAttData(0)});
    openList();
    EXPECT_EQ(shownTimes(), (std::vector<std::int64_t>{event, kBase + 50, kBase}));
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 3);
    ASSERT_TRUE(merged(kBase + 50));
    nav->popViewControllerAnimated(false);
    settle();

    // The file: the phone's record in its own language, once; the others kept.
    const QJsonArray file = readByPython(DoorLockTools::historyFilePath(lock->uId())).toArray();
    int nearEvent = 0;
    for (const QJsonValue& r : file) {
      const std::int64_t t = r.toObject().value("time").toString().toLongLong();
      if (std::abs(t - event) < 6) {
        ++nearEvent;
        EXPECT_EQ(r.toObject().value("operation").toString().toStdString(), remote);
      }
    }
    EXPECT_EQ(nearEvent, 1);
    const std::vector<std::int64_t> expected =
        c.phoneLater > 0 ? std::vector<std::int64_t>{event + c.phoneLater, kBase - 100}
                         : std::vector<std::int64_t>{event + c.phoneLater, kBase + 50, kBase, kBase - 100};
    EXPECT_EQ(times(QJsonValue(file)), expected);
    EXPECT_EQ(file.last().toObject().value("operation").toString().toStdString(), keys);
  };
  for (const Case& c : {Case{"en", "zh-Hans", 1}, Case{"zh-Hans", "en", 1}, Case{"en", "zh-Hans", -1},
                        Case{"zh-Hans", "en", -1}}) {
    SCOPED_TRACE(std::string(c.made) + " then " + c.fetchedAgain + ", the phone's stamp " + std::to_string(c.phoneLater));
    run(c);
  }
  lintel::platform::setLanguage(language);
}

// Alarms reported while the list is shown, as the hub stores and tells them: Danger,
// Anti-prying and Danger again within a second or two. Each is an event of its own and comes
// on top as it is told, the newest first, above the cloud's list.
TEST_F(LockRecordListTest, EveryAlarmToldWhileTheListIsShownComesOnTop) {
  cloud->addRecords(lock->uId(), 8, {CloudRecord(kBase, 2, QString("1"), 0).withAttData(0)});
  openList();
  ASSERT_EQ(rowUsers(), QStringList{"1号用户"});
  const auto alarm = [&](std::uint8_t code) {
    hub->iOSSDK_GetTheSensorUpdatedDataByUid(
        lock->uId(), lintel::platform::Dictionary{{"data", lintel::platform::Value(lintel::platform::Data{0x02, 0x00, code})}},
        0x0009, 0xF0F5);
    settle();
  };
  const QString danger = QString::fromStdString(lintel::platform::localizedString("DangerAlarm"));
  const QString prying = QString::fromStdString(lintel::platform::localizedString("Anti-intrudingAlarm"));
  alarm(6);
  EXPECT_EQ(rowUsers(), (QStringList{danger, "1号用户"}));
  alarm(4);
  EXPECT_EQ(rowUsers(), (QStringList{prying, danger, "1号用户"}));
  alarm(6);
  EXPECT_EQ(rowUsers(), (QStringList{danger, prying, danger, "1号用户"}));
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 4);
  // The top row is drawn with the newest alarm.
  auto* top = static_cast<DeviceHistoryCell*>(list->tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->userIdLabel()->text(), danger);
  // Nothing was asked of the cloud for them.
  lintel::platform::drainGlobalQueues();
  settle();
  EXPECT_EQ(requests().size(), 3);
}

// 25 records in the cloud and one on the phone a second newer: the first page and the phone's
// record, then a pull up brings the five older ones, and the next one says there are no more.
TEST_F(LockRecordListTest, APullUpPagesBelowAFileRecordAndThenSaysThereIsNoMore) {
  QList<CloudRecord> rows;
  for (int i = 0; i < 25; ++i) rows.append(CloudRecord(kBase + i * 100, 2, QString("1"), 0).withAttData(0));
  cloud->addRecords(lock->uId(), 8, rows);
  DoorLockTools::defaultTools().saveDoorLockHistoryArray(Array{opRecord("9", "opened", kBase + 2401)}, *lock);
  openList();
  ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 21);
  auto* top = static_cast<DeviceHistoryCell*>(list->tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->userIdLabel()->text(), "9");
  const auto pullUpAtTheEnd = [&] {
    const int last = list->tableView()->numberOfRowsInSection(0) - 1;
    list->tableView()->scrollToRowAtIndexPath({0, last}, lintel::platform::ScrollPosition::Bottom, false);
    settle();
    const int before = int(requests().size());
    pull(list->tableView(), -200);
    ASSERT_TRUE(waitRequests(before + 1));
    advance(200);
    ASSERT_TRUE(waitRequests(before + 3));
  };
  pullUpAtTheEnd();
  ASSERT_TRUE(waitAnswer([&] { return list->tableView()->numberOfRowsInSection(0) == 26; }));
  std::vector<std::int64_t> shown;
  for (const auto& r : list->dataArray()) shown.push_back(r["time"].toInteger(0));
  std::vector<std::int64_t> expected{kBase + 2401};
  for (int i = 24; i >= 0; --i) expected.push_back(kBase + i * 100);
  EXPECT_EQ(shown, expected);
  EXPECT_TRUE(tips(list).isEmpty());

  pullUpAtTheEnd();
  ASSERT_TRUE(waitAnswer([&] { return !list->isFootRefresh(); }));
  EXPECT_EQ(tips(list), QStringList{"没有更多数据了"});
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 26);
}

TEST_F(LockRecordListTest, APullUpOnAnEmptyListAsksTheThreeListsEndingNow) {
  openList();
  ASSERT_TRUE(list->dataArray().empty());
  const std::int64_t before = std::time(nullptr);
  pull(list->tableView(), -200);
  ASSERT_TRUE(waitRequests(4));
  EXPECT_FALSE(list->footer()->isRefreshing());
  advance(200);
  ASSERT_TRUE(waitRequests(6));
  const std::int64_t after = std::time(nullptr);
  const auto r = requests();
  std::vector<QString> types;
  for (int i = 3; i < 6; ++i) {
    types.push_back(r[i].field("type"));
    EXPECT_GE(r[i].field("end").toLongLong(), before) << i;
    EXPECT_LE(r[i].field("end").toLongLong(), after) << i;
  }
  // The two later lists leave together on separate connections: either may arrive first.
  EXPECT_EQ(types[0], "8");
  std::sort(types.begin() + 1, types.end());
  EXPECT_EQ(types, (std::vector<QString>{"8", "6", "9"}));
  // Nothing came: the list says so.
  ASSERT_TRUE(waitAnswer([&] { return !list->isFootRefresh(); }));
  EXPECT_EQ(tips(list), QStringList{"没有更多数据了"});
}

TEST_F(LockRecordListTest, WithOnlyAlarmsListedTheAlarmListsEndBeforeTheOldestAlarm) {
  cloud->addRecords(lock->uId(), 9, {CloudRecord(5000, 5, std::nullopt, 0).withClusterID(257),
                                     CloudRecord(7000, 4, std::nullopt, 0).withClusterID(257)});
  openList();
  ASSERT_EQ(list->dataArray().size(), 2u);
  const std::int64_t before = std::time(nullptr);
  pull(list->tableView(), -200);
  ASSERT_TRUE(waitRequests(4));
  EXPECT_EQ(requests()[3].field("type"), "8");
  EXPECT_GE(requests()[3].field("end").toLongLong(), before);
  EXPECT_LE(requests()[3].field("end").toLongLong(), std::time(nullptr));
  advance(199);
  settle();
  EXPECT_EQ(requests().size(), 4);
  advance(1);
  ASSERT_TRUE(waitRequests(6));
  const auto r = requests();
  // Both lists leave together on separate connections: either may arrive first.
  QStringList later{r[4].field("type"), r[5].field("type")};
  later.sort();
  EXPECT_EQ(later, (QStringList{"6", "9"}));
  EXPECT_EQ(r[4].field("end"), "4999");
  EXPECT_EQ(r[5].field("end"), "4999");
  ASSERT_TRUE(waitAnswer([&] { return !list->isFootRefresh(); }));
}

TEST_F(LockRecordListTest, APullUpWithNothingOlderSaysSoOnceAndAPullDownDoesNot) {
  cloud->addRecords(lock->uId(), 8, {CloudRecord(kBase, 2, QString("1"), 0).withAttData(0)});
  openList();
  ASSERT_EQ(list->dataArray().size(), 1u);
  pull(list->tableView(), -200);
  ASSERT_TRUE(waitRequests(4));
  advance(200);
  ASSERT_TRUE(waitAnswer([&] { return !list->isFootRefresh(); }));
  EXPECT_EQ(tips(list), QStringList{"没有更多数据了"});
  EXPECT_EQ(list->dataArray().size(), 1u);
  advance(3000);  // the tip goes
  EXPECT_TRUE(tips(list).isEmpty());

  pull(list->tableView(), 200);
  letThreeListsGo(6);
  ASSERT_TRUE(waitAnswer([&] { return !list->isHeadRefresh(); }));
  EXPECT_TRUE(tips(list).isEmpty());
  EXPECT_EQ(rowUsers(), QStringList{"1号用户"});
}

TEST_F(LockRecordListTest, AFailedLockListShowsTheFailureTip) {
  cloud->setHistoryReply(8, FakeGatewayCloud::Reply{500, "text/html", "down", false});
  cloud->addRecords(lock->uId(), 9, {CloudRecord(5000, 5, std::nullopt, 0).withClusterID(257)});
  list = LockHistoryViewController::initWithDevice(lock);
  list->setCurrentDeviceInfo(lock);
  push(list);
  ASSERT_TRUE(waitRequests(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { settle(); return !loading(list); }, lintel::testing::kPatienceMs));
  EXPECT_TRUE(tips(list).contains("数据加载失败，请重试"));
  // The other two lists still come and are shown.
  letThreeListsGo(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { settle(); return list->dataArray().size() == 1u; }, lintel::testing::kPatienceMs));
}

TEST_F(LockRecordListTest, AStoredRecordGoesOnTopWithoutAskingTheCloud) {
  cloud->addRecords(lock->uId(), 8, {CloudRecord(kBase, 2, QString("1"), 0).withAttData(0)});
  openList();
  ASSERT_EQ(rowUsers(), QStringList{"1号用户"});
  // The hub stores a lock report and tells its refresh delegate (of any lock: the list reads
  // its own file).
  DoorLockTools::defaultTools().saveDoorLockOpenReportWithDevice(*lock, "9", "opened", false);
  hub->doorLockRefreshDelegate()->doorLockIsRefresh(0xDEAD, true);
  settle();
  EXPECT_EQ(rowUsers(), (QStringList{"9", "1号用户"}));
  // Told again, the record is there already; told with no flag, nothing happens.
  hub->doorLockRefreshDelegate()->doorLockIsRefresh(lock->uId(), true);
  hub->doorLockRefreshDelegate()->doorLockIsRefresh(lock->uId(), false);
  settle();
  EXPECT_EQ(rowUsers(), (QStringList{"9", "1号用户"}));
  lintel::platform::drainGlobalQueues();
  settle();
  EXPECT_EQ(requests().size(), 3);
}

TEST_F(LockRecordListTest, TheUserButtonOpensTheLockUsersAndBackReloads) {
  openList();
  lintel::testing::tap(find<Button>("rightButton"));
  advance(400);
  auto* users = qobject_cast<DoorLockUserManagerViewController*>(nav->topViewController());
  ASSERT_NE(users, nullptr);
  EXPECT_EQ(users->currentDeviceInfo(), lock);
  // Back on the list, it loads again from the cloud.
  lintel::testing::tap(find<Button>("comeBackButton"));
  advance(400);
  EXPECT_EQ(nav->topViewController(), list);
  letThreeListsGo(3);
  EXPECT_TRUE(waitLoaded(list));
  lintel::testing::tap(find<Button>("comeBackButton"));
  advance(400);
  EXPECT_EQ(nav->topViewController(), root);
}

TEST_F(LockRecordListTest, TheDeviceHistoryUserButtonOpensTheLockUsers) {
  auto* history = new DeviceHistoryViewController(lock, HistoryAccount{});
  push(history);
  lintel::testing::tap(find<Button>("rightButton"));
  advance(400);
  auto* users = qobject_cast<DoorLockUserManagerViewController*>(nav->topViewController());
  ASSERT_NE(users, nullptr);
  EXPECT_EQ(users->currentDeviceInfo(), lock);
}

// Nicknames of 18 characters in the list at 320, 375 and maximised, in both languages, beside
// an operation of each length: a name begins at the row's margin (a lock record has no left
// picture) and takes the line up to its operation, whole at its size where the line holds both,
// never running into the operation; it shrinks or loses its middle only where the line has no
// more room (the check reads the line's free room up to the texts beside it).
TEST_F(LockRecordListTest, ALongNicknameTakesTheRoomOfItsRow) {
  using namespace lintel::doorlock;
  const std::string language = lintel::platform::currentLanguage();
  // The widest letters, which no phone row holds, and narrower ones that a row holds whole.
  std::vector<const char*> nicknames = {"WWWWWWWWWWWWWWWWW2", "NNNNNNNNNNNNNNNNN1", "wwwwwwwwwwwwwwwww2"};
  std::vector<std::string> languages = {"en", "zh-Hans"};
  // A pass reads the screens in its own language; the long-names pass makes every nickname one
  // of its own, as long as the field takes (one of them is enough).
  if (lintel::testing::detail::legibilityOnly()) languages = {language};
  if (lintel::testing::longNamesPass()) nicknames.resize(1);
  for (const std::string& lang : languages) {
    lintel::platform::setLanguage(lang);
    for (const char* nickname : nicknames) {
      removeLockFiles(*lock);
      saveLockUser(*lock, "5", nickname);
      saveLockUser(*lock, "6", "Dad");
      const std::string remote = lockEventText(kLockKindOperation, kLockSourceRemote, 5, 0, LockRoad::Live).text;
      DoorLockTools::defaultTools().saveDoorLockHistoryArray(
          Array{opRecord("5", remote, kBase + 600), opRecord("5", text("keyPadEvent").toStdString(), kBase + 500),
                opRecord("6", "opened", kBase + 400)},
          *lock);
      cloud->clearRecords();
      cloud->addRecords(lock->uId(), 8, {CloudRecord(kBase, 2, QString("5"), 0).withAttData(0)});
      openList();
      for (QSize size : {QSize(320, 568), QSize(375, 667), QSize(1280, 1024)}) {
        window->resize(size);
        settle();
        SCOPED_TRACE(testing::Message() << lang << " " << nickname << " " << size.width());
        for (int r = 0; r < 3; ++r) {
          SCOPED_TRACE(testing::Message() << "row " << r);
          auto* row = static_cast<DeviceHistoryCell*>(list->tableView()->cellForRowAtIndexPath({0, r}));
          ASSERT_NE(row, nullptr);
          EXPECT_TRUE(lintel::testing::historyNameTakesItsRoom(*row));
        }
        const QString shot = QString("lock_record_list_long_nickname_%1_%2_%3").arg(QString::fromStdString(lang)).arg(nickname[0]).arg(size.width());
        // In the narrowest row in English, an operation of several words wraps onto two lines
        // and a nickname of narrower letters reads whole beside it.
        if (size.width() == 320 && lang == "en" && nickname[0] != 'W' && !lintel::testing::longNamesPass())
          for (int r = 0; r < 2; ++r) {
            auto* row = static_cast<DeviceHistoryCell*>(list->tableView()->cellForRowAtIndexPath({0, r}));
            EXPECT_EQ(row->userIdLabel()->drawnText(), nickname) << "row " << r;
          }
        EXPECT_TRUE(lintel::testing::legible(window.get(), shot));
        lintel::testing::screenshot(window.get(), shot);
      }
      // Maximised, the whole nickname reads.
      if (!lintel::testing::longNamesPass()) {
        auto* row = static_cast<DeviceHistoryCell*>(list->tableView()->cellForRowAtIndexPath({0, 0}));
        EXPECT_EQ(row->userIdLabel()->drawnText(), nickname);
      }
      lintel::testing::tap(find<Button>("comeBackButton"));
      advance(400);
    }
  }
  lintel::platform::setLanguage(language);
}

// --- the three-line record view ----------------------------------------------------------------

TEST_F(LockScreensTest, RecordLabelLines) {
  saveLockUser(*lock, "3", "Grandpa");
  struct Case {
    const char* name;
    lintel::platform::Value record;
    QString user, operation, time;
    QColor userColour, operationColour, timeColour;
  };
  // The readable red and grey of the record lines.
  const QColor black(Qt::black), red(0xA0, 0x00, 0x10), grey(0x5E, 0x5E, 0x63);
  const lintel::platform::Value alarm =
      lintel::platform::Dictionary{{"alarmType", "Tamper"}, {"time", "1500000000"}, {"type", "1"}, {"userID", "-1"}};
  const Case cases[] = {
      {"named user", opRecord("3", "opened", 1500000000), "Grandpa", "opened", "2017-07-14 02:40:00", black, black, grey},
      {"user without nickname", opRecord("4", "opened", 1500000060), "4", "opened", "2017-07-14 02:41:00", black, black,
       grey},
      {"operation flagged as alarm", opRecord("4", "forced", 0, "1"), "4", "forced", "1970-01-01 00:00:00", red, red, red},
      {"alarm", alarm, "Tamper", "", "2017-07-14 02:40:00", red, black, red},
  };
  for (const Case& c : cases) {
    DoorLockRecordLabel label(QRect(0, 0, 300, 60));
    label.setLabelWithDoorLockInfo(*lock, c.record.dictionary());
    EXPECT_EQ(label.userIdLabel()->text(), c.user) << c.name;
    EXPECT_EQ(label.operationLabel()->text(), c.operation) << c.name;
    EXPECT_EQ(label.timeLabel()->text(), c.time) << c.name;
    EXPECT_EQ(label.userIdLabel()->textColor(), c.userColour) << c.name;
    EXPECT_EQ(label.operationLabel()->textColor(), c.operationColour) << c.name;
    EXPECT_EQ(label.timeLabel()->textColor(), c.timeColour) << c.name;
    // An alarm's text has the whole first line (it has no operation). The line's texts end 10
    // points before its right edge, as the user's column keeps 10 from its left.
    EXPECT_EQ(label.userIdLabel()->geometry(), c.operation.isEmpty() ? QRect(60, 0, 230, 30) : QRect(60, 0, 90, 30))
        << c.name;
    EXPECT_EQ(label.operationLabel()->geometry(), QRect(155, 0, 135, 30)) << c.name;
    EXPECT_EQ(label.timeLabel()->geometry(), QRect(60, 30, 230, 30)) << c.name;
  }
  EXPECT_EQ(DoorLockRecordLabel::timeStringWithTimeInterval("1500000000"), "2017-07-14 02:40:00");
}

// The user's column of a record line ends at the middle and is 90 wide; a longer name widens
// it to the left, up to 10 points from the view's edge, then to the right, as far as its
// operation's words leave room on the line, and is drawn whole where that holds it.
TEST_F(LockScreensTest, ARecordLinesLongNameWidensItsColumnToTheLeft) {
  struct Case {
    const char* nickname;
    int width;
    int x;  // where the user's column begins; -1: as far as the view lets it
  };
  const Case cases[] = {{"Grandpa", 375, 375 / 2 - 90}, {"WWWWWWWWWWWWWWWWW2", 320, 10}, {"WWWWWWWWWWWWWWWWW2", 1280, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nickname << " " << c.width);
    saveLockUser(*lock, "3", c.nickname);
    DoorLockRecordLabel label(QRect(0, 0, c.width, 40));
    label.setLabelWithDoorLockInfo(*lock, opRecord("3", "opened", 1500000000).dictionary());
    const QRect user = label.userIdLabel()->geometry();
    EXPECT_GE(user.right() + 1, c.width / 2);
    const auto* operation = label.operationLabel();
    EXPECT_LE(operation->x() + QFontMetrics(operation->font()).horizontalAdvance(operation->text()), c.width - 10);
    if (c.x >= 0) {
      EXPECT_EQ(user.x(), c.x);
    }
    EXPECT_LE(user.right() + 5, label.operationLabel()->x());
    EXPECT_EQ(label.timeLabel()->x(), c.width / 2 - 90);
    if (c.x != 10) {
      EXPECT_EQ(label.userIdLabel()->drawnText(), label.userIdLabel()->text());
    }
    removeLockFiles(*lock);
  }
}

}  // namespace
