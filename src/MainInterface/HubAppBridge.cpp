// The hub's ties to its neighbours in the application.
#include "MainInterface/HubAppBridge.h"

#include <QPointer>
#include <memory>

#include "MainInterface/AboutViewController.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Automation/BindSceneSwitchDeviceViewController.h"
#include "MainInterface/DetailViewControllers/Automation/GroupEditViewController.h"
#include "MainInterface/DetailViewControllers/Automation/GroupShowViewController.h"
#include "MainInterface/DetailViewControllers/Automation/SceneEditViewController.h"
#include "MainInterface/DetailViewControllers/Automation/ShowSceneTimerViewController.h"
#include "MainInterface/DetailViewControllers/Device/DeviceViewController.h"
#include "MainInterface/DetailViewControllers/Device/ModeItemView.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "MainInterface/DetailViewControllers/Device/DeviceHistoryViewController.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockModel.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockUserManagerViewController.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockHistoryViewController.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockRecordsHub.h"
#include "MainInterface/DetailViewControllers/DoorLock/TheDoorLockViewController.h"
#include "MainInterface/DetailViewControllers/IR/CustomDeviceView.h"
#include "MainInterface/DetailViewControllers/IR/IRDeviceViewController.h"
#include "MainInterface/DetailViewControllers/IR/IRStudySuccessDelegate.h"
#include "MainInterface/DetailViewControllers/Sensor/Screens/SelectMainItemViewController.h"
#include "MainInterface/DetailViewControllers/Sensor/Screens/SensorAlertViewController.h"
#include "MainInterface/DetailViewControllers/Sensor/Screens/SensorInformationViewController.h"
#include "MainInterface/DetailViewControllers/Sensor/ZqNudgerModel.h"
#include "app/AppDelegate.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/ui/navigation_controller.h"

namespace {

// What the application delegate reads of the hub.
class HubForAppDelegate : public AppDelegateHub {
 public:
  void setHub(DetailTabBarViewController* hub) { hub_ = hub; }
  bool hasHub() const { return hub_; }
  void start() override {
    if (hub_) hub_->start();
  }
  void gatewayReconnected() override {
    if (hub_) hub_->gatewayReconnected();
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

// One for the process: every application delegate that is bound to it reads the hub connected
// last, so that none keeps a view of a hub that has gone.
HubForAppDelegate& hubForAppDelegate() {
  static HubForAppDelegate forAppDelegate;
  return forAppDelegate;
}

// The group screens a group tile opens: the group screen (normal tap) and the group editor
// (manager tap), pushed on the opener's navigation stack.
void fillGroupDestinations() {
  ModeItemView::Destinations& to = ModeItemView::destinations();
  to.groupControl = [](ZqDefaultViewController* owner, std::shared_ptr<GroupInfo> group) {
    if (!owner || !owner->navigationController()) return;
    auto* screen = new GroupShowViewController;
    screen->setGroupInformation(std::move(group));
    owner->navigationController()->pushViewController(screen, true);
  };
  to.groupEditor = [](ZqDefaultViewController* owner, std::shared_ptr<GroupInfo> group) {
    if (!owner || !owner->navigationController()) return;
    auto* editor = new GroupEditViewController;
    editor->setGroupInformation(std::move(group));
    editor->setIsCreateNewGroup(false);
    owner->navigationController()->pushViewController(editor, true);
  };
}

// The scene screens the tiles open: the scene editor (a scene tile's manager tap), the scene
// timers (its menu) and the bindings of a scene switch (its device tile).
void fillSceneDestinations() {
  ModeItemView::Destinations& to = ModeItemView::destinations();
  to.sceneEditor = [](ZqDefaultViewController* owner, std::shared_ptr<SenceInfo> scene) {
    if (!owner || !owner->navigationController()) return;
    owner->navigationController()->pushViewController(new SceneEditViewController(std::move(scene), false), true);
  };
  to.sceneTimers = [](ZqDefaultViewController* owner, std::shared_ptr<SenceInfo> scene) {
    if (!owner || !owner->navigationController()) return;
    auto* timers = new ShowSceneTimerViewController;
    timers->setSceneInformation(std::move(scene));
    owner->navigationController()->pushViewController(timers, true);
  };
  to.sceneSwitchBinding = [](ZqDefaultViewController* owner, std::shared_ptr<DeviceInfo> device) {
    if (!owner || !owner->navigationController()) return;
    owner->navigationController()->pushViewController(new BindSceneSwitchDeviceViewController(std::move(device)), true);
  };
}

// The lock screen: from a lock's tile or device row (the group screens' rows too), pushed on
// the opener's stack; and for a routed lock push, on the device tab over its root, with the
// lock's record list above it.
void fillDoorLockDestinations(DetailTabBarViewController* hub) {
  QPointer<DetailTabBarViewController> guarded(hub);
  ModeItemView::destinations().doorLock = [guarded](lintel::platform::ViewController* owner,
                                                    std::shared_ptr<DeviceInfo> lock) {
    auto* nav = owner ? owner->navigationController() : nullptr;
    if (!nav || !lock) return;
    nav->pushViewController(TheDoorLockViewController::initWithDoorLock(std::move(lock), guarded.data()), true);
  };
  ZqNudgerModel::sharedInstanced().setOpenLockScreensHook([guarded](const std::shared_ptr<DeviceInfo>& lock) {
    if (!guarded || !lock) return;
    guarded->setSelectedIndex(2);
    lintel::platform::NavigationController* nav = guarded->navigationController();
    if (!nav) return;
    if (qobject_cast<lintel::platform::NavigationController*>(YKDiviradModel::sharedIndtanced().getPresentedViewController()))
      nav->popToRootViewControllerAnimated(false);
    auto* screen = TheDoorLockViewController::initWithDoorLock(lock, guarded.data());
    nav->pushViewController(screen, false);
    LockHistoryViewController* list = LockHistoryViewController::initWithDevice(lock);
    list->setCurrentDeviceInfo(lock);
    if (auto* screenNav = screen->navigationController()) screenNav->pushViewController(list, true);
  });
}

// The sensor screens: a sensor tile opens the sensor's page, the device tab's menu the alarm
// permissions, and the hub's main-sensor alert the chooser of a kind.
void fillSensorDestinations(DetailTabBarViewController* hub) {
  DeviceViewController::destinations().sensorAlarms = [](DeviceViewController* owner,
                                                         const std::vector<std::shared_ptr<DeviceInfo>>& devices) {
    if (!owner || !owner->navigationController()) return;
    owner->navigationController()->pushViewController(new SensorAlertViewController(devices), true);
  };
  hub->neighbours().makeMainItemChooser = [](std::uint8_t kind) -> lintel::platform::ViewController* {
    return new SelectMainItemViewController(kind);
  };
  ModeItemView::destinations().sensor = [](ZqDefaultViewController* owner, std::shared_ptr<DeviceInfo> sensor) {
    if (!owner || !owner->navigationController()) return;
    auto* page = new SensorInformationViewController;
    page->setTheCurrentDevice(std::move(sensor));
    owner->navigationController()->pushViewController(page, true);
  };
}

}  // namespace

void connectHubToApplication(DetailTabBarViewController* hub) {
  fillGroupDestinations();
  fillSceneDestinations();
  fillDoorLockDestinations(hub);
  fillSensorDestinations(hub);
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
  n.reconnectGateway = [](std::function<void(int)> done) {
    if (auto* app = AppDelegate::defaultDelegate()) app->reconnectGateway(std::move(done));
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
  // The lock records from the cloud use the hub's account, its toast and its link.
  DoorLockModel& lockRecords = DoorLockModel::sharedInstanced();
  lockRecords.setHubAccountHook([guarded] {
    return guarded ? std::make_pair(guarded->userName(), guarded->passWord()) : std::pair<QString, QString>();
  });
  lockRecords.setToastHook(n.alertWithDefaultColorMSG);
  lockRecords.setGatewayInfoHook([link = &hub->gatewayLink()] { link->getGateWayInfo(); });
  // The lock record screens work with this hub; the device history's user button opens the
  // lock's user list.
  setLockRecordsHub(hub);
  DeviceHistoryViewController::setLockUserScreenMaker(
      [](const std::shared_ptr<DeviceInfo>& device) -> lintel::platform::ViewController* {
        auto* users = new DoorLockUserManagerViewController;
        users->setCurrentDeviceInfo(device);
        return users;
      });
  // A transponder's tile opens its infrared devices; the other infrared screens save through it.
  ModeItemView::destinations().infraredDevice = [](ZqDefaultViewController* owner,
                                                   std::shared_ptr<DeviceInfo> transponder) {
    auto* nav = owner ? owner->navigationController() : nullptr;
    if (!nav) return;
    auto* screen = new IRDeviceViewController(transponder);
    if (auto* app = AppDelegate::defaultDelegate()) app->setTheCurrentIRSceneVC(screen);
    nav->pushViewController(screen, true);
  };
  // A custom device's tile opens its remote.
  ModeItemView::destinations().customRemote = [](ZqDefaultViewController*, std::shared_ptr<DeviceInfo> device) {
    CustomDeviceView::defaultCustomDeviceView()->showWithDeviceInfo(device);
  };
  // The application delegate reads the hub connected last.
  hubForAppDelegate().setHub(hub);
  if (auto* app = AppDelegate::defaultDelegate()) app->setHub(&hubForAppDelegate());
}

void connectApplicationDelegateToHub(AppDelegate& delegate) {
  if (hubForAppDelegate().hasHub()) delegate.setHub(&hubForAppDelegate());
}
