// The application delegate: launch order, push routing, foreground and background, the
// reconnect through the fake relay, the crash record, and the alarm notices with their
// list, sounds, tip and pop-up. Virtual time on a ManualLoop; the link's own threads talk to
// a fake cloud relay on loopback.
#define LINTEL_UI_TEST_MAIN
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "Common/DiviradButton.h"
#include "Common/LYHudView.h"
#include "Common/MyStatusBarTipsWindow.h"
#include "MainInterface/DetailViewControllers/Divirad/ConnectView.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockHistoryViewController.h"
#include "MainInterface/DetailViewControllers/Sensor/LocalNotificationAlertView.h"
#include "MainInterface/DetailViewControllers/Sensor/ZqNudgerModel.h"
#include "app/AppDelegate.h"
#include "fakes/fake_gateway_peers.h"
#include "fakes/fake_push_service.h"
#include "fakes/qt/FakeKitCloud.h"
#include "fakes/qt/SimulatedDoorViewer.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "platform/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/system_sound.h"
#include "platform/ui/text_style.h"
#include "platform/user_defaults.h"
#include "support/temp_dir.h"
#include "support/ui_test.h"
#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"
#include "viewer/WebSocket/OstraCloudConfig.h"
#include "viewer/WebSocket/WebSocketClient.h"
#include "viewer/ffmpeg/ffmpeg_loader.h"
#include "support/patience.h"

using namespace lintel::platform;
using lintel::fakes::CallLog;

namespace {

// Where this sign stands differs: the stored record has it before the text, the scheduled desktop
// notification after it. In these tests type 5 carries it, while types 0, 1, 2 and 4 do not.
const std::string kWarn = "\xE2\x9A\xA0\xEF\xB8\x8F";

// Stands in for the hub: the two actions write a line to the shared call log, and the getters
// return the public fields, which a test may change at any time, also after launch. The log is
// shared with the other fakes, so a test can compare the order of calls across all of them.
class FakeHub : public AppDelegateHub {
 public:
  explicit FakeHub(CallLog log) : log_(std::move(log)) {}
  void start() override { log_->push_back("hub.start"); }
  void gatewayReconnected() override { log_->push_back("hub.reconnected"); }
  QString userName() const override { return name; }
  // The vector is copied but the devices in it are shared, so a test can later compare a device by
  // its pointer.
  std::vector<std::shared_ptr<DeviceInfo>> allTheDevicesArray() const override { return devices; }
  bool isNowInHistoryViewController() const override { return inHistory; }
  NavigationController* navigationController() const override { return nav; }
  bool isSilentMode() const override { return silent; }
  QString userNickName() const override { return nick; }
  QString userStr() const override { return user; }

  QString name = "alice", nick, user;
  std::vector<std::shared_ptr<DeviceInfo>> devices;
  bool inHistory = false, silent = false;
  // Not owned. A test points it at a navigation controller of its own; by default there is none.
  NavigationController* nav = nullptr;

 private:
  CallLog log_;
};

// Stands in for the login screen. Each request makes a new controller, which is handed to the
// caller and not kept here; its object name lets the launch test recognise it as the window's
// root. A connect is logged as name and password parted by a space, for example "login.connect bob
// pw".
class FakeLogin : public AppDelegateLoginScreen {
 public:
  explicit FakeLogin(CallLog log) : log_(std::move(log)) {}
  ViewController* loginViewController() override {
    log_->push_back("login.screen");
    auto* vc = new ViewController;
    vc->setObjectName("fakeLogin");
    return vc;
  }
  void connectRemoteGatewayByName(const QString& name, const QString& passwd) override {
    log_->push_back("login.connect " + name.toStdString() + " " + passwd.toStdString());
  }

 private:
  CallLog log_;
};

// In these tests the device id 10 stands for a door lock and 0x0402 for a device that is not one.
// The uid is what notices and pushes name a device by, written as a decimal string.
std::shared_ptr<DeviceInfo> device(std::uint32_t uid, std::uint16_t deviceId) {
  auto d = std::make_shared<DeviceInfo>();
  d->setUId(uid);
  d->setDeviceId(deviceId);
  return d;
}

// Builds one entry of the saved accounts in the form the delegate reads from the store, which push
// routing searches by name.
Value account(const std::string& name, const std::string& pass) {
  return Value(Dictionary{{"usernamekey", Value(name)}, {"userpasskey", Value(pass)}});
}

// Wires a real delegate and a real gateway link to recording fakes and a fake relay on loopback.
// SetUp prepares everything but the delegate; a test seeds the store first and then calls
// launch(), because the launch already reads the crash record, the accounts and the notices.
class AppDelegateTest : public lintel::testing::UiTest {
 protected:
  // The lifecycle, the viewer and push models, the pop-up and the tip are shared by the whole
  // process, so each test first clears what the one before it left in them.
  void SetUp() override {
    UiTest::SetUp();
    ApplicationLifecycle::shared().resetForTests();
    YKDiviradModel::sharedIndtanced().resetForTests();
    ZqNudgerModel::sharedInstanced().resetForTests();
    LocalNotificationAlertView::resetForTests();
    MyStatusBarTipsWindow::resetForTests();
    // A store in a file of this test's own folder. The restart test opens the same file a second
    // time to see what really reached the disk.
    store = std::make_unique<UserDefaults>(home.path() + "/prefs.plist");
    // The viewer kit's lookups go to a closed loopback port.
    UserDefaults::standardUserDefaults().setObject(Value("127.0.0.1"), "ViewerCloudDistributionHost");
    UserDefaults::standardUserDefaults().setInteger(1, "ViewerCloudDistributionPort");
    savedThreshold = logThreshold();
    setLogThreshold(LogLevel::Info);  // the log lines are part of what these tests watch
    // Lines can arrive from the link's threads, hence the lock. Those starting with "Cracshh" are
    // also copied to the call log, so the launch test can place them among the calls to the fakes.
    // The sink captures this fixture and has to be removed before the fixture goes.
    setLogSink([this](LogLevel, const std::string& tag, const std::string& text) {
      std::lock_guard lock(logMutex);
      logLines.push_back(tag + ": " + text);
      if (text.rfind("Cracshh", 0) == 0) calls->push_back("log " + text);
    });
    // Main, alternate and IPv6 routes all lead to the one fake relay, so its count of connections
    // covers every route set here. The port is known only from the running relay, so the
    // configuration is filled before the link is made from it.
    config.cloudHost = "127.0.0.1";
    config.cloudPort = relay.port();
    config.alternateCloudHost = "127.0.0.1";
    config.alternateCloudPort = relay.port();
    config.ipv6CloudPort = relay.port();
    config.cloudTimeout = Millis(2000);
    config.heartbeatIdleWaits = 1000000;
    link = std::make_unique<JNI_iOS_SDK>(config, loop);
  }
  // The order matters. The delegate holds a plain pointer to the link and goes first; work still
  // on the global queues may use the link, so it is drained next; only then is the link destroyed.
  // The log sink stays until after that, so lines written while the link shuts down still find a
  // living fixture.
  void TearDown() override {
    delegate.reset();
    drainGlobalQueues();  // a reconnect still running uses the link
    link.reset();
    setLogSink(nullptr);
    setLogThreshold(savedThreshold);
    LocalNotificationAlertView::resetForTests();
    MyStatusBarTipsWindow::resetForTests();
    ApplicationLifecycle::shared().resetForTests();
    UiTest::TearDown();
  }

  // Makes a delegate and runs the launch through the lifecycle, as the platform would. Hub and
  // login screen are set before the launch, which already asks for the login controller. A test
  // may pass a store of its own in place of the fixture's. The assignment builds a new delegate
  // before it destroys the old one, so a test that launches twice resets `delegate` in between.
  AppDelegate& launch(UserDefaults* defaults = nullptr) {
    AppDelegate::Services services;
    services.pushService = push;
    services.notificationCenter = notices;
    services.gatewayLink = link.get();
    services.userDefaults = defaults ? defaults : store.get();
    delegate = std::make_unique<AppDelegate>(services);
    delegate->setHub(&hub);
    delegate->setLoginScreen(&login);
    ApplicationLifecycle::shared().setDelegate(delegate.get());
    EXPECT_TRUE(ApplicationLifecycle::shared().launch());
    return *delegate;
  }
  // Searches all lines since SetUp or the last clear for a part of the text. An earlier line with
  // the same words counts too, so a test waiting for a second event needs more than this.
  bool logged(const std::string& part) {
    std::lock_guard lock(logMutex);
    return std::any_of(logLines.begin(), logLines.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
  }
  // Looks for a visible label with the localised text anywhere in the delegate's window, so the
  // result follows the language in use. A label inside a hidden parent does not count as visible.
  bool toastShows(const char* key) {
    QString text = QString::fromStdString(localizedString(key));
    for (Label* label : delegate->window()->findChildren<Label*>())
      if (label->text() == text && label->isVisible()) return true;
    return false;
  }
  // Raises a notice and runs the main queue until its record is in the list.
  const Value& raise(const QString& text, unsigned type, std::shared_ptr<DeviceInfo> d) {
    // The size before and after proves that one call makes exactly one record. The result is a
    // reference and not a copy, so read it before another notice changes the list.
    std::size_t before = delegate->localNotificationArray().size();
    delegate->addLocalNotification(text, type, d);
    settle();
    EXPECT_EQ(delegate->localNotificationArray().size(), before + 1);
    return delegate->localNotificationArray().back();
  }

  lintel::testing::TempDir home;
  std::unique_ptr<UserDefaults> store;
  // Declared ahead of the fakes because their initialisers below take it. Members are built in the
  // order they are declared, and moving this one down would hand them an empty pointer.
  CallLog calls = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<lintel::fakes::RecordingPushService> push =
      std::make_shared<lintel::fakes::RecordingPushService>(calls);
  std::shared_ptr<lintel::fakes::RecordingNotificationCenter> notices =
      std::make_shared<lintel::fakes::RecordingNotificationCenter>(calls);
  FakeHub hub{calls};
  FakeLogin login{calls};
  lintel::fakes::FakeCloudRelay relay;
  JNI_iOS_SDK::Config config;
  std::unique_ptr<JNI_iOS_SDK> link;
  std::unique_ptr<AppDelegate> delegate;
  std::mutex logMutex;
  std::vector<std::string> logLines;
  LogLevel savedThreshold{};
};

// --- launch -------------------------------------------------------------------------------------

TEST_F(AppDelegateTest, LaunchRunsInOrderAndConnectsNothing) {
  // Everything the launch is to find is stored beforehand: a crash reason with its stack, one
  // account and one old notice.
  store->setObject(Value("boom"), AppDelegate::kCrashReasonKey);
  store->setObject(Value(Array{Value("frame 0"), Value("frame 1")}), AppDelegate::kCrashStackKey);
  store->setObject(Value(Array{account("bob", "pw")}), AppDelegate::kSavedAccountsKey);
  store->setObject(Value(Array{Value(Dictionary{{"localNotiBody", Value("old")}})}), AppDelegate::kNoticesKey);
  // A value the launch has to replace. The push client is still registered with 7, while
  // afterwards the link holds the current language, which shows that registering comes before the
  // language is set.
  link->setLanguageType(7);

  AppDelegate& d = launch();

  // The whole list is compared, so an extra call or a changed order fails as well. The crash
  // record is logged first, its stack frames joined by line breaks, and the old notifications are
  // cancelled last.
  EXPECT_EQ(*calls, (std::vector<std::string>{
                        "log Cracshh ------    boom  ",
                        "log Cracshh ------    \nframe 0\nframe 1 ",
                        "push.register 7 delegate",
                        "push.setup b7a4f09e2c3d81a5f6e0b9c2 Publish channel production",
                        "login.screen",
                        "notices.cancelAll",
                    }));
  // The crash record stays for the next launch.
  EXPECT_EQ(store->stringForKey(AppDelegate::kCrashReasonKey), "boom");
  EXPECT_TRUE(d.shouldUpdateGateway());
  EXPECT_FALSE(d.isNowMainInterface());
  EXPECT_FALSE(d.isStillConnect());
  EXPECT_EQ(d.reconnectCount(), 0u);
  EXPECT_EQ(d.currentLoginMode(), 0u);
  ASSERT_NE(d.window(), nullptr);
  EXPECT_TRUE(d.window()->isVisible());
  EXPECT_EQ(d.window()->rootViewController()->objectName(), "fakeLogin");
  // Both lists were read from the store during the launch: one account and the one old notice.
  ASSERT_EQ(d.userNameAndPassArray().size(), 1u);
  ASSERT_EQ(d.localNotificationArray().size(), 1u);
  EXPECT_EQ(d.localNotificationArray()[0]["localNotiBody"].toString(), "old");
  EXPECT_EQ(Application::sharedApplication().applicationIconBadgeNumber(), 0);
  EXPECT_TRUE(LocalNotificationAlertView::instanceLocalNotificationAlertView()->isNowHidden());
  EXPECT_EQ(link->languageType(), AppDelegate::getCurrentLanguage());
  EXPECT_EQ(AppDelegate::defaultDelegate(), &d);
  // The viewer model turns to the foreground a second later.
  EXPECT_FALSE(YKDiviradModel::sharedIndtanced().isForeground());
  advance(1000);
  EXPECT_TRUE(YKDiviradModel::sharedIndtanced().isForeground());
  // Checked after a further second, so a connect started with a delay would be caught too. The
  // launch ends at the login screen and leaves connecting to the user.
  EXPECT_EQ(relay.connections(), 0);
}

TEST_F(AppDelegateTest, WorkPastTheFirstPaintIsDoneOnceTheWindowIsUp) {
  AppDelegate& d = launch();
  // The notice list's pop-up is not made before the window is painted ...
  EXPECT_FALSE(LocalNotificationAlertView::exists());
  // Waits in Qt's real event loop, since painting does not follow the virtual time.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(d.window()));
  // ... the window paints as the event loop turns: then the pop-up is made, hidden, in the
  // window; a second of virtual time later the media libraries load.
  EXPECT_TRUE(QTest::qWaitFor([&] {
    settle();
    return LocalNotificationAlertView::exists();
  }));
  LocalNotificationAlertView* popUp = LocalNotificationAlertView::instanceLocalNotificationAlertView();
  EXPECT_TRUE(popUp->isNowHidden());
  EXPECT_FALSE(popUp->isVisible());
  EXPECT_EQ(popUp->window(), d.window());
  // Each turn runs the main queue, moves the virtual clock by a second and lets the background
  // queues finish, because the libraries load on a timer and then away from the main thread. A
  // single advance could come before the timer has been set.
  EXPECT_TRUE(QTest::qWaitFor([&] {
    settle();
    advance(1000);
    lintel::platform::drainGlobalQueues();
    return lintel::viewer::ffmpeg::loaded();
  }));
}

TEST_F(AppDelegateTest, WithoutALoginScreenTheRootIsAStandIn) {
  // launch() is not used here because it sets a hub and a login screen. Without them the launch
  // must still give the window a root.
  AppDelegate::Services services;
  services.pushService = push;
  services.notificationCenter = notices;
  services.gatewayLink = link.get();
  services.userDefaults = store.get();
  delegate = std::make_unique<AppDelegate>(services);
  ApplicationLifecycle::shared().setDelegate(delegate.get());
  ApplicationLifecycle::shared().launch();
  settle();
  EXPECT_EQ(delegate->window()->rootViewController()->view()->objectName(), "loginStandIn");
}

// --- push routing ---------------------------------------------------------------------------------

struct RouteCase {
  const char* name;
  // Name and password pairs in the order they are saved. The order counts when two accounts share
  // a name.
  std::vector<std::pair<std::string, std::string>> accounts;
  Dictionary payload;
  std::string expectedLogin;  // "" when nothing is routed
};

TEST_F(AppDelegateTest, PushRoutingFindsTheSavedAccount) {
  // The vendor decides how "From" is read. With "Ostra" the name ends at the first "__", so
  // "bob__x" looks for "bob"; with "Torvim" or no vendor the whole text is looked up, so "bob__x"
  // finds nothing unless an account has that very name. A missing, empty or unknown name routes
  // nowhere.
  const std::vector<RouteCase> cases = {
      {"viewer push cuts at __", {{"bob", "pw"}}, {{"From", Value("bob__x")}, {"vendor", Value("Ostra")}}, "bob pw"},
      {"lock push uses From whole", {{"bob", "pw"}}, {{"From", Value("bob__x")}, {"vendor", Value("Torvim")}}, ""},
      {"lock push, whole name saved", {{"bob", "pw"}, {"bob__x", "pw2"}},
       {{"From", Value("bob__x")}, {"vendor", Value("Torvim")}}, "bob__x pw2"},
      {"viewer push without __", {{"bob", "pw"}}, {{"From", Value("bob")}, {"vendor", Value("Ostra")}}, "bob pw"},
      {"unknown name", {{"bob", "pw"}}, {{"From", Value("carol")}, {"vendor", Value("Ostra")}}, ""},
      {"no From", {{"bob", "pw"}}, {{"vendor", Value("Ostra")}}, ""},
      {"empty From", {{"bob", "pw"}}, {{"From", Value("")}, {"vendor", Value("Torvim")}}, ""},
      {"other vendor, whole name", {{"bob", "pw"}}, {{"From", Value("bob")}}, "bob pw"},
      {"two of a name: the first", {{"bob", "first"}, {"bob", "second"}},
       {{"From", Value("bob")}, {"vendor", Value("Torvim")}}, "bob first"},
  };
  // One launch serves all cases. The accounts are written to the store after it, so the lookup has
  // to notice changes made since the launch.
  launch();
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    Array accounts;
    for (const auto& [n, p] : c.accounts) accounts.push_back(account(n, p));
    store->setObject(Value(accounts), AppDelegate::kSavedAccountsKey);
    calls->clear();
    delegate->routeRemotePayload(c.payload);
    // 999 ms and then one more pin the delay to exactly a second. The cases that route nowhere
    // wait just as long, so a late call cannot slip into the next case.
    advance(999);
    EXPECT_TRUE(calls->empty());  // a second later, not before
    advance(1);
    if (c.expectedLogin.empty()) {
      EXPECT_TRUE(calls->empty());
    } else {
      EXPECT_EQ(*calls, (std::vector<std::string>{"hub.start", "login.connect " + c.expectedLogin}));
    }
  }
}

TEST_F(AppDelegateTest, RoutedLockPushReachesThePushModel) {
  store->setObject(Value(Array{account("bob", "pw")}), AppDelegate::kSavedAccountsKey);
  launch();
  // 0x1A0001 is 1703937 in decimal, the "uuid" of the push below. The text from the payload and
  // the number of the device have to meet for the lock to be found.
  auto lock = device(0x1A0001, 10);
  std::vector<std::string> opened;
  // The hooks take the place of the device list and of the lock screens, so the test sees which
  // lock would be opened without building any screen.
  ZqNudgerModel::sharedInstanced().setDoorLocksHook([lock] { return std::vector<std::shared_ptr<DeviceInfo>>{lock}; });
  ZqNudgerModel::sharedInstanced().setOpenLockScreensHook(
      [&opened](const std::shared_ptr<DeviceInfo>& d) { opened.push_back(std::to_string(d->uId())); });
  bool done = false;
  // The `true` marks the response as triggered by a push, which is what hands it to the push
  // client. The completion handler has run by the time the call returns.
  push->injectResponse({{"From", Value("bob")}, {"vendor", Value("Torvim")}, {"uuid", Value("1703937")}}, true,
                       [&done] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_EQ(push->handled.size(), 1u);  // a remote push is handed to the push client
  // Two delays follow each other: one second until the account is routed, then half a second more
  // until the lock's screens open. Nothing may open after the first alone.
  advance(1000);
  EXPECT_TRUE(opened.empty());
  advance(500);
  EXPECT_EQ(opened, std::vector<std::string>{"1703937"});
  EXPECT_FALSE(ZqNudgerModel::sharedInstanced().isLockPushPending());

  // A door-viewer push goes on to the viewer model.
  push->injectResponse({{"From", Value("bob__DBCall")}, {"vendor", Value("Ostra")}}, false, {});
  EXPECT_EQ(push->handled.size(), 1u);  // not triggered by a push: not handed over
  advance(1000);
  // The model receives the payload with "From" uncut, while its user name is the part before "__".
  EXPECT_EQ(YKDiviradModel::sharedIndtanced().lastPushPayload().at("From").toString(), "bob__DBCall");
  EXPECT_EQ(YKDiviradModel::sharedIndtanced().userName(), "bob");
}

TEST_F(AppDelegateTest, FetchPushRoutesOnlyInTheBackground) {
  store->setObject(Value(Array{account("bob", "pw")}), AppDelegate::kSavedAccountsKey);
  launch();
  const Dictionary payload{{"From", Value("bob")}, {"vendor", Value("Torvim")}};
  // The foreground pass goes first for a reason. Launching leaves a timer that turns the model to
  // the foreground after a second, and this pass's advance uses it up; otherwise it would fire in
  // the background pass and change the flag under test.
  for (bool foreground : {true, false}) {
    SCOPED_TRACE(foreground);
    YKDiviradModel::sharedIndtanced().setIsForeground(foreground);
    calls->clear();
    // Empty until the handler is called, so a handler that never ran is told apart from any result
    // it could give.
    std::optional<BackgroundFetchResult> result;
    ApplicationLifecycle::shared().deliverRemoteNotificationWithFetch(
        payload, [&result](BackgroundFetchResult r) { result = r; });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, BackgroundFetchResult::NewData);
    advance(1000);
    if (foreground) {
      EXPECT_EQ(*calls, std::vector<std::string>{"push.handle"});
    } else {
      EXPECT_EQ(*calls, (std::vector<std::string>{"push.handle", "hub.start", "login.connect bob pw"}));
    }
  }
  // Without a completion handler the payload only goes to the push client.
  calls->clear();
  // The model's flag was last set to the background, where the same payload was routed with a
  // handler. What stops the routing here is the missing handler and not the state.
  ApplicationLifecycle::shared().deliverRemoteNotification(payload);
  advance(1000);
  EXPECT_EQ(*calls, std::vector<std::string>{"push.handle"});
}

// --- foreground, background, reconnect ------------------------------------------------------------

TEST_F(AppDelegateTest, ForegroundOnTheMainScreensStartsTheHubAndReconnectsThroughTheRelay) {
  AppDelegate& d = launch();
  // Gives the delegate one unclosed notice. With an empty list the return to the foreground would
  // cancel the desktop notifications and show no list.
  raise("old notice", 0, device(1, 0x0402));
  d.setIsNowMainInterface(true);
  d.setCurrentLoginMode(1);
  d.setCurrentName("alice");
  d.setCurrentPass("secret");
  relay.setStatusDelay(Millis(300));  // the login answer takes a while: the HUD is seen loading
  // Cleared after the launch and the notice, so the counts below cover only leaving and returning.
  calls->clear();

  d.window()->hide();  // minimised or hidden: the background
  EXPECT_EQ(ApplicationLifecycle::shared().applicationState(), ApplicationState::Background);
  EXPECT_EQ(*calls, std::vector<std::string>{"push.badge 0"});
  EXPECT_FALSE(YKDiviradModel::sharedIndtanced().isForeground());
  d.window()->show();
  EXPECT_EQ(ApplicationLifecycle::shared().applicationState(), ApplicationState::Active);
  // The notice the user has not closed stays, and its list comes up.
  ASSERT_EQ(d.localNotificationArray().size(), 1u);
  EXPECT_FALSE(LocalNotificationAlertView::instanceLocalNotificationAlertView()->isNowHidden());
  // Notices are still open, so their desktop notifications must stay as well; they are cancelled
  // on return only when the list is empty.
  EXPECT_EQ(std::count(calls->begin(), calls->end(), "notices.cancelAll"), 0);
  EXPECT_EQ(std::count(calls->begin(), calls->end(), "hub.start"), 1);

  EXPECT_TRUE(LYHudView::defaultHudView()->isShowing());  // at once, until the connect's result
  // The connect runs on other threads against the relay, so the loop is turned until the result is
  // logged, up to the patience limit, instead of advancing a fixed time.
  ASSERT_TRUE(loop.runUntil([&] { return logged("reconnect result"); }, lintel::testing::kPatience));
  EXPECT_TRUE(logged("reconnect result 1"));
  // The hub loads its lists again.
  EXPECT_EQ(std::count(calls->begin(), calls->end(), "hub.reconnected"), 1);
  ASSERT_FALSE(relay.logins().empty());
  EXPECT_NE(relay.logins().back().find("alice"), std::string::npos);
  // The toast is looked for after the main queue has run, since the log line alone does not prove
  // that it is on screen.
  settle();
  EXPECT_TRUE(toastShows("connectSuccess"));
  advance(1000);
  EXPECT_TRUE(YKDiviradModel::sharedIndtanced().isForeground());
}

TEST_F(AppDelegateTest, FailedReconnectToastsConnectFailed) {
  AppDelegate& d = launch();
  d.setIsNowMainInterface(true);
  d.setCurrentLoginMode(1);
  d.setCurrentName("alice");
  d.setCurrentPass("secret");
  // Stopped only after the launch, so the delegate and link are set up as usual and just this
  // connect is refused.
  relay.stopListening();
  std::vector<int> results;  // what the caller of the reconnect hears
  d.reconnectGateway([&results](int result) { results.push_back(result); });
  // First the attempt on the background queue ends, then its answer runs on the main queue, then
  // its timers. The wait for the log line below covers an answer that comes later still.
  drainGlobalQueues();
  settle();
  advance(100);
  ASSERT_TRUE(loop.runUntil([&] { return logged("reconnect result"); }, lintel::testing::kPatience));
  EXPECT_FALSE(logged("reconnect result 1"));
  settle();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_LT(results[0], 1);
  EXPECT_FALSE(LYHudView::defaultHudView()->isShowing());
  EXPECT_TRUE(toastShows("connectFailed"));
  // Nothing retries, no flag changes.
  EXPECT_TRUE(d.isNowMainInterface());
  EXPECT_EQ(d.currentLoginMode(), 1u);
}

// A window restore, a tap on a lost link and another tap while its reconnect runs: one connect,
// every caller hears its result, the hub loads once; the main thread is not held meanwhile.
TEST_F(AppDelegateTest, ReconnectsAskedForWhileOneRunsJoinIt) {
  AppDelegate& d = launch();
  d.setIsNowMainInterface(true);
  d.setCurrentLoginMode(1);
  d.setCurrentName("alice");
  d.setCurrentPass("secret");
  // Holds the login answer back for 300 ms, so the first reconnect is surely still running when
  // the other two are asked for.
  relay.setStatusDelay(Millis(300));
  calls->clear();
  const std::size_t loginsBefore = relay.logins().size();
  std::vector<int> results;
  // The first request has no callback: one that wants no answer must still be joined by later
  // ones. Two callbacks are therefore expected from three requests.
  d.reconnectGateway();
  d.reconnectGateway([&results](int result) { results.push_back(result); });
  d.reconnectGateway([&results](int result) { results.push_back(result); });
  EXPECT_TRUE(d.isReconnectingGateway());
  EXPECT_TRUE(LYHudView::defaultHudView()->isShowing());
  ASSERT_TRUE(loop.runUntil([&] { return results.size() == 2; }, lintel::testing::kPatience));
  EXPECT_EQ(results, (std::vector<int>{1, 1}));
  EXPECT_FALSE(d.isReconnectingGateway());
  // Logins are counted against the number before, so one more means that the three requests shared
  // a single connect.
  EXPECT_EQ(relay.logins().size(), loginsBefore + 1);
  EXPECT_EQ(std::count(calls->begin(), calls->end(), "hub.reconnected"), 1);
  EXPECT_EQ(link->runningThreads(), 2);
  // The next one is a reconnect of its own.
  d.reconnectGateway([&results](int result) { results.push_back(result); });
  // Proves that joining ends with the result. Had the running state stayed set, this request would
  // wait for a connect that is already over and its callback would not come.
  ASSERT_TRUE(loop.runUntil([&] { return results.size() == 3; }, lintel::testing::kPatience));
  EXPECT_EQ(relay.logins().size(), loginsBefore + 2);
  EXPECT_EQ(std::count(calls->begin(), calls->end(), "hub.reconnected"), 2);
}

TEST_F(AppDelegateTest, ConnectResultsBelowOneAreFailures) {
  // The border lies between 0 and 1: any result of 1 or more is a success, also 2, while 0 and the
  // negative codes all lead to the same message.
  const std::vector<std::pair<int, std::string>> cases = {
      {1, "connectSuccess"}, {2, "connectSuccess"}, {0, "connectFailed"},
      {-1, "connectFailed"}, {-2, "connectFailed"}, {-3, "connectFailed"}};
  for (const auto& [result, key] : cases) EXPECT_EQ(AppDelegate::reconnectResultKey(result), key) << result;
}

TEST_F(AppDelegateTest, ForegroundOnTheLoginScreenLeavesTheLinkAlone) {
  AppDelegate& d = launch();
  raise("n", 0, device(1, 0x0402));
  calls->clear();
  // Drives the lifecycle directly. The delegate was not told that the main screens show, and that
  // flag is what keeps the hub and the link at rest here.
  ApplicationLifecycle::shared().enterBackground();
  ApplicationLifecycle::shared().enterForeground();
  EXPECT_EQ(d.localNotificationArray().size(), 1u);
  EXPECT_EQ(std::count(calls->begin(), calls->end(), "hub.start"), 0);
  drainGlobalQueues();
  // Something that must not happen can be checked only after its time has passed, so the queues
  // are emptied and two seconds go by before the relay is asked.
  advance(2000);
  EXPECT_EQ(relay.connections(), 0);
  EXPECT_FALSE(LYHudView::defaultHudView()->isShowing());
}

TEST_F(AppDelegateTest, WatchdogReconnectsAfterThreeMisses) {
  AppDelegate& d = launch();
  d.recheckGateway();  // not on the main screens: nothing
  EXPECT_EQ(d.reconnectCount(), 0u);
  d.setIsNowMainInterface(true);
  d.setCurrentLoginMode(1);
  d.setCurrentName("alice");
  d.setCurrentPass("secret");
  // This call counts the first miss and sets up the next check a second later. Two more seconds
  // bring the count to 3, and the fourth check finds it full, tells the user and reconnects.
  d.recheckGateway();
  EXPECT_EQ(d.reconnectCount(), 1u);
  advance(1000);
  advance(1000);
  EXPECT_EQ(d.reconnectCount(), 3u);
  advance(1000);  // "lostConnect", then the reconnect
  EXPECT_TRUE(toastShows("lostConnect"));
  drainGlobalQueues();
  settle();
  advance(100);
  ASSERT_TRUE(loop.runUntil([&] { return logged("reconnect result"); }, lintel::testing::kPatience));
  // An answer from the gateway is what marks the link as still connected; the watchdog's own
  // reconnect is not enough for the flag.
  d.gatewayInfoCallBack();
  EXPECT_TRUE(d.isStillConnect());
}

// --- crash record -----------------------------------------------------------------------------------

// The death tests run in a fresh process of this program (with a home of its own), so the
// store they write lives in a folder named by the test process's id, which the dying process
// inherits through the environment.
class AppDelegateCrashTest : public AppDelegateTest {
 protected:
  void SetUp() override {
    AppDelegateTest::SetUp();
    // This style starts the program anew for each death test instead of only forking it. A fork
    // copies just the calling thread, which is risky here because the fixture has others running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::setenv("LINTEL_CRASH_TEST_PID", std::to_string(::getpid()).c_str(), 0);  // kept when inherited
    // The dying process inherits the variable with its parent's id, so the comparison is false
    // there. It then neither clears the folder in SetUp nor removes it in TearDown, and the crash
    // record remains for the parent to read.
    inTestProcess = std::to_string(::getpid()) == std::getenv("LINTEL_CRASH_TEST_PID");
    if (inTestProcess) std::filesystem::remove_all(crashFolder());
    std::filesystem::create_directories(crashFolder());
  }
  void TearDown() override {
    AppDelegateTest::TearDown();
    if (inTestProcess) std::filesystem::remove_all(crashFolder());
  }
  // Built from the environment and not from the process's own id, so that parent and dying process
  // arrive at the same folder.
  static std::filesystem::path crashFolder() {
    return std::filesystem::temp_directory_path() /
           ("lintel-crash-test-" + std::string(std::getenv("LINTEL_CRASH_TEST_PID")));
  }
  static std::string crashStorePath() { return (crashFolder() / "prefs.plist").string(); }
  // In the dying process: the crash handlers over the test's store.
  static void installOverTestStore() {
    // Static, because the handlers keep a pointer to it and use it only when the process dies,
    // long after this function has returned.
    static UserDefaults target(crashStorePath());
    AppDelegate::installUncaughtExceptionHandler(&target);
  }
  // True in the process that runs the test, false in the copy started to die.
  bool inTestProcess = true;
};

TEST_F(AppDelegateCrashTest, UncaughtExceptionIsLoggedAtTheNextLaunch) {
  // The exception is thrown on a separate thread, where nothing catches it: leaving a std::thread
  // ends in std::terminate and so in SIGABRT. Thrown in the statement itself, it would be caught
  // by GoogleTest. The empty pattern accepts any error output.
  EXPECT_EXIT(
      {
        installOverTestStore();
        std::thread([] { throw AppException("door stuck", {{"where", Value("front")}}); }).join();
      },
      ::testing::KilledBySignal(SIGABRT), "");
  {
    // Opened only after the process has died, so the values come from the file. The block closes
    // this store before the second crash writes to the same path.
    UserDefaults after(crashStorePath());
    EXPECT_EQ(after.stringForKey(AppDelegate::kCrashReasonKey), "door stuck");
    EXPECT_EQ(after.dictionaryForKey(AppDelegate::kCrashStackInfoKey)["where"].toString(), "front");
  }
  // A crash without user-info replaces the record and removes "CreashStockInfo".
  EXPECT_EXIT(
      {
        installOverTestStore();
        std::thread([] { throw std::runtime_error("boom"); }).join();
      },
      ::testing::KilledBySignal(SIGABRT), "");
  UserDefaults after(crashStorePath());
  launch(&after);
  EXPECT_EQ(after.stringForKey(AppDelegate::kCrashReasonKey), "boom");
  EXPECT_FALSE(after.arrayForKey(AppDelegate::kCrashStackKey).empty());
  // The first crash left user-info behind. Its absence now shows that the second record replaced
  // the first instead of being laid over it.
  EXPECT_TRUE(after.objectForKey(AppDelegate::kCrashStackInfoKey).isNull());
  EXPECT_TRUE(logged("Cracshh ------    boom  "));
  EXPECT_FALSE(logged("Cracshh -    -----"));
  // The record stays and is logged again at the launch after.
  logLines.clear();
  // The old delegate goes before the next is built, as it would between two runs of the program.
  delegate.reset();
  launch(&after);
  EXPECT_TRUE(logged("Cracshh ------    boom  "));
}

TEST_F(AppDelegateCrashTest, FatalSignalLeavesAFileTheNextLaunchAdopts) {
  // The handlers leave the signal's own effect in place: the process still dies of SIGSEGV, as the
  // exit check demands, after the file has been written.
  EXPECT_EXIT(
      {
        installOverTestStore();
        std::raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  UserDefaults after(crashStorePath());
  // A signal's record takes a detour: the handler writes a file of its own, and the next launch
  // moves its content into the store and deletes it. The file must therefore exist before the
  // launch and be gone after it, or the same crash would be adopted again.
  ASSERT_TRUE(std::filesystem::exists(AppDelegate::signalCrashFilePath(after)));
  launch(&after);
  EXPECT_EQ(after.stringForKey(AppDelegate::kCrashReasonKey), "signal 11");
  EXPECT_FALSE(after.arrayForKey(AppDelegate::kCrashStackKey).empty());
  EXPECT_FALSE(std::filesystem::exists(AppDelegate::signalCrashFilePath(after)));
  EXPECT_TRUE(logged("Cracshh ------    signal 11  "));
}

// --- alarm notices ------------------------------------------------------------------------------------

TEST_F(AppDelegateTest, NoticeBodies) {
  struct Case {
    const char* text;
    unsigned type;
    std::uint16_t deviceId;
    const char* nick;
    const char* user;
    std::string body;
  };
  // For a lock's notice that is no alarm, the text is cut at the first "]-" and the user is put in
  // between: "[Front]- Fingerprint" becomes "[Front]" + "Li" + "--" + " Fingerprint". The nickname
  // goes before the user number, which is used when the nickname is empty. A hyphen without the
  // bracket, as in "[Fr-ont]", does not cut.
  const std::vector<Case> cases = {
      {"[Front]- Fingerprint", 4, 10, "Li", "0003", "[Front]Li-- Fingerprint"},
      {"[Front]- Fingerprint", 4, 10, "", "0003", "[Front]0003-- Fingerprint"},
      {"[Fr-ont]- Card - spare", 4, 10, "Li", "", "[Fr-ont]Li-- Card - spare"},  // cut once, after the name
      {"[Front] battery low", 2, 10, "Li", "", "[Front] battery low"},            // no "]-": kept whole
      {"[Front]- Forced", 5, 10, "Li", "", kWarn + "[Front]- Forced"},             // alarms are not cut
      {"Kitchen- smoke", 0, 0x0402, "Li", "", "Kitchen- smoke"},                   // not a lock
      {"X", 5, 0x0402, "", "", kWarn + "X"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AppDelegate::noticeRecordBody(c.text, c.type, c.deviceId, c.nick, c.user).toStdString(), c.body)
        << c.text << " type " << c.type;
  }
}

TEST_F(AppDelegateTest, LockNoticeTakesTheHubsLockUser) {
  launch();
  // Set after the launch and changed between two notices, so the delegate has to ask the hub each
  // time a notice is raised.
  hub.nick = "Li";
  EXPECT_EQ(raise("[Front]- Fingerprint", 4, device(0x10002, 10))["localNotiBody"].toString(), "[Front]Li-- Fingerprint");
  hub.nick = "";
  hub.user = "0003";
  EXPECT_EQ(raise("[Front]- Fingerprint", 4, device(0x10002, 10))["localNotiBody"].toString(),
            "[Front]0003-- Fingerprint");
}

TEST_F(AppDelegateTest, AlarmNoticeSchedulesOnceWithTheSignLast) {
  launch();
  // Taken before the notice is raised, so the fire date can be checked against a lower bound: it
  // lies at least 100 ms ahead.
  auto before = std::chrono::system_clock::now();
  const Value& record = raise("X", 5, device(0x10002, 0x0402));
  ASSERT_EQ(notices->scheduled.size(), 1u);
  const LocalNotification& n = notices->scheduled[0];
  EXPECT_EQ(n.alertBody, "X" + kWarn);
  EXPECT_EQ(n.soundName, "sub.caf");
  EXPECT_EQ(n.repeatIntervalSeconds, 0);  // an alarm notice does not repeat daily
  EXPECT_EQ(n.alertTitle, localizedString("protectInfo"));
  EXPECT_EQ(n.alertAction, localizedString("openApp"));
  EXPECT_GE(n.fireDate - before, std::chrono::milliseconds(100));
  EXPECT_EQ(n.userInfo.at("user").toString(), "Torvim");
  // 0x10002 written in decimal. Opening the notification later finds the lock by this text, so its
  // form must not change.
  EXPECT_EQ(n.userInfo.at("deviceuId").toString(), "65538");

  EXPECT_EQ(record["localNotiBody"].toString(), kWarn + "X");
  // The type is kept as a number and not as text, and has to stay one when the list is stored and
  // read back.
  EXPECT_TRUE(record["localNotiType"].isInteger());
  EXPECT_EQ(record["localNotiType"].toInteger(), 5);
  EXPECT_EQ(record["localNotiUserInfo"]["deviceuId"].toString(), "65538");
  // The fire date in whole local seconds.
  QDateTime fire = QDateTime::fromMSecsSinceEpoch(
      std::chrono::duration_cast<std::chrono::milliseconds>(n.fireDate.time_since_epoch()).count());
  EXPECT_EQ(record["localNotiTime"].toString(), fire.toString("yyyy-MM-dd HH:mm:ss").toStdString());
  // The tip shows the notification's text.
  EXPECT_EQ(MyStatusBarTipsWindow::shareTipsWindow()->tipsMessage().toStdString(), "X" + kWarn);
}

TEST_F(AppDelegateTest, NoticeSoundsAndVibration) {
  launch();
  EXPECT_TRUE(delegate->playSoundWithSoundName("noti", "caf"));
  EXPECT_TRUE(delegate->playSoundWithSoundName("alarming", "caf"));
  EXPECT_FALSE(delegate->playSoundWithSoundName("nothing", "caf"));
  // Read after the two direct plays above, so that only the sounds of the notices are counted from
  // here on.
  int plays = systemSoundPlayCount();
  raise("a", 0, device(1, 0x0402));
  EXPECT_EQ(systemSoundPlayCount(), plays + 1);
  EXPECT_FALSE(logged("sound: vibrate"));
  // Silent mode still adds one to the play count, but the log now shows a vibration, which it did
  // not for the first notice.
  hub.silent = true;
  raise("b", 5, device(1, 0x0402));
  EXPECT_EQ(systemSoundPlayCount(), plays + 2);
  EXPECT_TRUE(logged("sound: vibrate"));
  EXPECT_EQ(notices->scheduled.back().soundName, "sub.caf");  // the notification still names its sound
}

TEST_F(AppDelegateTest, NoticeFromAnotherThreadRunsOnTheMainQueue) {
  launch();
  // The thread is joined, so the call has surely returned; the list is still empty because the
  // work waits on the main queue. It appears only when this thread turns the loop.
  std::thread([this] { delegate->addLocalNotification("far", 1, device(7, 0x0402)); }).join();
  EXPECT_TRUE(delegate->localNotificationArray().empty());
  ASSERT_TRUE(loop.runUntil([&] { return !delegate->localNotificationArray().empty(); }));
  EXPECT_EQ(delegate->localNotificationArray()[0]["localNotiBody"].toString(), "far");
}

TEST_F(AppDelegateTest, NoticeListSurvivesARestart) {
  launch();
  raise("first", 0, device(1, 0x0402));
  raise("second", 5, device(2, 0x0402));
  // Ends the program in the order of a real quit: terminate, then the background queues, where
  // saving may still be under way, and last the delegate.
  ApplicationLifecycle::shared().terminate();
  drainGlobalQueues();
  delegate.reset();

  // A second store object over the same file, so the list can come only from the disk and not from
  // what the first one holds in memory.
  UserDefaults reread(home.path() + "/prefs.plist");
  launch(&reread);
  ASSERT_EQ(delegate->localNotificationArray().size(), 2u);
  EXPECT_EQ(delegate->localNotificationArray()[0]["localNotiBody"].toString(), "first");
  EXPECT_EQ(delegate->localNotificationArray()[1]["localNotiBody"].toString(), kWarn + "second");
  EXPECT_EQ(delegate->localNotificationArray()[1]["localNotiType"].toInteger(), 5);
}

TEST_F(AppDelegateTest, PopUpReloadsOnlyWhileShownAndItsCloseEmptiesTheList) {
  launch();
  LocalNotificationAlertView* popUp = LocalNotificationAlertView::instanceLocalNotificationAlertView();
  // The rows the list shows, top to bottom.
  const auto rows = [popUp] {
    std::vector<NotiCell*> out;
    for (int i = 0; i < popUp->tableView()->numberOfRowsInSection(0); ++i)
      out.push_back(qobject_cast<NotiCell*>(popUp->tableView()->cellForRowAtIndexPath({0, i})));
    return out;
  };
  raise("door one", 0, device(1, 0x0402));
  EXPECT_TRUE(rows().empty());  // hidden: not reloaded
  popUp->show();
  advance(500);
  EXPECT_EQ(rows().size(), 1u);
  raise("two", 5, device(1, 0x0402));
  ASSERT_EQ(rows().size(), 2u);
  // The delegate's array runs from oldest to newest and the table shows it the other way round, so
  // row 0 is the last record.
  EXPECT_TRUE(rows()[0]->textLabel()->text().startsWith(QString::fromStdString(kWarn + "two")));  // newest first
  EXPECT_EQ(rows()[0]->textLabel()->palette().color(QPalette::WindowText), lintel::platform::kDestructiveColor);
  EXPECT_EQ(rows()[1]->textLabel()->palette().color(QPalette::WindowText), QColor(Qt::black));
  lintel::testing::screenshot(delegate->window(), "notice_popup");

  // The window's title carries the badge number, and 0 takes the brackets away again.
  Application::sharedApplication().setApplicationIconBadgeNumber(3);
  EXPECT_EQ(delegate->window()->windowTitle(), "Lintel (3)");
  // The tap does its work at once: list, stored list and badge are empty and the pop-up counts as
  // hidden. Only the picture lags behind and is gone after the 400 ms below.
  lintel::testing::tap(popUp->closeBtn());
  EXPECT_TRUE(delegate->localNotificationArray().empty());
  EXPECT_TRUE(store->arrayForKey(AppDelegate::kNoticesKey).empty());
  EXPECT_EQ(Application::sharedApplication().applicationIconBadgeNumber(), 0);
  EXPECT_EQ(delegate->window()->windowTitle(), "Lintel");
  EXPECT_TRUE(popUp->isNowHidden());
  advance(400);
  EXPECT_FALSE(popUp->modelView()->isVisible());
}

TEST_F(AppDelegateTest, NoticeTipShowsForThreeSeconds) {
  launch();
  raise("[Front]- Fingerprint", 4, device(0x10002, 10));
  // Time for the tip to come in. The second notice follows 2250 ms after the first, and 2000 ms
  // later the tip still shows, though the first one's 3 seconds are over. Another 1500 ms makes
  // 3500 since the second, and it is gone.
  advance(250);
  MyStatusBarTipsWindow* tip = MyStatusBarTipsWindow::shareTipsWindow();
  EXPECT_TRUE(tip->isShown());
  QString path = lintel::testing::screenshot(delegate->window(), "notice_tip");
  EXPECT_FALSE(path.isEmpty());
  advance(2000);
  raise("second", 0, device(1, 0x0402));  // a second notice restarts the 3 s
  advance(2000);
  EXPECT_TRUE(tip->isShown());
  EXPECT_EQ(tip->tipsMessage(), "second");
  advance(1500);
  EXPECT_FALSE(tip->isShown());
}

// A door contact's name as long as a device's name may be: at 320 in English the tip keeps its
// words whole and both ends of the name, so that two contacts differing at their end read apart.
TEST_F(AppDelegateTest, ANoticesTipKeepsBothEndsOfALongNameAndItsWordsWhole) {
  // The language is shared by the whole process. A destructor puts it back even when a failed
  // ASSERT leaves the test early.
  struct Restore {
    std::string language = currentLanguage();
    ~Restore() { setLanguage(language); }
  } restore;
  setLanguage("en");
  launch();
  delegate->window()->resize(320, 568);
  settle();
  // Wide letters make the name too long for the width, and the digit at its end shows whether that
  // end is still there.
  const QString name = "WWWWWWWWWWWWWWWWW1";
  const QString words = QString::fromStdString(localizedString("theDoorHasClose"));
  raise("[" + name + "] " + words, 0, device(1, 0x0402));
  advance(250);
  MyStatusBarTipsWindow* tip = MyStatusBarTipsWindow::shareTipsWindow();
  ASSERT_TRUE(tip->isShown());
  EXPECT_EQ(tip->width(), 320);
  const QString drawn = tip->label()->drawnText();
  // (Whole, a little smaller, or shortened in the name's middle: both ends show either way.)
  EXPECT_TRUE(drawn.contains("[WWW") && drawn.contains("W1] " + words)) << drawn.toStdString();
  EXPECT_TRUE(lintel::testing::composedTextReads(tip->label()->text(), drawn));
  lintel::testing::screenshot(delegate->window(), "notice_tip_long_name");
}

TEST_F(AppDelegateTest, ATapOnANoticesTipShowsTheNoticeList) {
  launch();
  LocalNotificationAlertView* list = LocalNotificationAlertView::instanceLocalNotificationAlertView();
  raise("[Hall] open", 0, device(1, 0x0402));
  advance(250);
  MyStatusBarTipsWindow* tip = MyStatusBarTipsWindow::shareTipsWindow();
  ASSERT_TRUE(tip->isShown());
  // The tip alone must not open the list; only the click below does, so this line keeps the later
  // check honest.
  EXPECT_TRUE(list->isNowHidden());
  lintel::testing::windowClick(tip);  // on the window, where a person taps
  EXPECT_FALSE(list->isNowHidden());
  advance(500);
  ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 1);
  auto* row = qobject_cast<NotiCell*>(list->tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->textLabel()->text(), "[Hall] open");
}

// A desktop window loses and takes the focus all the time: that is no background and no
// foreground. A notice whose tip went unseen while another window had the focus stays stored;
// the click back into the window is not covered by the notice list.
TEST_F(AppDelegateTest, AFocusChangeIsNoBackgroundAndShowsNoNoticeList) {
  launch().setIsNowMainInterface(true);  // a return to the foreground would reconnect
  LocalNotificationAlertView* list = LocalNotificationAlertView::instanceLocalNotificationAlertView();
  QWidget* window = delegate->window();
  QWidget other;  // another application's window takes the focus
  other.resize(100, 100);
  other.show();
  // Activating a window is only a request to the window system, so the helper waits until it is
  // granted and reports a refusal, which ends the test.
  const auto focus = [](QWidget* w) {
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
  };
  ASSERT_TRUE(focus(window));
  calls->clear();
  ASSERT_TRUE(focus(&other));
  EXPECT_EQ(ApplicationLifecycle::shared().applicationState(), ApplicationState::Active);
  raise("[Hall] open", 0, device(1, 0x0402));
  // Longer than the tip's 3 seconds, so it has come and gone while the other window had the focus.
  advance(3500);
  EXPECT_FALSE(MyStatusBarTipsWindow::shareTipsWindow()->isShown());
  ASSERT_TRUE(focus(window));
  advance(500);
  EXPECT_EQ(ApplicationLifecycle::shared().applicationState(), ApplicationState::Active);
  EXPECT_TRUE(list->isNowHidden()) << "the focus coming back brought up the notice list";
  EXPECT_EQ(std::count(calls->begin(), calls->end(), "push.badge 0"), 0) << "the focus counted as resigning";
  EXPECT_EQ(std::count(calls->begin(), calls->end(), "hub.start"), 0) << "the focus counted as a return";
  EXPECT_EQ(delegate->localNotificationArray().size(), 1u) << "the unseen notice is kept";
}

// A notice raised while the window is minimised (or hidden) is there when it comes back: the
// list shows it, nothing empties the stored list or closes the desktop notification, and the
// list empties when the user closes it. Coming back with nothing to show shows nothing.
TEST_F(AppDelegateTest, ANoticeRaisedWhileTheWindowIsAwayIsShownWhenItComesBack) {
  struct Case {
    const char* how;
    bool notice;
  } cases[] = {{"minimised", true}, {"hidden", true}, {"minimised", false}};
  AppDelegate& d = launch();
  QWidget* window = d.window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  LocalNotificationAlertView* list = LocalNotificationAlertView::instanceLocalNotificationAlertView();
  // Each round relies on the one before having closed the list. The last, without a notice, needs
  // it empty: with nothing left over, coming back shows no list and cancels the desktop
  // notifications once.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.how << " " << c.notice);
    const bool minimise = std::string(c.how) == "minimised";
    if (minimise) window->showMinimized();
    else window->hide();
    // Read right after the window went away, with no time advanced: the state must already have
    // changed, so the notice is raised in the background.
    ASSERT_EQ(ApplicationLifecycle::shared().applicationState(), ApplicationState::Background);
    if (c.notice) raise("[Front door] open", 0, device(1, 0x0402));
    calls->clear();
    // Whatever writes the list from now on replaces this mark.
    const Value mark(Array{Value(Dictionary{{"localNotiBody", Value("mark")}})});
    store->setObject(mark, AppDelegate::kNoticesKey);
    window->showNormal();
    ASSERT_EQ(ApplicationLifecycle::shared().applicationState(), ApplicationState::Active);
    advance(500);
    EXPECT_EQ(store->objectForKey(AppDelegate::kNoticesKey), mark) << "the list was written as the window came back";
    EXPECT_EQ(std::count(calls->begin(), calls->end(), "notices.cancelAll"), c.notice ? 0 : 1);
    if (!c.notice) {
      EXPECT_TRUE(list->isNowHidden());
      continue;
    }
    ASSERT_EQ(d.localNotificationArray().size(), 1u);
    ASSERT_FALSE(list->isNowHidden());
    ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 1);
    auto* row = qobject_cast<NotiCell*>(list->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->textLabel()->text(), "[Front door] open");
    lintel::testing::screenshot(window, QString("notice_list_after_%1").arg(c.how));
    // Closed by the user: emptied, stored empty, the desktop notification closed.
    lintel::testing::windowClick(list->closeBtn());
    EXPECT_TRUE(d.localNotificationArray().empty());
    EXPECT_TRUE(store->arrayForKey(AppDelegate::kNoticesKey).empty());
    EXPECT_EQ(std::count(calls->begin(), calls->end(), "notices.cancelAll"), 1);
    // Lets the closing finish, so that the next round does not begin with the pop-up half gone.
    advance(500);
  }
}

// The door viewer's kit against its fake cloud, with a simulated viewer behind it.
class AppDelegateViewerTest : public AppDelegateTest {
 protected:
  // The base class points the viewer kit at a closed port, so the fake cloud's address is set
  // after it. The fake presents its own certificate, which the kit accepts through the file named
  // here, and it has to know the app key that the model logs in with.
  void SetUp() override {
    AppDelegateTest::SetUp();
    auto& d = UserDefaults::standardUserDefaults();
    d.setObject(Value(lintel::testing::FakeKitCloud::caCertificatePath().toStdString()), lintel::viewer::kCloudCAFileKey);
    d.setObject(Value("127.0.0.1"), lintel::viewer::kDistributionHostKey);
    d.setInteger(cloud.port(), lintel::viewer::kDistributionPortKey);
    cloud.setAppKey(YKDiviradModel::kAppKey);
  }
  // The model and the socket let go of the fake cloud before the base class takes the rest down.
  // The certificate entry is removed because the standard defaults are shared with tests that do
  // not use this fake.
  void TearDown() override {
    setLocalNotificationCenter(nullptr);
    YKDiviradModel::sharedIndtanced().resetForTests();
    WebSocketClient::sharedInstance().closeWebsocket();
    UserDefaults::standardUserDefaults().removeObjectForKey(lintel::viewer::kCloudCAFileKey);
    AppDelegateTest::TearDown();
  }
  // Runs Qt's events and the main queue (virtual time stands still) until `done` holds.
  bool pump(const std::function<bool()>& done) {
    // A deadline in real time: the virtual clock stands still in this loop and could not end it.
    QDeadlineTimer deadline(lintel::testing::kPatienceMs);
    while (!done()) {
      if (deadline.hasExpired()) return false;
      // Both are needed: the sockets speak through Qt's events, while their results reach the
      // model through the main queue. Running one alone would leave the answer waiting in the
      // other.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      loop.runUntilIdle();
    }
    return true;
  }

  lintel::testing::FakeKitCloud cloud;
};

TEST_F(AppDelegateViewerTest, AMinimisedWindowStillRingsAndTheViewerLogsOutAtQuit) {
  AppDelegate& d = launch();
  lintel::testing::SimulatedDoorViewer::Options options;
  options.uid = QStringLiteral("D1");
  lintel::testing::SimulatedDoorViewer viewer(cloud, options);
  YKDiviradModel& model = YKDiviradModel::sharedIndtanced();
  model.ykDiviradLoginWithUserName(QStringLiteral("alice"));
  // Waits for both ends: the cloud may have accepted the login before the client has read the
  // answer.
  ASSERT_TRUE(pump([&] { return cloud.loginsAccepted() > 0 && ZOVovizizoRuzeveziz::ostraIsLogin(); }));

  // A recorder apart from the fixture's `notices`. The notice raised below goes to that one, so
  // the single entry expected here can come only from the ring.
  auto desktop = std::make_shared<lintel::fakes::RecordingNotificationCenter>();
  setLocalNotificationCenter(desktop);
  d.window()->showMinimized();
  ASSERT_EQ(ApplicationLifecycle::shared().applicationState(), ApplicationState::Background);
  EXPECT_TRUE(ZOVovizizoRuzeveziz::ostraIsLogin());
  raise("[Front door] open", 0, device(1, 0x0402));  // a notice the user has not seen either
  viewer.ring(QStringLiteral("U1001"), QStringLiteral("RING1"));
  // The ring travels through the fake cloud's sockets, so the test waits for the panel instead of
  // expecting it at once.
  ASSERT_TRUE(pump([&] { return model.ringPanel() != nullptr; }));
  // The desktop tells of the ring: the window shows nothing while minimised.
  ASSERT_EQ(desktop->scheduled.size(), 1u);
  EXPECT_EQ(desktop->scheduled[0].alertTitle, localizedString("visitorRings"));
  EXPECT_FALSE(desktop->scheduled[0].alertBody.empty());
  d.window()->showNormal();
  advance(1000);  // the panel has come up, the list with the window
  EXPECT_EQ(ApplicationLifecycle::shared().applicationState(), ApplicationState::Active);
  ConnectView* panel = model.ringPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->window(), d.window());
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->deviceUid(), "D1");
  // The notice list came up with the window, under the ring panel: its answers take the press.
  EXPECT_FALSE(LocalNotificationAlertView::instanceLocalNotificationAlertView()->isNowHidden());
  QWidget* answer = panel->button(1002);
  ASSERT_NE(answer, nullptr);
  // childAt returns the topmost widget at that point. Were the notice list above the panel, the
  // hit would belong to the list and a press would miss the answer button. A child of the button
  // counts as well.
  QWidget* hit = d.window()->childAt(lintel::testing::windowPoint(answer, QPoint()));
  EXPECT_TRUE(hit == answer || answer->isAncestorOf(hit)) << (hit ? hit->objectName().toStdString() : "nothing");
  setLocalNotificationCenter(nullptr);
  // Still one login after minimising, ringing and coming back, so the background neither dropped
  // the session nor made a new one.
  EXPECT_EQ(cloud.loginsAccepted(), 1);  // the same session all along

  ApplicationLifecycle::shared().terminate();
  EXPECT_FALSE(ZOVovizizoRuzeveziz::ostraIsLogin());
}

// --- opening a notice ----------------------------------------------------------------------------------

TEST_F(AppDelegateTest, OpeningANoticeWhileInactivePushesTheLockHistory) {
  launch();
  NavigationController nav(new ViewController);
  hub.nav = &nav;
  auto lock = device(0x10002, 10);
  // The lock stands second, so taking the first device would fail. The text "65538" has to be
  // matched with the uid 0x10002.
  hub.devices = {device(5, 0x0402), lock};
  LocalNotification n;
  n.userInfo = {{"user", Value("Torvim")}, {"deviceuId", Value("65538")}};

  // The same notification is delivered three times with one condition changed at a time: first the
  // application is active, then a history screen already shows, and only when neither holds is a
  // screen pushed.
  ApplicationLifecycle::shared().deliverLocalNotification(n);  // active: nothing here
  EXPECT_EQ(nav.viewControllers().size(), 1u);

  ApplicationLifecycle::shared().setApplicationStateForTests(ApplicationState::Inactive);
  hub.inHistory = true;
  ApplicationLifecycle::shared().deliverLocalNotification(n);  // a history screen shows: nothing
  EXPECT_EQ(nav.viewControllers().size(), 1u);

  hub.inHistory = false;
  ApplicationLifecycle::shared().deliverLocalNotification(n);
  settle();
  ASSERT_EQ(nav.viewControllers().size(), 2u);
  auto* history = qobject_cast<LockHistoryViewController*>(nav.viewControllers().back());
  ASSERT_NE(history, nullptr);
  // Compares pointers: the history screen has to receive the hub's own device and not a copy with
  // the same uid.
  EXPECT_EQ(history->currentDeviceInfo(), lock);
}

}  // namespace

TEST(AppDelegateLanguage, DefaultDeviceNamesFollowTheStringTable) {
  // Kept and put back at the end, because the language applies to the whole process. The checks in
  // between do not leave the test when they fail, so the last line is reached.
  const std::string before = lintel::platform::currentLanguage();
  struct Case {
    const char* table;
    int language;
  };
  for (const Case c : {Case{"en", 1}, Case{"zh-Hans", 0}}) {
    lintel::platform::setLanguage(c.table);
    EXPECT_EQ(AppDelegate::getCurrentLanguage(), c.language) << c.table;
  }
  lintel::platform::setLanguage(before);
}
