// The login screen's ties to the rest of the application: the hub (built, started and shown
// by a login; the remember flag; the manager password and mode), the application delegate
// (saved accounts, how the gateway was reached), the door-viewer model (its login with the
// same account) and the push model (push off for a deleted account).
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DefaultHub.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "MainInterface/DetailViewControllers/Sensor/ZqNudgerModel.h"
#include "MainInterface/HubAppBridge.h"
#include "MainInterface/ManagerPasswordViews.h"
#include "MainInterface/ViewController.h"
#include "app/AppDelegate.h"
#include "gateway/JNI_iOS_SDK.h"

void ViewController::connectToApplication(AppDelegate& delegate) {
  LoginNeighbours& n = neighbours();
  // Each call asks for the application delegate of the moment (null after it has gone).
  n.userNameAndPassArray = [] {
    AppDelegate* d = AppDelegate::defaultDelegate();
    return d ? &d->userNameAndPassArray() : nullptr;
  };
  n.setCurrentLoginMode = [](std::uint64_t mode) {
    if (AppDelegate* d = AppDelegate::defaultDelegate()) d->setCurrentLoginMode(mode);
  };
  n.setCurrentCredentials = [](const QString& ip, const QString& snid, const QString& name, const QString& pass) {
    if (AppDelegate* d = AppDelegate::defaultDelegate()) {
      d->setCurrentIP(ip);
      d->setCurrentSNID(snid);
      d->setCurrentName(name);
      d->setCurrentPass(pass);
    }
  };
  n.isNowMainInterface = [] {
    AppDelegate* d = AppDelegate::defaultDelegate();
    return d && d->isNowMainInterface();
  };
  n.setIsNowMainInterface = [](bool v) {
    if (AppDelegate* d = AppDelegate::defaultDelegate()) d->setIsNowMainInterface(v);
  };
  n.setIsStillConnect = [](bool v) {
    if (AppDelegate* d = AppDelegate::defaultDelegate()) d->setIsStillConnect(v);
  };
  n.ykDiviradLoginWithUserName = [](const QString& name) {
    YKDiviradModel::sharedIndtanced().ykDiviradLoginWithUserName(name);
  };
  n.removeLockPush = [](const QString& name, const QString& pass) {
    ZqNudgerModel::sharedInstanced().removeLockPushWithUserName(name, pass);
  };
  n.initTabBarWithViewControllers = []() -> lintel::platform::ViewController* {
    return hub()->initTabBarWithViewControllers();
  };
  n.startHub = [] { hub()->start(); };
  n.setHubUserName = [](const QString& name) { hub()->setUserName(name); };
  n.setHubSelectedIndex = [](int index) { hub()->setSelectedIndex(index); };
  n.resetDetailTabBarViewControllerData = [] { hub()->resetDetailTabBarViewControllerData(); };
  n.remindThePasswd = [] { return hub()->remindThePasswd(); };
  n.setRemindThePasswd = [](bool on) { hub()->setRemindThePasswd(on); };

  // The manager password: the hub keeps the gateway's user string (stored on the main thread,
  // read there only); the link's commands may be sent from any thread.
  ManagerPasswordNeighbours& m = ManagerPasswordNeighbours::shared();
  m.useString = []() -> std::optional<QString> {
    const QString value = hub()->useString();
    return value.isNull() ? std::nullopt : std::optional<QString>(value);
  };
  m.clearUseString = [] { hub()->setUseString(QString()); };
  m.getUserString = [] { return JNI_iOS_SDK::defaultJNI_iOS_SDK().getUserString(); };
  m.setUserString = [](const std::string& text) {
    return JNI_iOS_SDK::defaultJNI_iOS_SDK().setUserString(lintel::gateway::Text(text));
  };
  m.setTheCurrentLoginMode = [](qint64 mode) { hub()->setTheCurrentLoginMode(mode); };

  delegate.setLoginScreen(defaultViewController());
  // The hub lives for the process: a delegate made after it has been made reads it too.
  connectApplicationDelegateToHub(delegate);
}
