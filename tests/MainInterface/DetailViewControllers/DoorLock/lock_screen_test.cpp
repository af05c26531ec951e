// The lock screen of lock 70196 (short address 0x1234, endpoint 1) on a navigation stack,
// against the fake LAN gateway in virtual time: the activation questions after loading, the
// shuffled keypad and the masked opening command, the lock's reports (given to the screen as
// the hub's door-lock delegate calls), battery, badge and record lines, renaming and deleting
// in manager mode, the item-view path, and the openers: a lock tile and a routed lock push.
#include <QFontMetricsF>
#include <QLineEdit>
#include <QScrollBar>
#include <algorithm>
#include <set>
#include <vector>
#include <QTest>

#include "MainInterface/DetailViewControllers/Device/ModeItemView.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockModel.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockRecordLabel.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockTools.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockHistoryViewController.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockRecordText.h"
#include "MainInterface/DetailViewControllers/DoorLock/TheDoorLockViewController.h"
#include "MainInterface/DetailViewControllers/Sensor/GatewayCloud.h"
#include "MainInterface/DetailViewControllers/Sensor/ZqNudgerModel.h"
#include "fakes/qt/FakeGatewayCloud.h"
#include "MainInterface/HubAppBridge.h"
#include "lock_fixture.h"
#include "lock_panel_stage.h"
#include "platform/notification_center.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/text_style.h"
#include "platform/user_defaults.h"
#include "support/legibility.h"
#include "support/long_names.h"
#include "support/screen_checks.h"
#include "support/scroll_checks.h"
#include "support/patience.h"

using namespace locktest;
using hubtest::operator+;
using lintel::platform::NavigationController;
using lintel::platform::UserDefaults;
using lintel::testing::screenshot;

namespace {

const Bytes kQuery{0xAD, 0x04, 0x34, 0x12, 0x01, 0x82};

class LockScreenTest : public LockGatewayTest {
 protected:
  void SetUp() override {
    LockGatewayTest::SetUp();
    DoorLockModel::sharedInstanced().resetForTests();
    lock = addLock(kLockA, "Front");
    std::filesystem::remove(DoorLockTools::historyFilePath(kLockA));
    std::filesystem::remove(DoorLockTools::usersFilePath(kLockA));
  }
  void TearDown() override {
    LockGatewayTest::TearDown();
    DoorLockModel::sharedInstanced().resetForTests();
  }
  // The screen pushed over a root screen, as the device tab pushes it; the commands of the
  // loading are marked off unless asked for.
  TheDoorLockViewController* open(bool manager = false, bool keepLoadingCommands = false) {
    hub->setTheCurrentLoginMode(manager ? 1 : 0);
    nav = new NavigationController(new ZqDefaultViewController);
    window->setRootViewController(nav);
    settle();
    if (!keepLoadingCommands) mark();
    screen = TheDoorLockViewController::initWithDoorLock(lock, hub);
    nav->pushViewController(screen, false);
    settle();
    if (!keepLoadingCommands) sent();
    return screen;
  }
  DoorLockInfoDelegate* lockDelegate() const { return hub->doorLockInfoDelegate(); }
  void report(const Bytes& bytes, std::uint32_t uid = kLockA) {
    ASSERT_NE(lockDelegate(), nullptr);
    lockDelegate()->doorLockReportDataClusterAttrib(uid, bytes, 0x0101, 0xF0F5);
  }
  QString state() const { return screen->doorLockStateLabel()->text(); }
  // The keys titled by `digits` on the keypad, then confirm.
  void typeAndConfirm(const QString& digits) {
    windowClick(screen->doorLockButton());
    KeyBoardView* keypad = screen->keyboard();
    ASSERT_NE(keypad, nullptr);
    for (QChar c : digits) windowClick(keypad->digitButton(QString(c)));
    windowClick(keypad->button(KeyBoardView::kConfirmTag));
    settle();
  }
  std::string stored() const { return UserDefaults::standardUserDefaults().stringForKey("70196"); }

  QObject hubKeeper;
  std::shared_ptr<DeviceInfo> lock;
  NavigationController* nav = nullptr;
  TheDoorLockViewController* screen = nullptr;
};

TEST_F(LockScreenTest, ScreenWithoutALockIsRefused) {
  EXPECT_THROW(TheDoorLockViewController::initWithDoorLock(nullptr, hub), DoorLockParameterError);
  try {
    TheDoorLockViewController::initWithDoorLock(nullptr, hub);
  } catch (const DoorLockParameterError& e) {
    EXPECT_STREQ(e.what(), "The parmaeter 'dlock' can't be nil");
    EXPECT_STREQ(DoorLockParameterError::kName, "Parameter err");
  }
}

// Loading with the lock's window open: at once and 2 s later the lock is asked; 4 s after
// loading, without its yes, the window is closed and the button disabled.
TEST_F(LockScreenTest, LoadingAsksTheLockTwiceAndClosesTheWindowWithoutAYes) {
  LockStateModel::sharedInstanced().lockBeginActivityWithDeviceUid("70196");
  mark();
  open(false, true);
  EXPECT_EQ(screen->title(), text("deviceDetail"));
  EXPECT_TRUE(screen->isControlable());
  EXPECT_TRUE(screen->doorLockButton()->isEnabled());
  EXPECT_EQ(state(), text("doorlockActive"));
  EXPECT_EQ(lockDelegate(), static_cast<DoorLockInfoDelegate*>(screen));
  EXPECT_EQ(sent(), std::vector<Bytes>{kQuery});
  EXPECT_EQ(stored(), "0");
  advance(1999);
  EXPECT_TRUE(sent().empty());
  advance(1);
  EXPECT_EQ(sent(), std::vector<Bytes>{kQuery});
  advance(1999);
  EXPECT_TRUE(screen->doorLockButton()->isEnabled());
  advance(1);
  EXPECT_FALSE(screen->isControlable());
  EXPECT_FALSE(screen->doorLockButton()->isEnabled());
  EXPECT_EQ(state(), text("doorlockNotActive"));
  EXPECT_FALSE(LockStateModel::sharedInstanced().lockIsActivityWithDeviceUid("70196"));
  // The button does nothing while disabled, and no keypad comes.
  windowClick(screen->doorLockButton());
  EXPECT_EQ(screen->keyboard(), nullptr);
}

TEST_F(LockScreenTest, TheLocksYesKeepsItActive) {
  open();
  EXPECT_FALSE(screen->doorLockButton()->isEnabled());  // no window at loading
  EXPECT_EQ(state(), text("doorlockNotActive"));
  advance(1000);
  lockDelegate()->doorLock(kLockB, true);  // another lock
  lockDelegate()->doorLock(kLockA, false);  // no changes nothing
  EXPECT_FALSE(screen->isControlable());
  lockDelegate()->doorLock(kLockA, true);
  EXPECT_TRUE(screen->doorLockButton()->isEnabled());
  EXPECT_EQ(state(), text("doorlockActive"));
  EXPECT_EQ(stored(), "1");
  advance(3000);
  EXPECT_TRUE(screen->isControlable());
  EXPECT_EQ(state(), text("doorlockActive"));

  // The window's end, posted for this lock, disables it; for another lock nothing.
  LockStateModel::sharedInstanced().postNotificationWithUid("70197");
  EXPECT_TRUE(screen->isControlable());
  LockStateModel::sharedInstanced().postNotificationWithUid("70196");
  EXPECT_FALSE(screen->doorLockButton()->isEnabled());
  EXPECT_EQ(state(), text("doorlockNotActive"));
}

// The delayed steps hold the lock: left after 1 s, the lock is still asked and its window closed.
TEST_F(LockScreenTest, TheDelayedStepsRunAfterTheUserHasLeft) {
  LockStateModel::sharedInstanced().lockBeginActivityWithDeviceUid("70196");
  open();
  QPointer<TheDoorLockViewController> guard(screen);
  advance(1000);
  nav->popViewControllerAnimated(false);
  settle();
  EXPECT_FALSE(guard);
  EXPECT_EQ(lockDelegate(), nullptr);
  advance(1000);
  EXPECT_EQ(sent(), std::vector<Bytes>{kQuery});
  advance(2000);
  EXPECT_FALSE(LockStateModel::sharedInstanced().lockIsActivityWithDeviceUid("70196"));

  // During the 20 s after a window has closed the lock is not asked at all.
  mark();
  open();
  EXPECT_TRUE(sent().empty());
  advance(4000);
  EXPECT_TRUE(sent().empty());
}

// An opening starts the 3 s step to "not active"; the user goes back at once and opens the
// lock's screen again before it is due. The step of the screen that was left touches nothing
// of it (under AddressSanitizer: nothing freed) and leaves the new screen as the lock has it.
TEST_F(LockScreenTest, LeftAndOpenedAgainWithinTheNotActiveStep) {
  open();
  lockDelegate()->doorLock(kLockA, true);
  report({0x07, 0x01, 0x00});  // opened: 3 s later the screen says "not active"
  QPointer<TheDoorLockViewController> first(screen);
  QPointer<QWidget> firstButton(screen->doorLockButton());
  windowClick(window->findChild<QWidget*>("leftBarButton"));
  advance(500);
  settle();
  ASSERT_EQ(nav->viewControllers().size(), 1u);
  screen = TheDoorLockViewController::initWithDoorLock(lock, hub);
  nav->pushViewController(screen, true);
  advance(500);
  settle();
  lockDelegate()->doorLock(kLockA, true);
  advance(2000);  // the first screen's step comes due
  settle();
  EXPECT_FALSE(first);
  EXPECT_FALSE(firstButton);
  EXPECT_TRUE(screen->isControlable());
  EXPECT_TRUE(screen->doorLockButton()->isEnabled());
  EXPECT_EQ(state(), text("doorlockActive"));

  // The step of a screen whose view has gone while the screen itself is still there (its
  // window closed under it): nothing of the view is touched.
  report({0x07, 0x01, 0x00});
  delete screen->view();
  advance(3000);
  EXPECT_FALSE(screen->isControlable());
  EXPECT_EQ(screen->doorLockButton(), nullptr);
}

TEST_F(LockScreenTest, TheKeypadSendsTheMaskedPassword) {
  open();
  lockDelegate()->doorLock(kLockA, true);
  windowClick(screen->doorLockButton());
  KeyBoardView* keypad = screen->keyboard();
  ASSERT_NE(keypad, nullptr);
  EXPECT_EQ(keypad->frame(), QRectF(0, 667 - 312.5, 375, 312.5));
  EXPECT_EQ(keypad->modelView()->parentWidget(), window.get());
  EXPECT_EQ(keypad->modelView()->geometry(), QRect(0, 0, 375, 667));
  EXPECT_TRUE(lintel::testing::shownInside(keypad->button(KeyBoardView::kConfirmTag), window.get()));
  screenshot(window.get(), "lock_screen_keypad");
  windowClick(keypad->button(KeyBoardView::kCloseTag));
  settle();
  EXPECT_TRUE(sent().empty());

  struct Case {
    const char* typed;
    Bytes frame;
  };
  const Bytes head{0x82, 0x14, 0x02, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x00, 0x01, 0x06};
  for (const Case& c : {Case{"123456", head + Bytes{0x34, 0x78, 0x1F, 0x6A, 0x57, 0x0D}},
                        Case{"0427", head + Bytes{0x35, 0x7E, 0x1E, 0x69, 0x52, 0x0B}}}) {
    SCOPED_TRACE(c.typed);
    typeAndConfirm(c.typed);
    EXPECT_EQ(sent(), std::vector<Bytes>{c.frame});
    EXPECT_EQ(screen->keyboard(), nullptr);  // closed by the confirm
  }

  // The window closing while the keypad is open does not stop the command.
  windowClick(screen->doorLockButton());
  LockStateModel::sharedInstanced().postNotificationWithUid("70196");
  KeyBoardView* keypad2 = screen->keyboard();
  ASSERT_NE(keypad2, nullptr);
  windowClick(keypad2->digitButton("9"));
  windowClick(keypad2->button(KeyBoardView::kConfirmTag));
  EXPECT_EQ(sent().size(), 1u);
}

// What each report of the lock does to the button and the state label.
TEST_F(LockScreenTest, TheLocksReportsByTheirLength) {
  struct Case {
    const char* name;
    Bytes report;
    std::uint32_t uid;
    bool disabledAtOnce;
    QString label;  // right after the report
    bool toast;
    bool notActiveLater;  // "doorlockNotActive" and disabled 3 s later
  };
  auto event = [](std::uint8_t kind, std::uint8_t source, std::optional<std::uint8_t> flags) {
    Bytes b{0x01, 0x00, source, kind, 0x02, 0x00, 0, 0, 0, 0, 0, 0};
    if (flags) b.push_back(*flags);
    return b;
  };
  const QString ok = text("success");
  const QString active = text("doorlockActive");
  for (const Case& c : std::vector<Case>{
           {"opened", {0x07, 0x01, 0x00}, kLockA, true, active, false, true},
           {"refused", {0x07, 0x00, 0x02}, kLockA, false, text("forbidtoremoteopen"), true, true},
           {"refused 7F", {0x00, 0x05, 0x7F}, kLockA, false, text("forbidtoremoteopen"), true, true},
           {"wrong password", {0x07, 0x01, 0x01}, kLockA, false, text("passWrong"), true, false},
           {"00 01", {0x07, 0x00, 0x01}, kLockA, false, active, false, false},
           {"01 03", {0x07, 0x01, 0x03}, kLockA, false, active, false, false},
           {"fingerprint", event(2, 2, std::nullopt), kLockA, false, text("fingerprintIdentification") + ok, false, true},
           {"duress", event(2, 2, 0x80), kLockA, false, QStringLiteral("胁迫报警") + ok, false, true},
           {"menu", event(2, 1, 0x08), kLockA, false, QStringLiteral("进入菜单") + ok, false, true},
           {"card", event(2, 3, 0x00), kLockA, false, text("Card") + ok, false, true},
           {"source 1", event(2, 1, std::nullopt), kLockA, false, QString(), false, true},
           {"not an opening", event(1, 0, std::nullopt), kLockA, false, active, false, true},
           {"another lock", {0x07, 0x01, 0x00}, kLockB, false, active, false, false},
       }) {
    SCOPED_TRACE(c.name);
    open();
    lockDelegate()->doorLock(kLockA, true);
    log.toasts.clear();
    report(c.report, c.uid);
    EXPECT_EQ(screen->doorLockButton()->isEnabled(), !c.disabledAtOnce);
    EXPECT_EQ(state(), c.label);
    EXPECT_EQ(toasts(), c.toast ? QStringList{c.label} : QStringList{});
    advance(2999);
    EXPECT_EQ(state(), c.label);
    advance(1);
    EXPECT_EQ(screen->doorLockButton()->isEnabled(), !(c.disabledAtOnce || c.notActiveLater));
    EXPECT_EQ(state(), c.notActiveLater ? text("doorlockNotActive") : c.label);
    EXPECT_EQ(screen->lockPicture(), "icon_device_door_lock_normal");
    advance(5000);  // the loading's own steps run out
  }
}

// The record lines show the newest records of the lock's file, refreshed after a report.
TEST_F(LockScreenTest, RecordLinesFollowTheRecordFile) {
  DoorLockTools& tools = DoorLockTools::defaultTools();
  tools.saveDoorLockOpenReportWithDevice(*lock, "1", "keypad", false);
  open();
  EXPECT_EQ(screen->datasource().size(), 1u);
  EXPECT_EQ(screen->recordLabel(1)->operationLabel()->text(), "keypad");
  EXPECT_TRUE(screen->recordLabel(2)->operationLabel()->text().isEmpty());
  // The hub stores three more, then passes the event on. An alarm is stored as its text,
  // as the hub stores it (an anti-prying alarm, code 4).
  const std::string alarm = lintel::doorlock::lockAlarmText(4).value();
  tools.saveDoorLockOpenReportWithDevice(*lock, "2", "card", false);
  tools.saveDoorLockAlarmReportWithDevice(*lock, alarm);
  tools.saveDoorLockOpenReportWithDevice(*lock, "3", "finger", false);
  saveLockUser(*lock, "3", "Grandpa");
  report({0x01, 0x00, 0x03, 0x02, 0x03, 0x00, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(screen->datasource().size(), 4u);
  EXPECT_EQ(screen->recordLabel(1)->operationLabel()->text(), "finger");
  EXPECT_EQ(screen->recordLabel(1)->userIdLabel()->text(), "Grandpa");  // named by the users file
  EXPECT_EQ(screen->recordLabel(2)->userIdLabel()->text(), QString::fromStdString(alarm));
  EXPECT_EQ(screen->recordLabel(3)->operationLabel()->text(), "card");
  EXPECT_EQ(screen->recordLabel(3)->userIdLabel()->text(), "2");
  EXPECT_TRUE(lintel::testing::shownInside(window->findChild<QWidget*>("leftBarButton"), window.get()));
  screenshot(window.get(), "lock_screen_portrait");
}

// The record lines draw the longest texts a record can carry whole, in both languages at both
// phone widths: the three widest operations, then the three widest alarms, with the longest
// nickname beside them (which may lose only its middle).
TEST_F(LockScreenTest, RecordLinesShowTheLongestRecordTextsWhole) {
  using namespace lintel::doorlock;
  const std::string language = lintel::platform::currentLanguage();
  for (const char* lang : {"zh-Hans", "en"}) {
    lintel::platform::setLanguage(lang);
    // Every text the lock text table gives, widest first as the record line's font draws it.
    std::set<std::string> operations, alarms;
    for (int kind = 0; kind <= 8; ++kind)
      for (int source = 0; source <= 6; ++source)
        for (int flag = 0; flag <= 0xFF; ++flag)
          for (LockRoad road : {LockRoad::Live, LockRoad::Cloud}) {
            const LockEventText t = lockEventText(kind, source, 1, static_cast<std::uint8_t>(flag), road);
            if (t.isOperation()) operations.insert(t.text);
            if (t.isAlarm()) alarms.insert(t.text);
          }
    for (int code = 0; code <= 0xFF; ++code)
      if (auto text = lockAlarmText(code)) alarms.insert(*text);
    ASSERT_GE(operations.size(), 3u);
    ASSERT_GE(alarms.size(), 3u);
    const QFontMetrics metrics(DoorLockRecordLabel().operationLabel()->font());
    auto widest = [&](const std::set<std::string>& texts) {
      std::vector<std::string> sorted(texts.begin(), texts.end());
      std::sort(sorted.begin(), sorted.end(), [&](const std::string& a, const std::string& b) {
        return metrics.horizontalAdvance(QString::fromStdString(a)) > metrics.horizontalAdvance(QString::fromStdString(b));
      });
      sorted.resize(3);
      return sorted;
    };
    for (const QSize size : {QSize(320, 568), QSize(375, 667)})
      for (const bool alarm : {false, true}) {
        const auto shown = widest(alarm ? alarms : operations);
        SCOPED_TRACE(std::string(lang) + " " + std::to_string(size.width()) + (alarm ? " alarms: " : " operations: ") + shown[0]);
        std::filesystem::remove(DoorLockTools::historyFilePath(kLockA));
        saveLockUser(*lock, "1", "Grandmother Elizabeth");
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
          if (alarm)
            DoorLockTools::defaultTools().saveDoorLockAlarmReportWithDevice(*lock, *it);
          else
            DoorLockTools::defaultTools().saveDoorLockOpenReportWithDevice(*lock, "1", *it, false);
        }
        window->resize(size);
        open();
        for (int line = 1; line <= 3; ++line) {
          const auto* record = screen->recordLabel(line);
          const auto* label = alarm ? record->userIdLabel() : record->operationLabel();
          EXPECT_EQ(label->text().toStdString(), shown[line - 1]);
          EXPECT_GE(label->fittedFont().pixelSize(), lintel::platform::kLeastFontSize);
          // Wrapped and shrunk inside its label, the text ends 10 points before the window's
          // edge, as the line's other texts keep from its left.
          EXPECT_LE(label->mapTo(window.get(), QPoint(label->width(), 0)).x(), size.width() - 10);
        }
        const QString name = QString("lock_record_lines_%1_%2_%3").arg(lang).arg(size.width()).arg(alarm ? "alarms" : "operations");
        EXPECT_TRUE(lintel::testing::legible(window.get(), name));
        screenshot(window.get(), name);
      }
  }
  lintel::platform::setLanguage(language);
}

// A record line's nickname takes the line up to its operation before it loses its middle:
// 18 characters beside a short operation, in both languages at both phone widths and
// maximised, read whole where the line holds both (the check reads the line's free room up to
// the operation's text), and keep both ends where it does not.
TEST_F(LockScreenTest, ARecordLinesNicknameTakesTheLineBesideItsOperation) {
  using namespace lintel::doorlock;
  const std::string language = lintel::platform::currentLanguage();
  for (const char* lang : {"zh-Hans", "en"})
    for (const char* nickname : {"wwwwwwwwwwwwwwwww2", "NNNNNNNNNNNNNNNNN1", "WWWWWWWWWWWWWWWWW2"}) {
      lintel::platform::setLanguage(lang);
      std::filesystem::remove(DoorLockTools::historyFilePath(kLockA));
      saveLockUser(*lock, "1", nickname);
      const std::string remote = lockEventText(kLockKindOperation, kLockSourceRemote, 1, 0, LockRoad::Live).text;
      DoorLockTools::defaultTools().saveDoorLockOpenReportWithDevice(*lock, "1", remote, false);
      for (const QSize size : {QSize(320, 568), QSize(375, 667), QSize(1280, 1024)}) {
        SCOPED_TRACE(testing::Message() << lang << " " << nickname << " " << size.width());
        window->resize(size);
        open();
        const auto* record = screen->recordLabel(1);
        const auto* user = record->userIdLabel();
        const auto* operation = record->operationLabel();
        EXPECT_EQ(operation->drawnText().toStdString(), remote);
        EXPECT_LE(user->geometry().right() + 5, operation->x());
        const QString drawn = user->drawnText();
        EXPECT_TRUE(drawn.startsWith(nickname[0]) && drawn.endsWith(QString(nickname).right(2))) << drawn.toStdString();
        // In English the operation's two words wrap onto two lines where the nickname needs
        // their room, and a nickname of narrower letters reads whole at 320 too.
        if (std::string(lang) == "en" && nickname[0] != 'W' && !lintel::testing::longNamesPass()) {
          EXPECT_EQ(drawn.toStdString(), nickname);
        }
        const QString name = QString("lock_record_line_nickname_%1_%2_%3").arg(lang).arg(nickname[0]).arg(size.width());
        EXPECT_TRUE(lintel::testing::legible(window.get(), name));
        screenshot(window.get(), name);
      }
    }
  lintel::platform::setLanguage(language);
}

// The first cloud page fills the lines, unless the record file holds a newer record.
TEST_F(LockScreenTest, CloudRecordsShowUnlessTheFileHoldsNewerOnes) {
  using lintel::testing::FakeGatewayCloud;
  FakeGatewayCloud cloud;
  auto& defaults = UserDefaults::standardUserDefaults();
  defaults.setObject(lintel::platform::Value(cloud.host().toStdString()), lintel::sensor::kGatewayCloudHostKey);
  defaults.setInteger(cloud.port(), lintel::sensor::kGatewayCloudPortKey);
  defaults.setObject(lintel::platform::Value(FakeGatewayCloud::caCertificatePath().toStdString()),
                     lintel::sensor::kGatewayCloudCAFileKey);
  constexpr std::int64_t kBase = 1700000000;
  cloud.addRecords(kLockA, 8, {FakeGatewayCloud::Record(kBase + 200, 2, QString("1"), 0).withAttData(0),
                               FakeGatewayCloud::Record(kBase + 100, 2, QString("1"), 0).withAttData(0)});
  struct Case {
    std::int64_t fileTime;
    QString firstLine;  // the first line's operation
  };
  for (const Case& c : {Case{kBase - 1000, text("keyPadEvent")}, Case{kBase + 5000, "newest"}}) {
    SCOPED_TRACE(c.fileTime);
    DoorLockModel& model = DoorLockModel::sharedInstanced();
    model.resetForTests();
    model.setHubAccountHook([] { return std::make_pair(QString("alice"), QString("pw")); });
    std::filesystem::remove(DoorLockTools::historyFilePath(kLockA));
    DoorLockTools::defaultTools().saveDoorLockHistoryArray(
        lintel::platform::Array{lintel::platform::Dictionary{
            {"userID", std::string("2")}, {"operation", std::string(c.fileTime > kBase ? "newest" : "old")},
            {"time", std::to_string(c.fileTime)}, {"type", std::string("0")}}},
        *lock);
    const int before = cloud.requestsTo("/c2/datahistory.php").size();
    open();
    EXPECT_EQ(screen->recordLabel(1)->operationLabel()->text(), c.fileTime > kBase ? "newest" : "old");
    // The three lists, 0.2 s apart.
    for (int n = 1; n <= 3; ++n) {
      ASSERT_TRUE(QTest::qWaitFor([&] { settle(); return cloud.requestsTo("/c2/datahistory.php").size() >= before + n; },
                                  lintel::testing::kPatienceMs));
      advance(200);
    }
    // The model's page has gone to the screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { settle(); return model.dataArray().size() >= 2; }, lintel::testing::kPatienceMs));
    settle();
    EXPECT_EQ(screen->datasource().size(), c.fileTime > kBase ? 1u : 2u);
    EXPECT_EQ(screen->recordLabel(1)->operationLabel()->text(), c.firstLine);
    lintel::platform::drainGlobalQueues();
    settle();
  }
}

TEST_F(LockScreenTest, BatteryPictures) {
  open();
  const std::string percent[] = {"25", "50", "75", "100", "87", "0"};
  const char* byNotification[] = {"ic_vol_low", "ic_vol_full50", "ic_vol_full75", "ic_vol_full100", "ic_vol_full25",
                                  "ic_vol_full25"};
  EXPECT_EQ(screen->batteryPicture(), "ic_vol_full25");
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(percent[i]);
    lintel::platform::NotificationCenter::defaultCenter().post(DoorLockModel::kBatteryPowerValue, {}, percent[i]);
    EXPECT_EQ(screen->batteryPicture(), byNotification[i]);
  }
  // The delegate moves the picture only at 25, 50, 75 and 100, and only for this lock.
  lockDelegate()->doorLockBatteryPower(kLockA, 87);
  EXPECT_EQ(screen->batteryPicture(), "ic_vol_full25");
  lockDelegate()->doorLockBatteryPower(kLockB, 50);
  EXPECT_EQ(screen->batteryPicture(), "ic_vol_full25");
  for (std::int64_t v : {25, 50, 75, 100}) {
    lockDelegate()->doorLockBatteryPower(kLockA, v);
    EXPECT_EQ(screen->batteryPicture(), byNotification[v / 25 - 1]) << v;
  }
}

TEST_F(LockScreenTest, TheBadgeCountsUnseenRecordsUntilTheListIsOpened) {
  hub->deviceBadgeNumDictinary()["70196"] = "3";
  open();
  ASSERT_NE(screen->badgeView(), nullptr);
  EXPECT_EQ(screen->badgeView()->badgeValue(), "3");
  EXPECT_TRUE(lintel::testing::shownInside(screen->badgeView(), window.get()));
  // A five-byte report shows the hub's count now.
  hub->deviceBadgeNumDictinary()["70196"] = "4";
  report({1, 2, 3, 4, 5});
  EXPECT_EQ(screen->badgeView()->badgeValue(), "4");

  windowClick(screen->instantMessageButton());
  settle();
  advance(300);
  EXPECT_EQ(hub->deviceBadgeNumDictinary()["70196"], "0");
  EXPECT_TRUE(screen->badgeView()->badgeValue().isEmpty());
  auto* list = dynamic_cast<LockHistoryViewController*>(nav->topViewController());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->currentDeviceInfo(), lock);
  EXPECT_EQ(lockDelegate(), nullptr);  // the list is shown now
  // Back on the lock screen it is the delegate again.
  nav->popViewControllerAnimated(false);
  settle();
  EXPECT_EQ(lockDelegate(), static_cast<DoorLockInfoDelegate*>(screen));
}

TEST_F(LockScreenTest, LayoutInPortraitAndLandscape) {
  open(true);
  EXPECT_EQ(screen->nameLabel()->text(), "Front");
  EXPECT_EQ(screen->nameLabel()->geometry(), QRect(118, 6, 140, 35));
  EXPECT_EQ(screen->changeNameButton()->geometry(), QRect(268, 9, 80, 30));
  EXPECT_EQ(screen->middleView()->geometry(), QRect(0, 46, 375, 181));
  EXPECT_EQ(screen->recordLabel(1)->geometry(), QRect(0, 235, 375, 40));
  EXPECT_EQ(screen->recordLabel(3)->geometry(), QRect(0, 331, 375, 40));
  // 8 points below the last record's line (331 + 40), which a two-line record fills.
  EXPECT_EQ(screen->doorLockButton()->geometry(), QRect(129, 379, 117, 117));
  EXPECT_EQ(screen->bottomLabel()->text(), text("pressActivity"));
  for (QWidget* w : std::initializer_list<QWidget*>{screen->nameLabel(), screen->changeNameButton(),
                                                    screen->instantMessageButton(), screen->batteryStateButton(),
                                                    screen->doorLockStateLabel(), screen->doorLockButton(),
                                                    screen->bottomLabel(), screen->deleteButton(),
                                                    window->findChild<QWidget*>("leftBarButton")})
    EXPECT_TRUE(lintel::testing::shownInside(w, window.get()));
  // The manager's rename button reads on its blue face, resting and held, also after a turn.
  EXPECT_TRUE(lintel::testing::legible(window.get(), "lock_screen_manager"));
  EXPECT_TRUE(lintel::testing::legibleWhileHeld(window.get(), "lock_screen_manager"));
  screenshot(window.get(), "lock_screen_manager");
  window->resize(667, 375);
  settle();
  advance(500);
  EXPECT_FALSE(screen->isGoingToPortrait());
  // Longer than the window: the lock button is reached by scrolling, and the page takes the
  // width that the scroll bar beside it leaves.
  EXPECT_GT(screen->scrollView()->widget()->height(), screen->scrollView()->height());
  ASSERT_TRUE(screen->scrollView()->verticalScrollBar()->isVisible());
  const int beside = 667 - screen->scrollView()->verticalScrollBar()->width();
  EXPECT_EQ(screen->nameLabel()->geometry().center().x(), beside / 2);
  EXPECT_EQ(screen->middleView()->width(), beside);
  EXPECT_TRUE(lintel::testing::legible(window.get(), "lock_screen_manager_landscape"));
  screenshot(window.get(), "lock_screen_manager_landscape");
  screen->scrollView()->ensureWidgetVisible(screen->doorLockButton());
  EXPECT_TRUE(lintel::testing::notBlank(window->grab().toImage()));
  screenshot(window.get(), "lock_screen_landscape");

  // The keypad comes up at the bottom of the landscape window, its keys all reachable.
  lockDelegate()->doorLock(kLockA, true);
  windowClick(screen->doorLockButton());
  KeyBoardView* keypad = screen->keyboard();
  ASSERT_NE(keypad, nullptr);
  EXPECT_EQ(keypad->mapTo(window.get(), QPoint(0, keypad->height())).y(), 375);
  for (int tag : {1000, KeyBoardView::kConfirmTag, KeyBoardView::kCloseTag})
    EXPECT_EQ(window->childAt(lintel::testing::windowPoint(keypad->button(tag))), keypad->button(tag)) << tag;
  screenshot(window.get(), "lock_screen_landscape_keypad");
  windowClick(keypad->button(KeyBoardView::kCloseTag));
  settle();
  EXPECT_EQ(screen->keyboard(), nullptr);
}

// Opened with the window at one size and shown at another (narrowed, turned wide, maximised to
// a desktop's 1280 x 1024, restored): the keypad and the delete confirmation take their frames
// from the window as it is now, wholly inside it with every key pressable, and the badge stands
// at the records button's corner.
TEST_F(LockScreenTest, KeypadConfirmationAndBadgeFollowTheWindowTheyAreShownIn) {
  struct Case {
    QSize opened, shown;
  };
  const Bytes opening = Bytes{0x82, 0x14, 0x02, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x00, 0x01, 0x06} +
                        Bytes{0x35, 0x7E, 0x1E, 0x69, 0x52, 0x0B};  // "0427"
  hub->deviceBadgeNumDictinary()["70196"] = "3";
  auto resize = [&](QSize size) {
    window->resize(size);
    settle();
    advance(500);  // a turn's animation has run
  };
  // Inside the window and the widget the window finds at its middle: a finger reaches it.
  auto reachable = [&](QWidget* w) {
    const QRect r(w->mapTo(window.get(), QPoint(0, 0)), w->size());
    return window->rect().contains(r) && window->childAt(lintel::testing::windowPoint(w)) == w;
  };
  for (const Case& c : {Case{{375, 667}, {667, 375}}, Case{{375, 667}, {1280, 1024}}, Case{{1280, 1024}, {375, 667}},
                        Case{{375, 667}, {320, 568}}}) {
    const QString name = QString("lock_screen_opened_%1x%2_shown_%3x%4")
                             .arg(c.opened.width()).arg(c.opened.height()).arg(c.shown.width()).arg(c.shown.height());
    SCOPED_TRACE(name.toStdString());
    resize(c.opened);
    open(true);
    lockDelegate()->doorLock(kLockA, true);

    // The keypad.
    windowClick(screen->doorLockButton());
    KeyBoardView* keypad = screen->keyboard();
    ASSERT_NE(keypad, nullptr);
    resize(c.shown);
    EXPECT_EQ(keypad->modelView()->geometry(), window->rect());
    EXPECT_EQ(keypad->width(), std::min(window->width(), window->height()));
    EXPECT_EQ(keypad->mapTo(window.get(), QPoint(0, keypad->height())).y(), window->height());  // at the foot
    for (int tag = 1000; tag <= 1011; ++tag) EXPECT_TRUE(reachable(keypad->button(tag))) << tag;
    EXPECT_TRUE(reachable(keypad->deleteButton()));
    screenshot(window.get(), name + "_keypad");
    mark();
    for (QChar d : QString("0427")) windowClick(keypad->digitButton(QString(d)));
    windowClick(keypad->button(KeyBoardView::kConfirmTag));
    settle();
    EXPECT_EQ(sent(), std::vector<Bytes>{opening});
    EXPECT_EQ(screen->keyboard(), nullptr);

    // The delete confirmation: 0.8 of the window's width, its message and both buttons inside.
    resize(c.opened);
    windowClick(screen->deleteButton());
    QRSureOrNotAlertView* confirm = screen->deleteConfirmation();
    ASSERT_NE(confirm, nullptr);
    resize(c.shown);
    EXPECT_EQ(confirm->modelView()->geometry(), window->rect());
    EXPECT_EQ(confirm->width(), int(window->width() * 0.8));
    EXPECT_EQ(confirm->mapTo(window.get(), confirm->rect().center()), window->rect().center());
    EXPECT_TRUE(confirm->rect().contains(confirm->messageLabel()->geometry().adjusted(0, 0, -15, 0)));
    EXPECT_TRUE(reachable(confirm->cancelButton()));
    EXPECT_TRUE(reachable(confirm->sureButton()));
    screenshot(window.get(), name + "_confirmation");
    windowClick(confirm->cancelButton());
    advance(400);
    EXPECT_EQ(screen->deleteConfirmation(), nullptr);
    EXPECT_EQ(nav->topViewController(), screen);  // cancelled: the screen stays

    // The badge at the records button's top-right corner, 10 points left and 5 down (no higher
    // than the top of the middle view, where a low window puts the button).
    const QRect records = screen->instantMessageButton()->geometry();
    const QRect badge = screen->badgeView()->geometry();
    ASSERT_EQ(screen->badgeView()->badgeValue(), "3");
    const QPointF corner(records.x() + records.width() - 10, std::max(records.y() + 5.0, badge.height() / 2.0));
    EXPECT_LE((QRectF(badge).center() - corner).manhattanLength(), 1.0) << badge.x() << " " << records.x();
    EXPECT_TRUE(lintel::testing::shownInside(screen->badgeView(), window.get()));
  }
}

// The records and battery labels under their icons at every window size from a small phone to
// a maximised desktop window, the low wide window included: read through the real window, no
// icon and no divider lies over a label's text, nothing covers it, and its ink shows in the
// window's picture.
TEST_F(LockScreenTest, NoIconCoversItsLabelAtAnyWindowSize) {
  const std::string language = lintel::platform::currentLanguage();
  auto check = [&](const char* lang) {
    lintel::platform::setLanguage(lang);
    window->resize(375, 667);
    settle();
    open();
    for (const QSize size : {QSize(568, 320), QSize(320, 568), QSize(375, 667), QSize(667, 375), QSize(1280, 1024)}) {
      const QString name = QString("lock_screen_labels_%1_%2x%3").arg(lang).arg(size.width()).arg(size.height());
      SCOPED_TRACE(name.toStdString());
      window->resize(size);
      settle();
      advance(500);  // a turn's animation has run
      const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
      const auto* divider = screen->middleView()->findChild<QWidget*>("dividerBottom1");
      ASSERT_NE(divider, nullptr);
      const QRect dividerRect(divider->mapTo(window.get(), QPoint(0, 0)), divider->size());
      for (auto [label, icon] : {std::pair<QLabel*, QWidget*>{screen->instantMessageLabel(), screen->instantMessageButton()},
                                 std::pair<QLabel*, QWidget*>{screen->batteryStateLabel(), screen->batteryStateButton()}}) {
        const auto shown = lintel::testing::legibility::shownText(label);
        ASSERT_TRUE(shown.has_value());
        const QRect glyphs = shown->rect & label->rect();
        const QRect inWindow(label->mapTo(window.get(), glyphs.topLeft()), glyphs.size());
        const QRect iconRect(icon->mapTo(window.get(), QPoint(0, 0)), icon->size());
        EXPECT_FALSE(inWindow.intersects(iconRect)) << label->text().toStdString() << " under its icon";
        EXPECT_FALSE(inWindow.intersects(dividerRect)) << label->text().toStdString() << " cut by the divider";
        EXPECT_GE(shown->rect.top(), 0);
        EXPECT_LE(shown->rect.bottom(), label->height());
        for (const QPoint p : {glyphs.topLeft(), glyphs.topRight(), glyphs.center(), glyphs.bottomLeft(), glyphs.bottomRight()})
          EXPECT_FALSE(lintel::testing::legibility::covered(label, p, window.get())) << label->text().toStdString();
        EXPECT_TRUE(lintel::testing::legibility::inkShows(shot, inWindow, shown->color)) << label->text().toStdString();
        EXPECT_GE(QFontInfo(shown->font).pixelSize(), 9);
      }
      EXPECT_TRUE(lintel::testing::legible(window.get(), name));
      screenshot(window.get(), name);
    }
  };
  for (const char* lang : {"en", "zh-Hans"}) check(lang);
  lintel::platform::setLanguage(language);
}

// The middle view's four dividers are drawn at every window size: each lies inside the view,
// the top one on its first row of points and the lower one on its last.
TEST_F(LockScreenTest, TheMiddleViewsDividersShowAtEverySize) {
  open();
  for (const QSize size : {QSize(320, 568), QSize(375, 667), QSize(568, 320), QSize(900, 500), QSize(1280, 400), QSize(1280, 1024)}) {
    SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
    window->resize(size);
    settle();
    advance(500);  // a turn's animation has run
    QWidget* middle = screen->middleView();
    for (const char* name : {"dividerTop", "dividerMiddle", "dividerBottom1", "dividerBottom2"}) {
      const auto* divider = middle->findChild<QWidget*>(name);
      ASSERT_NE(divider, nullptr) << name;
      EXPECT_TRUE(divider->isVisible()) << name;
      EXPECT_FALSE(divider->geometry().isEmpty()) << name;
      EXPECT_TRUE(middle->rect().contains(divider->geometry())) << name << " at " << ::testing::PrintToString(divider->geometry())
                                                                << " in " << ::testing::PrintToString(middle->rect());
    }
    EXPECT_EQ(middle->findChild<QWidget*>("dividerTop")->y(), 0);
    EXPECT_EQ(middle->findChild<QWidget*>("dividerBottom2")->geometry().bottom(), middle->height() - 1);
  }
}

// In a low window (568 x 320, 667 x 375) the lock button lies below the view: a scroll bar shows
// where the page is, the page takes the width beside it, and a drag of the page, as a finger
// drags it, brings the button into sight, where a tap opens the keypad. A drag that starts on
// the button moves the page and opens nothing.
TEST_F(LockScreenTest, ALowWindowScrollsThePageByADragToTheLockButton) {
  for (const QSize size : {QSize(568, 320), QSize(667, 375)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    window->resize(size);
    settle();
    open();
    lockDelegate()->doorLock(kLockA, true);
    QWidget* view = screen->view();
    auto* lockButton = screen->doorLockButton();
    QScrollBar* bar = screen->scrollView()->verticalScrollBar();
    auto inSight = [&](QWidget* w) { return view->rect().contains(QRect(w->mapTo(view, QPoint(0, 0)), w->size())); };
    ASSERT_TRUE(lockButton->isEnabled());
    ASSERT_FALSE(inSight(lockButton));
    ASSERT_TRUE(bar->isVisible());
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_TRUE(lintel::testing::thumbShowsWhereThePageIs(bar));
    EXPECT_TRUE(lintel::testing::thumbStandsOut(bar));
    // Nothing lies under the bar.
    QWidget* page = screen->scrollView()->widget();
    EXPECT_LE(page->mapTo(view, QPoint(page->width(), 0)).x(), bar->mapTo(view, QPoint(0, 0)).x());
    EXPECT_LE(screen->middleView()->width(), page->width());

    // A drag upwards on the record lines.
    QWidget* line = screen->recordLabel(1);
    const QPoint from = line->mapFrom(view, QPoint(view->width() / 3, view->height() - 20));
    lintel::testing::swipe(line, from, from - QPoint(0, bar->maximum() + 30));
    settle();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(inSight(lockButton));
    EXPECT_TRUE(lintel::testing::thumbShowsWhereThePageIs(bar));
    screenshot(window.get(), QString("lock_screen_%1x%2_dragged").arg(size.width()).arg(size.height()));
    windowClick(lockButton);
    KeyBoardView* keypad = screen->keyboard();
    ASSERT_NE(keypad, nullptr);
    EXPECT_TRUE(lintel::testing::shownInside(keypad->button(KeyBoardView::kConfirmTag), window.get()));
    windowClick(keypad->button(KeyBoardView::kCloseTag));
    settle();
    ASSERT_EQ(screen->keyboard(), nullptr);

    // Back down by a drag that starts on the button: the page moves, the button's touch ends
    // without a tap and its white face goes.
    mark();
    const QPoint centre = lockButton->rect().center();
    const int down = std::min(bar->maximum(), window->height() - 5 - lintel::testing::windowPoint(lockButton, centre).y());
    ASSERT_GT(down, 20);
    lintel::testing::swipe(lockButton, centre, centre + QPoint(0, down));
    settle();
    EXPECT_EQ(bar->value(), bar->maximum() - down);
    EXPECT_EQ(screen->keyboard(), nullptr);
    EXPECT_EQ(lockButton->backgroundColor(), QColor(Qt::transparent));
    EXPECT_TRUE(sent().empty());
  }
}

// The black strip behind the status bar spans the window at every size: maximised, restored,
// turned and narrowed, and after the record list was shown over the screen.
TEST_F(LockScreenTest, TheStatusBarStripSpansTheWindow) {
  open();
  auto strip = [&] {
    QWidget* band = screen->statusBarView();
    return band ? QRect(band->mapTo(window.get(), QPoint(0, 0)), band->size()) : QRect();
  };
  for (const QSize size : {QSize(1280, 1024), QSize(375, 667), QSize(667, 375), QSize(320, 568)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    window->resize(size);
    settle();
    advance(500);  // a turn's animation has run
    EXPECT_EQ(strip().width(), window->width());
    EXPECT_EQ(strip().left(), 0);
  }
  // Under the record list (whose own strip has no colour) the screen's black strip shows: it
  // follows the window too.
  window->resize(375, 667);
  settle();
  advance(500);
  windowClick(screen->instantMessageButton());
  settle();
  advance(500);
  ASSERT_NE(nav->topViewController(), screen);
  window->resize(1280, 1024);
  settle();
  advance(500);
  EXPECT_EQ(strip().width(), 1280);
  const QImage shot = window->grab().toImage();
  const QPoint right = strip().topRight() + QPoint(-40, 10);
  EXPECT_EQ(shot.pixelColor(right * shot.devicePixelRatio()), QColor(Qt::black));
  screenshot(window.get(), "lock_record_list_over_the_lock_screen_maximised");
  nav->popViewControllerAnimated(false);
  settle();
  advance(500);
  ASSERT_EQ(nav->topViewController(), screen);
  EXPECT_EQ(strip().width(), 1280);
}

TEST_F(LockScreenTest, ManagerRenamesTheLock) {
  open(true);
  EXPECT_EQ(screen->nameLabel()->text(), "Front");
  auto rename = [&](const QString& typed) {
    windowClick(screen->changeNameButton());
    lintel::platform::AlertView* dialog = screen->renameDialog();
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return;
    EXPECT_EQ(dialog->title(), text("modifyDeviceName"));
    EXPECT_EQ(dialog->textFieldAtIndex(0)->placeholderText(), text("deviceNickname"));
    dialog->textFieldAtIndex(0)->setText(typed);
    windowClick(dialog->findChild<QWidget*>("alertButton1"));
    settle();
    advance(500);  // the dialog leaves
  };
  // Six Chinese characters are 18 bytes: sent, and the lock takes the name.
  const QString six = QStringLiteral("前门大门锁一");
  rename(QStringLiteral("  ") + six + QStringLiteral(" "));
  const QByteArray utf8 = six.toUtf8();
  ASSERT_EQ(utf8.size(), 18);
  EXPECT_EQ(sent(), (std::vector<Bytes>{Bytes{0x94, 0x16, 0x34, 0x12, 0x01, 0x12} + Bytes(utf8.begin(), utf8.end())}));
  settle();
  EXPECT_EQ(toasts(), QStringList{text("changeNameSuccess")});
  EXPECT_EQ(lock->deviceName(), utf8.toStdString());
  EXPECT_EQ(screen->nameLabel()->text(), six);

  // Seven are refused, and so is an empty name: the old name comes back, nothing is sent.
  log.toasts.clear();
  rename(six + QStringLiteral("二"));
  rename(QStringLiteral("   "));
  EXPECT_EQ(toasts(), (QStringList{text("deviceNameLen").replace("%d", "18"), text("inputNewDeviceName")}));
  EXPECT_TRUE(toasts().first().contains("18"));
  EXPECT_EQ(screen->nameLabel()->text(), six);
  EXPECT_TRUE(sent().empty());

  // Cancel changes nothing; with the link down the rename fails and the name comes back.
  windowClick(screen->changeNameButton());
  windowClick(screen->renameDialog()->findChild<QWidget*>("alertButton0"));
  advance(500);
  link->ReleaseResource();
  log.toasts.clear();
  rename(QStringLiteral("Back"));
  lintel::platform::drainGlobalQueues();
  settle();
  EXPECT_EQ(toasts(), QStringList{text("changeNameFailed")});
  EXPECT_EQ(screen->nameLabel()->text(), six);
  EXPECT_EQ(lock->deviceName(), utf8.toStdString());
}

// In manager mode in the narrowest window the rename button keeps 16 points from the window's
// edge and its gap from the name, with a short name and with the longest the lock takes: the
// name moves left and loses its middle rather than pushing the button out.
TEST_F(LockScreenTest, TheRenameButtonKeepsOffTheEdgeWithAnyName) {
  struct Restore {
    std::string language = lintel::platform::currentLanguage();
    ~Restore() { lintel::platform::setLanguage(language); }
  } restore;
  for (const char* language : {"zh-Hans", "en"}) {
    lintel::platform::setLanguage(language);
    for (const char* name : {"Front", "WWWWWWWWWWWWWWWWW1", "前门大门锁一"}) {
      SCOPED_TRACE(std::string(language) + " " + name);
      lock->setDeviceName(std::string(name));
      window->resize(320, 568);
      settle();
      open(true);
      advance(500);
      const int W = window->width();
      const QRect button = lintel::testing::shownRect(screen->changeNameButton(), window.get());
      const QRect label = lintel::testing::shownRect(screen->nameLabel(), window.get());
      EXPECT_TRUE(screen->changeNameButton()->isVisible());
      EXPECT_LE(button.right() + 1, W - 16) << lintel::testing::detail::describe(button) << " in a window " << W << " wide";
      EXPECT_GE(button.left(), 16);
      EXPECT_GE(label.left(), 16) << lintel::testing::detail::describe(label);
      EXPECT_GE(button.left() - (label.right() + 1), 4) << lintel::testing::detail::describe(label) << " beside "
                                                         << lintel::testing::detail::describe(button);
      // The name reads from both its ends, inside its label.
      const QString drawn = screen->nameLabel()->drawnText();
      const QString whole = QString::fromUtf8(name);
      EXPECT_TRUE(drawn.startsWith(whole.left(1)) && drawn.endsWith(whole.right(1))) << drawn.toStdString();
      EXPECT_LE(QFontMetricsF(screen->nameLabel()->fittedFont()).horizontalAdvance(drawn), label.width() + 0.5)
          << drawn.toStdString();
      screenshot(window.get(), QStringLiteral("lock_screen_manager_320_%1_%2").arg(language).arg(whole.size()));
      nav->popViewControllerAnimated(false);
      settle();
    }
  }
}

TEST_F(LockScreenTest, ConfirmedDeleteRemovesTheLock) {
  hub->allTheDevicesArray().push_back(device(0x2222, 1, 0x0100, "Lamp"));
  open(true);
  ASSERT_NE(screen->deleteButton(), nullptr);
  // Cancel first: nothing happens.
  windowClick(screen->deleteButton());
  ASSERT_NE(screen->deleteConfirmation(), nullptr);
  EXPECT_EQ(screen->deleteConfirmation()->messageLabel()->text(), text("sureToDeleteTheDevice"));
  screenshot(window.get(), "lock_screen_delete_overlay");
  windowClick(screen->deleteConfirmation()->cancelButton());
  advance(300);
  EXPECT_EQ(nav->topViewController(), screen);

  QPointer<TheDoorLockViewController> guard(screen);
  windowClick(screen->deleteButton());
  windowClick(screen->deleteConfirmation()->sureButton());
  settle();
  advance(400);
  EXPECT_FALSE(guard);  // popped before the gateway answers
  Bytes frame{0x95, 0x0C, 0x02, 0x34, 0x12};
  frame = frame + Bytes(lock->IEEE().begin(), lock->IEEE().end()) + Bytes{0x01};
  frame.resize(20, 0);
  EXPECT_EQ(sent(), std::vector<Bytes>{frame});
  settle();
  EXPECT_EQ(toasts(), QStringList{text("deleteDevSuc")});
  ASSERT_EQ(hub->allTheDevicesArray().size(), 1u);
  EXPECT_EQ(hub->allTheDevicesArray()[0]->deviceName(), "Lamp");
}

TEST_F(LockScreenTest, DeleteWithTheLinkDownFails) {
  open(true);
  link->ReleaseResource();
  windowClick(screen->deleteButton());
  windowClick(screen->deleteConfirmation()->sureButton());
  lintel::platform::drainGlobalQueues();
  settle();
  EXPECT_EQ(toasts(), QStringList{text("deleteDevFai")});
  EXPECT_EQ(hub->allTheDevicesArray().size(), 1u);
}

TEST_F(LockScreenTest, NormalModeHasNoRenameOrDelete) {
  open(false);
  EXPECT_FALSE(screen->changeNameButton()->isVisible());
  EXPECT_EQ(screen->deleteButton(), nullptr);
}

TEST_F(LockScreenTest, TheItemViewPathSendsItsCommands) {
  open();
  auto* control = new DoorLockItemViel(QRect(0, 0, 375, 150), 1, screen, screen->view());
  auto* stateItem = new DoorLockItemViel(QRect(0, 150, 375, 180), 2, screen, screen->view());
  screen->setDoorlockControlStateView(control);
  screen->setDoorlockStateView(stateItem);
  control->show();
  stateItem->show();
  windowClick(control->controlBtn2());
  windowClick(control->controlBtn3());
  windowClick(stateItem->controlBtn2());
  EXPECT_EQ(sent(), (std::vector<Bytes>{{0xAD, 0x05, 0x34, 0x12, 0x01, 0x02, 0x01},
                                        {0xAD, 0x05, 0x34, 0x12, 0x01, 0x02, 0x00},
                                        {0xAD, 0x05, 0x34, 0x12, 0x01, 0x03, 0x01}}));
  // The password alert: a non-digit is refused; digits go unmasked with state 0 for close.
  auto answer = [&](const QString& typed) {
    windowClick(stateItem->controlBtn4());
    lintel::platform::AlertView* alert = screen->passwordAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), text("inputDoorlockPass"));
    alert->textFieldAtIndex(0)->setText(typed);
    windowClick(alert->findChild<QWidget*>("alertButton1"));
    settle();
    advance(500);  // the alert leaves
  };
  answer("12#");
  EXPECT_EQ(toasts(), QStringList{text("inputDoorlockPass")});
  answer("9012");
  EXPECT_EQ(sent(), (std::vector<Bytes>{{0x82, 0x12, 0x02, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x00, 0x00, 0x04,
                                         9, 0, 1, 2}}));
}

// --- the openers ----------------------------------------------------------------------------

TEST_F(LockScreenTest, ALockTileAndARoutedLockPushOpenTheScreen) {
  connectHubToApplication(hub);
  hub->setNeighbours(hubtest::recordingNeighbours(log));
  // The tile of a lock on the device tab's stack.
  open();
  auto* tab = dynamic_cast<ZqDefaultViewController*>(nav->viewControllers().front());
  nav->popToRootViewControllerAnimated(false);
  settle();
  ModeItemView* tile = ModeItemView::instanceModeItemView();
  tile->setParent(tab->view());
  tile->fillItemViewWithInfo({nullptr, nullptr, lock}, 2, tab, 0);
  tile->show();
  lintel::testing::tap(tile->butt(), QPoint(20, 20));
  settle();
  advance(300);
  auto* opened = dynamic_cast<TheDoorLockViewController*>(nav->topViewController());
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->doorLock(), lock);
  delete tile;

  // A lock push routed while a screen is open: the device tab, its root, the lock screen and
  // the record list above it.
  // (The tile made the process's own hub, which took the application's ties: ours again.)
  connectHubToApplication(hub);
  hub->setNeighbours(hubtest::recordingNeighbours(log));
  hub->neighbours().makeDeviceTab = nullptr;
  hub->setParent(&hubKeeper);  // the fixture deletes the hub, not the navigation controller
  auto hubNav = new NavigationController(hub);
  window->setRootViewController(hubNav);
  hub->initTabBarWithViewControllers();
  hubNav->pushViewController(new ZqDefaultViewController, false);  // some screen open over the hub
  settle();
  ZqNudgerModel& push = ZqNudgerModel::sharedInstanced();
  push.dealRomoteMessageWithDic({{"vendor", lintel::platform::Value("Torvim")},
                                 {"uuid", lintel::platform::Value(std::string("70196"))}});
  EXPECT_TRUE(push.isLockPushPending());
  push.searchPushDeviceWithDevice(lock);
  EXPECT_FALSE(push.isLockPushPending());
  advance(500);
  settle();
  advance(300);
  EXPECT_EQ(hub->selectedIndex(), 2);
  const auto stack = hubNav->viewControllers();
  ASSERT_EQ(stack.size(), 3u);
  EXPECT_EQ(stack[0], hub);
  auto* lockScreen = dynamic_cast<TheDoorLockViewController*>(stack[1]);
  ASSERT_NE(lockScreen, nullptr);
  EXPECT_EQ(lockScreen->doorLock(), lock);
  auto* list = dynamic_cast<LockHistoryViewController*>(stack[2]);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->currentDeviceInfo(), lock);

  ModeItemView::destinations() = {};
  push.resetForTests();
  DoorLockModel::sharedInstanced().resetForTests();
}

}  // namespace
