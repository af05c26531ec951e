// The hub's ties to its neighbours in the application.
#include "MainInterface/HubAppBridge.h"

#include <QPointer>
#include <memory>

#include "MainInterface/AboutViewController.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Device/DeviceViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "MainInterface/DetailViewControllers/IR/IRStudySuccessDelegate.h"
#include "MainInterface/DetailViewControllers/Sensor/ZqNudgerModel.h"
#include "app/AppDelegate.h"

namespace {

// What the application delegate reads of the hub.
class HubForAppDelegate : public AppDelegateHub {
 public:
  explicit HubForAppDelegate(DetailTabBarViewController* hub) : hub_(hub) {}
  void start() override {
    if (hub_) hub_->start();
  }
  QString userName() const override { return hub_ ? hub_->userName() : QString(); }
  std::vector<std::shared_ptr<DeviceInfo>> allTheDevicesArray() const override {
    return hub_ ? hub_->allTheDevicesArray() : std::vector<std::shared_ptr<DeviceInfo>>{};
  }
  bool isNowInHistoryViewController() const override { return hub_ && hub_->isNowInHistoryViewController(); }
  lintel::platform::NavigationController* navigationController() const override {
    return hub_ ? hub_->navigationController() : nullptr;
  }
  bool isSilentMode() const override { return hub_ && hub_->isSilentMode(); }
  QString userNickName() const override { return hub_ ? hub_->userNickName() : QString(); }
  QString userStr() const override { return hub_ ? hub_->userStr() : QString(); }

 private:
  QPointer<DetailTabBarViewController> hub_;
};

}  // namespace

void connectHubToApplication(DetailTabBarViewController* hub) {
  HubNeighbours& n = hub->neighbours();
  n.alertWithDefaultColorMSG = [](const QString& message) {
    if (auto* app = AppDelegate::defaultDelegate()) app->alertWithDefaultColorMSG(message);
  };
  n.addLocalNotification = [](const QString& text, unsigned type, const std::shared_ptr<DeviceInfo>& device) {
    if (auto* app = AppDelegate::defaultDelegate()) app->addLocalNotification(text, type, device);
  };
  n.currentSNID = [] {
    auto* app = AppDelegate::defaultDelegate();
    return app ? app->currentSNID() : QString();
  };
  n.userNameAndPassArray = []() -> lintel::platform::Array* {
    auto* app = AppDelegate::defaultDelegate();
    return app ? &app->userNameAndPassArray() : nullptr;
  };
  n.gatewayInfoCallBack = [] {
    if (auto* app = AppDelegate::defaultDelegate()) app->gatewayInfoCallBack();
  };
  n.shouldUpdateGateway = [] {
    auto* app = AppDelegate::defaultDelegate();
    return app && app->shouldUpdateGateway();
  };
  n.setShouldUpdateGateway = [](bool v) {
    if (auto* app = AppDelegate::defaultDelegate()) app->setShouldUpdateGateway(v);
  };
  n.currentLoginMode = [] {
    auto* app = AppDelegate::defaultDelegate();
    return app ? app->currentLoginMode() : std::uint64_t{0};
  };
  n.IRStudyDelegate = [] {
    auto* app = AppDelegate::defaultDelegate();
    return app ? app->IRStudyDelegate() : nullptr;
  };
  n.ykDiviradExit = [] { YKDiviradModel::sharedIndtanced().ykDiviradExit(); };
  YKDiviradModel::sharedIndtanced().setHub(hub);
  n.makeDeviceTab = [hub]() -> lintel::platform::ViewController* { return new DeviceViewController(hub); };
  n.makeAboutTab = [hub]() -> lintel::platform::ViewController* { return new AboutViewController(hub); };
  n.searchPushDeviceWithDevice = [](const std::shared_ptr<DeviceInfo>& device) {
    ZqNudgerModel::sharedInstanced().searchPushDeviceWithDevice(device);
  };
  QPointer<DetailTabBarViewController> guarded(hub);
  ZqNudgerModel::sharedInstanced().setDoorLocksHook([guarded] {
    return guarded ? guarded->typedDeviceArray()[kCategoryDoorLocks] : HubModel::Devices{};
  });
  ZqNudgerModel::sharedInstanced().setHubAccountHook([guarded] {
    return guarded ? std::make_pair(guarded->userName(), guarded->passWord()) : std::pair<QString, QString>();
  });
  // The application delegate reads the hub connected last.
  static std::unique_ptr<HubForAppDelegate> forAppDelegate;
  auto next = std::make_unique<HubForAppDelegate>(hub);
  if (auto* app = AppDelegate::defaultDelegate()) app->setHub(next.get());
  forAppDelegate = std::move(next);
}
