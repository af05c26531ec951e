// The application delegate: the one object (defaultDelegate()) that owns the main window
// and the start-up sequence, keeps how the current gateway was reached (LAN or remote) with
// the values needed to reach it again, reconnects the gateway link on return to the
// foreground, routes received pushes, writes the crash record, raises and stores the local
// alarm notices, and shows the application-wide toast.
//
// It reaches the hub and the login screen through the small interfaces below, which they
// register when they are made (setHub(), setLoginScreen()); until the login screen exists the
// window's root is an empty stand-in screen. The push service, the local notification centre
// and the gateway link are the process's unless a test hands its own in Services.
//
// Everything runs on the main thread except where an operation says "any thread".
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/local_notifications.h"
#include "platform/push_service.h"
#include "platform/queues.h"
#include "platform/ui/application_lifecycle.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "platform/value.h"

class StatusBarTapDelegate;

class DeviceInfo;
class JNI_iOS_SDK;
class IRStudySuccessDelegate;
namespace lintel::platform {
class NavigationController;
class UserDefaults;
}  // namespace lintel::platform

// What the application delegate uses of the hub. The hub registers itself at creation with
// AppDelegate::defaultDelegate()->setHub(...) and lives for the process.
class AppDelegateHub {
 public:
  virtual ~AppDelegateHub() = default;
  // Starts the hub (its lists and delegate role).
  virtual void start() = 0;
  // The gateway link is up again after a reconnect: the hub loads its lists again.
  virtual void gatewayReconnected() {}
  // The current account name.
  virtual QString userName() const = 0;
  virtual std::vector<std::shared_ptr<DeviceInfo>> allTheDevicesArray() const = 0;
  virtual bool isNowInHistoryViewController() const = 0;
  // The navigation controller the hub's screens are pushed onto (null when there is none).
  virtual lintel::platform::NavigationController* navigationController() const = 0;
  // The mute switch as last read.
  virtual bool isSilentMode() const = 0;
  // The lock user of the latest lock report: nickname ("" when unknown) and number text.
  virtual QString userNickName() const = 0;
  virtual QString userStr() const = 0;
};

// What the application delegate uses of the login screen.
class AppDelegateLoginScreen {
 public:
  virtual ~AppDelegateLoginScreen() = default;
  // The screen to make the window's root at launch (owned by the window from then on).
  virtual lintel::platform::ViewController* loginViewController() = 0;
  // Logs in through the cloud relay and presents the main screens on success.
  virtual void connectRemoteGatewayByName(const QString& name, const QString& passwd) = 0;
};

// An exception that carries a user-info dictionary into the crash record ("CreashStockInfo").
class AppException : public std::runtime_error {
 public:
  AppException(const std::string& reason, lintel::platform::Dictionary userInfo = {})
      : std::runtime_error(reason), userInfo_(std::move(userInfo)) {}
  const lintel::platform::Dictionary& userInfo() const { return userInfo_; }

 private:
  lintel::platform::Dictionary userInfo_;
};

class AppDelegate : public lintel::platform::ApplicationDelegate, public lintel::platform::PushRegisterDelegate {
 public:
  // The push client's application key, channel, and the viewer kit's application key.
  static constexpr char kPushAppKey[] = "b7a4f09e2c3d81a5f6e0b9c2";
  static constexpr char kPushChannel[] = "Publish channel";
  static constexpr char kViewerKitAppKey[] = "Qx8rTn2LwVb5HkJd7MzPy3GcEa9UsRfW";
  // User-defaults keys.
  static constexpr char kSavedAccountsKey[] = "usernameandpassworduserdefaults";
  static constexpr char kNoticesKey[] = "notificationAlertInfo";
  static constexpr char kCrashReasonKey[] = "CreashReason";
  static constexpr char kCrashStackKey[] = "CreashStock";
  static constexpr char kCrashStackInfoKey[] = "CreashStockInfo";
  // The mute switch (a boolean): on, notices vibrate instead of sounding.
  static constexpr char kMuteSwitchKey[] = "muteSwitchOn";

  // Neighbours a test may replace; empty members mean the process's own.
  struct Services {
    std::shared_ptr<lintel::platform::PushService> pushService;
    std::shared_ptr<lintel::platform::LocalNotificationCenter> notificationCenter;
    JNI_iOS_SDK* gatewayLink = nullptr;  // not owned
    lintel::platform::UserDefaults* userDefaults = nullptr;  // not owned
  };

  AppDelegate();
  explicit AppDelegate(Services services);
  ~AppDelegate() override;
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  // The one application delegate (the latest made that still exists; null before).
  static AppDelegate* defaultDelegate();

  // --- neighbours -------------------------------------------------------------------------
  void setHub(AppDelegateHub* hub) { hub_ = hub; }
  AppDelegateHub* hub() const { return hub_; }
  void setLoginScreen(AppDelegateLoginScreen* loginScreen) { loginScreen_ = loginScreen; }
  AppDelegateLoginScreen* loginScreen() const { return loginScreen_; }

  // --- operations other screens call --------------------------------------------------------
  // The toast, white on black. Any thread.
  void alertWithDefaultColorMSG(const QString& message);
  // Raises an alarm notice (type 0..5). Any thread: the work runs on the main queue.
  void addLocalNotification(const QString& text, unsigned type, const std::shared_ptr<DeviceInfo>& device);
  // The notice records, oldest first.
  const lintel::platform::Array& localNotificationArray() const { return localNotificationsArray_; }
  void clearLocalNotificationArray();
  // Shows the notice list when notices are stored and it is hidden (the window restored); a
  // ring panel on screen stays above it.
  void showStoredNotices();
  void writeTheLocalNotiToFile();
  // The array stored under "notificationAlertInfo", or null.
  lintel::platform::Value getTheLocalNotis() const;
  void removeNotification();
  // Plays resources/sounds/<name>.<type> once (a .wav of the same name where the file of
  // that type is absent). False when there is no such sound.
  bool playSoundWithSoundName(const QString& name, const QString& type);
  // 1 when the string table is English (LINTEL_LANG "en..."), else 0: the language of the
  // gateway's default device names.
  static int getCurrentLanguage();
  void gatewayInfoCallBack() { isStillConnect_ = true; }
  // Connects the link again (ending the old one) in the current mode with the saved values,
  // on a global queue; `done` (when given) hears the connect result on the main queue after
  // the toast. One reconnect at a time: a call while one runs joins it and hears its result.
  // After a successful one the hub loads its lists again.
  void reconnectGateway(std::function<void(int result)> done = {});
  bool isReconnectingGateway() const { return reconnecting_; }
  // The text key a reconnect toasts for a connect result: below 1 is a failure.
  static const char* reconnectResultKey(int result) { return result < 1 ? "connectFailed" : "connectSuccess"; }
  void recheckGateway();
  // Routes a push payload ("From", "vendor") to the saved account it names.
  void routeRemotePayload(const lintel::platform::Dictionary& payload);

  // --- fields ---------------------------------------------------------------------------------
  lintel::platform::Window* window() const { return window_.data(); }
  lintel::platform::Array& userNameAndPassArray() { return userNameAndPassArray_; }
  void setUserNameAndPassArray(lintel::platform::Array accounts) { userNameAndPassArray_ = std::move(accounts); }
  // 0 LAN, 1 remote through the cloud relay.
  std::uint64_t currentLoginMode() const { return currentLoginMode_; }
  void setCurrentLoginMode(std::uint64_t mode) { currentLoginMode_ = mode; }
  QString currentName() const { return currentName_; }
  void setCurrentName(const QString& name) { currentName_ = name; }
  QString currentPass() const { return currentPass_; }
  void setCurrentPass(const QString& pass) { currentPass_ = pass; }
  QString currentIP() const { return currentIP_; }
  void setCurrentIP(const QString& ip) { currentIP_ = ip; }
  QString currentSNID() const { return currentSNID_; }
  void setCurrentSNID(const QString& snid) { currentSNID_ = snid; }
  bool shouldUpdateGateway() const { return shouldUpdateGateway_; }
  void setShouldUpdateGateway(bool v) { shouldUpdateGateway_ = v; }
  bool isNowMainInterface() const { return isNowMainInterface_; }
  void setIsNowMainInterface(bool v) { isNowMainInterface_ = v; }
  bool isStillConnect() const { return isStillConnect_; }
  void setIsStillConnect(bool v) { isStillConnect_ = v; }
  std::uint64_t reconnectCount() const { return reconnectCount_; }
  // Weak: the open infrared device screen, and the learning screen awaiting a learned code.
  // (an IRDeviceViewController; the infrared screens cast it back).
  lintel::platform::ViewController* theCurrentIRSceneVC() const;
  void setTheCurrentIRSceneVC(lintel::platform::ViewController* vc);
  std::shared_ptr<IRStudySuccessDelegate> IRStudyDelegate() const { return irStudyDelegate_.lock(); }
  void setIRStudyDelegate(std::weak_ptr<IRStudySuccessDelegate> delegate) { irStudyDelegate_ = std::move(delegate); }

  // --- platform callbacks ---------------------------------------------------------------------
  bool didFinishLaunchingWithOptions(const lintel::platform::Dictionary& launchOptions) override;
  void applicationWillEnterForeground() override;
  void applicationDidEnterBackground() override;
  void applicationWillResignActive() override;
  // With stored notices, their list comes up (also when the window is activated again).
  void applicationDidBecomeActive() override;
  void applicationWillTerminate() override;
  void didRegisterForRemoteNotificationsWithDeviceToken(const lintel::platform::Data& deviceToken) override;
  void didFailToRegisterForRemoteNotificationsWithError(const std::string& error) override;
  void didReceiveRemoteNotification(const lintel::platform::Dictionary& userInfo) override;
  void didReceiveRemoteNotificationFetchCompletionHandler(
      const lintel::platform::Dictionary& userInfo,
      std::function<void(lintel::platform::BackgroundFetchResult)> completionHandler) override;
  void didReceiveLocalNotification(const lintel::platform::LocalNotification& notification) override;
  void pushDidReceiveNotificationResponse(const lintel::platform::Dictionary& userInfo, bool triggeredByPush,
                                          std::function<void()> completionHandler) override;

  // The mute switch setting (user-defaults key "muteSwitchOn").
  static bool isMuteSwitchOn();
  // The body of a notice record for the notice text, type and device id, with the lock
  // user's nickname or number (lock texts "[name]- event" become "[name]user-- event").
  static QString noticeRecordBody(const QString& text, unsigned type, std::uint16_t deviceId, const QString& nickName,
                                  const QString& userStr);

  // The crash handlers (AppDelegateCrash.cpp): a std::set_terminate handler that stores the
  // crash record in `defaults` (the standard user defaults when null; the store must live
  // for the process), and fatal-signal handlers that write a small crash file beside that
  // store's file with async-signal-safe calls only.
  static void installUncaughtExceptionHandler(lintel::platform::UserDefaults* defaults = nullptr);
  // Moves a crash file left by a fatal signal into the crash record of `defaults`.
  static void adoptSignalCrashFile(lintel::platform::UserDefaults& defaults);
  // The crash file beside the file of `defaults`.
  static std::string signalCrashFilePath(const lintel::platform::UserDefaults& defaults);

 private:
  lintel::platform::PushService& push() const;
  lintel::platform::LocalNotificationCenter& notices() const;
  JNI_iOS_SDK& link() const;
  lintel::platform::UserDefaults& defaults() const;
  void logCrashRecord();
  void raiseNotice(const QString& text, unsigned type, std::uint32_t uid, std::uint16_t deviceId);

  Services services_;
  // A tap on a notice's status-bar tip shows the notice list.
  std::unique_ptr<StatusBarTapDelegate> noticeTipTap_;
  AppDelegateHub* hub_ = nullptr;
  AppDelegateLoginScreen* loginScreen_ = nullptr;
  QPointer<lintel::platform::Window> window_;
  lintel::platform::Array userNameAndPassArray_;
  std::uint64_t currentLoginMode_ = 0;
  QString currentName_, currentPass_, currentIP_, currentSNID_;
  bool shouldUpdateGateway_ = true;
  bool isNowMainInterface_ = false;
  bool isStillConnect_ = false;
  std::uint64_t reconnectCount_ = 0;
  // The reconnect under way, and who waits for its result.
  bool reconnecting_ = false;
  std::vector<std::function<void(int result)>> reconnectWaiters_;
  lintel::platform::Array localNotificationsArray_;
  QPointer<lintel::platform::ViewController> theCurrentIRSceneVC_;
  std::weak_ptr<IRStudySuccessDelegate> irStudyDelegate_;
  // Guards the delegate against work posted to the main queue after it has gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
