// The login screen's ties to the rest of the application: the application delegate (saved
// accounts, how the gateway was reached), the door-viewer model (its login with the same
// account) and the push model (push off for a deleted account).
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "MainInterface/DetailViewControllers/Sensor/ZqNudgerModel.h"
#include "MainInterface/ViewController.h"
#include "app/AppDelegate.h"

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
  delegate.setLoginScreen(defaultViewController());
}
