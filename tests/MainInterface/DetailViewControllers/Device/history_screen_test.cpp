// The device history screen against the fake gateway cloud: requests, pages, filters and
// the toasts of its failures.
#include <QScrollBar>
#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "Common/LYHudView.h"
#include "MainInterface/DetailViewControllers/Device/DeviceHistoryCell.h"
#include "MainInterface/DetailViewControllers/Device/DeviceHistoryViewController.h"
#include "MainInterface/DetailViewControllers/Sensor/GatewayCloud.h"
#include "fakes/qt/FakeGatewayCloud.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"
#include "support/temp_dir.h"
#include "support/ui_test.h"
#include "support/outside_services.h"
#include "support/cloud_answers.h"
#include "support/patience.h"
#include "support/drop_downs.h"
#include "platform/ui/drop_down.h"

using lintel::platform::Button;
using lintel::platform::IndexPath;
using lintel::platform::Label;
using lintel::platform::TableView;
using lintel::testing::FakeGatewayCloud;
using Record = FakeGatewayCloud::Record;

namespace {

std::shared_ptr<DeviceInfo> device(std::uint32_t uid, std::uint16_t deviceId, std::uint16_t zoneType) {
  auto d = std::make_shared<DeviceInfo>();
  d->setUId(uid);
  d->setDeviceId(deviceId);
  d->setZoneType(zoneType);
  return d;
}

QDateTime local(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

class HistoryScreenTest : public lintel::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    LYHudView::defaultHudView()->resetForTests();
    cloud = std::make_unique<FakeGatewayCloud>();
    auto& defaults = lintel::platform::UserDefaults::standardUserDefaults();
    defaults.setObject(lintel::platform::Value("127.0.0.1"), lintel::sensor::kGatewayCloudHostKey);
    defaults.setInteger(cloud->port(), lintel::sensor::kGatewayCloudPortKey);
    defaults.setObject(lintel::platform::Value(FakeGatewayCloud::caCertificatePath().toStdString()),
                       lintel::sensor::kGatewayCloudCAFileKey);
    window = std::make_unique<lintel::platform::Window>();
  }
  void TearDown() override {
    window.reset();
    // The cloud gone, every request to it ends (an answer held or in flight as a transport
    // failure) and is handled now, within this case, not by the next case's models.
    cloud.reset();
    EXPECT_TRUE(lintel::testing::everyCloudAnswerHandled([&] { settle(); }));
    LYHudView::defaultHudView()->resetForTests();
    UiTest::TearDown();
  }

  // Opens the screen for `device` (its first fetch starts on loading).
  void open(std::shared_ptr<DeviceInfo> device) {
    screen = new DeviceHistoryViewController(
        device, HistoryAccount{[this] { return account; }, [this] { ++gatewayInfoRequests; }});
    nav = new lintel::platform::NavigationController(screen);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    settle();
  }
  // Waits until the cloud has had `n` requests and the screen has taken the last answer, and
  // lets the HUD's fading shade leave: it takes every touch until then, so a person waits too.
  bool answered(int n) {
    return QTest::qWaitFor(
               [&] {
                 settle();
                 return cloud->requests().size() >= n && !LYHudView::defaultHudView()->isShowing();
               },
               lintel::testing::kPatienceMs) &&
           hudGone();
  }
  bool hudGone() {
    for (int step = 0; step < 40; ++step, advance(50)) {
      const QWidget* shade = LYHudView::defaultHudView()->shade();
      if (!shade || !shade->parentWidget()) return true;
    }
    return false;
  }
  template <class T>
  T* find(const char* name) {
    return window->findChild<T*>(name);
  }
  QStringList toasts() {
    settle();
    QStringList out;
    for (Label* l : window->findChildren<Label*>("toastLabel")) out.append(l->text());
    return out;
  }
  QString pageLabel() { return find<Label>("pageLabel")->isVisible() ? find<Label>("pageLabel")->text() : QString(); }
  bool prevEnabled() { return find<Button>("previousPageButton")->isEnabled(); }
  bool nextEnabled() { return find<Button>("nextPageButton")->isEnabled(); }
  TableView* records() { return find<TableView>("historyTableView"); }
  QStringList rowTexts() {
    QStringList out;
    // A row keeps the height of its two lines, so in a low window the page scrolls: each row is
    // brought into sight before it is read, and the list goes back to its top.
    for (int i = 0; i < records()->numberOfRowsInSection(0); ++i) {
      records()->scrollToRowAtIndexPath({0, i}, lintel::platform::ScrollPosition::None, false);
      auto* row = static_cast<DeviceHistoryCell*>(records()->cellForRowAtIndexPath({0, i}));
      out.append(row ? row->userIdLabel()->text() : QString());
    }
    if (records()->numberOfRowsInSection(0) > 0)
      records()->scrollToRowAtIndexPath({0, 0}, lintel::platform::ScrollPosition::None, false);
    return out;
  }
  // Opens a drop-down list with its button and taps row `row`, as a person would.
  void choose(const char* button, const char* list, int row) {
    lintel::testing::tap(find<Button>(button));
    auto* table = find<TableView>(list);
    ASSERT_TRUE(table->isVisible());
    table->scrollToRowAtIndexPath({0, row}, lintel::platform::ScrollPosition::None, false);
    auto* cell = table->cellForRowAtIndexPath({0, row});
    ASSERT_NE(cell, nullptr);
    lintel::testing::tap(cell);
    settle();
    EXPECT_FALSE(table->isVisible());
  }
  // Records i = 0..n-1 at one-minute steps with temperature i (hundredths).
  static QList<Record> temperatures(int n) {
    QList<Record> out;
    for (int i = 0; i < n; ++i) out.append(Record(1700000000 + 60 * i, i));
    return out;
  }

  std::unique_ptr<FakeGatewayCloud> cloud;
  std::unique_ptr<lintel::platform::Window> window;
  DeviceHistoryViewController* screen = nullptr;
  lintel::platform::NavigationController* nav = nullptr;
  QPair<QString, QString> account{"alice", "s3cret"};
  std::atomic<int> gatewayInfoRequests{0};
};

const std::shared_ptr<DeviceInfo> kThermometer = device(0x00011234, 0x0302, 0);

}  // namespace

TEST_F(HistoryScreenTest, FirstFetchAsksForTheWholeHistoryOfTheFirstType) {
  open(kThermometer);
  ASSERT_TRUE(answered(1));
  const auto& r = cloud->requests()[0];
  EXPECT_EQ(r.path, "/c2/datahistory.php");
  EXPECT_EQ(r.fieldNames(), (QStringList{"userNo", "userPass", "type", "uid", "start", "end"}));
  EXPECT_EQ(r.field("userNo"), "alice");
  EXPECT_EQ(r.field("userPass"), "s3cret");
  EXPECT_EQ(r.field("type"), "1");
  EXPECT_EQ(r.field("uid"), QString::number(0x00011234));
  EXPECT_EQ(r.field("start"), "0");
  EXPECT_NEAR(r.field("end").toLongLong(), QDateTime::currentSecsSinceEpoch(), 5);
  EXPECT_EQ(find<Button>("startTimeButton")->currentTitle(), "allRecTime");
  EXPECT_EQ(find<Button>("typeButton")->currentTitle(), "temperatureHis");
}

TEST_F(HistoryScreenTest, TwentyFiveRecordsPageTenTenFiveNewestFirst) {
  cloud->addRecords(kThermometer->uId(), 1, temperatures(25));
  open(kThermometer);
  ASSERT_TRUE(answered(1));
  advance(500);
  lintel::testing::screenshot(window.get(), "history_page1");
  EXPECT_EQ(screen->totalPage(), 3);
  EXPECT_EQ(pageLabel(), "1/3");
  EXPECT_FALSE(prevEnabled());
  EXPECT_TRUE(nextEnabled());
  QStringList page = rowTexts();
  ASSERT_EQ(page.size(), 10);
  EXPECT_EQ(page.first(), "temperature 0.24");  // the answer's last record
  EXPECT_EQ(page.last(), "temperature 0.15");
  EXPECT_TRUE(find<QWidget>("lineView")->isHidden());

  lintel::testing::tap(find<Button>("nextPageButton"));
  EXPECT_EQ(pageLabel(), "2/3");
  EXPECT_TRUE(prevEnabled());
  EXPECT_TRUE(nextEnabled());
  EXPECT_EQ(rowTexts().first(), "temperature 0.14");

  lintel::testing::tap(find<Button>("nextPageButton"));
  EXPECT_EQ(pageLabel(), "3/3");
  EXPECT_FALSE(nextEnabled());
  page = rowTexts();
  ASSERT_EQ(page.size(), 5);
  EXPECT_EQ(page.last(), "temperature 0.00");
  EXPECT_FALSE(find<QWidget>("lineView")->isHidden());

  lintel::testing::tap(find<Button>("previousPageButton"));
  lintel::testing::tap(find<Button>("previousPageButton"));
  EXPECT_EQ(pageLabel(), "1/3");
  EXPECT_FALSE(prevEnabled());
  EXPECT_TRUE(nextEnabled());
  // Every row is a tenth of the table.
  EXPECT_NEAR(records()->rectForRowAtIndexPath({0, 0}).height(), records()->height() / 10.0, 1);
}

TEST_F(HistoryScreenTest, TenRecordsMakeOnePageWithTheDividerHidden) {
  cloud->addRecords(kThermometer->uId(), 1, temperatures(10));
  open(kThermometer);
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(pageLabel(), "1/1");
  EXPECT_FALSE(prevEnabled());
  EXPECT_FALSE(nextEnabled());
  EXPECT_EQ(rowTexts().size(), 10);
  EXPECT_TRUE(find<QWidget>("lineView")->isHidden());
}

TEST_F(HistoryScreenTest, NoRecordsToastAndAnEmptyPageBar) {
  cloud->addRecords(kThermometer->uId(), 1, temperatures(3));
  open(kThermometer);
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(rowTexts().size(), 3);
  choose("typeButton", "typeTableView", 1);  // humidity: the cloud has none
  ASSERT_TRUE(answered(2));
  EXPECT_EQ(cloud->requests()[1].field("type"), "2");
  EXPECT_TRUE(toasts().contains("noRelatedRecord"));
  EXPECT_EQ(pageLabel(), "");
  EXPECT_FALSE(prevEnabled());
  EXPECT_FALSE(nextEnabled());
  EXPECT_TRUE(rowTexts().isEmpty());  // no temperature rows under the humidity title
}

TEST_F(HistoryScreenTest, FailedRequestToastsAFailureAndKeepsTheList) {
  cloud->addRecords(kThermometer->uId(), 1, temperatures(12));
  open(kThermometer);
  ASSERT_TRUE(answered(1));
  cloud->setHistoryReply(FakeGatewayCloud::Reply{500, "text/html", "busy", false});
  screen->doorLock(999, true);  // a lock refresh fetches again, whatever the uid
  ASSERT_TRUE(answered(2));
  const QStringList shown = toasts();
  EXPECT_TRUE(shown.contains("historyRequestFailed"));
  EXPECT_FALSE(shown.contains("noRelatedRecord"));
  EXPECT_EQ(pageLabel(), "1/2");
  EXPECT_EQ(rowTexts().size(), 10);
  screen->doorLock(999, false);
  settle();
  EXPECT_EQ(cloud->requests().size(), 2);
}

TEST_F(HistoryScreenTest, NoAccountAsksTheGatewayAndSendsNothing) {
  account = {"alice", ""};
  open(kThermometer);
  EXPECT_TRUE(toasts().contains("nouserpassCallback"));
  lintel::platform::drainGlobalQueues();
  EXPECT_EQ(gatewayInfoRequests.load(), 1);
  EXPECT_EQ(cloud->connections(), 0);
  EXPECT_FALSE(LYHudView::defaultHudView()->isShowing());
}

TEST_F(HistoryScreenTest, AnotherTypeStartsOnPageOneAndTheSameTypeKeepsThePageInRange) {
  cloud->addRecords(kThermometer->uId(), 1, temperatures(25));
  cloud->addRecords(kThermometer->uId(), 2, temperatures(15));
  open(kThermometer);
  ASSERT_TRUE(answered(1));
  lintel::testing::tap(find<Button>("nextPageButton"));
  lintel::testing::tap(find<Button>("nextPageButton"));
  EXPECT_EQ(pageLabel(), "3/3");
  choose("typeButton", "typeTableView", 1);
  ASSERT_TRUE(answered(2));
  EXPECT_EQ(find<Button>("typeButton")->currentTitle(), "humidityHis");
  EXPECT_EQ(screen->currentHistoryType(), 2);
  EXPECT_EQ(pageLabel(), "1/2");
  lintel::testing::tap(find<Button>("nextPageButton"));
  EXPECT_EQ(pageLabel(), "2/2");
  // The same type again with fewer records: the page comes back into range.
  cloud->clearRecords();
  cloud->addRecords(kThermometer->uId(), 2, temperatures(4));
  screen->doorLock(kThermometer->uId(), true);
  ASSERT_TRUE(answered(3));
  EXPECT_EQ(pageLabel(), "1/1");
  EXPECT_EQ(rowTexts().size(), 4);
}

TEST_F(HistoryScreenTest, MonthWindowStartsAtMidnightOnTheFirst) {
  open(kThermometer);
  ASSERT_TRUE(answered(1));
  choose("startTimeButton", "timeTableView", 3);
  ASSERT_TRUE(answered(2));
  EXPECT_EQ(find<Button>("startTimeButton")->currentTitle(), "aMonthTime");
  const auto& r = cloud->requests()[1];
  const QDateTime end = QDateTime::fromSecsSinceEpoch(r.field("end").toLongLong());
  const QDateTime start = QDateTime::fromSecsSinceEpoch(r.field("start").toLongLong());
  EXPECT_EQ(start, QDateTime(QDate(end.date().year(), end.date().month(), 1), QTime(0, 0)));
}

TEST_F(HistoryScreenTest, ZoneTypeOutsideTheTableGetsNoTypesAndAsksForTypeZero) {
  open(device(0x00015678, 0x0402, 549));
  ASSERT_TRUE(answered(1));
  EXPECT_TRUE(screen->typeDatasource().empty());
  EXPECT_EQ(find<Button>("typeButton")->currentTitle(), "");
  EXPECT_EQ(cloud->requests()[0].field("type"), "0");
}

TEST_F(HistoryScreenTest, ContactSensorRowsFromTheCloud) {
  const auto contact = device(0x00019ABC, 0x0402, 21);
  cloud->addRecords(contact->uId(), 3, {Record(1700000000, 0), Record(1700000060, 5)});
  open(contact);
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(rowTexts(), (QStringList{"stateRecord:theDoorHasOpen deviceTamperRecord:deviceTampered",
                                     "stateRecord:theDoorHasClose deviceTamperRecord:deviceUnTampered"}));
  auto* first = static_cast<DeviceHistoryCell*>(records()->cellForRowAtIndexPath({0, 0}));
  EXPECT_EQ(first->timeLabel()->text(), "2023-11-14 23:14:20");  // 1700000060 in Berlin
}

TEST(HistoryScreen, TypeListsByDevice) {
  using T = DeviceHistoryViewController;
  const auto nums = [](std::uint16_t id, std::uint16_t zone) {
    std::vector<int> out;
    for (const auto& e : T::typeListForDevice(id, zone)) out.push_back(e.num);
    return out;
  };
  EXPECT_EQ(nums(0x0301, 0), (std::vector<int>{1, 2}));
  EXPECT_EQ(nums(0x0302, 0), (std::vector<int>{1, 2, 3, 4, 5}));
  for (std::uint16_t id : {0x0060, 0x0106, 0x0107, 0x0308, 0x0309, 0x0310})
    EXPECT_EQ(nums(id, 0), (std::vector<int>{3, 4, 5})) << id;
  for (std::uint16_t zone : {13, 21, 40, 42, 43, 44, 45, 271, 277, 541, 0x8000})
    EXPECT_EQ(nums(0x0402, zone), (std::vector<int>{3, 4, 5})) << zone;
  EXPECT_TRUE(nums(0x0402, 549).empty());
  EXPECT_EQ(nums(0x0403, 0), (std::vector<int>{5}));
  EXPECT_EQ(nums(0x000A, 0), (std::vector<int>{4, 5, 8}));
  EXPECT_TRUE(nums(0x0101, 0).empty());
  EXPECT_STREQ(T::typeListForDevice(0x0302, 0)[2].type, "CIEHis");
}

TEST(HistoryScreen, WindowStartsAreCalendarTimes) {
  using T = DeviceHistoryViewController;
  const QDateTime now = local(2024, 6, 15, 10, 30, 20);
  EXPECT_EQ(*T::calculateDate(0, now), now.addSecs(-3600));
  EXPECT_EQ(*T::calculateDate(1, now), local(2024, 6, 15, 0, 0, 0));
  EXPECT_EQ(*T::calculateDate(2, now), local(2024, 6, 14, 0, 0, 0));
  EXPECT_EQ(*T::calculateDate(3, now), local(2024, 6, 1, 0, 0, 0));
  EXPECT_EQ(T::calculateDate(4, now)->toSecsSinceEpoch(), 0);
  EXPECT_FALSE(T::calculateDate(5, now));
  EXPECT_FALSE(T::calculateDate(-1, now));
  const QDateTime justAfterMidnight = local(2024, 6, 15, 0, 0, 5);
  EXPECT_EQ(T::calculateDate(2, justAfterMidnight)->secsTo(justAfterMidnight), 86405);
  // The clocks went forward at 02:00 on 31 March 2024 in Berlin: at 10:00 that day the day
  // began 9 hours earlier, not 10.
  const QDateTime springDay = local(2024, 3, 31, 10, 0, 0);
  EXPECT_EQ(T::calculateDate(1, springDay)->secsTo(springDay), 9 * 3600);
  EXPECT_EQ(T::calculateDate(2, springDay)->secsTo(springDay), 33 * 3600);
  // And went back on 27 October: that day had 25 hours.
  const QDateTime autumnEvening = local(2024, 10, 27, 23, 0, 0);
  EXPECT_EQ(T::calculateDate(1, autumnEvening)->secsTo(autumnEvening), 24 * 3600);
}

TEST_F(HistoryScreenTest, BackPopsAndTheRightButtonOpensTheLockUsers) {
  auto* root = new lintel::platform::ViewController;
  nav = new lintel::platform::NavigationController(root);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  screen = new DeviceHistoryViewController(kThermometer, HistoryAccount{[this] { return account; }, {}});
  nav->pushViewController(screen, false);
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(nav->navigationBar()->titleWidget()->property("text").toString(), "deviceHistory");

  std::shared_ptr<DeviceInfo> asked;
  QPointer<lintel::platform::ViewController> users;
  DeviceHistoryViewController::setLockUserScreenMaker([&](const std::shared_ptr<DeviceInfo>& d) {
    asked = d;
    users = new lintel::platform::ViewController;
    return users.data();
  });
  lintel::testing::tap(find<Button>("rightButton"));
  advance(400);
  EXPECT_EQ(asked, kThermometer);
  EXPECT_EQ(nav->topViewController(), users.data());
  nav->popViewControllerAnimated(false);
  settle();
  DeviceHistoryViewController::setLockUserScreenMaker(nullptr);

  lintel::testing::tap(find<Button>("comeBackButton"));
  advance(400);
  EXPECT_EQ(nav->topViewController(), root);
}

TEST_F(HistoryScreenTest, RotationLaysTheScreenOutForTheNewShape) {
  cloud->addRecords(kThermometer->uId(), 1, temperatures(10));
  window->resize(375, 667);
  open(kThermometer);
  ASSERT_TRUE(answered(1));
  window->resize(667, 375);
  advance(400);
  settle();
  QWidget* v = screen->view();
  const QRect bar = find<QWidget>("topBar")->geometry();
  EXPECT_EQ(bar.topLeft(), QPoint(0, 0));
  EXPECT_EQ(bar.width(), v->width());
  EXPECT_GE(bar.height(), std::max(int(0.05 * 375), QFontMetrics(find<Button>("typeButton")->titleFont()).height() + 8));
  EXPECT_EQ(find<QWidget>("typeButton")->geometry().left(), v->width() / 2);
  EXPECT_EQ(find<QWidget>("pageBar")->geometry().bottom(), v->height() - 1);
  // A tenth of this low list would be lower than a row's two lines: rows keep their height.
  EXPECT_EQ(records()->rectForRowAtIndexPath({0, 0}).height(),
            std::max(DeviceHistoryCell::kLeastHeight, records()->height() / 10));
  lintel::testing::screenshot(window.get(), "history_landscape");
}

// In a low window a page of ten rows does not fit: each row keeps the height its two lines
// need (texts at their sizes, the time line above the row's separator, the picture at its
// size), and the list scrolls to its last row and no further.
TEST_F(HistoryScreenTest, InALowWindowRowsKeepTheirHeightAndTheListScrolls) {
  cloud->addRecords(kThermometer->uId(), 1, temperatures(10));
  for (QSize size : {QSize(667, 375), QSize(568, 320)}) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    window->resize(size);
    const int before = int(cloud->requests().size());
    open(kThermometer);
    ASSERT_TRUE(answered(before + 1));
    advance(500);
    TableView* list = records();
    ASSERT_EQ(list->numberOfRowsInSection(0), 10);
    EXPECT_LT(list->height(), 10 * DeviceHistoryCell::kLeastHeight);
    EXPECT_GT(list->contentSize().height(), list->viewport()->height());
    for (int r = 0; r < 10; ++r) {
      list->scrollToRowAtIndexPath({0, r}, lintel::platform::ScrollPosition::None, false);
      settle();
      auto* row = static_cast<DeviceHistoryCell*>(list->cellForRowAtIndexPath({0, r}));
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->height(), DeviceHistoryCell::kLeastHeight) << r;
      EXPECT_EQ(row->userIdLabel()->fittedFont().pixelSize(), 15) << r;
      EXPECT_EQ(row->timeLabel()->fittedFont().pixelSize(), 13) << r;
      // The time line's text ends above the row's separator (its last point).
      const QRect time = row->timeLabel()->geometry();
      EXPECT_LE(time.y() + (time.height() + QFontMetrics(row->timeLabel()->font()).height()) / 2, row->height() - 1) << r;
      EXPECT_GE(row->icon()->height(), 40) << r;
    }
    // The last row ends at the list's foot when the list is scrolled to its end.
    const QRect last = list->rectForRowAtIndexPath({0, 9});
    EXPECT_EQ(last.bottom() - list->contentOffset().y(), list->viewport()->height() - 1);
    lintel::testing::screenshot(window.get(), QString("history_low_%1x%2").arg(size.width()).arg(size.height()));
  }
}

// The drop-down lists opened at one window size and shown at another (turned wide, maximised,
// restored, narrowed): each row's background spans the row at the list's new width, the list
// lies inside the window under its button, and a row pressed through the window chooses.
TEST_F(HistoryScreenTest, TheDropDownListsOpenedAtOneSizeFillTheirRowsAtAnother) {
  cloud->addRecords(kThermometer->uId(), 1, temperatures(10));
  struct Case {
    QSize opened, shown;
    const char *button, *list;
    int row;  // the row chosen: the entry already chosen, so that the records stay
  } cases[] = {{{375, 667}, {667, 375}, "typeButton", "typeTableView", 0},
               {{375, 667}, {1280, 1024}, "startTimeButton", "timeTableView", 4},
               {{1280, 1024}, {375, 667}, "typeButton", "typeTableView", 0},
               {{375, 667}, {320, 568}, "startTimeButton", "timeTableView", 4}};
  int requests = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " shown at " + std::to_string(c.shown.width()));
    window->resize(c.opened);
    open(kThermometer);
    ASSERT_TRUE(answered(++requests));
    lintel::testing::tap(find<Button>(c.button));
    auto* list = find<TableView>(c.list);
    ASSERT_TRUE(list->isVisible());
    window->resize(c.shown);
    advance(400);  // the screen follows over the turn's duration
    settle();
    const QRect listFrame(list->mapTo(window.get(), QPoint(0, 0)), list->size());
    EXPECT_TRUE(window->rect().contains(listFrame)) << ::testing::PrintToString(listFrame);
    // Under its button, as wide as it, moved in from the window's edge by 4 points.
    const QWidget* button = find<QWidget>(c.button);
    const QRect field(button->mapTo(screen->view(), QPoint(0, 0)), button->size());
    EXPECT_EQ(list->width(), std::min(button->width(), window->width() - 8));
    EXPECT_LE(std::abs(list->x() - field.x()), 4);
    EXPECT_EQ(list->y(), field.bottom() + 1);
    const int rows = list->numberOfRowsInSection(0);
    ASSERT_GT(rows, 0);
    // Its rows fit it: no scroll bar, nothing to scroll, the last row whole at its foot.
    EXPECT_FALSE(list->verticalScrollBar()->isVisible());
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(list->rectForRowAtIndexPath({0, rows - 1}).bottom(), list->viewport()->height() - 1);
    for (int i = 0; i < rows; ++i) {
      auto* cell = list->cellForRowAtIndexPath({0, i});
      ASSERT_NE(cell, nullptr) << i;
      EXPECT_EQ(cell->width(), list->viewport()->width()) << i;
      auto* back = cell->contentView()->findChild<QWidget*>("cell_backImage");
      ASSERT_NE(back, nullptr) << i;
      EXPECT_EQ(back->geometry(), cell->contentView()->rect()) << i;
    }
    lintel::testing::screenshot(window.get(),
                                QString("history_%1_shown_at_%2").arg(c.list).arg(c.shown.width()));
    lintel::testing::tap(list->cellForRowAtIndexPath({0, c.row}));
    settle();
    EXPECT_FALSE(list->isVisible());
    ASSERT_TRUE(answered(++requests));
  }
}

// The filter bar and its drop-down lists at every window size, opened there and opened at
// 375 x 667 and then resized: the buttons hold their words at their size with 4 points above and
// below them (a bar of 5 % of a low window cut their tops), and each list lies beside its button,
// whole in sight and 4 points inside the window's edges, rows picked through the window.
TEST_F(HistoryScreenTest, TheFilterBarHoldsItsWordsAndItsListsKeepFromTheWindowsEdges) {
  using lintel::testing::dropDownBesideItsField;
  cloud->addRecords(kThermometer->uId(), 1, temperatures(10));
  const QSize sizes[] = {{320, 568}, {375, 667}, {568, 280}, {568, 320}, {667, 375}, {375, 900}, {1280, 400}};
  struct Case {
    QSize opened, shown;
    const char *button, *list;
  };
  std::vector<Case> cases;
  for (QSize size : sizes) {
    cases.push_back({size, size, "typeButton", "typeTableView"});
    cases.push_back({{375, 667}, size, "startTimeButton", "timeTableView"});
  }
  int requests = 0;
  for (const Case& c : cases) {
    const QString sizes = QString("%1_%2x%3_to_%4x%5").arg(c.list).arg(c.opened.width()).arg(c.opened.height()).arg(c.shown.width()).arg(c.shown.height());
    SCOPED_TRACE(sizes.toStdString());
    window->resize(c.opened);
    open(kThermometer);
    ASSERT_TRUE(answered(++requests));
    auto* button = find<Button>(c.button);
    lintel::testing::windowClick(button);
    settle();
    auto* list = find<TableView>(c.list);
    ASSERT_TRUE(list->isVisible());
    window->resize(c.shown);
    advance(400);
    settle();
    for (const char* name : {"startTimeButton", "typeButton"}) {
      auto* b = find<Button>(name);
      const QFont font = b->titleFont();
      EXPECT_EQ(font.pixelSize(), 15) << name;
      EXPECT_EQ(b->drawnTitle(), b->title()) << name;
      EXPECT_GE(b->height() - QFontMetrics(font).height(), 2 * 4) << name << " is " << b->height() << " points high";
    }
    ASSERT_TRUE(list->isVisible());
    EXPECT_TRUE(dropDownBesideItsField(list, button, window.get(), sizes));
    EXPECT_EQ(lintel::platform::shownPartOf(list), list->rect());
    const QRect inWindow(list->mapTo(window.get(), QPoint(0, 0)), list->size());
    EXPECT_TRUE(window->rect().adjusted(4, 4, -4, -4).contains(inWindow)) << ::testing::PrintToString(inWindow);
    lintel::testing::screenshot(window.get(), "history_filters_" + sizes);
    const int row = c.list == std::string("typeTableView") ? 0 : 4;  // the entry already chosen: the records stay
    list->scrollToRowAtIndexPath({0, row}, lintel::platform::ScrollPosition::None, false);
    settle();
    lintel::testing::windowClick(list->cellForRowAtIndexPath({0, row}));
    settle();
    EXPECT_FALSE(list->isVisible());
    ASSERT_TRUE(answered(++requests));
  }
}

// The history tests read their own string table ("test": number formats with two decimals,
// every other key shown as itself), keep their files in a fresh home and run in a time zone
// with daylight saving. The legibility pass keeps the language it names.
int main(int argc, char** argv) {
  lintel::testing::TempDir home;
  ::setenv("LINTEL_HOME", home.path().c_str(), 1);
  if (!lintel::testing::detail::legibilityOnly()) ::setenv("LINTEL_LANG", "test", 1);
  ::setenv("LINTEL_RESOURCES", LINTEL_HISTORY_TEST_RESOURCES, 1);
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  lintel::testing::isolateOutsideServices();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
