// The hub's sensor-report handling: every attribute report of a sensor or door lock, from
// the device's reading to notices, lock records, badges and the screens that listen.
//
// Sensors are decoded by the kind tables of SensorReportRules; door locks (device id 10) here:
// - basic 0x0000/0x0012: activation window opened (value 1) or ended, controllable = (1);
// - power 0x0001/0x0021: battery percent (value x 0.5); at 25 or less a low-voltage record,
//   notice and red alert;
// - alarm 0x0009/0xF0F5: an alarm record, badge, notice and alert for a known code;
// - event 0x0101/0xF0F5, 12 or 13 bytes: the user named, the record by the lock text table,
//   badge, notice (and a red alert under duress); every event report, whatever its length,
//   then reaches the lock screens.
// Report bytes are read only inside what was received.
#include <QPointer>

#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockTools.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockRecordText.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockStateModel.h"
#include "MainInterface/HubInternal.h"
#include "MainInterface/SensorReportRules.h"
#include "platform/log.h"
#include "platform/strings.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/user_defaults.h"

using lintel::platform::Data;
using lintel::platform::Dictionary;
using lintel::platform::mainQueue;
namespace rules = lintel::sensorreport;

namespace {

constexpr std::uint16_t kDoorLock = 0x000A;
constexpr char kDeviceTab[] = "DeviceViewController";
constexpr char kReloadDevices[] = "reloadDeviceTableView";

QString q(const std::string& s) { return QString::fromStdString(s); }
// The uid is written as a signed number, so 0xFFFFFFFF becomes "-1". Activation windows are opened
// and removed under this text, and both sides must build it here or a removal would miss its
// window.
std::string uidText(std::uint32_t uid) { return std::to_string(static_cast<std::int32_t>(uid)); }
// A device without a name gives an empty string, and its notices then begin with "[]".
QString nameOf(const DeviceInfo& d) { return q(d.deviceName().value_or(std::string())); }

// The report bytes of a character-string attribute ("data"), if the report has them.
const Data* reportBytes(const Dictionary& data) {
  // The pointer returned leads into the caller's dictionary and holds only while that dictionary
  // lives unchanged. Null means the entry is absent or of another type.
  auto it = data.find("data");
  return it != data.end() && it->second.isData() ? &it->second.data() : nullptr;
}

}  // namespace

// Notes the report's cluster and attribute on the device, sends it down the lock or the sensor
// path, then runs closing steps common to both. A uid the model does not know ends the handling
// early.
void DetailTabBarViewController::iOSSDK_GetTheSensorUpdatedDataByUid(std::uint32_t uid, const Dictionary& data,
                                                                     std::uint16_t clusterID, std::uint16_t attribID) {
  // The mute switch decides whether the notices of this report sound or vibrate.
  isMuted(lintel::platform::UserDefaults::standardUserDefaults().boolForKey(kMuteSwitchKey));
  auto d = model_.deviceByUid(uid);
  if (!d) return;
  // The zero for a missing number serves the log line only. lockReport reads the number again as
  // an optional, because there a missing value and a zero can mean different things.
  const std::int32_t number = rules::reportNumber(data).value_or(0);
  LINTEL_LOGD("sensor", "传感器数据: deviceiID:0x%04x zoneType:0x%04x uid:%d  data:%d  clusterid:%d   attribid:%d",
              d->deviceId(), d->zoneType(), static_cast<int>(uid), number, clusterID, attribID);
  // Set before the decoding and before the screens are called, since those receive the device
  // itself and can read from it which attribute was reported.
  d->setClusterId(clusterID);
  d->setAttribID(attribID);

  if (d->deviceId() == kDoorLock) {
    lockReport(d, data, clusterID, attribID);
  } else {
    // The rules only decide; the hub carries out the result, raising the notices in the order
    // given and redrawing the device tab if the zone type changed.
    const rules::Outcome outcome = rules::decodeSensorReport(*d, data, clusterID, attribID);
    for (const rules::Notice& n : outcome.notices) notify(d, q(n.text), n.type);
    if (outcome.zoneTypeChanged) reloadSelectedTabNow(kDeviceTab, kReloadDevices);
  }

  // Closing steps.
  if (d->deviceStatus() == 0) {
    // Any report from a known device proves it is reachable, so one marked offline comes back
    // online here. Locks get this too, because an early return in lockReport only leads back to
    // these steps.
    d->setDeviceStatus(1);
    reloadSelectedTabNow(kDeviceTab, kReloadDevices);
  }
  if (sensorDelegate()) {
    // The screen is told in a later turn of the main queue, after this handler has finished. Hub
    // and delegate are both looked up again then, as either may be gone; the captured shared
    // pointer keeps the device alive.
    QPointer<DetailTabBarViewController> self(this);
    mainQueue().post([self, d] {
      if (!self) return;
      if (auto* delegate = self->sensorDelegate()) delegate->sensorDataComeWithSensor(d);
    });
  }
}

void DetailTabBarViewController::notify(const std::shared_ptr<DeviceInfo>& device, const QString& text, unsigned type) {
  if (neighbours_.addLocalNotification) neighbours_.addLocalNotification(text, type, device);
}

void DetailTabBarViewController::showAlertViewWithTitle(const QString& title, const std::optional<QString>& message) {
  // No message means no alert. An empty string still counts as a message and is shown.
  if (!message) return;
  auto* alert = new lintel::platform::AlertView(title, *message, nullptr,
                                               QString::fromStdString(lintel::platform::localizedString("sure")));
  alert->setTextColor(Qt::red);
  alert->show();
}

// Each branch answers to one exact pair of cluster and attribute; a report with another pair
// changes nothing here. Number and bytes are both fetched up front, and each branch checks the one
// it needs.
void DetailTabBarViewController::lockReport(const std::shared_ptr<DeviceInfo>& lock, const Dictionary& data,
                                            std::uint16_t clusterID, std::uint16_t attribID) {
  const std::uint32_t uid = lock->uId();
  const std::optional<std::int32_t> number = rules::reportNumber(data);
  const Data* bytes = reportBytes(data);
  auto& window = LockStateModel::sharedInstanced();

  if (clusterID == 0x0000 && attribID == 0x0012) {
    // A report without a number counts as 0 and so ends the activation window, just as any value
    // other than 1 does.
    const std::int32_t n = number.value_or(0);
    LINTEL_LOGI("doorlock", "_____________%d   _____%d___", static_cast<int>(uid), n);
    if (n == 1) window.lockBeginActivityWithDeviceUid(uidText(uid));
    else window.removeDeviceActivationTimeWithUid(uidText(uid));
    if (auto* delegate = doorLockInfoDelegate()) delegate->doorLock(uid, n == 1);
    return;
  }

  if (clusterID == 0x0001 && attribID == 0x0021) {
    // Here a missing number must not become 0, which would read as an empty battery and raise the
    // low-voltage alarm.
    if (!number) return;
    // The value counts half percents. 51 gives 25.5: the delegate gets 25, cut to a whole number,
    // but no alarm follows because the comparison uses the uncut value. 50 gives exactly 25 and
    // does raise it.
    const double percent = *number * 0.5;
    if (auto* delegate = doorLockInfoDelegate()) delegate->doorLockBatteryPower(uid, static_cast<std::int64_t>(percent));
    if (percent <= 25) {
      // Nothing remembers an earlier alarm, so each report at or below the limit gives a new
      // record, notice and alert. Unlike the alarms that go through recordLockAlarm, this one
      // leaves the badge alone.
      const std::string text = lintel::platform::localizedString("LowVoltageAlarm");
      notify(lock, QStringLiteral("[%1] %2").arg(nameOf(*lock), q(text)), rules::kNoticeAlarm);
      showAlertViewWithTitle(nameOf(*lock), q(text));
      DoorLockTools::defaultTools().saveDoorLockAlarmReportWithDevice(*lock, text);
      if (auto* delegate = doorLockRefreshDelegate()) delegate->doorLockIsRefresh(uid, true);
    }
    LINTEL_LOGI("doorlock", "电量上报,当前电量为：%f%%", percent);
    return;
  }

  if (clusterID == 0x0009 && attribID == 0xF0F5) {
    // The alarm code is the third byte, so anything shorter is dropped before it is read.
    if (!bytes || bytes->size() < 3) return;
    const std::optional<std::string> text = lintel::doorlock::lockAlarmText((*bytes)[2]);
    // A code without a text stops here: nothing is recorded and the lock screens are not told
    // either.
    if (!text) return;
    recordLockAlarm(lock, *text, QStringLiteral("[%1] %2").arg(nameOf(*lock), q(*text)), q(*text));
    // The lock screens are called after the record is saved, so a refresh can already find it.
    if (auto* delegate = doorLockInfoDelegate()) delegate->doorLockReportDataClusterAttrib(uid, *bytes, 0x0009, 0xF0F5);
    if (auto* delegate = doorLockRefreshDelegate()) delegate->doorLockIsRefresh(uid, true);
    return;
  }

  if (clusterID == 0x0101 && attribID == 0xF0F5) {
    if (!bytes) return;
    // This length test is what lockEventReport relies on: it reads the bytes at 2 to 5 without
    // checking again.
    if (bytes->size() == 12 || bytes->size() == 13) lockEventReport(lock, *bytes);
    if (auto* delegate = doorLockInfoDelegate()) delegate->doorLockReportDataClusterAttrib(uid, *bytes, 0x0101, 0xF0F5);
    if (auto* delegate = doorLockRefreshDelegate()) delegate->doorLockIsRefresh(uid, true);
  }
}

// Turns one event into a user, a text and a record. It needs 12 or 13 bytes, and the caller must
// have made sure of that.
void DetailTabBarViewController::lockEventReport(const std::shared_ptr<DeviceInfo>& lock, const Data& bytes) {
  auto& tools = DoorLockTools::defaultTools();
  const std::uint8_t source = bytes[2], kind = bytes[3];
  // The user number is stored low byte first: 0x2C followed by 0x01 gives 0x012C, which is user
  // 300. Its decimal text is the key for the lookup below.
  const auto user = static_cast<std::uint16_t>(bytes[4] | bytes[5] << 8);
  const std::string u = std::to_string(user);
  Dictionary users;
  // Fills the local dictionary with the lock's users. If this user is not in it, the nickname
  // stays unset, which recordLockEvent handles by showing the number.
  tools.addMissingUsers(*lock, {u}, &users);
  std::optional<std::string> nickname;
  if (auto it = users.find(u); it != users.end()) nickname = it->second.toString();
  // Set even without a nickname, to a null string, so the name from an earlier event does not stay
  // beside the new user number.
  setUserNickName(nickname ? q(*nickname) : QString());
  setUserStr(q(u));

  // A remote operation ends the activation window of this lock, under the same uid text that
  // opened it.
  if (kind == lintel::doorlock::kLockKindOperation && source == lintel::doorlock::kLockSourceRemote)
    LockStateModel::sharedInstanced().removeDeviceActivationTimeWithUid(uidText(lock->uId()));

  // Only the 13-byte form carries flags, in its last byte; the 12-byte form has no index 12 and
  // counts as having none set.
  const std::uint8_t flags = bytes.size() == 13 ? bytes[12] : 0;
  const lintel::doorlock::LockEventText t =
      lintel::doorlock::lockEventText(kind, source, user, flags, lintel::doorlock::LockRoad::Live);
  // A text that is neither operation nor alarm leaves no record, badge or notice, though
  // lockReport still passes the bytes to the lock screens.
  if (t.isOperation()) {
    recordLockEvent(lock, u, t.text, t.duress, nickname);
  } else if (t.isAlarm()) {
    // The saved record keeps the text from the table, while notice and alert use one of two
    // general wordings: one for an illegal card, the other for the remaining alarms.
    const bool card = kind == lintel::doorlock::kLockKindIllegalCard;
    const QString what =
        QString::fromStdString(lintel::platform::localizedString(card ? "lockIllegalCard" : "historyIllegalOperation"));
    recordLockAlarm(lock, t.text, QStringLiteral("[%1] %2").arg(nameOf(*lock), what), what);
  }
}

void DetailTabBarViewController::recordLockEvent(const std::shared_ptr<DeviceInfo>& lock, const std::string& userID,
                                                 const std::string& text, bool duress,
                                                 const std::optional<std::string>& nickname) {
  // Under duress the alert names the user (the number when the user has no nickname).
  if (duress) showAlertViewWithTitle(nameOf(*lock), QStringLiteral("%1(%2)").arg(q(text), q(nickname.value_or(userID))));
  // The order matters: the record is saved and the badge number set before the badge delegate is
  // called, so the view it refreshes can show the new state. The record takes the user number, not
  // the nickname.
  DoorLockTools::defaultTools().saveDoorLockOpenReportWithDevice(*lock, userID, text, duress);
  setBadgeNumberWithDeviceInfo(*lock);
  if (auto* delegate = deviceBadgeNumberDelegate()) delegate->refreshBadgeViewWithDeviceInfo(lock);
  // Duress changes the type of the notice as well, from a state report to an alarm.
  notify(lock, QStringLiteral("[%1]- %2").arg(nameOf(*lock), q(text)),
         duress ? rules::kNoticeAlarm : rules::kNoticeStateReport);
}

void DetailTabBarViewController::recordLockAlarm(const std::shared_ptr<DeviceInfo>& lock, const std::string& alarm,
                                                 const QString& notice, const QString& alertMessage) {
  // Follows the same order as recordLockEvent, but always with an alarm notice and an alert. The
  // three texts are separate so that record, notice and alert can each be worded differently.
  DoorLockTools::defaultTools().saveDoorLockAlarmReportWithDevice(*lock, alarm);
  setBadgeNumberWithDeviceInfo(*lock);
  if (auto* delegate = deviceBadgeNumberDelegate()) delegate->refreshBadgeViewWithDeviceInfo(lock);
  notify(lock, notice, rules::kNoticeAlarm);
  showAlertViewWithTitle(nameOf(*lock), alertMessage);
}

void DetailTabBarViewController::alertViewClickedButtonAtIndex(lintel::platform::AlertView*, int buttonIndex) {
  // Buttons 1 to 3 become chooser items 0 to 2. The lower bound also guards the subtraction: index
  // 0 would turn into 255 in the unsigned byte.
  if (buttonIndex < 1 || buttonIndex > 3 || !neighbours_.makeMainItemChooser || !navigationController()) return;
  // The factory may return null, in which case nothing is pushed.
  if (auto* chooser = neighbours_.makeMainItemChooser(static_cast<std::uint8_t>(buttonIndex - 1)))
    navigationController()->pushViewController(chooser, true);
}
