// The push model: one object for the process (sharedInstanced()). It keeps the door locks of
// the logged-in account registered for offline push with the gateway maker's cloud
// ("/c2/nudger.php", a multipart form over HTTPS), asks the cloud which locks are registered,
// unregisters whole accounts, and routes the pushes the application delegate hands it by
// their "vendor".
//
// User-defaults keys it keeps:
// - "AppRemotePushSetted": "YES" or "NO", whether offline push is on (search answers while a
//   setBlock is set, the enable and disable steps);
// - "SetPushLockArray": the uids of the registered locks, as text, as the cloud lists them;
// - "PushReminedSet": "YES" once the user asked not to be prompted again.
// Push tags of the push service: for every saved account N, N, N "__DBAlarm" and N "__DBCall".
//
// It reaches the hub through hooks the hub installs: the account in use, the door-lock list
// (typed list 5) and the opening of a lock's screens (device tab, lock screen, history screen
// on top). Main thread, except where an operation says otherwise; answers of the cloud and
// every callback arrive on the main thread.
#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "MainInterface/DetailViewControllers/Sensor/GatewayCloud.h"
#include "platform/queues.h"
#include "platform/value.h"

class DeviceInfo;
class QObject;

class ZqNudgerModel {
 public:
  static constexpr char kNudgerPath[] = "/c2/nudger.php";
  static constexpr char kAppRemotePushSettedKey[] = "AppRemotePushSetted";
  static constexpr char kSetPushLockArrayKey[] = "SetPushLockArray";
  static constexpr char kPushRemindedSetKey[] = "PushReminedSet";
  static constexpr char kSavedAccountsKey[] = "usernameandpassworduserdefaults";

  using DoorLocks = std::function<std::vector<std::shared_ptr<DeviceInfo>>()>;
  using OpenLockScreens = std::function<void(const std::shared_ptr<DeviceInfo>&)>;
  // The hub's account name and password (null or empty texts when it has none).
  using HubAccount = std::function<std::pair<QString, QString>()>;
  using SetBlock = std::function<void(bool anyLockRegistered)>;
  // The parsed answer of a search with no error, or no answer and the error.
  using FinishBlock = std::function<void(const std::optional<QJsonObject>& answer,
                                         const std::optional<lintel::sensor::GatewayCloudError>& error)>;
  // The answer of one request: the parsed object (an empty one when the answer does not
  // parse), or the error.
  using Answer = std::function<void(const std::optional<QJsonObject>& answer,
                                    const std::optional<lintel::sensor::GatewayCloudError>& error)>;

  static ZqNudgerModel& sharedInstanced();

  // --- properties ---------------------------------------------------------------------------
  QString gatewayName() const { return gatewayName_; }
  void setGatewayName(const QString& name) { gatewayName_ = name; }
  QString gatewayPass() const { return gatewayPass_; }
  void setGatewayPass(const QString& pass) { gatewayPass_ = pass; }
  // The uid of the lock named by the last lock push, and whether that push waits to be opened.
  std::uint32_t deviceUid() const { return pushUid_; }
  bool isPush() const { return pushPending_; }
  bool isLockPushPending() const { return pushPending_; }
  std::uint32_t pushLockUid() const { return pushUid_; }
  // One slot: the screen that set it last receives every later search answer.
  void setSetBlock(SetBlock block) { setBlock_ = std::move(block); }
  bool hasSetBlock() const { return static_cast<bool>(setBlock_); }
  const SetBlock& setBlock() const { return setBlock_; }
  // At creation: registers the locks of the hub's list that a search answer does not list.
  void setFinishBlock(FinishBlock block) { finishBlock_ = std::move(block); }

  // --- the cloud ------------------------------------------------------------------------------
  // Takes the hub's account when it has one, then asks the cloud which locks of the account
  // are registered. Without an account (neither the hub's nor one kept from before) nothing
  // is sent and no callback runs.
  void searchDeviceIsSetPush();
  // Registers every lock of the hub's lock list (read now, on the calling thread).
  void setAllDevicePush();
  // Unregisters every saved account ("usernameandpassworduserdefaults"). Any thread.
  void removeAllDevicePush();
  // Unregisters one account.
  void removeLockPushWithUserName(const QString& userName, const QString& passWord);
  // One search request (a null or empty uid and aid are left out). Any thread.
  void searchUserIsSettedPushWithUserName(const QString& userName, const QString& passWord, const QString& uid,
                                          const QString& aid, Answer done = {});
  // One registration request: pushoption "1" registers, "0" unregisters; an empty uid
  // addresses the whole account. The cloud is always sent "AppTAG" "0", whatever appTAG
  // holds. The answer is only logged. Any thread.
  void setPushWithUserName(const QString& userName, const QString& passWord, const QString& uid, const QString& aid,
                           const QString& pushoption, const QString& appSN, const QString& appTAG,
                           const QString& appLan, Answer done = {});
  // "1" when the first preferred language is English, else "0".
  static QString getCurrentLanage();

  // The form fields of the two requests, in the order they are sent.
  static lintel::sensor::FormFields searchFields(const QString& userName, const QString& passWord, const QString& uid,
                                                 const QString& aid);
  static lintel::sensor::FormFields registrationFields(const QString& userName, const QString& passWord,
                                                       const QString& uid, const QString& aid,
                                                       const QString& pushoption, const QString& appSN,
                                                       const QString& appLan);
  // The "uid" of every entry of the answer's "item" (numbers or decimal text), as text.
  static std::vector<std::string> registeredLockUids(const QJsonObject& answer);

  // --- the switch of the screens --------------------------------------------------------------
  // The enable step: "AppRemotePushSetted" "YES", every lock registered, the push tags of the
  // saved accounts set.
  void enableOfflinePush();
  // The disable step: "PushReminedSet" and "SetPushLockArray" removed, "AppRemotePushSetted"
  // "NO", every saved account unregistered, no push tags.
  void disableOfflinePush();
  // The push tags of the saved accounts: N, N "__DBAlarm", N "__DBCall" for every name N.
  static std::set<std::string> savedAccountTags();
  // The offline-push prompt of the device and door-viewer tabs: searches, and when no lock
  // is registered asks 1 s later (unless "PushReminedSet" is "YES" by then) whether to turn
  // offline push on ("开启"), never to ask again ("不再提醒") or not now ("取消"). The
  // search answer goes to this screen while it lives.
  void remoteMessagePushSet(QObject* screen);

  // --- pushes ---------------------------------------------------------------------------------
  // "Torvim": a lock push; its "uuid" becomes the pending lock, opened at once when the lock
  // list holds it. "Ostra": handed to the door-viewer model. Anything else: nothing.
  void dealRomoteMessageWithDic(const lintel::platform::Dictionary& payload);
  // When a lock push is pending for this device: clears it and, 0.5 s later on the main
  // queue, opens the lock's screens.
  void searchPushDeviceWithDevice(const std::shared_ptr<DeviceInfo>& device);

  // --- hooks the hub installs -----------------------------------------------------------------
  void setDoorLocksHook(DoorLocks hook) { doorLocks_ = std::move(hook); }
  void setOpenLockScreensHook(OpenLockScreens hook) { openLockScreens_ = std::move(hook); }
  void setHubAccountHook(HubAccount hook) { hubAccount_ = std::move(hook); }

  // Back to the state at start (tests); the hooks are dropped too.
  void resetForTests();

 private:
  ZqNudgerModel();
  void installFinishBlock();
  void refreshCredentials();
  std::vector<std::shared_ptr<DeviceInfo>> doorLocks() const;
  void registerLock(const DeviceInfo& lock);
  void searchAnswered(const std::optional<QJsonObject>& answer,
                      const std::optional<lintel::sensor::GatewayCloudError>& error);
  void completeRegistration(const std::optional<QJsonObject>& answer,
                            const std::optional<lintel::sensor::GatewayCloudError>& error);
  static void post(const lintel::sensor::FormFields& fields, Answer done);
  static void setTags(const std::set<std::string>& tags);

  QString gatewayName_, gatewayPass_;
  bool pushPending_ = false;
  std::uint32_t pushUid_ = 0;
  SetBlock setBlock_;
  FinishBlock finishBlock_;
  DoorLocks doorLocks_;
  OpenLockScreens openLockScreens_;
  HubAccount hubAccount_;
};
