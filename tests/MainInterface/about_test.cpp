// The About tab driven like a user: on the hub, after a login through the fake cloud relay,
// with the push model talking to the fake gateway cloud; virtual time.
#define LINTEL_UI_TEST_MAIN
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <memory>
#include <utility>

#include "Common/HelpHtmlViewController.h"
#include "Common/MessageTips.h"
#include "MainInterface/AboutViewController.h"
#include "MainInterface/DetailViewControllers/Sensor/Screens/PushSetViewController.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "MainInterface/DetailViewControllers/Sensor/ZqNudgerModel.h"
#include "MainInterface/DetailViewControllers/Sensor/history_fixture.h"
#include "MainInterface/ViewController.h"
#include "fakes/fake_gateway_peers.h"
#include "fakes/fake_push_service.h"
#include "fakes/qt/FakeGatewayCloud.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/strings.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"
#include "support/ui_test.h"
#include "support/patience.h"
#include "support/window_wheel.h"

using lintel::platform::AlertView;
using lintel::platform::Array;
using lintel::platform::Dictionary;
using lintel::platform::IndexPath;
using lintel::platform::Millis;
using lintel::platform::UserDefaults;
using lintel::platform::Value;
using lintel::testing::screenshot;
using lintel::testing::tap;

namespace {

// Builds one entry of the saved account list, in the shape that saveAccounts stores: a dictionary
// with the name and the password under the two keys.
Value account(const char* name, const char* pass) {
  return Value(Dictionary{{"usernamekey", Value(name)}, {"userpasskey", Value(pass)}});
}

// Puts a real login screen, hub and link on a fake relay and a fake cloud, so that a tap on a row
// runs the whole way to a recorded login or request. Virtual time moves by advance(), while
// answers from the fakes arrive when they arrive. The tests therefore wait for a result first
// (runUntil, cloudRequestsReach) and count milliseconds from there.
class AboutTest : public lintel::testing::UiTest {
 protected:
  // Builds from the bottom up: stored defaults and shared models are brought to a known state,
  // then the link, the hub and the login screen are made, then the hooks between them are set. The
  // window comes last, because showing the login screen may already use everything before it.
  void SetUp() override {
    UiTest::SetUp();
    // Log lines are swallowed during a test; TearDown puts the usual sink back.
    lintel::platform::setLogSink([](lintel::platform::LogLevel, const std::string&, const std::string&) {});
    // The defaults and the two models below are shared by the whole process, so a push state left
    // by one test would otherwise decide where the switch stands in the next.
    auto& defaults = UserDefaults::standardUserDefaults();
    for (const char* key : {ZqNudgerModel::kAppRemotePushSettedKey, ZqNudgerModel::kSetPushLockArrayKey,
                            ZqNudgerModel::kPushRemindedSetKey})
      defaults.removeObjectForKey(key);
    // Three accounts, of which only alice logs in: the push test needs the other two to show that
    // tags and unregistering cover the saved accounts and not just the current one.
    saveAccounts({account("alice", "a"), account("bob", "b"), account("carol", "c")});
    // The viewer kit's look-ups go to a closed loopback port.
    defaults.setObject(Value("127.0.0.1"), "ViewerCloudDistributionHost");
    defaults.setInteger(1, "ViewerCloudDistributionPort");
    lintel::testing::useCloud(cloud);
    push = std::make_shared<lintel::fakes::RecordingPushService>();
    lintel::platform::setPushService(push);
    YKDiviradModel::sharedIndtanced().resetForTests();
    ZqNudgerModel::sharedInstanced().resetForTests();
    AboutViewController::setNotificationsAllowed(nullptr);

    JNI_iOS_SDK::Config config;
    // The usual and the alternate host, and all three ports, lead to the one fake relay, so
    // whichever way the link picks it ends there.
    config.cloudHost = config.alternateCloudHost = "127.0.0.1";
    config.cloudPort = config.alternateCloudPort = config.ipv6CloudPort = relay.port();
    config.cloudTimeout = Millis(10000);  // a loaded machine answers late; no test here waits it out
    config.heartbeatIdleWaits = 1000000;
    link = std::make_unique<JNI_iOS_SDK>(config);
    // Parented, so that the main navigation controller does not adopt (and delete) it.
    hub = new DetailTabBarViewController(*link, &hubOwner);
    login = new ViewController(link.get());
    HubNeighbours& h = hub->neighbours();
    // The hooks read login and hub when they are called, not here. A QPointer gives null if the
    // login screen is gone by then.
    h.makeAboutTab = [this]() -> lintel::platform::ViewController* { return new AboutViewController(hub, login.data()); };
    h.ykDiviradExit = [] { YKDiviradModel::sharedIndtanced().ykDiviradExit(); };
    ZqNudgerModel::sharedInstanced().setHubAccountHook([this] { return std::make_pair(hub->userName(), hub->passWord()); });
    // Returns the hub's door locks as they are at the moment of the call, so a lock that a test
    // adds later is found by the push model.
    ZqNudgerModel::sharedInstanced().setDoorLocksHook([this] { return hub->typedDeviceArray()[kCategoryDoorLocks]; });

    LoginNeighbours& n = ViewController::neighbours();
    // The hooks are static and outlive a fixture; starting from an empty set keeps those of an
    // earlier test from being called.
    n = LoginNeighbours{};
    n.initTabBarWithViewControllers = [this] { return hub->initTabBarWithViewControllers(); };
    n.startHub = [this] { hub->start(); };
    n.setHubUserName = [this](const QString& name) { hub->setUserName(name); };
    n.setHubSelectedIndex = [this](int i) { hub->setSelectedIndex(i); };
    n.resetDetailTabBarViewControllerData = [this] { ++hubReloads; };
    n.remindThePasswd = [] { return false; };
    n.ykDiviradLoginWithUserName = [](const QString& name) {
      YKDiviradModel::sharedIndtanced().ykDiviradLoginWithUserName(name);
    };

    window = std::make_unique<lintel::platform::Window>();
    window->resize(375, 667);
    window->setRootViewController(login);
    window->makeKeyAndVisible();
    settle();
  }
  // Takes things down from the outside in: the panel and the window first, then the hooks that
  // capture this fixture, then queued work, and at last the hub and the link they all point to.
  // Moving the hub's deletion up would leave hooks and queued blocks with a dead pointer.
  void TearDown() override {
    // The version panel is one shared instance, so one left open would still be showing in the
    // next test. The time after it lets it leave.
    AboutCompanyView::instanceAboutCompanyView()->hide();
    advance(400);
    window.reset();
    settle();
    // These lambdas hold this fixture's address, so they must be gone before the fixture is.
    ViewController::neighbours() = LoginNeighbours{};
    ZqNudgerModel::sharedInstanced().resetForTests();
    lintel::platform::drainGlobalQueues();
    link->ReleaseResource();
    // hubOwner would delete the hub too, but only after link, which is declared later and so
    // destroyed earlier. Deleting it here keeps the hub from outliving the link it refers to; Qt
    // then takes it off its parent's list, so it is not deleted twice.
    delete hub;
    lintel::platform::setPushService(nullptr);
    AboutViewController::setNotificationsAllowed(nullptr);
    // Two tests end in English, while others compare with Chinese literals.
    lintel::platform::setLanguage("zh-Hans");
    lintel::platform::setLogSink(nullptr);
    UiTest::TearDown();
  }

  // Replaces the whole stored list. Tests also call it with the About tab already open, and the
  // gateway row then goes by the new list.
  static void saveAccounts(Array accounts) {
    UserDefaults::standardUserDefaults().setObject(Value(std::move(accounts)), DetailTabBarViewController::kSavedAccountsKey);
  }
  // Logs in as alice through the relay and opens the About tab.
  void openAbout() {
    login->connectRemoteGatewayByName("alice", "a");
    // Waits for the hub's name as well as the link, since the tests go on to use both.
    ASSERT_TRUE(loop.runUntil([&] { return link->linkState() == lintel::gateway::kLinkUp && hub->userName() == "alice"; },
                              lintel::testing::kPatience));
    advance(2000);  // the presentation, and the login's indicator leaves
    // The login hooks set above hand the hub a user name but no password, and the push model's
    // account hook returns both, so the password is set here.
    hub->setPassWord("a");
    hub->setSelectedIndex(4);
    settle();
    // The cast doubles as the check that tab 4 is the About tab.
    about = qobject_cast<AboutViewController*>(hub->selectedViewController());
    ASSERT_NE(about, nullptr);
    ASSERT_NE(about->aboutTableView(), nullptr);
  }
  AboutTableViewCell* cell(int section, int row) {
    return static_cast<AboutTableViewCell*>(about->aboutTableView()->cellForRowAtIndexPath(IndexPath{section, row}));
  }
  void tapRow(int section, int row) {
    tap(cell(section, row));
    settle();
  }
  // Messages of the tips in sight. Hidden ones are left out because a tip view may still be a
  // child of the window after it has left.
  QStringList tips() {
    QStringList out;
    for (auto* t : window->findChildren<MessageTipView*>())
      if (t->isVisible()) out << t->message();
    return out;
  }
  // Unlike tips(), this does not look at visibility: a toast counts for as long as its label
  // exists.
  QStringList toasts() {
    QStringList out;
    for (auto* l : window->findChildren<QLabel*>("toastLabel")) out << l->text();
    return out;
  }
  // The first alert in sight, or null if there is none; tests use the null to show that an alert
  // has closed or never came.
  AlertView* alert() {
    for (AlertView* a : window->findChildren<AlertView*>())
      if (a->isVisible()) return a;
    return nullptr;
  }
  // Spends 300 ms of virtual time on the alert's leaving. A test that counts exact delays must
  // subtract them or use pressWithoutTime.
  void press(AlertView* a, int index) {
    pressWithoutTime(a, index);
    advance(300);
  }
  // Presses button `index` and lets no virtual time pass, so that a result coming back from
  // a worker thread lands at a known virtual moment (runUntil) and not somewhere inside the
  // alert's fade.
  void pressWithoutTime(AlertView* a, int index) {
    ASSERT_NE(a, nullptr);
    // Alert buttons are found by object name, numbered from 0; in the alerts of these tests 0 is
    // the cancelling one.
    tap(a->findChild<QWidget*>(QStringLiteral("alertButton%1").arg(index)));
  }
  // Counts from the start of the test and never goes back, so each expected number includes the
  // requests of the earlier steps.
  int cloudRequests() const { return cloud.requestsTo("/c2/nudger.php").size(); }
  bool cloudRequestsReach(int n) {
    // Polls in real time and settles the loop at each look, without calling advance(). A delay
    // being counted in virtual milliseconds can therefore go on after this wait.
    return QTest::qWaitFor(
        [&] {
          settle();
          return cloudRequests() >= n;
        },
        lintel::testing::kPatienceMs);
  }
  // Looks the key up in the language set at the moment of the call, so the expected text follows
  // setLanguage.
  static QString text(const char* key) { return QString::fromStdString(lintel::platform::localizedString(key)); }

  QObject hubOwner;
  lintel::fakes::FakeCloudRelay relay;
  lintel::testing::FakeGatewayCloud cloud;
  std::shared_ptr<lintel::fakes::RecordingPushService> push;
  std::unique_ptr<JNI_iOS_SDK> link;
  DetailTabBarViewController* hub = nullptr;
  // A QPointer turns null when its object is deleted, so the fixture can hold screens whose
  // lifetime it does not manage.
  QPointer<ViewController> login;
  std::unique_ptr<lintel::platform::Window> window;
  QPointer<AboutViewController> about;
  int hubReloads = 0;
};

}  // namespace

// Checks what the rows show before anything is tapped. The push state is stored before the tab
// opens, and the switch must come up on from it; without the stored value it comes up off, as the
// push switch test asserts.
TEST_F(AboutTest, RowsShowTheAccountAndThePushState) {
  UserDefaults::standardUserDefaults().setObject(Value("YES"), ZqNudgerModel::kAppRemotePushSettedKey);
  openAbout();
  const QStringList names{"版本信息", "升级软件", "使用帮助", "切换网关", "推送设置"};
  ASSERT_EQ(about->aboutTableView()->numberOfRowsInSection(0), 5);
  for (int row = 0; row < 5; ++row) EXPECT_EQ(cell(0, row)->nameLabel()->text(), names[row]) << row;
  EXPECT_EQ(cell(0, 3)->currentGatewayLabel()->text(), "当前网关: alice");
  EXPECT_TRUE(cell(0, 3)->currentGatewayLabel()->isVisible());
  EXPECT_TRUE(cell(0, 1)->arrow()->isVisible());
  // The push row carries a switch where the upgrade row has its arrow.
  EXPECT_FALSE(cell(0, 4)->arrow()->isVisible());
  EXPECT_TRUE(cell(0, 4)->pushSwitchControl()->isOn());
  EXPECT_EQ(about->aboutTableView()->numberOfRowsInSection(1), 1);
  EXPECT_EQ(about->dataArray()[1].array()[0].toString(), "退出登录");
  EXPECT_EQ(hub->navigationItem()->title(), "关于");
  EXPECT_EQ(hub->navigationItem()->rightBarButtonItem(), nullptr);
  EXPECT_EQ(about->headView()->height(), 130);
  // Each appearance asks the cloud for the account's push state.
  ASSERT_TRUE(cloudRequestsReach(1));
  EXPECT_EQ(cloud.requestsTo("/c2/nudger.php")[0].field("userNo"), "alice");
  screenshot(window.get(), "about_tab");
}

// Runs the same taps in two languages. Rows are addressed by section and row alone, so an action
// chosen by comparing a row's title would fail in one of the passes.
TEST_F(AboutTest, RowsActByTheirPlaceWhateverTheirTexts) {
  for (const char* language : {"zh-Hans", "en"}) {
    SCOPED_TRACE(language);
    lintel::platform::setLanguage(language);
    // One login serves both passes; about is null only in the first.
    if (!about) openAbout();
    // Leaving the tab and coming back makes it appear again, after which the rows must carry the
    // titles of the language just set.
    hub->setSelectedIndex(0);
    settle();
    hub->setSelectedIndex(4);
    settle();
    EXPECT_EQ(cell(0, 0)->nameLabel()->text(), text("versionInfo"));

    tapRow(0, 1);
    EXPECT_EQ(toasts().value(0), text("isTheLatestVersion"));
    // Lets the toast go. toasts() also sees old labels, and the next pass reads the first one and
    // expects it in the other language.
    advance(4000);

    tapRow(0, 2);
    auto* nav = hub->navigationController();
    ASSERT_NE(nav, nullptr);
    EXPECT_NE(qobject_cast<HelpHtmlViewController*>(nav->topViewController()), nullptr);
    // Without animation the pop needs no virtual time, and the About tab is back for the next tap.
    nav->popViewControllerAnimated(false);
    settle();

    // The push row beside its switch opens the push settings.
    tapRow(0, 4);
    EXPECT_NE(qobject_cast<PushSetViewController*>(nav->topViewController()), nullptr);
    nav->popViewControllerAnimated(false);
    settle();

    // Gives the hub a known gateway version, which the panel must then show.
    hub->setGtVersion("1.4.9");
    tapRow(0, 0);
    auto* panel = AboutCompanyView::instanceAboutCompanyView();
    ASSERT_TRUE(loop.runUntil([&] { return panel->isShowing(); }));
    EXPECT_EQ(panel->gatewayValue()->text(), "1.4.9");
    EXPECT_EQ(panel->accountValue()->text(), "alice");
    EXPECT_EQ(panel->softwareVersion()->text(), AboutViewController::appVersion());
    EXPECT_EQ(panel->accountLabel()->text(), text("userAccount") + ":");
    // Each title reads whole at its size, and its value begins after it.
    for (const auto& [title, value] : {std::pair{panel->accountLabel(), panel->accountValue()},
                                       std::pair{panel->gatewayLabel(), panel->gatewayValue()},
                                       std::pair{panel->softWareVerLabel(), panel->softwareVersion()}}) {
      SCOPED_TRACE(title->text().toStdString());
      EXPECT_EQ(title->fittedFont(), title->font());
      EXPECT_EQ(title->drawnText(), title->text());
      EXPECT_GT(value->x(), title->geometry().right());
    }
    if (std::string(language) == "en") screenshot(window.get(), "about_version_panel_en");
    // A tap near the corner of the backing view, away from the panel's texts, closes the panel.
    tap(panel->backView(), QPoint(5, 5));
    advance(300);
    EXPECT_FALSE(panel->isShowing());
  }
  // The gateway was asked for its information (0x9D) once per panel.
  EXPECT_TRUE(relay.waitFor([&] {
    int asked = 0;
    for (const auto& f : relay.frames())
      if (f.type == 12 && !f.payload.empty() && f.payload[0] == 0x9D) ++asked;
    // Each of the two passes opened the panel once, hence at least two. The count starts from zero
    // at every look, because frames() holds all frames so far.
    return asked >= 2;
  }));
}

// Walks the switch through on and cancel, on and confirm, off and cancel, off and confirm. The
// cloud requests add up along the way: 1 from the appearance, 2 after the lock is registered, 5
// after three accounts are unregistered.
TEST_F(AboutTest, PushSwitchAsksFirstAndCancelStoresNothing) {
  openAbout();
  ASSERT_TRUE(cloudRequestsReach(1));  // the appearance's search
  auto lock = std::make_shared<DeviceInfo>();
  // 0x50001 is 5 * 65536 + 1 = 327681, the decimal uid expected in the registering request below.
  lock->setUId(0x50001);
  // The door locks hook reads this list, so the one lock here makes one registering request.
  hub->typedDeviceArray()[kCategoryDoorLocks].push_back(lock);
  // With notifications refused, turning push on must end in the tip that sends the user to the
  // settings.
  AboutViewController::setNotificationsAllowed([] { return false; });
  auto* toggle = cell(0, 4)->pushSwitchControl();
  ASSERT_FALSE(toggle->isOn());

  // On, then "取消": back off, nothing stored or sent.
  tap(toggle);
  settle();
  ASSERT_NE(alert(), nullptr);
  EXPECT_EQ(alert()->title(), "开启消息推送");
  EXPECT_EQ(alert()->message(), "开启离线消息推送，当前设备下的所有消息都会收到消息");
  advance(250);  // faded in
  screenshot(window.get(), "about_push_on_alert");
  press(alert(), 0);
  EXPECT_FALSE(toggle->isOn());
  // Still null and not "NO": cancelling must leave the key as SetUp left it, never written.
  EXPECT_TRUE(UserDefaults::standardUserDefaults().objectForKey(ZqNudgerModel::kAppRemotePushSettedKey).isNull());
  EXPECT_TRUE(push->tags.empty());

  // On, then "开启": stored, the lock registered, nine tags; the notice tip 3 s later.
  tap(toggle);
  settle();
  press(alert(), 1);
  EXPECT_TRUE(toggle->isOn());
  EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey(ZqNudgerModel::kAppRemotePushSettedKey), "YES");
  ASSERT_EQ(push->tags.size(), 1u);
  EXPECT_EQ(push->tags[0].size(), 9u);
  // carol is saved but not logged in, so her tag shows that the set reaches beyond the current
  // account.
  EXPECT_TRUE(push->tags[0].count("carol__DBCall"));
  ASSERT_TRUE(cloudRequestsReach(2));
  // Request 0 was the search made when the tab appeared, so the lock's is number 1.
  EXPECT_EQ(cloud.requestsTo("/c2/nudger.php")[1].field("uid"), "327681");
  EXPECT_EQ(cloud.requestsTo("/c2/nudger.php")[1].field("pushoption"), "1");
  // 300 + 2699 = 2999 ms since the press, one short of the 3 s; the next millisecond brings the
  // tip.
  advance(2699);  // 300 ms went with the alert's leaving
  EXPECT_TRUE(tips().isEmpty());
  advance(1);
  EXPECT_EQ(tips(), QStringList{"请到设置界面，开启Vornel智能通知"});
  advance(4000);

  // Off, then "取消": back on, nothing changed.
  tap(toggle);
  settle();
  ASSERT_NE(alert(), nullptr);
  EXPECT_EQ(alert()->title(), "是否关闭消息推送");
  EXPECT_EQ(alert()->message(), "消息关闭后，当前账号下的所有设备将收不到离线消息");
  press(alert(), 0);
  EXPECT_TRUE(toggle->isOn());
  EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey(ZqNudgerModel::kAppRemotePushSettedKey), "YES");
  EXPECT_EQ(push->tags.size(), 1u);

  // Off, then "关闭": every account unregistered, no tags.
  UserDefaults::standardUserDefaults().setObject(Value("YES"), ZqNudgerModel::kPushRemindedSetKey);
  tap(toggle);
  settle();
  press(alert(), 1);
  EXPECT_FALSE(toggle->isOn());
  EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey(ZqNudgerModel::kAppRemotePushSettedKey), "NO");
  // The reminder mark was set just before the tap, so finding it null shows that turning push off
  // removed it.
  EXPECT_TRUE(UserDefaults::standardUserDefaults().objectForKey(ZqNudgerModel::kPushRemindedSetKey).isNull());
  ASSERT_EQ(push->tags.size(), 2u);
  // Turning off hands the push service one more set, and that set is empty.
  EXPECT_TRUE(push->tags[1].empty());
  // The two requests so far and one for each of the three saved accounts.
  ASSERT_TRUE(cloudRequestsReach(5));
  QStringList off;
  for (int i = 2; i < 5; ++i) off << cloud.requestsTo("/c2/nudger.php")[i].field("userNo");
  // Sorted, so the check does not depend on the order in which the accounts' requests arrive.
  off.sort();
  EXPECT_EQ(off, (QStringList{"alice", "bob", "carol"}));
}

// Goes through four cases in one session: a single account, a good switch, a refused one, and a
// connect started elsewhere. The choice is pressed with pressWithoutTime, so the 1.2 s delay can
// be measured from the moment the result is handled.
TEST_F(AboutTest, AccountSwitchThroughTheRelay) {
  openAbout();
  // Only one saved account: a tip, nothing else.
  saveAccounts({account("alice", "a")});
  tapRow(0, 3);
  EXPECT_EQ(tips(), QStringList{"只有一个网关呦"});
  EXPECT_EQ(alert(), nullptr);
  advance(4000);

  saveAccounts({account("alice", "a"), account("bob", "b")});
  auto lock = std::make_shared<DeviceInfo>();
  // A device in the list makes its clearing after the switch visible.
  hub->allTheDevicesArray().push_back(lock);
  tapRow(0, 3);
  AlertView* choice = alert();
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->title(), "请选择要切换的网关");
  // Cancel and the two saved accounts; button i above 0 stands for saved account i - 1, so button
  // 2 is bob.
  ASSERT_EQ(choice->numberOfButtons(), 3);
  EXPECT_EQ(choice->buttonTitleAtIndex(0), "取消");
  EXPECT_EQ(choice->buttonTitleAtIndex(1), "alice");
  EXPECT_EQ(choice->buttonTitleAtIndex(2), "bob");
  advance(250);
  screenshot(window.get(), "about_switch_alert");
  pressWithoutTime(choice, 2);
  // isShowTip stays true while a switch started here is under way and drops when its result has
  // been handled, which is what the next line waits for.
  EXPECT_TRUE(about->isShowTip());
  ASSERT_TRUE(loop.runUntil([&] { return !about->isShowTip(); }, lintel::testing::kPatience));
  // alice's login in openAbout and now bob's.
  EXPECT_EQ(relay.logins().size(), 2u);
  // At once: the lists cleared and the load started; the tip and the viewer login 1.2 s later.
  EXPECT_TRUE(hub->allTheDevicesArray().empty());
  settle();
  EXPECT_TRUE(tips().isEmpty());
  // One millisecond short of the 1.2 s, so that the tip must come with the next one and no
  // earlier.
  advance(1199);
  EXPECT_TRUE(tips().isEmpty());
  advance(1);
  EXPECT_EQ(tips(), QStringList{"切换成功"});
  EXPECT_EQ(hub->userName(), "bob");
  EXPECT_EQ(YKDiviradModel::sharedIndtanced().userName(), "bob");
  EXPECT_EQ(cell(0, 3)->currentGatewayLabel()->text(), "当前网关: bob");
  advance(4000);

  // A wrong password: the failure tip 1.2 s later; the main screens stay.
  relay.setStatusText("Pass Error");
  tapRow(0, 3);
  // Button 1 is alice; the relay now answers every login with the error text, so the choice of
  // account does not matter.
  pressWithoutTime(alert(), 1);
  ASSERT_TRUE(loop.runUntil([&] { return !about->isShowTip(); }, lintel::testing::kPatience));
  settle();
  advance(1199);
  EXPECT_TRUE(tips().isEmpty());
  advance(1);
  EXPECT_EQ(tips(), QStringList{"切换失败，请重试"});
  // A failed switch must not throw the user back to the login screen.
  EXPECT_EQ(window->topViewController(), login->theMainNavicationController());

  // A connect this screen did not start is not its to report.
  advance(4000);
  relay.setStatusText("OK Control Mode");
  // Goes to the login screen directly, past the About tab, so isShowTip was never set for this
  // connect.
  login->connectRemoteGatewayByName("alice", "a");
  ASSERT_TRUE(loop.runUntil([&] { return link->linkState() == lintel::gateway::kLinkUp; }, lintel::testing::kPatience));
  settle();
  // The same 1.2 s after which a switch started here would have shown its tip.
  advance(1200);
  EXPECT_TRUE(tips().isEmpty());
}

// Nine saved accounts at a small window turned wide (the alert opened there) and at a wide low
// one (opened upright and resized while it shows): the alert lies below the status bar inside
// the window, its names scroll under its title, and each name, brought into sight by the wheel
// or a drag, switches to that account on a click; "取消" at the foot cancels (at 568 x 280 too).
TEST_F(AboutTest, NineSavedAccountsEachReachedAndChosen) {
  openAbout();
  Array accounts{account("alice", "a")};
  static const char* const kNames[] = {"bob", "carol", "dave", "erin", "frank", "grace", "heidi", "ivan"};
  for (const char* name : kNames) accounts.push_back(account(name, "p"));
  saveAccounts(accounts);
  struct Case {
    // opened is the window's size when the row is tapped, shown its size once the alert is up;
    // where they differ, the alert has to lay itself out again.
    QSize opened, shown;
    int last;  // the last button chosen (0: "取消" only)
  };
  for (const Case& c : {Case{{568, 320}, {568, 320}, 9}, Case{{375, 667}, {1280, 400}, 9}, Case{{568, 280}, {568, 280}, 0}}) {
    SCOPED_TRACE(std::to_string(c.shown.width()) + " x " + std::to_string(c.shown.height()));
    // Every button gets a fresh alert, since a click closes it. With last = 9 that is ten alerts,
    // with last = 0 only the cancelled one.
    for (int index = 0; index <= c.last; ++index) {
      SCOPED_TRACE(index);
      // The previous pass left the window at the shown size.
      window->resize(c.opened);
      settle();
      // In a low window the gateway row may be out of sight, so it is brought to the middle before
      // the tap.
      about->aboutTableView()->scrollToRowAtIndexPath(IndexPath{0, 3}, lintel::platform::ScrollPosition::Middle, false);
      settle();
      tapRow(0, 3);
      AlertView* choice = alert();
      ASSERT_NE(choice, nullptr);
      ASSERT_EQ(choice->numberOfButtons(), 10);
      // The alert has faded in before the window changes under it.
      advance(250);
      window->resize(c.shown);
      settle();
      if (index == 0)
        screenshot(window.get(), QStringLiteral("about_switch_nine_accounts_%1x%2").arg(c.shown.width()).arg(c.shown.height()));
      QWidget* box = choice->findChild<QWidget*>(QStringLiteral("alertBox"));
      QWidget* title = choice->findChild<QWidget*>(QStringLiteral("alertTitle"));
      auto* area = choice->findChild<QScrollArea*>(QStringLiteral("alertButtons"));
      ASSERT_NE(box, nullptr);
      ASSERT_NE(title, nullptr);
      ASSERT_NE(area, nullptr);
      const QRect boxAt(box->mapTo(window.get(), QPoint()), box->size());
      EXPECT_GE(boxAt.top(), window->statusBar()->height() + 10);
      // QRect::bottom() is the last row inside the rectangle, so this leaves 10 points free: at
      // height 320 the box may end at row 309, with rows 310 to 319 below it.
      EXPECT_LE(boxAt.bottom(), c.shown.height() - 11);
      // The saved order, "取消" last.
      QWidget* button = choice->findChild<QWidget*>(QStringLiteral("alertButton%1").arg(index));
      ASSERT_NE(button, nullptr);
      // Taken before any scrolling and compared afterwards, to show that the names move while the
      // title stays.
      const QPoint titleAt = title->mapTo(window.get(), QPoint());
      QWidget* view = area->viewport();
      // True only when the whole button lies in the visible part of the list; a partly cut one is
      // scrolled further.
      auto seen = [&] { return view->rect().contains(QRect(button->mapTo(view, QPoint()), button->size())); };
      // The limit turns a button that cannot be reached into a failed check instead of an endless
      // loop.
      for (int step = 0; step < 40 && !seen(); ++step) {
        // How far the button's foot lies under the view's foot; positive means scroll down. In a
        // view 120 high, a button 44 high at y 150 gives 194 - 120 = 74.
        const int below = button->mapTo(view, QPoint(0, button->height())).y() - view->height();
        const int above = -button->mapTo(view, QPoint()).y();
        // Even buttons are reached by the wheel and odd ones by dragging, so both ways are tried.
        if (index % 2 == 0) {
          lintel::testing::windowWheel(view, below > 0 ? -1 : 1);
        } else {
          // A drag moves the page once past 10 points.
          const int by = std::clamp(below > 0 ? -std::max(below + 2, 30) : std::max(above + 2, 30),
                                    -(view->height() - 24), view->height() - 24);
          // Starts 12 points inside the edge the finger moves away from. With the drag limited to
          // the view's height less 24, it also ends inside: for the 74 points above in a view 120
          // high, by is -76 and the drag runs from y 108 to 32.
          const QPoint from(view->width() / 2, by < 0 ? view->height() - 12 : 12);
          lintel::testing::swipe(view, from, from + QPoint(0, by));
        }
        settle();
      }
      ASSERT_TRUE(seen());
      EXPECT_EQ(title->mapTo(window.get(), QPoint()), titleAt);
      EXPECT_FALSE(about->isShowTip()) << "a drag chose an account";
      // Logins pile up over all passes, so the click is judged by the difference it makes.
      const size_t loginsBefore = relay.logins().size();
      lintel::testing::windowClick(button);
      if (index == 0) {
        advance(300);
        EXPECT_EQ(alert(), nullptr);
        EXPECT_FALSE(about->isShowTip());
        EXPECT_EQ(relay.logins().size(), loginsBefore);
        continue;
      }
      // Button 0 cancels and 1 is alice, so button 2 is the first of kNames.
      const QString name = index == 1 ? QStringLiteral("alice") : QString::fromLatin1(kNames[index - 2]);
      EXPECT_EQ(choice->buttonTitleAtIndex(index), name);
      EXPECT_TRUE(about->isShowTip());
      ASSERT_TRUE(loop.runUntil([&] { return !about->isShowTip(); }, lintel::testing::kPatience));
      ASSERT_EQ(relay.logins().size(), loginsBefore + 1);
      // The relay notes a login as name, space, password, as in "bob p"; this catches a switch
      // that takes the right name with another account's password.
      EXPECT_EQ(QString::fromStdString(relay.logins().back()), name + (index == 1 ? " a" : " p"));  // name and password
      advance(1200);
      EXPECT_EQ(hub->userName(), name);
      EXPECT_EQ(tips(), QStringList{"切换成功"});
      advance(4000);
    }
  }
}

// Nine saved accounts with names as long as a line of the alert, at every window shape, in both
// languages: whether the buttons scroll (568 x 320, 1280 x 400, 568 x 280) or not, each button's
// words keep 4 points inside the box's sides and off the scroll bar, as far in as when nothing
// scrolls.
TEST_F(AboutTest, LongAccountNamesKeepInsideTheSwitchBoxWhetherItScrollsOrNot) {
  openAbout();
  Array accounts{account("alice", "a")};
  std::vector<std::string> names;
  // Seven names of 18 characters that differ in the last one; with alice and the shorter name
  // below they make nine accounts.
  for (char last : std::string("1234567")) names.push_back(std::string(17, 'W') + last);
  names.push_back(std::string(14, 'W'));  // fits a line that does not scroll, with little to spare
  for (const std::string& name : names) accounts.push_back(account(name.c_str(), "p"));
  saveAccounts(accounts);
  const QSize sizes[] = {{320, 568}, {375, 667}, {568, 280}, {568, 320}, {667, 375}, {375, 900}, {1280, 400}};
  for (const char* language : {"zh-Hans", "en"}) {
    lintel::platform::setLanguage(language);
    for (const QSize& size : sizes) {
      SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()) + " x " + std::to_string(size.height()));
      window->resize(size);
      settle();
      about->aboutTableView()->scrollToRowAtIndexPath(IndexPath{0, 3}, lintel::platform::ScrollPosition::Middle, false);
      settle();
      tapRow(0, 3);
      AlertView* choice = alert();
      ASSERT_NE(choice, nullptr);
      advance(250);
      QWidget* box = choice->findChild<QWidget*>(QStringLiteral("alertBox"));
      auto* area = choice->findChild<QScrollArea*>(QStringLiteral("alertButtons"));
      ASSERT_NE(box, nullptr);
      ASSERT_NE(area, nullptr);
      // Whether the buttons scroll depends on the window's shape, and it decides below what limits
      // the words on the right.
      const bool scrolls = area->verticalScrollBar()->isVisible();
      screenshot(window.get(), QStringLiteral("about_switch_long_names_%1_%2x%3").arg(language).arg(size.width()).arg(size.height()));
      for (int index = 0; index < choice->numberOfButtons(); ++index) {
        auto* button = choice->findChild<lintel::platform::Button*>(QStringLiteral("alertButton%1").arg(index));
        ASSERT_NE(button, nullptr);
        area->ensureWidgetVisible(button, 0, 0);
        settle();
        // The words as drawn, against the box's sides and, where the buttons scroll, the bar's.
        const QRectF words = button->drawnContentRect().translated(button->mapTo(box, QPoint()));
        // In box coordinates: the viewport's right edge, where the scroll bar begins, or else the
        // box's own width. A box 270 wide that does not scroll would allow words from 4 to 266.
        const double right = scrolls ? area->viewport()->mapTo(box, QPoint(area->viewport()->width(), 0)).x() : box->width();
        EXPECT_GE(words.left(), 4) << index << " " << button->drawnTitle().toStdString() << (scrolls ? " scrolled" : "");
        EXPECT_LE(words.right(), right - 4) << index << " " << button->drawnTitle().toStdString() << (scrolls ? " scrolled" : "");
      }
      // Closes by the cancel button without animation, so no switch starts and the next size
      // begins with no alert.
      choice->dismissWithClickedButtonIndex(0, false);
      advance(300);
      ASSERT_EQ(alert(), nullptr);
    }
  }
}

// Logging out must reset the hub and show the login screen again without touching the connection.
TEST_F(AboutTest, LogOutReturnsToTheLoginScreenAndKeepsTheLink) {
  openAbout();
  // A mode other than 0 and a device in the list give the log-out something to reset.
  hub->setTheCurrentLoginMode(1);
  hub->allTheDevicesArray().push_back(std::make_shared<DeviceInfo>());
  tapRow(1, 0);
  advance(1000);
  EXPECT_EQ(window->topViewController(), login.data());
  EXPECT_EQ(hub->theCurrentLoginMode(), 0);
  EXPECT_TRUE(hub->allTheDevicesArray().empty());
  EXPECT_EQ(link->linkState(), lintel::gateway::kLinkUp);
  // The link's own threads go on running as well.
  EXPECT_EQ(link->runningThreads(), 2);
}

// With one saved gateway, "Gateway" shows a tip: in a low wide window (568 x 320), opened there
// or turned there while it shows, and at the other sizes, its box lies in the room between the
// navigation bar and the tab bar, inside the window.
TEST_F(AboutTest, TheOnlyGatewayTipLiesBetweenTheBars) {
  openAbout();
  saveAccounts({account("alice", "a")});
  auto* nav = hub->navigationController();
  ASSERT_NE(nav, nullptr);
  const struct {
    // Sizes at the tap and afterwards. Equal pairs test the first layout, the others the tip's
    // move when the window turns while it shows.
    QSize opened, shown;
  } cases[] = {{{568, 320}, {568, 320}}, {{375, 667}, {568, 320}}, {{568, 320}, {320, 568}},
               {{1280, 400}, {1280, 400}}, {{667, 375}, {1280, 1024}}};
  for (const auto& c : cases) {
    SCOPED_TRACE("opened at " + std::to_string(c.opened.width()) + " x " + std::to_string(c.opened.height()) +
                 ", shown at " + std::to_string(c.shown.width()) + " x " + std::to_string(c.shown.height()));
    window->resize(c.opened);
    settle();
    about->aboutTableView()->scrollToRowAtIndexPath(IndexPath{0, 3}, lintel::platform::ScrollPosition::Middle,
                                                    false);
    settle();
    tapRow(0, 3);
    // No advance() comes between the tap and this, so the tip is still up when the size changes.
    window->resize(c.shown);
    settle();
    MessageTipView* tip = nullptr;
    for (auto* t : window->findChildren<MessageTipView*>())
      if (t->isVisible()) tip = t;
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->message(), text("aboutOnlyOneGateway"));
    // Brings every rectangle into window coordinates, as the tip and the bars have different
    // parents.
    auto inWindow = [&](const QWidget* v) { return QRect(v->mapTo(window.get(), QPoint(0, 0)), v->size()); };
    const QRect box = inWindow(tip->tipView());
    const QRect navBar = inWindow(nav->navigationBar()), tabBar = inWindow(hub->tabBar());
    EXPECT_TRUE(window->rect().contains(box));
    // Strictly greater, because bottom() is the bar's own last row; an equal value would mean one
    // shared row.
    EXPECT_GT(box.top(), navBar.bottom());
    EXPECT_LT(box.bottom(), tabBar.top()) << "the box's foot " << box.bottom() << ", the tab bar's top " << tabBar.top();
    EXPECT_TRUE(box.contains(inWindow(tip->tipLabel())));
    EXPECT_TRUE(lintel::testing::tipsLieBetweenTheBars(window.get(), QStringLiteral("about_only_gateway_tip")));
    if (c.shown == QSize(568, 320) && c.opened == c.shown) screenshot(window.get(), "about_only_gateway_tip");
    // The tip must be gone before the next size, or the search above could pick the old one.
    advance(4000);
    EXPECT_TRUE(tips().isEmpty());
  }
  window->resize(375, 667);
  settle();
}
