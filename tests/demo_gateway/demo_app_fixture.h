// The stage of the tests that run the real application against the demo household in one
// process on the offscreen platform: the demo's services (DemoServices) on loopback, their
// settings written into the application's user defaults, then the application delegate and
// login screen as lintel's main() makes them, on the real main queue (real time: every wait
// is for a condition with a deadline). The test program's main() installs that queue (a
// QtMainQueue) and keeps it until the application object and its children, the hub among
// them, are gone.
//
// A test presses through the window only (windowClick of support/ui_test.h at window
// coordinates, so hit testing decides who gets the press), and checks both sides: what
// reached the demo (demoReceived: its log lines, one per frame received and per event played)
// and what the window shows.
//
// Adding a step: a TEST_F(DemoApp, ...) that calls logIn() (the hub with the demo household
// loaded), then openTab(i) and clicks its way on; find widgets with waitOnScreen<T>("objectName")
// or shown<T>() and wait with waitFor(). Every test starts from the login screen on an
// application home of its own, with a new application delegate and window, and any number of
// tests share one process in any order (a filter, --gtest_repeat, --gtest_shuffle): TearDown
// closes the window as the application's end does, and startLikeANewProcess puts the state
// that a process keeps across windows (the hub, the login screen, the push models, the locks'
// activation windows, the HUD, the infrared toggle) back as a new process has it. State that
// a user keeps across a log out and a new login is not reset there: a case for it logs out and
// in again itself. CTest runs each test in a process of its own, and once more the whole
// program in one process, repeated and shuffled (tests/demo_gateway/CMakeLists.txt).
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QPointer>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DemoServices.h"
#include "Common/LYHudView.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Device/ModeItemView.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradViewController.h"
#include "MainInterface/DetailViewControllers/DoorLock/KeyBoardView.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockStateModel.h"
#include "MainInterface/DetailViewControllers/IR/Data/IRDataConvert.h"
#include "MainInterface/DetailViewControllers/Sensor/GatewayCloud.h"
#include "MainInterface/DetailViewControllers/Sensor/ZqNudgerModel.h"
#include "MainInterface/ViewController.h"
#include "app/AppDelegate.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/folders.h"
#include "platform/qt/qt_main_queue.h"
#include "platform/queues.h"
#include "platform/strings.h"
#include "platform/ui/application_lifecycle.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"
#include "support/patience.h"
#include "support/temp_dir.h"
#include "support/ui_test.h"

class DemoApp : public ::testing::Test {
 protected:
  static constexpr int kDeadlineMs = lintel::testing::kPatienceMs;

  // What a case's application finds in its settings beside the demo's, written before it
  // starts: it reads some of them (the saved accounts) at launch only.
  virtual void moreSettings(lintel::platform::UserDefaults&) {}

  void SetUp() override {
    // A home of the case's own, as a new process on a new home has it: no settings, no
    // documents (the infrared devices, the notices, the saved accounts of an earlier case).
    home_ = std::make_unique<lintel::testing::TempDir>();
    ::setenv("LINTEL_HOME", home_->path().c_str(), 1);
    auto& settings = lintel::platform::UserDefaults::standardUserDefaults();
    for (const auto& [key, value] : settings.dictionaryRepresentation()) settings.removeObjectForKey(key);
    demo_ = std::make_unique<lintel::demo::DemoServices>([this](const std::string& line) {
      std::lock_guard lock(linesMutex_);
      lines_.push_back(line);
    });
    ASSERT_TRUE(demo_->listening());
    ASSERT_TRUE(demo_->writeSettings(lintel::platform::UserDefaults::standardUserDefaults()));
    moreSettings(lintel::platform::UserDefaults::standardUserDefaults());
    ASSERT_TRUE(demo_->writeCustomDevice(lintel::platform::homeDirectory()));
    app_ = std::make_shared<AppDelegate>();
    ::ViewController::connectToApplication(*app_);
    auto& lifecycle = lintel::platform::ApplicationLifecycle::shared();
    lifecycle.setDelegate(app_.get());
    ASSERT_TRUE(lifecycle.launch({}));
    ASSERT_NE(window(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
  }

  void TearDown() override {
    auto& lifecycle = lintel::platform::ApplicationLifecycle::shared();
    // The application ends as it does for a user: its window closed (the screens on it leave,
    // as when a user leaves them: the hub is no longer "appeared" when the next case's window
    // presents it), then the termination that closing the last window brings.
    if (QWidget* w = window()) {
      QGuiApplication::setQuitOnLastWindowClosed(false);  // this test program's loop goes on
      w->close();
      QGuiApplication::setQuitOnLastWindowClosed(true);
    }
    lifecycle.terminate();
    lintel::platform::drainGlobalQueues();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    lifecycle.setDelegate(nullptr);
    app_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    demo_.reset();
    startLikeANewProcess();
  }

  // The process's hub and login screen outlive a case's application delegate and window (the
  // window took their views with it): the hub goes back to where a new process has it (no
  // account, normal mode, empty lists, its first tab), and the login screen is made anew for
  // the next case's window, as at a process's start.
  static void startLikeANewProcess() {
    DetailTabBarViewController* hub = DetailTabBarViewController::defaultDetailTabBarViewController();
    hub->clearData();
    hub->setTheCurrentLoginMode(0);
    hub->setUserName(QString());
    hub->setPassWord(QString());
    hub->setUseString(QString());
    hub->setSelectedIndex(0);
    // The push model keeps the account it last asked the cloud with: a new process has none
    // (with one, the device tab would ask whether to turn offline pushes on over the next
    // login screen).
    ZqNudgerModel::sharedInstanced().setGatewayName(QString());
    ZqNudgerModel::sharedInstanced().setGatewayPass(QString());
    // The viewer tab asks about offline pushes on a process's first visit.
    YKDiviradViewController::resetPushReminderForTests();
    // The locks' activation windows are the process's, counted per lock uid: the case's lock
    // opened remotely is in its closing phase for 20 s, in which no lock screen asks the lock
    // whether it takes a remote opening. A real lock is the same lock after a new login; the
    // next case's demo lock is a new one that has never been opened (with the old entry its
    // screen would never ask, and its button would stay disabled).
    LockStateModel::sharedInstanced().resetForTests();
    // Learned infrared keys alternate a bit, process-wide, from clear at a process's start.
    lintel::ir::resetConversionToggle();
    // The HUD is the process's, its views were in the window that went: its fades still
    // running would touch them (a user's application has one window for its life).
    LYHudView::defaultHudView()->resetForTests();
    delete ::ViewController::defaultViewController();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  QWidget* window() const { return app_ ? app_->window() : nullptr; }
  AppDelegate* app() const { return app_.get(); }
  lintel::demo::DemoServices& demo() { return *demo_; }
  // The hub once the login has presented it.
  DetailTabBarViewController* hub() const {
    return app_ && app_->hub() ? DetailTabBarViewController::defaultDetailTabBarViewController() : nullptr;
  }

  // Waits (in real time, the event loop turning) until `condition` holds; false at the deadline.
  static bool waitFor(const std::function<bool()>& condition, int ms = kDeadlineMs) {
    return QTest::qWaitFor(condition, ms);
  }
  // Lets what is due now happen (events, queued work, deferred deletions).
  static void settle(int ms = 50) {
    QTest::qWait(ms);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The visible widget of that type (and object name, when given) in the window, or null.
  template <class T = QWidget>
  T* shown(const QString& objectName = QString()) const {
    if (!window()) return nullptr;
    for (T* w : window()->findChildren<T*>(objectName))
      if (w->isVisible()) return w;
    return nullptr;
  }
  template <class T = QWidget>
  T* waitShown(const QString& objectName = QString(), int ms = kDeadlineMs) const {
    T* found = nullptr;
    waitFor([&] { return (found = shown<T>(objectName)) != nullptr; }, ms);
    return found;
  }
  // Waits until no activity indicator covers the window (it swallows every press meanwhile).
  void waitUntilIdle(int ms = kDeadlineMs) const {
    EXPECT_TRUE(waitFor([&] { return !shown<QWidget>("activityBackdrop"); }, ms)) << "the activity indicator stays";
  }
  // Whether `w` is shown whole inside the window.
  bool onScreen(QWidget* w) const {
    return w && w->isVisible() && window()->rect().contains(QRect(w->mapTo(window(), QPoint(0, 0)), w->size()));
  }
  // Whether a press at `pos` of `w` (its middle when null) reaches `w` or one of its children:
  // nothing else (a tab bar, a pop-up) lies on top there.
  bool reachable(QWidget* w, QPoint pos = QPoint()) const {
    QWidget* hit = w ? window()->childAt(lintel::testing::windowPoint(w, pos)) : nullptr;
    return hit && (hit == w || w->isAncestorOf(hit));
  }
  // The first widget of that type (and object name) that is on screen and at rest: where it
  // was a moment ago, so that a push, presentation or scroll has finished moving it (a press
  // on a widget that moves before the release is no tap, for a person either). Null at the
  // deadline.
  template <class T = QWidget>
  T* waitOnScreen(const QString& objectName = QString(), int ms = kDeadlineMs) const {
    return waitAtRest<T>(
        [&]() -> T* {
          if (window())
            for (T* w : window()->findChildren<T*>(objectName))
              if (onScreen(w)) return w;
          return nullptr;
        },
        ms);
  }
  // Waits until `find` gives the same widget at the same place in the window at two looks a
  // moment apart (events run between them); that widget, or null at the deadline.
  template <class T>
  T* waitAtRest(const std::function<T*()>& find, int ms = kDeadlineMs) const {
    QDeadlineTimer deadline(ms);
    QPointer<T> seen;
    QRect seenAt;
    for (;;) {
      T* now = find();
      const QRect at = now ? QRect(now->mapTo(window(), QPoint()), now->size()) : QRect();
      if (now && seen == now && at == seenAt) return now;
      seen = now;
      seenAt = at;
      if (deadline.hasExpired()) return nullptr;
      settle(100);
    }
  }
  // A press and release in the middle of `w` (or at `pos` in its coordinates), on the window.
  static void click(QWidget* w, QPoint pos = QPoint()) {
    ASSERT_NE(w, nullptr);
    lintel::testing::windowClick(w, pos);
    settle();
  }
  // A finger drag on the window from `from` to `to` (window coordinates), in a few moves.
  void drag(QPoint from, QPoint to) {
    QWindow* handle = window()->windowHandle();
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 6; ++i) {
      QTest::mouseMove(handle, from + (to - from) * i / 6);
      QTest::qWait(15);
    }
    QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
    settle(400);
  }
  // Where a test presses a device tile (its top left part, clear of the tab bar below).
  static constexpr QPoint kTilePoint{20, 20};
  // From a logged-in window: the device tab, the transponder's screen, "add", and the device
  // type of that tile pressed.
  void chooseADeviceTypeToAdd(const char* typeTile) {
    openTab(2);
    ModeItemView* tile = deviceTile(demo().gateway().household().transponderUid());
    ASSERT_NE(tile, nullptr) << "no tile of the transponder on the device tab";
    click(tile->butt(), kTilePoint);
    auto* add = waitOnScreen<lintel::platform::Button>("editButton");
    ASSERT_NE(add, nullptr) << "no transponder screen";
    click(add);
    auto* type = waitOnScreen<QWidget>(typeTile);
    ASSERT_NE(type, nullptr) << "no device types to add";
    click(type);
  }
  // From a logged-in window: the device tab, the transponder's screen, "add", a lamp remote, and
  // its "on" key pressed to learn it (the transponder then listens).
  void learnALampKey() {
    chooseADeviceTypeToAdd("tile7");
    if (::testing::Test::HasFatalFailure()) return;
    auto* key = waitOnScreen<lintel::platform::Button>("onBtn");
    ASSERT_NE(key, nullptr) << "no learning screen";
    click(key);
  }
  // From a logged-in window: the device tab and the front door lock's screen, until its
  // opening button is enabled (the lock takes a remote opening); that button, or null.
  lintel::platform::Button* openTheFrontDoorLock() {
    openTab(2);
    ModeItemView* tile = deviceTile(demo().gateway().household().lockUid());
    EXPECT_NE(tile, nullptr) << "no tile of the lock on the device tab";
    if (!tile) return nullptr;
    click(tile->butt(), kTilePoint);
    auto* button = waitOnScreen<lintel::platform::Button>("doorLockButton");
    EXPECT_NE(button, nullptr) << "the lock screen did not open";
    if (!button) return nullptr;
    EXPECT_TRUE(waitFor([&] { return button->isEnabled(); })) << "the lock button stays disabled";
    return button;
  }
  // Whether the door lock's button, the demo password on the keypad and its confirmation
  // opened the demo lock by remote control.
  ::testing::AssertionResult openTheLockWithTheDemoPassword(lintel::platform::Button* lockButton) {
    click(lockButton);
    auto* keypad = waitOnScreen<KeyBoardView>("KeyBoardView");
    if (!keypad) return ::testing::AssertionFailure() << "no keypad";
    for (QChar digit : QString::fromLatin1(lintel::demo::DemoHousehold::kLockPassword)) click(keypad->digitButton(digit));
    const std::size_t mark = demoMark();
    click(keypad->button(KeyBoardView::kConfirmTag));
    if (!waitForDemo("\"Front door lock\": opened by remote control", mark))
      return ::testing::AssertionFailure() << "the demo lock was not opened";
    return ::testing::AssertionSuccess();
  }
  // Whether the login has also logged the application in to the viewer kit's cloud (waited
  // for): from then on the door viewer's rings reach the window.
  bool viewerCloudUp() {
    return waitFor([&] { return demo().kitCloud().loginsAccepted() > 0 && demo().kitCloud().openConnections() > 0; });
  }
  // The call id of the demo's n-th ring (1 the first, 0 the latest), from its line
  // "... rings (call <sid>)"; empty when there is none.
  std::string ringSid(std::size_t n = 0) {
    std::size_t seen = 0;
    std::string sid;
    for (const std::string& line : demoLines()) {
      const auto at = line.find("rings (call ");
      if (at == std::string::npos) continue;
      sid = line.substr(at + 12, line.find(')', at) - at - 12);
      if (++seen == n) break;
    }
    return n == 0 || seen == n ? sid : std::string();
  }
  // The door viewer rings and its panel is answered with video: the panel, once at rest in the
  // window, and the phone's call taken by the demo. False (with the failure) when a step fails.
  ::testing::AssertionResult ringAndAnswerWithVideo() {
    if (!demo().viewers().ring()) return ::testing::AssertionFailure() << "the demo did not ring";
    QWidget* panel = waitOnScreen<QWidget>("ConnectView");
    if (!panel) return ::testing::AssertionFailure() << "no ring panel in the window";
    QWidget* video = panel->findChild<QWidget*>("ringButton1002");
    if (!video) return ::testing::AssertionFailure() << "no video answer on the ring panel";
    const std::size_t mark = demoMark();
    click(video);
    if (!waitForDemo("the phone took the call over", mark)) return ::testing::AssertionFailure() << "the call was not taken";
    return ::testing::AssertionSuccess();
  }
  // The tile of the device `uid` on the device tab (open it first), the list dragged by its
  // left margin until the tile is in the window, at rest and uncovered at kTilePoint; null when
  // it never comes.
  ModeItemView* deviceTile(std::uint32_t uid) {
    auto tile = [&]() -> ModeItemView* {
      for (auto* t : window()->findChildren<ModeItemView*>())
        if (t->theDeviceInfo() && t->theDeviceInfo()->uId() == uid && t->isVisible()) return t;
      return nullptr;
    };
    auto find = [&]() -> ModeItemView* {
      ModeItemView* t = tile();
      return t && onScreen(t->butt()) && reachable(t->butt(), kTilePoint) ? t : nullptr;
    };
    for (int i = 0; i < 8; ++i) {
      // The list may still move (a bounce, a reload of the household) after the finger left it.
      if (ModeItemView* t = waitAtRest<ModeItemView>(find, 1500)) return t;
      // In the window and uncovered but still moving or made anew (a busy machine draws a
      // bounce or a reload slowly): a drag would only move it again.
      if (find()) continue;
      // A tile under the bar at the top comes down a little; one below (or not yet made) up.
      ModeItemView* t = tile();
      if (t && t->mapTo(window(), QPoint()).y() < window()->height() / 2)
        drag(QPoint(12, 330), QPoint(12, 450));
      else
        drag(QPoint(12, 560), QPoint(12, 330));
    }
    ModeItemView* t = tile();
    ADD_FAILURE() << "no reachable tile of device " << uid << ": "
                  << (!t                     ? std::string("none shown")
                      : !onScreen(t->butt())     ? "not whole in the window"
                      : find()                   ? "never at rest (the list kept moving or was made anew)"
                                                 : "covered by " + describe(window()->childAt(lintel::testing::windowPoint(t->butt(), kTilePoint))));
    return nullptr;
  }
  // A widget and its parents by class and object name, for a failure message.
  static std::string describe(QWidget* w) {
    std::string out;
    for (; w; w = w->parentWidget()) {
      if (!out.empty()) out += " in ";
      out += std::string(w->metaObject()->className()) + " \"" + w->objectName().toStdString() + "\"";
    }
    return out.empty() ? "nothing" : out;
  }
  // Types into the focused field, as the keyboard does.
  static void type(QLineEdit* field, const QString& text) {
    ASSERT_NE(field, nullptr);
    click(field);
    field->clear();
    QTest::keyClicks(field, text);
  }

  // The demo's log lines so far; whether one of them (from line `from` on) contains `part`.
  std::vector<std::string> demoLines() {
    std::lock_guard lock(linesMutex_);
    return lines_;
  }
  // The count of the demo's lines so far: taken before an action, it lets a wait look only at
  // the lines that came after, the action's own (the demo logs its own timed events, and a case
  // may do the same thing twice).
  std::size_t demoMark() {
    std::lock_guard lock(linesMutex_);
    return lines_.size();
  }
  bool demoReceived(const std::string& part, std::size_t from = 0) {
    const auto lines = demoLines();
    return std::any_of(lines.begin() + std::ptrdiff_t(std::min(from, lines.size())), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  // The demo's lines from `from` on (the last 30), for a failure's message.
  std::string demoLinesFrom(std::size_t from) {
    const auto lines = demoLines();
    std::string out;
    for (std::size_t i = std::max(std::min(from, lines.size()), lines.size() > 30 ? lines.size() - 30 : 0); i < lines.size(); ++i)
      out += "\n  " + lines[i];
    return out.empty() ? std::string("\n  (nothing)") : out;
  }
  bool waitForDemo(const std::string& part, std::size_t from = 0, int ms = kDeadlineMs) {
    return waitFor([&] { return demoReceived(part, from); }, ms);
  }
  // A marker through the application's gateway link, for checks that nothing more was sent:
  // a read of a light sent now; once the demo has logged a read after it, every frame the
  // application sent before has reached the demo (one stream, in order).
  bool gatewayHeardEverythingSentBefore() {
    const std::size_t from = demoMark();
    QCoreApplication::sendPostedEvents();
    JNI_iOS_SDK::defaultJNI_iOS_SDK().getDeviceLevelByDeviceUID(demo().gateway().household().devices()[0].uid());
    return waitForDemo("read of", from);
  }

  // A marker through the gateway link both ways: the gateway's user string asked for now; once
  // the hub holds it again, the demo has answered every frame the application sent before and
  // the application has handled those answers (one stream each way, in order).
  bool gatewayAnswersHandled() {
    hub()->setUseString(QString());
    const std::size_t from = demoMark();
    QCoreApplication::sendPostedEvents();
    JNI_iOS_SDK::defaultJNI_iOS_SDK().getUserString();
    return waitForDemo("manager password asked", from) && waitFor([&] { return !hub()->useString().isNull(); });
  }

  // The whole text shown by the visible labels and buttons of the window.
  QStringList shownTexts() const {
    QStringList out;
    if (!window()) return out;
    for (QLabel* l : window()->findChildren<QLabel*>())
      if (l->isVisible() && !l->text().isEmpty()) out << l->text();
    for (QAbstractButton* b : window()->findChildren<QAbstractButton*>())
      if (b->isVisible() && !b->text().isEmpty()) out << b->text();
    return out;
  }
  bool showsText(const QString& text) const {
    const QStringList all = shownTexts();
    return std::any_of(all.begin(), all.end(), [&](const QString& t) { return t.contains(text); });
  }

  // From the login screen (the demo account filled in) to the hub with the demo household's
  // devices loaded.
  void logIn() {
    // On screen, at rest and uncovered: after a log out, the hub slides away over it first.
    auto* login = waitAtRest<QAbstractButton>([&]() -> QAbstractButton* {
      auto* b = shown<QAbstractButton>("loginBtn");
      return b && onScreen(b) && reachable(b) ? b : nullptr;
    });
    ASSERT_NE(login, nullptr) << "no login button";
    const std::size_t mark = demoMark();
    click(login);
    ASSERT_TRUE(waitForDemo("login as \"demo\": accepted", mark));
    ASSERT_TRUE(waitFor([&] { return hub() && hub()->view()->isVisible() && hub()->allTheDevicesArray().size() == demo().gateway().household().devices().size(); }))
        << "the hub did not load the demo household";
    ASSERT_TRUE(waitOnScreen<QWidget>("tabBar")) << "the hub's tab bar did not come into the window";
    waitUntilIdle();
  }
  // Every push state answer in (none in flight), then a task posted 1 s later has run: the
  // device tab's offline push question of every answer in has had its chance to come up (each
  // comes 1 s after its answer, over the device tab, on each visit of the tab).
  void letThePushQuestionCome() {
    ASSERT_TRUE(waitFor([] { return lintel::sensor::GatewayCloudClient::shared().requestsInFlight() == 0; }));
    auto delayRan = std::make_shared<bool>(false);
    lintel::platform::mainQueue().postAfter(lintel::platform::Millis(1000), [delayRan] { *delayRan = true; });
    ASSERT_TRUE(waitFor([&] { return *delayRan; }));
  }
  // Answers the offline push question by its button `index` (0 cancel, 2 never again).
  void answerThePushQuestion(int index) {
    auto* button = waitAtRest<QWidget>([&]() -> QWidget* {
      auto* question = shown<QWidget>("offlinePushAlert");
      auto* b = question ? question->findChild<QWidget*>(QStringLiteral("alertButton%1").arg(index)) : nullptr;
      return b && onScreen(b) && reachable(b) ? b : nullptr;
    });
    ASSERT_NE(button, nullptr) << "no offline push question";
    const QPointer<QWidget> question = shown<QWidget>("offlinePushAlert");
    click(button);
    ASSERT_TRUE(waitFor([&] { return !question || !question->isVisible(); })) << "the question stays";
  }
  // Chooses tab `index` (0 areas, 1 scenes, 2 devices, 3 door viewer, 4 about; the hub opens
  // on 2) by its tab bar item.
  void openTab(int index) {
    QWidget* item = waitOnScreen<QWidget>(QStringLiteral("tabBarItem%1").arg(index));
    ASSERT_NE(item, nullptr) << "no tab bar item " << index;
    click(item);
    ASSERT_TRUE(waitFor([&] { return hub()->selectedIndex() == index; }));
    settle(300);
  }
  // From a logged-in window: the scene tab's "config" menu, its manager password entry and the
  // printed manager password, until the hub is in manager mode.
  void enterManagerMode() {
    openTab(1);
    auto* config = waitOnScreen<lintel::platform::Button>("sceneEditButton");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->title(), QString::fromStdString(lintel::platform::localizedString("config")));
    click(config);
    // The menu's second entry asks for the manager password.
    auto* entry = waitOnScreen<QWidget>("settingItem1");
    ASSERT_NE(entry, nullptr) << "no settings menu";
    click(entry);
    auto* prompt = waitOnScreen<QWidget>("InputManagerPasswdView");
    ASSERT_NE(prompt, nullptr) << "no manager password prompt";
    type(prompt->findChild<QLineEdit*>("textField"), lintel::demo::DemoHousehold::kManagerPassword);
    const std::size_t mark = demoMark();
    click(prompt->findChild<QWidget*>("sureBtn"));
    ASSERT_TRUE(waitForDemo("manager password asked", mark));
    ASSERT_TRUE(waitFor([&] { return hub()->theCurrentLoginMode() == 1; })) << "manager mode not entered";
  }

 private:
  std::unique_ptr<lintel::testing::TempDir> home_;
  std::unique_ptr<lintel::demo::DemoServices> demo_;
  std::shared_ptr<AppDelegate> app_;
  std::mutex linesMutex_;
  std::vector<std::string> lines_;
};
