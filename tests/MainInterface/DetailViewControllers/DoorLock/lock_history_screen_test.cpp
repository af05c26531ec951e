// The device and lock history screen: pages of the lock's record file, the time ranges, the
// cloud's lock events and alarms merged into the file, the history flag of the hub.
#include <QScrollBar>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <ctime>

#include "MainInterface/DetailViewControllers/DoorLock/DoorLockHistoryViewController.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockUserManagerViewController.h"
#include "lock_screens_stage.h"
#include "support/screen_checks.h"
#include "support/drop_downs.h"
#include "support/ui_test.h"

using lintel::platform::Array;
using lintel::platform::Button;
using lintel::platform::Label;
using lintel::platform::TableView;
using namespace locktest;

namespace {

// Extends the lock stage with helpers that read and press the history screen through the shared
// `screen` pointer. `open()` sets it, and `pageLabel()`, `rowUsers()`, `chooseRange()` and the
// rest use it without a null check, so a test must open a screen before calling them.
// `storeRecords()` works on `lock` alone and may run earlier.
class LockHistoryScreenTest : public LockScreensTest {
 protected:
  // Replaces `screen` with a new one on each call; widgets fetched from an earlier screen belong
  // to that one. The global queues are drained before the settle, so a test's first check comes
  // after the work that opening put on them.
  DoorLockHistoryViewController* open(std::shared_ptr<DeviceInfo> device) {
    screen = DoorLockHistoryViewController::initWithDevice(std::move(device));
    push(screen);
    lintel::platform::drainGlobalQueues();
    settle();
    return screen;
  }
  // `n` records of the lock, newest first, the newest `ageOfNewest` seconds old and a minute
  // apart; user numbers count up from `firstUser`.
  void storeRecords(int n, std::int64_t ageOfNewest, int firstUser = 1) {
    // Adds to what the file already holds, and starts from an empty list when nothing can be read.
    // New records go at the end, so a second call must store older ones to keep the list newest
    // first.
    auto stored = DoorLockTools::defaultTools().getLocalHistoryDataWithDeviceInfo(*lock).value_or(Array{});
    const std::int64_t now = std::time(nullptr);
    // With n = 25 and ageOfNewest = 7200, user "1" is 7200 seconds old and user "25" is 7200 + 24
    // * 60 = 8640.
    for (int i = 0; i < n; ++i)
      stored.push_back(opRecord(std::to_string(firstUser + i), "opened", now - ageOfNewest - 60 * i));
    DoorLockTools::defaultTools().saveDoorLockHistoryArray(stored, *lock);
  }
  // An empty result means the label is not visible, whatever text it still holds.
  QString pageLabel() { return screen->pageNumLabel()->isVisible() ? screen->pageNumLabel()->text() : QString(); }
  bool prevEnabled() { return screen->previousPageButton()->isEnabled(); }
  bool nextEnabled() { return screen->nextPageButton()->isEnabled(); }
  // The base class's name is spelled out because this version without arguments hides the
  // inherited one; an unqualified call with a table would not compile.
  QStringList rowUsers() { return LockScreensTest::rowUsers(screen->tableview()); }
  // Opens the time list from the navigation title and picks range `row`.
  void chooseRange(int row) {
    // The list must be closed on entry, since the tap is expected to open it. A failed ASSERT
    // leaves this helper but not the calling test, which then runs on with the range unchanged.
    lintel::testing::tap(screen->naviTitleButton());
    TableView* list = screen->timeTabbleView();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 0) << "the ranges fit the list";
    lintel::testing::windowClick(list->cellForRowAtIndexPath({0, row}));
    settle();
    EXPECT_FALSE(list->isVisible());
  }
  // Work still on the global queues is finished first, so a send waiting there can reach the
  // gateway. Each poll then searches the whole list of recorded frames for an exactly equal
  // payload, so a frame that came before this call counts too.
  bool gatewayGot(const hubtest::Bytes& payload) {
    lintel::platform::drainGlobalQueues();
    return gateway.waitFor([&] {
      for (const auto& f : gateway.frames())
        if (f.payload == payload) return true;
      return false;
    });
  }

  // Null until `open()` runs. The fixture does not delete it, and a pop or the end of the window
  // may leave it pointing at a closed screen.
  DoorLockHistoryViewController* screen = nullptr;
};

TEST_F(LockHistoryScreenTest, TwentyFiveStoredRecordsWithoutAccountPageTenToAPage) {
  // The local link has to be up before the screen opens, because the test later expects a payload
  // to arrive at the gateway over it.
  ASSERT_EQ(link->connectLANZllByIp("127.0.0.1", "0a0b0c0d"), 1);
  hub->setUserName("");
  storeRecords(25, 7200);
  open(lock);
  EXPECT_TRUE(toasts().contains(text("nouserpassCallback")));
  EXPECT_TRUE(gatewayGot({0x9D, 0x00}));
  EXPECT_EQ(cloud->connections(), 0);
  EXPECT_EQ(screen->naviTitle(), "Front" + text("record"));
  EXPECT_TRUE(screen->typeButton()->isHidden());
  // 25 records at ten to a page make pages of 10, 10 and 5, so the last one holds users 21 to 25.
  EXPECT_EQ(pageLabel(), "1/3");
  EXPECT_FALSE(prevEnabled());
  EXPECT_TRUE(nextEnabled());
  EXPECT_EQ(rowUsers().size(), 10);
  EXPECT_EQ(rowUsers().first(), "1");
  // The divider is hidden while ten rows fill the page and is expected to show on page three,
  // where five rows leave space below them.
  EXPECT_TRUE(screen->pageDividerView()->isHidden());
  // A row is a tenth of the table's height, so a full page fits exactly; the tolerance of 1
  // absorbs rounding.
  EXPECT_NEAR(screen->tableview()->rectForRowAtIndexPath({0, 0}).height(), screen->tableview()->height() / 10.0, 1);
  EXPECT_TRUE(lintel::testing::shownInside(screen->nextPageButton(), window.get()));
  lintel::testing::screenshot(window.get(), "lock_history");

  lintel::testing::windowClick(screen->nextPageButton());
  EXPECT_EQ(pageLabel(), "2/3");
  EXPECT_TRUE(prevEnabled());
  lintel::testing::windowClick(screen->nextPageButton());
  EXPECT_EQ(pageLabel(), "3/3");
  EXPECT_FALSE(nextEnabled());
  EXPECT_EQ(rowUsers(), (QStringList{"21", "22", "23", "24", "25"}));
  EXPECT_FALSE(screen->pageDividerView()->isHidden());
  lintel::testing::windowClick(screen->previousPageButton());
  lintel::testing::windowClick(screen->previousPageButton());
  EXPECT_EQ(pageLabel(), "1/3");
  EXPECT_FALSE(prevEnabled());
  EXPECT_TRUE(nextEnabled());
}

// Opened upright and turned wide (or the other way): the page bar is low there, and still holds
// its buttons whole above the window's foot; they turn the pages when pressed.
TEST_F(LockHistoryScreenTest, ThePageButtonsStayWholeAndPressableInAWideWindow) {
  hub->setUserName("");
  storeRecords(25, 7200);
  for (QSize shown : {QSize(667, 375), QSize(568, 320), QSize(375, 667)}) {
    SCOPED_TRACE(testing::Message() << shown.width() << " x " << shown.height());
    // Back to upright before each opening, so the turn happens with the screen already laid out.
    // For the last size the second resize changes nothing, which checks the upright layout by the
    // same steps.
    window->resize(375, 667);
    open(lock);
    window->resize(shown);
    settle();
    advance(500);
    ASSERT_EQ(pageLabel(), "1/3");
    EXPECT_TRUE(lintel::testing::shownInside(screen->previousPageButton(), window.get()));
    EXPECT_TRUE(lintel::testing::shownInside(screen->nextPageButton(), window.get()));
    // A widget's geometry is relative to its parent, so this comparison holds as long as the table
    // and the page bar share one.
    EXPECT_LE(screen->tableview()->geometry().bottom(), screen->pageDividerView()->parentWidget()->geometry().top());
    lintel::testing::windowClick(screen->nextPageButton());
    EXPECT_EQ(pageLabel(), "2/3");
    lintel::testing::windowClick(screen->previousPageButton());
    EXPECT_EQ(pageLabel(), "1/3");
    nav->popViewControllerAnimated(false);
    settle();
  }
}

TEST_F(LockHistoryScreenTest, AnHourAgoWithNothingRecentShowsNothing) {
  hub->setUserName("");
  // These records are 7200 to 7860 seconds old, while range 0 reaches back 3600, so none of them
  // passes.
  storeRecords(12, 7200);
  open(lock);
  chooseRange(0);
  EXPECT_EQ(screen->selectedTimeIndex(), 0);
  EXPECT_EQ(screen->naviTitle(), text("anHourAgoTime"));
  EXPECT_TRUE(toasts().contains(text("noRelatedRecord")));
  EXPECT_TRUE(rowUsers().isEmpty());
  EXPECT_EQ(pageLabel(), "");
  EXPECT_FALSE(prevEnabled());
  EXPECT_FALSE(nextEnabled());
}

TEST_F(LockHistoryScreenTest, ARangeStartsOnPageOneAndHoldsAfterTheCloudAnswers) {
  // Stored before the older batch to keep the file newest first. The ages run from 600 to 840
  // seconds here and from 90000 to 91140 in the next batch.
  storeRecords(5, 600, 1);      // within the hour: users 1..5
  storeRecords(20, 90000, 11);  // a day and more ago: users 11..30
  const std::int64_t now = std::time(nullptr);
  cloud->addRecords(lock->uId(), 8, {CloudRecord(now - 30, 2, QString("7"), 0).withAttData(0),
                                     CloudRecord(now - 5 * 86400, 2, QString("8"), 0).withAttData(0)});
  cloud->addRecords(lock->uId(), 9, {CloudRecord(now - 20, 133, std::nullopt, 0).withClusterID(257)});
  hub->setUserName("");  // the first fetch waits for an account
  open(lock);
  // The range is chosen from page three on purpose: five matching records fill a single page, so a
  // page number kept from before would point past the end.
  lintel::testing::windowClick(screen->nextPageButton());
  lintel::testing::windowClick(screen->nextPageButton());
  ASSERT_EQ(pageLabel(), "3/3");

  chooseRange(0);
  EXPECT_EQ(pageLabel(), "1/1");
  EXPECT_FALSE(prevEnabled());
  EXPECT_FALSE(nextEnabled());
  EXPECT_EQ(rowUsers(), (QStringList{"1", "2", "3", "4", "5"}));

  // A type chosen fetches the lock's events and alarms; their answers merge into the file and
  // the range still filters what is shown.
  hub->setUserName("alice");
  screen->regetHistoryInfo();
  lintel::platform::drainGlobalQueues();
  ASSERT_TRUE(waitRequests(2));
  // The request's end time must lie between two clock readings, `now` from before the screen
  // opened and `asked` from after the requests arrived, so a second ticking over in between does
  // no harm.
  const std::int64_t asked = std::time(nullptr);
  QStringList types;
  for (const auto& r : requests()) {
    types << r.field("type");
    EXPECT_EQ(r.field("start"), "0");
    EXPECT_GE(r.field("end").toLongLong(), now);
    EXPECT_LE(r.field("end").toLongLong(), asked);
    EXPECT_FALSE(r.fieldNames().contains("limit"));
  }
  // Sorted because the order in which the two requests arrive is not part of what is checked.
  types.sort();
  EXPECT_EQ(types, (QStringList{"8", "9"}));
  // The answers come in asynchronously, so the screen is driven inside the poll until the five
  // stored rows of the last hour and the one new event are there.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    settle();
    advance(100);
    return rowUsers().size() == 6;
  }, 5000));
  // The door-closed alarm gives nothing; the five-day-old event is older than the file and
  // the merge leaves it out.
  EXPECT_EQ(rowUsers(), (QStringList{"7号用户", "1", "2", "3", "4", "5"}));
  EXPECT_EQ(pageLabel(), "1/1");
  // 25 stored records plus one merged event. The range narrows what is shown and leaves the file
  // whole.
  EXPECT_EQ(DoorLockTools::defaultTools().getLocalHistoryDataWithDeviceInfo(*lock)->size(), 26u);
  EXPECT_EQ(screen->naviTitle(), text("anHourAgoTime"));
}

TEST_F(LockHistoryScreenTest, TheHubKnowsWhileTheScreenShows) {
  EXPECT_FALSE(hub->isNowInHistoryViewController());
  open(lock);
  EXPECT_TRUE(hub->isNowInHistoryViewController());
  EXPECT_EQ(hub->doorLockRefreshDelegate(), static_cast<DoorLockRefreshDelegate*>(screen));
  lintel::testing::tap(find<Button>("userButton"));
  advance(400);
  auto* users = qobject_cast<DoorLockUserManagerViewController*>(nav->topViewController());
  ASSERT_NE(users, nullptr);
  EXPECT_EQ(users->currentDeviceInfo(), lock);
  EXPECT_FALSE(hub->isNowInHistoryViewController());
  // Returning from the users screen must raise the flag again, so it has to follow showing and
  // hiding, not just the first opening.
  nav->popViewControllerAnimated(false);
  settle();
  EXPECT_TRUE(hub->isNowInHistoryViewController());
  lintel::testing::tap(find<Button>("comeBackButton"));
  advance(400);
  EXPECT_EQ(nav->topViewController(), root);
  EXPECT_FALSE(hub->isNowInHistoryViewController());
  // A screen closed with its window does not leave the hub marked.
  open(lock);
  ASSERT_TRUE(hub->isNowInHistoryViewController());
  // The window goes without a pop first, so the flag must also clear on this path. Afterwards the
  // test reads the hub and no longer touches `screen`.
  window.reset();
  settle();
  EXPECT_FALSE(hub->isNowInHistoryViewController());
}

TEST_F(LockHistoryScreenTest, AStoredRecordShowsOnTheRefreshReport) {
  hub->setUserName("");
  storeRecords(3, 7200);
  open(lock);
  // The record must be in the file before the delegate is called, as that call is what makes the
  // open screen show it. Three old records and this one still fit on one page.
  DoorLockTools::defaultTools().saveDoorLockOpenReportWithDevice(*lock, "42", "opened", false);
  hub->doorLockRefreshDelegate()->doorLockIsRefresh(0, true);
  settle();
  EXPECT_EQ(rowUsers().first(), "42");
  EXPECT_EQ(pageLabel(), "1/1");
}

TEST_F(LockHistoryScreenTest, TypesByDevice) {
  hub->setUserName("");
  // `selected` is the type chosen on opening: the first offered for the two sensors with types,
  // the last for device id 10, and 0 where none is offered. An empty list does not hide the type
  // button; device id 10 does, though it has three types.
  struct Case {
    std::uint16_t deviceId, zoneType;
    std::vector<int> types;
    int selected;
    bool typeButtonShown;
  };
  const Case cases[] = {
      {0x0301, 0, {1, 2}, 1, true},
      {0x0402, 277, {3, 4, 5}, 3, true},
      {0x0402, 1, {}, 0, true},
      {10, 0, {4, 5, 8}, 8, false},
  };
  for (const Case& c : cases) {
    auto d = device(0x2222, 1, c.deviceId, "dev", 0, c.zoneType);
    open(d);
    std::vector<int> nums;
    for (const auto& e : screen->typeDatasource()) nums.push_back(e.num);
    EXPECT_EQ(nums, c.types) << c.deviceId << "/" << c.zoneType;
    EXPECT_EQ(screen->selectedHisType(), c.selected) << c.deviceId;
    EXPECT_EQ(screen->typeButton()->isVisible(), c.typeButtonShown) << c.deviceId;
    nav->popToRootViewControllerAnimated(false);
    settle();
  }
}

// The type button and the two drop-down lists at every window size, opened there and opened at
// 375 x 667 and then resized: the button holds its words at their size with 4 points above and
// below them, and each list lies beside what opens it (the time list under the bar whose title
// opens it), whole in sight and 4 points inside the window's edges; a row picked through the
// window closes it.
TEST_F(LockHistoryScreenTest, TheFilterListsKeepFromTheWindowsEdgesAtEverySize) {
  using lintel::testing::dropDownBesideItsField;
  hub->setUserName("");  // no cloud: the lists alone
  auto thermometer = device(0x4444, 1, 0x0302, "Thermo");
  const QSize sizes[] = {{320, 568}, {375, 667}, {568, 280}, {568, 320}, {667, 375}, {375, 900}, {1280, 400}};
  struct Case {
    std::shared_ptr<DeviceInfo> device;
    bool typeList;
  };
  // The lock appears once because its type button is hidden, leaving just the time list to open.
  for (const Case& kind : {Case{lock, false}, Case{thermometer, true}, Case{thermometer, false}}) {
    for (QSize size : sizes) {
      for (QSize opened : {size, QSize(375, 667)}) {
        // Names the round, for example "lock_times_375x667_to_568x280", for the trace, the
        // placement check and the screenshot file.
        const QString sizes = QString("%1_%2x%3_to_%4x%5")
                                  .arg(kind.typeList ? "types" : kind.device == lock ? "lock_times" : "times")
                                  .arg(opened.width()).arg(opened.height()).arg(size.width()).arg(size.height());
        SCOPED_TRACE(sizes.toStdString());
        window->resize(opened);
        settle();
        open(kind.device);
        QWidget* opener = kind.typeList ? static_cast<QWidget*>(screen->typeButton()) : screen->naviTitleButton();
        TableView* list = kind.typeList ? screen->typeTabbleView() : screen->timeTabbleView();
        lintel::testing::windowClick(opener);
        settle();
        ASSERT_TRUE(list->isVisible());
        // Resized while the list is open, so the list has to move along with the control that
        // opened it.
        window->resize(size);
        settle();
        advance(400);
        settle();
        if (kind.device != lock) {
          Button* b = screen->typeButton();
          EXPECT_EQ(b->titleFont().pixelSize(), 15);
          EXPECT_EQ(b->drawnTitle(), b->title());
          EXPECT_GE(b->height() - QFontMetrics(b->titleFont()).height(), 2 * 4) << b->height() << " points high";
        }
        ASSERT_TRUE(list->isVisible());
        EXPECT_TRUE(dropDownBesideItsField(list, opener, window.get(), sizes));
        EXPECT_EQ(lintel::platform::shownPartOf(list), list->rect());
        const QRect inWindow(list->mapTo(window.get(), QPoint(0, 0)), list->size());
        EXPECT_TRUE(window->rect().adjusted(4, 4, -4, -4).contains(inWindow)) << ::testing::PrintToString(inWindow);
        lintel::testing::screenshot(window.get(), "lock_history_filters_" + sizes);
        const int last = list->numberOfRowsInSection(0) - 1;
        // In a low window the last row may be scrolled out of sight, and a click sent through the
        // window needs it at a visible place.
        list->scrollToRowAtIndexPath({0, last}, lintel::platform::ScrollPosition::None, false);
        settle();
        lintel::testing::windowClick(list->cellForRowAtIndexPath({0, last}));
        lintel::platform::drainGlobalQueues();
        settle();
        EXPECT_FALSE(list->isVisible());
        nav->popToRootViewControllerAnimated(false);
        settle();
      }
    }
  }
}

TEST_F(LockHistoryScreenTest, ChoosingATypeFetchesTheLockRecordsOfTheDevice) {
  auto thermometer = device(0x3333, 1, 0x0301, "Thermo");
  const std::int64_t now = std::time(nullptr);
  cloud->addRecords(thermometer->uId(), 8, {CloudRecord(now - 100, 2, QString("1"), 0).withAttData(0)});
  open(thermometer);
  // Opening has already asked for types 8 and 9. Choosing another type asks for both again, hence
  // four requests below and each type twice.
  ASSERT_TRUE(waitRequests(2));
  EXPECT_EQ(screen->typeButton()->currentTitle(), text("temperatureHis"));
  lintel::testing::windowClick(screen->typeButton());
  TableView* list = screen->typeTabbleView();
  ASSERT_TRUE(list->isVisible());
  // Row 1 is type 2, since device id 0x0301 offers types 1 and 2 in that order.
  lintel::testing::windowClick(list->cellForRowAtIndexPath({0, 1}));
  lintel::platform::drainGlobalQueues();
  ASSERT_TRUE(waitRequests(4));
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(screen->typeButton()->currentTitle(), text("humidityHis"));
  EXPECT_EQ(screen->selectedHisType(), 2);
  QStringList types;
  for (const auto& r : requests()) {
    types << r.field("type");
    EXPECT_EQ(r.field("uid"), QString::number(thermometer->uId()));
  }
  types.sort();
  EXPECT_EQ(types, (QStringList{"8", "8", "9", "9"}));
  // The lock events merge into the device's file and show.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    settle();
    advance(100);
    return rowUsers().size() == 1;
  }, 5000));
  EXPECT_EQ(pageLabel(), "1/1");
  // The merge wrote a record file under this device's own uId, apart from the lock's, so it is
  // removed here.
  removeLockFiles(*thermometer);
}

// --- decoding the cloud's answers ----------------------------------------------------------------

TEST_F(LockScreensTest, LockAlarmRowsByClusterAndCode) {
  struct Case {
    std::int64_t cluster, code;
    const char* key;  // nullptr: no record
  };
  // The cluster counts as well as the code: code 5 is an unlock alarm under cluster 257 and gives
  // no record under cluster 3.
  const Case cases[] = {
      {1, 99, "LowVoltageAlarm"},       {257, 0, "Alarmcanceled"}, {257, 4, "Anti-intrudingAlarm"},
      {257, 5, "UnlockAlarm"},          {257, 6, "DangerAlarm"},   {257, 7, "Fake-lockingAlarm"},
      {257, 51, "illigalDoorOpenAlarm"}, {257, 133, nullptr},       {257, 135, nullptr},
      {257, 9, nullptr},                {3, 5, nullptr},
  };
  for (const Case& c : cases) {
    // The answer is a set of parallel arrays in which one index describes one row; here each holds
    // a single entry.
    const QJsonObject answer{{"Time", QJsonArray{"1000"}}, {"Value", QJsonArray{double(c.code)}},
                             {"ClusterID", QJsonArray{double(c.cluster)}}};
    const Array records = DoorLockHistoryViewController::decodeLockAlarmAnswer(answer);
    if (!c.key) {
      EXPECT_TRUE(records.empty()) << c.cluster << "/" << c.code;
      continue;
    }
    ASSERT_EQ(records.size(), 1u) << c.cluster << "/" << c.code;
    EXPECT_EQ(records[0]["alarmType"].toString(), lintel::platform::localizedString(c.key)) << c.code;
    EXPECT_EQ(records[0]["time"].toString(), "1000");
    // An alarm carries no user, so it gets "-1", and its type "1" sets it apart from the "0" that
    // `opRecord()` gives by default.
    EXPECT_EQ(records[0]["userID"].toString(), "-1");
    EXPECT_EQ(records[0]["type"].toString(), "1");
  }
}

TEST_F(LockScreensTest, FifteenHundredLockRowsGiveTheNewestThousand) {
  QJsonArray users, operations, times, values, flags;
  // Rows go in oldest first with times 1 to 1500. The decoder must turn them round and stop at a
  // thousand, leaving 1500 down to 501.
  for (int i = 1; i <= 1500; ++i) {
    users.append("3");
    operations.append(0);
    times.append(QString::number(i));
    values.append(2);
    flags.append(0);
  }
  const QJsonObject answer{{"UserID", users}, {"Operation", operations}, {"Time", times}, {"Value", values},
                           {"AttData", flags}};
  const Array records = DoorLockHistoryViewController::decodeLockEventAnswer(answer, *lock);
  ASSERT_EQ(records.size(), 1000u);
  EXPECT_EQ(records.front()["time"].toString(), "1500");
  EXPECT_EQ(records.back()["time"].toString(), "501");
  // Decoding also writes the users file: user 3 gets a default nickname, stored once although 1500
  // rows name it. Python reads the file back, so the check does not lean on the program's own
  // reader.
  EXPECT_EQ(readByPython(DoorLockTools::usersFilePath(lock->uId())), (QJsonObject{{"3", "3号用户"}}));
}

}  // namespace

// No fixture is needed, because both functions are static and take the current time as an
// argument.
TEST(LockHistoryRanges, RangeStartsAsText) {
  using T = DoorLockHistoryViewController;
  const QDateTime now(QDate(2024, 6, 15), QTime(10, 30, 20), Qt::UTC);  // the tests run in UTC
  const struct {
    std::int64_t index;
    std::optional<QString> start;
  } cases[] = {
      {0, QString::number(now.toSecsSinceEpoch() - 3600)},
      {1, QString::number(QDateTime(QDate(2024, 6, 15), QTime(0, 0), Qt::UTC).toSecsSinceEpoch())},
      {2, QString::number(QDateTime(QDate(2024, 6, 14), QTime(0, 0), Qt::UTC).toSecsSinceEpoch())},
      {3, QString::number(QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch())},
      {4, QString("978307200")},
      {5, std::nullopt},
      {-1, std::nullopt},
  };
  // From 10:30:20 on 15 June, range 0 starts at 09:30:20, range 1 at that day's midnight, range 2
  // at the midnight before and range 3 on 1 June. Indexes 5 and -1, just outside the ranges, give
  // no start.
  for (const auto& c : cases) EXPECT_EQ(T::timeWithSelectedType(c.index, now), c.start) << c.index;
  // For range 4 the two functions differ: the date is second 0, while the text above is
  // "978307200".
  EXPECT_EQ(T::calculateDate(4, now)->toSecsSinceEpoch(), 0);
}
