// The hub: the main tab controller shown after a login, and the one object through which the
// rest of the application sees the connected gateway.
//
// - Five tabs: groups, scenes, devices, door viewer, about (DetailTabBarViewController.cpp).
// - The only delegate of the gateway link: it keeps the shared lists (HubModel) current from
//   the gateway's reports (DetailTabBarViewController_devices.cpp for device reports,
//   DetailTabBarViewController_sensors.cpp for sensor and lock reports,
//   DetailTabBarViewController_reports.cpp for the others) and loads them after every login
//   (DetailTabBarViewController_load.cpp).
// - Passes changes on to the open screen through seven weak delegates, the application
//   delegate's infrared-learning delegate and the notification "permitJoinGatewayNotification";
//   device, scene and group reports reload the visible tab once, 1.5 s after the last report.
// - Keeps the connected gateway's account values, the user mode (0 normal, 1 manager) and a
//   handful of flags.
//
// Everything runs on the main thread; defaultDetailTabBarViewController() may be called from
// any thread, reloadTheDetailsTableView() too (it does its work on the main queue).
//
// Tab screens are recognised by class name and sent their reload operations through Qt's
// meta-object system (a screen answers an operation when it declares it Q_INVOKABLE or as a
// slot), so the hub does not link the screens of other subsystems: GroupViewController
// (reloadGroupManagerType, reloadGroupTableView), SceneViewController (reloadSceneManagerType,
// reloadSceneTableView), DeviceViewController (reloadDeviceTableView), YKDiviradViewController
// (reloadDeviceTableView).
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MainInterface/HubDelegateSlot.h"
#include "MainInterface/HubDelegates.h"
#include "MainInterface/HubModel.h"
#include "gateway/JNIOperatingDelegate.h"
#include "platform/queues.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/controls.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/ui_types.h"
#include "platform/value.h"

class JNI_iOS_SDK;
class IRStudySuccessDelegate;
namespace lintel::gateway {
class GatewayUpgradeTransfer;
}

// What the hub uses of its neighbours: the application delegate, the door-viewer model, the
// push model, and the tab screens that come with their
// own subsystems. connectHubToApplication (HubAppBridge.h) fills them in for the process's
// hub; tests give their own. An empty member is skipped.
struct HubNeighbours {
  // --- the application delegate ---
  std::function<void(const QString&)> alertWithDefaultColorMSG;
  std::function<void(const QString& text, unsigned type, const std::shared_ptr<DeviceInfo>& device)>
      addLocalNotification;
  std::function<QString()> currentSNID;
  // The saved accounts, changed in place (none: the hub keeps a list of its own).
  std::function<lintel::platform::Array*()> userNameAndPassArray;
  std::function<void()> gatewayInfoCallBack;
  std::function<bool()> shouldUpdateGateway;
  std::function<void(bool)> setShouldUpdateGateway;
  std::function<std::uint64_t()> currentLoginMode;
  std::function<std::shared_ptr<IRStudySuccessDelegate>()> IRStudyDelegate;
  // The application delegate's reconnect with the saved login mode and values; `done` hears
  // the connect result (1 connected) on the main queue.
  std::function<void(std::function<void(int result)> done)> reconnectGateway;
  // --- door viewer and push ---
  std::function<void()> ykDiviradExit;
  std::function<void(const std::shared_ptr<DeviceInfo>&)> searchPushDeviceWithDevice;
  // --- tab screens made elsewhere (none: an empty placeholder screen) ---
  std::function<lintel::platform::ViewController*()> makeDeviceTab;
  std::function<lintel::platform::ViewController*()> makeAboutTab;
  // --- the main sensor chooser of a kind (0 PM2.5, 1 temperature-humidity, 2 door contact) ---
  std::function<lintel::platform::ViewController*(std::uint8_t kind)> makeMainItemChooser;
};

class DetailTabBarViewController : public lintel::platform::TabBarController,
                                   public JNIOperatingDelegate,
                                   public lintel::platform::AlertViewDelegate {
  Q_OBJECT
  Q_PROPERTY(qint64 theCurrentLoginMode READ theCurrentLoginMode WRITE setTheCurrentLoginMode NOTIFY
                 theCurrentLoginModeChanged)

 public:
  static constexpr char kPermitJoinGatewayNotification[] = "permitJoinGatewayNotification";
  static constexpr char kSavedAccountsKey[] = "usernameandpassworduserdefaults";
  // Where the platform keeps the mute switch (a boolean): on, notices vibrate.
  static constexpr char kMuteSwitchKey[] = "muteSwitchOn";
  // Coalescing delay of tab reloads and timer notices.
  static constexpr lintel::platform::Millis kReloadDelay{1500};

  // The one hub of the process, on the process's gateway link; made on first use.
  static DetailTabBarViewController* defaultDetailTabBarViewController();

  // A hub on `link` (tests make their own).
  explicit DetailTabBarViewController(JNI_iOS_SDK& link, QObject* parent = nullptr);
  ~DetailTabBarViewController() override;

  HubNeighbours& neighbours() { return neighbours_; }
  void setNeighbours(HubNeighbours n) { neighbours_ = std::move(n); }
  JNI_iOS_SDK& gatewayLink() const { return link_; }

  // --- tabs and navigation (DetailTabBarViewController.cpp) --------------------------------
  // Installs the five tabs and styles the tab bar; returns the hub.
  DetailTabBarViewController* initTabBarWithViewControllers();
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  bool shouldAutorotate() const override;
  int supportedInterfaceOrientations() const override;
  // Asks the selected tab to reload (on the main queue).
  void reloadTheDetailsTableView();
  // Empties the lists of the connected gateway (the infrared codes and badges too).
  void clearData();
  // The device's type name from the string table.
  QString deviceType(const DeviceInfo& device) const;
  lintel::platform::NavigationItem* naviItem() const { return naviItem_; }
  lintel::platform::Button* exitButton() const { return exitButton_; }

  // --- initial load (DetailTabBarViewController_load.cpp) -----------------------------------
  // Makes the hub the link's delegate.
  void start();
  // Drops the delegate role and releases the link in the background.
  void stop();
  void getUsefulInformationFromCurrentConnectedGateway();
  void resetDetailTabBarViewControllerData();

  // --- gateway firmware upgrade (DetailTabBarViewController_upgrade.cpp) ----------------------
  // The image bytes for the type (1, 2; empty for other types or a missing image).
  std::vector<std::uint8_t> binaryFileDataForUpgradeByType(std::uint64_t type) const;
  // Starts writing the type's image to the gateway; the progress overlay follows it.
  void sendGatewayUpgradePackagesFromBinaryFileByType(std::uint64_t type);
  // One tick of the transfer, and its last step (the byte sum).
  void sendOnePackage();
  void checkCRC();
  // Cancels the transfer between two packets and allows the offer again.
  void stopUpgradeGateway();
  // The offer check of a gateway information report (while the offer flag is set): clears
  // the flag and, for a gateway on the home network whose firmware is older than its image,
  // shows the offer.
  void checkFirmwareOfferForVersion(const QString& gatewayVersion);
  lintel::gateway::GatewayUpgradeTransfer& upgradeTransfer();

  // --- a lost gateway link (DetailTabBarViewController_link.cpp) ------------------------------
  // True from the link's give-up (iOSSDK_LostConnect) until a login or a reconnect succeeds.
  bool isLinkLost() const { return linkLost_; }
  // True while a reconnect started by the hub runs.
  bool isReconnectingGateway() const { return reconnecting_; }
  // For a screen's tap: while the link is lost, toasts "lostConnect", starts the reconnect
  // (one at a time) and returns true (the tap does nothing else); else returns false.
  bool refuseWhileLinkLost();
  // Toasts "lostConnect": a command was not sent.
  void alertCommandNotSent();
  // Starts the reconnect unless one runs; when it succeeds the hub loads as after a login.
  void reconnectAfterLoss();
  // The link is up again after a reconnect (whoever started it): the loss is over, and the hub
  // loads the gateway's lists again, as after a login; the devices come back online from the
  // gateway's answers.
  void gatewayReconnected();

  // --- shared lists ----------------------------------------------------------------------------
  HubModel& model() { return model_; }
  const HubModel& model() const { return model_; }
  HubModel::Devices& allTheDevicesArray() { return model_.allTheDevicesArray(); }
  std::array<HubModel::Devices, kDeviceCategoryCount>& typedDeviceArray() { return model_.typedDeviceArray(); }
  std::vector<std::shared_ptr<GroupInfo>>& allTheGroupsArray() { return model_.allTheGroupsArray(); }
  std::vector<std::shared_ptr<SenceInfo>>& allTheSencesArray() { return model_.allTheSencesArray(); }
  std::vector<std::shared_ptr<TaskInfo>>& alltheTasksArray() { return model_.alltheTasksArray(); }
  std::vector<std::shared_ptr<IRDataInfo>>& allTheIRDataArray() { return model_.allTheIRDataArray(); }
  std::map<std::string, std::string>& deviceBadgeNumDictinary() { return model_.deviceBadgeNumDictinary(); }
  std::vector<std::shared_ptr<DeviceExtrInfo>>& deviceExtraInfoArray() { return model_.deviceExtraInfoArray(); }
  // The device tile views that the home tiles register.
  std::vector<QPointer<QWidget>>& deviceModelViewArray() { return deviceModelViewArray_; }
  // Adds 1 to the device's badge count.
  void setBadgeNumberWithDeviceInfo(const DeviceInfo& device);
  // An alert with the title and message in red and one button "确定"; nothing without a
  // message (DetailTabBarViewController_sensors.cpp).
  void showAlertViewWithTitle(const QString& title, const std::optional<QString>& message);

  // --- account values --------------------------------------------------------------------------
  QString userName() const { return userName_; }
  void setUserName(const QString& v) { userName_ = v; }
  QString passWord() const { return passWord_; }
  void setPassWord(const QString& v) { passWord_ = v; }
  QString gtVersion() const { return gtVersion_; }
  void setGtVersion(const QString& v) { gtVersion_ = v; }
  QString gtSnid() const { return gtSnid_; }
  void setGtSnid(const QString& v) { gtSnid_ = v; }
  // The manager password stored in the gateway; null until the gateway has told it.
  QString useString() const { return useString_; }
  void setUseString(const QString& v) { useString_ = v; }
  QString userStr() const { return userStr_; }
  void setUserStr(const QString& v) { userStr_ = v; }
  QString userNickName() const { return userNickName_; }
  void setUserNickName(const QString& v) { userNickName_ = v; }
  bool remindThePasswd() const { return remindThePasswd_; }
  void setRemindThePasswd(bool v) { remindThePasswd_ = v; }

  // --- user mode and flags ---------------------------------------------------------------------
  qint64 theCurrentLoginMode() const { return theCurrentLoginMode_; }
  void setTheCurrentLoginMode(qint64 mode);
  bool isPermittingJoinGateway() const { return isPermittingJoinGateway_; }
  void setIsPermittingJoinGateway(bool v) { isPermittingJoinGateway_ = v; }
  bool isUpdatingGateway() const { return isUpdatingGateway_; }
  void setIsUpdatingGateway(bool v) { isUpdatingGateway_ = v; }
  bool isNowInHistoryViewController() const { return isNowInHistoryViewController_; }
  void setIsNowInHistoryViewController(bool v) { isNowInHistoryViewController_ = v; }
  bool isSilentMode() const { return isSilentMode_; }
  void setIsSilentMode(bool v) { isSilentMode_ = v; }
  // The mute-switch detector's answer.
  void isMuted(bool muted) { isSilentMode_ = muted; }
  std::uint64_t groupMemberCallBackCount() const { return groupMemberCallBackCount_; }
  void setGroupMemberCallBackCount(std::uint64_t v) { groupMemberCallBackCount_ = v; }
  std::uint64_t taskDetailCallBackCount() const { return taskDetailCallBackCount_; }
  void setTaskDetailCallBackCount(std::uint64_t v) { taskDetailCallBackCount_ = v; }

  // --- main sensors and the working values of the sensor-report handling ------------------------
  std::shared_ptr<DeviceInfo> thePM2_5() const { return thePM2_5_; }
  void setThePM2_5(std::shared_ptr<DeviceInfo> d) { thePM2_5_ = std::move(d); }
  std::shared_ptr<DeviceInfo> theTem_Hum() const { return theTem_Hum_; }
  void setTheTem_Hum(std::shared_ptr<DeviceInfo> d) { theTem_Hum_ = std::move(d); }
  std::shared_ptr<DeviceInfo> theMagnetic() const { return theMagnetic_; }
  void setTheMagnetic(std::shared_ptr<DeviceInfo> d) { theMagnetic_ = std::move(d); }
  // The answer of the main-sensor alert: buttons 1, 2 and 3 push the chooser of the kinds 0, 1
  // and 2 on the hub's navigation stack; button 0 does nothing.
  void alertViewClickedButtonAtIndex(lintel::platform::AlertView* alert, int buttonIndex) override;
  double temperatureValue = 0;
  double humidityValue = 0;
  double pm2_5Value = 0;
  std::uint8_t magneticValue = 0;

  // --- the seven weak delegates ----------------------------------------------------------------
  // A screen or panel that takes a slot while it is shown gives it back when it goes
  // (giveBack...): the holder it took the slot from holds it again (HubDelegateSlot).
  SensorDataComeDelegate* sensorDelegate() const { return sensorDelegate_.get(); }
  void setSensorDelegate(SensorDataComeDelegate* d) { sensorDelegate_.set(d); }
  void giveBackSensorDelegate(SensorDataComeDelegate* d) { sensorDelegate_.giveBack(d); }
  DeviceStateChangedDelegate* stateChangedDelegate() const { return stateChangedDelegate_.get(); }
  void setStateChangedDelegate(DeviceStateChangedDelegate* d) { stateChangedDelegate_.set(d); }
  void giveBackStateChangedDelegate(DeviceStateChangedDelegate* d) { stateChangedDelegate_.giveBack(d); }
  GatewayIRDataDelegate* gatewayIRDataDelegate() const { return gatewayIRDataDelegate_.get(); }
  void setGatewayIRDataDelegate(GatewayIRDataDelegate* d) { gatewayIRDataDelegate_.set(d); }
  void giveBackGatewayIRDataDelegate(GatewayIRDataDelegate* d) { gatewayIRDataDelegate_.giveBack(d); }
  GotTimerInfoDelegate* gotTimerInfoDelegate() const { return gotTimerInfoDelegate_.get(); }
  void setGotTimerInfoDelegate(GotTimerInfoDelegate* d) { gotTimerInfoDelegate_.set(d); }
  void giveBackGotTimerInfoDelegate(GotTimerInfoDelegate* d) { gotTimerInfoDelegate_.giveBack(d); }
  DoorLockInfoDelegate* doorLockInfoDelegate() const { return doorLockInfoDelegate_.get(); }
  void setDoorLockInfoDelegate(DoorLockInfoDelegate* d) { doorLockInfoDelegate_.set(d); }
  void giveBackDoorLockInfoDelegate(DoorLockInfoDelegate* d) { doorLockInfoDelegate_.giveBack(d); }
  DoorLockRefreshDelegate* doorLockRefreshDelegate() const { return doorLockRefreshDelegate_.get(); }
  void setDoorLockRefreshDelegate(DoorLockRefreshDelegate* d) { doorLockRefreshDelegate_.set(d); }
  void giveBackDoorLockRefreshDelegate(DoorLockRefreshDelegate* d) { doorLockRefreshDelegate_.giveBack(d); }
  DeviceBadgeNumberDelegate* deviceBadgeNumberDelegate() const { return deviceBadgeNumberDelegate_.get(); }
  void setDeviceBadgeNumberDelegate(DeviceBadgeNumberDelegate* d) { deviceBadgeNumberDelegate_.set(d); }
  void giveBackDeviceBadgeNumberDelegate(DeviceBadgeNumberDelegate* d) { deviceBadgeNumberDelegate_.giveBack(d); }

  // --- the gateway link's delegate -------------------------------------------------------------
  bool implements(Operation op) const override;
  void iOSSDK_GatewayInfo(std::shared_ptr<GatewayInfo> info) override;
  void iOSSDK_GetANewDevice(std::shared_ptr<DeviceInfo> device) override;
  void iOSSDK_GetASence(std::shared_ptr<SenceInfo> sence) override;
  void iOSSDK_Get(std::int32_t count, std::uint16_t SenceMembersForSenceBySenceID,
                  const std::vector<std::shared_ptr<SenceData>>& andDevices) override;
  void iOSSDK_GetAGroup(std::shared_ptr<GroupInfo> group) override;
  void iOSSDK_GetGroupMembersForGroup(std::uint16_t groupID, const std::vector<std::uint32_t>& byDeviceUIDs,
                                      std::int32_t count) override;
  void iOSSDK_GetDeviceState(std::uint8_t state, std::uint32_t byDeviceUid) override;
  void iOSSDK_GetDeviceLevel(std::uint8_t level, std::uint32_t byDeviceUid) override;
  void iOSSDK_GetDeviceHue(std::uint8_t hue, std::uint32_t byDeviceUid) override;
  void iOSSDK_GetDeviceSat(std::uint8_t sat, std::uint32_t byDeviceUid) override;
  // Reader thread: the value is stored on the main queue.
  void iOSSDK_GetDeviceColorTemperature(std::uint16_t temperature, std::uint32_t byDeviceUid) override;
  void iOSSDK_GetATimerInfo(std::shared_ptr<TimerInfo> timer) override;
  void iOSSDK_GetUserString(const lintel::gateway::Text& text) override;
  void iOSSDK_GetNewTask(std::shared_ptr<TaskInfo> task) override;
  void iOSSDK_GetTimerTasksDetails(std::shared_ptr<TaskTimerAction> task) override;
  void iOSSDK_GetDeviceTaskDetails(std::shared_ptr<TaskDeviceAction> task) override;
  void iOSSDK_GetIRstudyData(std::int32_t totalLength, std::int32_t IRCurLen,
                             const lintel::platform::Data& IRData) override;
  void iOSSDK_GetIRDataWithInfo(std::shared_ptr<IRDataInfo> info) override;
  void iOSSDK_GetTheSensorUpdatedDataByUid(std::uint32_t uid, const lintel::platform::Dictionary& andTheSensorData,
                                           std::uint16_t clusterID, std::uint16_t attribID) override;
  // The link gave up reconnecting: the loss is shown (toast, every device offline) and the
  // hub remembers it until a reconnect.
  void iOSSDK_LostConnect() override;

 signals:
  void theCurrentLoginModeChanged(qint64 newMode, qint64 oldMode);

 private:
  // Reload `method` of the selected tab 1.5 s from now when it is a `className`, cancelling
  // a reload of the same screen that is still pending.
  void scheduleCoalescedReload(const char* className, const char* method);
  // `method` of the selected tab at once (on the main queue) when it is a `className`.
  void reloadSelectedTabNow(const char* className, const char* method);
  // Has the selected tab, when of that class, show device `uid` anew: its reloadDeviceTile
  // where it has one, else its whole reload `method`. Posted to the main queue.
  void reloadSelectedTabTile(const char* className, const char* method, std::uint32_t uid);
  void raiseLowEnergyNotice(const std::shared_ptr<DeviceInfo>& device);
  // The door-lock branch of the sensor-report handling (DetailTabBarViewController_sensors.cpp).
  void lockReport(const std::shared_ptr<DeviceInfo>& lock, const lintel::platform::Dictionary& data,
                  std::uint16_t clusterID, std::uint16_t attribID);
  void lockEventReport(const std::shared_ptr<DeviceInfo>& lock, const lintel::platform::Data& bytes);
  void recordLockEvent(const std::shared_ptr<DeviceInfo>& lock, const std::string& userID, const std::string& text,
                       bool duress, const std::optional<std::string>& nickname);
  void recordLockAlarm(const std::shared_ptr<DeviceInfo>& lock, const std::string& alarm, const QString& notice,
                       const QString& alertMessage);
  void notify(const std::shared_ptr<DeviceInfo>& device, const QString& text, unsigned type);
  void buildExitButton();
  void exitButtonTapped();
  void updateExitButton();
  void runInitialLoad();
  void requestTaskDetails();
  void sendTaskDetail(std::shared_ptr<std::vector<lintel::gateway::Text>> names, std::size_t index);
  lintel::platform::Array& savedAccounts();

  JNI_iOS_SDK& link_;
  HubNeighbours neighbours_;
  HubModel model_;
  std::vector<QPointer<QWidget>> deviceModelViewArray_;
  lintel::platform::Array ownSavedAccounts_;
  // The link holds the hub as a weak delegate that expires with this token.
  std::shared_ptr<int> lifeToken_ = std::make_shared<int>(0);
  std::shared_ptr<JNIOperatingDelegate> asDelegate_;

  QString userName_, passWord_, gtVersion_, gtSnid_, useString_, userStr_, userNickName_;
  bool remindThePasswd_ = true;
  qint64 theCurrentLoginMode_ = 0;
  bool isPermittingJoinGateway_ = false;
  bool isUpdatingGateway_ = false;
  std::unique_ptr<lintel::gateway::GatewayUpgradeTransfer> upgrade_;
  bool isNowInHistoryViewController_ = false;
  bool isSilentMode_ = false;
  bool linkLost_ = false;
  bool reconnecting_ = false;
  std::uint64_t groupMemberCallBackCount_ = 0;
  std::uint64_t taskDetailCallBackCount_ = 0;
  std::shared_ptr<DeviceInfo> thePM2_5_, theTem_Hum_, theMagnetic_;

  HubDelegateSlot<SensorDataComeDelegate> sensorDelegate_;
  HubDelegateSlot<DeviceStateChangedDelegate> stateChangedDelegate_;
  HubDelegateSlot<GatewayIRDataDelegate> gatewayIRDataDelegate_;
  HubDelegateSlot<GotTimerInfoDelegate> gotTimerInfoDelegate_;
  HubDelegateSlot<DoorLockInfoDelegate> doorLockInfoDelegate_;
  HubDelegateSlot<DoorLockRefreshDelegate> doorLockRefreshDelegate_;
  HubDelegateSlot<DeviceBadgeNumberDelegate> deviceBadgeNumberDelegate_;

  QPointer<lintel::platform::NavigationItem> naviItem_;
  QPointer<lintel::platform::Button> exitButton_;
  bool tabsInstalled_ = false;
  // Coalesced reloads, by screen and operation: the number of the latest one asked. A delayed
  // reload runs only when it is still the latest of its key, so an earlier one needs no
  // cancelling (nor the queue it waits on: the hub outlives the queues of tests).
  std::map<std::pair<const QObject*, std::string>, std::uint64_t> pendingReloads_;
  std::uint64_t reloadsAsked_ = 0;
};
