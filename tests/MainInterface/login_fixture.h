// The stage of the login screen tests: a 375 x 667 key window whose root is a login screen on
// a gateway link of its own, pointed at a fake cloud relay on loopback; the screen's
// neighbours are recorders, the saved accounts a list of the test's own.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "Common/Toast.h"
#include "MainInterface/ViewController.h"
#include "fakes/fake_gateway_peers.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/log.h"
#include "platform/strings.h"
#include "platform/ui/controls.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"
#include "link_screen_fixture.h"
#include "support/ui_test.h"
#include "support/patience.h"

class RecordingLoginDelegate : public GatewayLoginDelegate {
 public:
  void gatewayLoginSucceed(bool ok) override { outcomes.push_back(ok); }
  std::vector<bool> outcomes;
};

class LoginTest : public LinkScreenTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    lintel::platform::UserDefaults::standardUserDefaults().removeObjectForKey("usernameandpassworduserdefaults");
    JNI_iOS_SDK::Config config = relayConfig();
    config.cloudTimeout = lintel::platform::Millis(300);
    link = std::make_unique<JNI_iOS_SDK>(config);

    auto& n = ViewController::neighbours();
    n = LoginNeighbours{};
    n.userNameAndPassArray = [this] { return &saved; };
    n.setCurrentLoginMode = [this](std::uint64_t m) { loginMode = int(m); };
    n.setCurrentCredentials = [this](const QString& ip, const QString& snid, const QString& name, const QString& pass) {
      credentials = {ip, snid, name, pass};
    };
    n.isNowMainInterface = [this] { return isNowMainInterface; };
    n.setIsNowMainInterface = [this](bool v) { isNowMainInterface = v; };
    n.setIsStillConnect = [this](bool v) { isStillConnect = v; };
    n.initTabBarWithViewControllers = [this] {
      hub = new lintel::platform::ViewController;
      hub->setObjectName("hub");
      // Its one control leaves it as the hub's log out does: no longer the main interface,
      // the main navigation controller dismissed.
      auto* exit = new lintel::platform::Button(hub->view());
      exit->setObjectName("exitButton");
      exit->setTitle("exit");
      exit->setTitleColor(Qt::black);
      exit->setGeometry(20, 100, 120, 40);
      QObject::connect(exit, &QAbstractButton::clicked, hub.data(), [this] {
        isNowMainInterface = false;
        if (auto* nav = hub ? hub->navigationController() : nullptr) nav->dismissViewControllerAnimated(true);
      });
      return hub.data();
    };
    n.startHub = [this] { ++hubStarts; };
    n.setHubUserName = [this](const QString& name) { hubUserName = name; };
    n.setHubSelectedIndex = [this](int i) { hubTab = i; };
    n.resetDetailTabBarViewControllerData = [this] { ++hubReloads; };
    n.remindThePasswd = [this] { return remember; };
    n.setRemindThePasswd = [this](bool v) { remember = v; };
    n.ykDiviradLoginWithUserName = [this](const QString& name) { viewerLogins.push_back(name); };
    n.removeLockPush = [this](const QString& name, const QString& pass) { removedPushes.push_back({name, pass}); };
  }

  // Shows the login screen (after the test has filled the saved list).
  void open() {
    screen = new ViewController(link.get());
    screen->setDeleagte(&loginDelegate);
    showWindowWith(screen);
  }
  void resetNeighbours() override { ViewController::neighbours() = LoginNeighbours{}; }

  static lintel::platform::Array accounts(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    lintel::platform::Array list;
    for (auto& [n, p] : pairs)
      list.push_back(lintel::platform::Value(lintel::platform::Dictionary{{"usernamekey", n}, {"userpasskey", p}}));
    return list;
  }
  static std::vector<std::string> names(const lintel::platform::Array& list) {
    std::vector<std::string> out;
    for (auto& v : list) out.push_back(v["usernamekey"].string());
    return out;
  }
  lintel::platform::Array storedAccounts() const {
    return lintel::platform::UserDefaults::standardUserDefaults().arrayForKey("usernameandpassworduserdefaults");
  }

  void type(QRTextView* field, const QString& text) {
    field->textField()->clear();
    QTest::keyClicks(field->textField(), text);
  }
  // Taps the login button, waits (in real time) until the result has been handled, then lets
  // the presentation end and the activity indicator, which covers the window, go away (it
  // stops a second after the result, or after the hub's presentation).
  void loginAs(const QString& name, const QString& pass) {
    type(screen->accountTextView(), name);
    type(screen->passwdTextField(), pass);
    lintel::testing::tap(screen->loginBtn());
    ASSERT_TRUE(loop.runUntil([&] { return !screen->isLoginInProgress(); }, lintel::testing::kPatience));
    advance(1100);
    for (int ms = 0; ms < 3000 && indicatorShown(); ms += 50) advance(50);
    ASSERT_FALSE(indicatorShown());
  }
  bool indicatorShown() const {
    for (QWidget* backdrop : window->findChildren<QWidget*>("activityBackdrop"))
      if (backdrop->isVisible()) return true;
    return false;
  }
  // Leaves the hub through its exit button, as a user does before logging in again (the hub
  // covers the login screen), and waits until the hub has slid away.
  void logOut() {
    ASSERT_TRUE(hub);
    lintel::testing::tap(hub->view()->findChild<QWidget*>("exitButton"));
    for (int ms = 0; ms < 2000 && screen->presentedViewController(); ms += 50) advance(50);
    ASSERT_EQ(screen->presentedViewController(), nullptr);
    ASSERT_EQ(window->topViewController(), screen.data());
  }

  QPointer<ViewController> screen;
  RecordingLoginDelegate loginDelegate;
  lintel::platform::Array saved;
  bool remember = true;
  int loginMode = -1;
  QStringList credentials;
  bool isNowMainInterface = false;
  bool isStillConnect = false;
  QPointer<lintel::platform::ViewController> hub;
  int hubStarts = 0;
  QString hubUserName;
  int hubTab = -1;
  int hubReloads = 0;
  std::vector<QString> viewerLogins;
  std::vector<std::pair<QString, QString>> removedPushes;
};
