// The door-viewer session model: one object for the process (sharedIndtanced()), behind every
// door-viewer screen.
//
// - Logs the viewer kit into its cloud with the gateway account's name (the distribution
//   server is the kit's distributionServer()) and tries once more after a failed login.
// - Gives the push client the tags of the saved accounts (name, name__DBAlarm, name__DBCall)
//   once per viewer session, when remote push is set up ("AppRemotePushSetted" "YES"): by
//   whichever comes second, the viewer login with a name or the push client's did-log-in.
// - Turns the kit's replies ("OSTRAONMESSAGERESULT") into the kit's models and hands each to
//   the block the waiting screen set.
// - Lays the ring panel (ConnectView) over the window when a viewer rings and drives the ring
//   sound and vibration; while the window is minimised or hidden a desktop notice (the local
//   notification centre) tells of the ring too. One call at a time: a ring during a call
//   shows nothing (the call layer declines it as busy), and a newer ring takes the panel from
//   an older one, which is declined at its viewer. Counts unread alarms (under the viewer's
//   bid) and raises the alarm, low-battery and low-storage alerts over the hub; acts on viewer
//   push payloads.
// - Owns the snapshot folder (Documents/imagePhotoPath/<uid>) and the alarm archive folders
//   in the temporary folder.
//
// Everything runs on the main thread.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/notification_center.h"
#include "platform/queues.h"
#include "platform/value.h"
#include "viewer/Call/transportapi/KitModels.h"

class ConnectView;
class DetailTabBarViewController;
namespace lintel::platform {
class ViewController;
}

class YKDiviradModel {
 public:
  static constexpr char kAppKey[] = "Qx8rTn2LwVb5HkJd7MzPy3GcEa9UsRfW";
  static constexpr char kPhotoFolderName[] = "imagePhotoPath";
  static constexpr char kZipFolderName[] = "alarmzip";
  static constexpr char kUnzipFolderName[] = "alarmunzip";
  // "%@=MessageRemind" filled with a viewer's uid.
  static QString messageRemindKey(const QString& uid) { return uid + QStringLiteral("=MessageRemind"); }

  static YKDiviradModel& sharedIndtanced();

  // ---- entry points of the application shell, the hub and the push model -------------------
  // With a name (a null text is none) while the kit is not logged in: starts the login.
  void ykDiviradLoginWithUserName(const QString& userName);
  void ykDiviradExit();
  void dealMeaagaeFromNudgerWithDic(const lintel::platform::Dictionary& payload);
  bool isForeground() const { return isForeground_; }
  void setIsForeground(bool foreground) { isForeground_ = foreground; }

  // The hub the model reads (user name, silent mode, tabs, navigation); the application's
  // hub is set by connectHubToApplication, tests set theirs.
  void setHub(DetailTabBarViewController* hub);
  DetailTabBarViewController* hub() const;
  // The last viewer push payload handed in (empty before).
  const lintel::platform::Dictionary& lastPushPayload() const { return lastPush_; }

  // ---- result blocks and state for the viewer screens ---------------------------------------
  std::function<void(std::int64_t)> loginBlock;
  std::function<void(std::shared_ptr<YKDeviceList>)> ykDeviceList;
  std::function<void(std::shared_ptr<YKDeviceInfo>)> ykDeviceInfo;
  std::function<void(std::shared_ptr<AlarmList>)> alarmList;
  std::function<void(std::shared_ptr<DoorBellList>)> visitorBlock;
  std::function<void(std::shared_ptr<Alarms>)> alarmMessage;

  std::shared_ptr<YKDeviceList> deviceList() const { return deviceList_; }
  QString userName() const { return userName_; }
  // viewer uid -> "offing" while that viewer's re-call guard runs.
  QMap<QString, QString>& videoControllerDic() { return videoControllerDic_; }
  // The ring panel made last (null once it is gone).
  ConnectView* ringPanel() const;

  // ---- folders --------------------------------------------------------------------------------
  QString getPhotoDirectryPath();
  // A free snapshot path in the viewer's folder: "yyyy-MM-dd HH:mm:ss.jpg", then "_1", "_2", …
  // Nothing for a uid that is empty, "." or "..", or holds "/".
  std::optional<QString> getPhotoPathWithUid(const QString& uid);
  static bool judgeDirectoryIsExistWithImagePath(const QString& path);
  QString getDefaultDirectoryWithDirName(const QString& name);
  QString getZipPicPathWithFileName(const QString& fileName);
  QString getUnZipPathWithFileName(const QString& name);
  // Removes the viewer's snapshot folder; refuses the uids getPhotoPathWithUid refuses.
  bool deleteAllSourcesWithUid(const QString& uid);
  static bool isSafeUid(const QString& uid);
  // The SSID of the Wi-Fi network in use (NetworkManager over the system D-Bus), or nothing.
  static std::optional<QString> fetchSSIDInfo();
  // Replaces the network look-up of fetchSSIDInfo (tests; an empty hook restores it).
  static void setFetchSSIDHookForTests(std::function<std::optional<QString>()> hook);

  // ---- the ring loop --------------------------------------------------------------------------
  void beginAlertSound();
  void closeAlertSound();
  void stopAlertSoundWithSoundID(std::uint32_t soundId);
  void triggerShake();
  void triggerSound();
  lintel::platform::ViewController* getPresentedViewController() const;

  // The kit's message handler (the model observes "OSTRAONMESSAGERESULT" with it).
  void dealTheOstraMessage(const QJsonObject& message);

  // Back to the state at start (tests); `now` replaces the clock of the snapshot names.
  void resetForTests();
  void setClockForTests(std::function<QDateTime()> now) { now_ = std::move(now); }
  // The wall clock of the viewer screens (snapshot names, the visitor log's window).
  QDateTime now() const { return now_ ? now_() : QDateTime::currentDateTime(); }

 private:
  YKDiviradModel();
  void setPushTags();
  void onPushDidLogin(const lintel::platform::Notification& n);
  void relogin(std::int64_t code);
  void incomingCall(const QJsonObject& message);
  void showRingPanel(const QString& uid, const std::optional<QString>& sid, const std::optional<QString>& userUid);
  void removeRingPanel(bool animated);
  // The desktop notice of a ring that the window cannot show (minimised or hidden).
  void raiseRingNotice(const QString& uid);
  void newAlarm(const QJsonObject& message);
  void presentAlertOverHub(const QString& title, const QString& message, const QStringList& buttons,
                           std::vector<std::function<void()>> actions);
  void openAlarmList(const QString& uid, const QString& bid, const QString& name);
  QString nameOfBid(const QString& bid) const;
  void observe();

  QPointer<QObject> hubObject_;
  lintel::platform::Dictionary lastPush_;
  std::shared_ptr<YKDeviceList> deviceList_;
  QString userName_;
  QMap<QString, QString> videoControllerDic_;
  bool isForeground_ = false;

  std::int64_t timeCount_ = 0;
  std::int64_t soundCount_ = 0;
  std::uint32_t sound_ = 0;
  QPointer<ConnectView> view_;
  bool nudgerLogin_ = false;
  bool isSetAlias_ = false;
  bool isPlaySond_ = false;
  bool ringing_ = false;  // a vibration completion is registered (one ring loop at a time)
  lintel::platform::TaskId pendingTags_ = 0;
  lintel::platform::TaskId pendingShake_ = 0;
  std::vector<lintel::platform::TaskId> pendingPushTasks_;
  std::function<QDateTime()> now_;
  lintel::platform::ScopedObserver messageObserver_;
  lintel::platform::ScopedObserver loginObserver_;
  lintel::platform::ScopedObserver loginErrorObserver_;
  lintel::platform::ScopedObserver receiveObserver_;
};
