// The hub's handling of the gateway's other reports: gateway information and the saved
// account, scenes, groups and their members, timers, tasks and task details, the user string,
// learned infrared codes and the infrared codes stored in the gateway. All on the main thread.
#include <QPointer>
#include <cstdio>
#include <string>

#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/IR/IRStudySuccessDelegate.h"
#include "MainInterface/HubInternal.h"
#include "platform/log.h"
#include "platform/user_defaults.h"

using namespace lintel::hub;
using lintel::platform::mainQueue;

// Answers from a fixed set built at compile time, so the answer for an operation never changes
// while the program runs. A new report handler needs its operation added to this set as well, or
// the hub keeps answering false for it.
bool DetailTabBarViewController::implements(Operation op) const {
  static constexpr Operations kHandled{
      Operation::GatewayInfo,          Operation::GetANewDevice,       Operation::GetASence,
      Operation::GetSenceMembers,      Operation::GetAGroup,           Operation::GetGroupMembersForGroup,
      Operation::GetDeviceState,       Operation::GetDeviceLevel,      Operation::GetDeviceHue,
      Operation::GetDeviceSat,         Operation::GetDeviceColorTemperature, Operation::GetATimerInfo,       Operation::GetUserString,
      Operation::GetNewTask,           Operation::GetTimerTasksDetails, Operation::GetDeviceTaskDetails,
      Operation::GetIRstudyData,       Operation::GetIRDataWithInfo,   Operation::GetTheSensorUpdatedDataByUid,
      Operation::LostConnect,
  };
  return kHandled.contains(op);
}

// Works in a fixed order: check the report, offer the firmware, update the saved accounts, set the
// hub's own fields, then call back.
void DetailTabBarViewController::iOSSDK_GatewayInfo(std::shared_ptr<GatewayInfo> info) {
  if (!info) return;
  const QString version = qtext(info->gatewayVersion());
  QString serial = qtext(info->gatewaySnid());
  const QString name = qtext(info->userName());
  const QString password = qtext(info->passWord());
  // Version, user name and password are all required. A report lacking one of them ends here, with
  // the saved accounts and the hub's fields untouched and no callback.
  if (version.isEmpty() || name.isEmpty() || password.isEmpty()) return;
  // Only the serial may be missing. The neighbour's current one is tried first, then the word
  // "none", so neither the record nor gtSnid_ ends up with an empty serial.
  if (serial.isEmpty() && neighbours_.currentSNID) serial = neighbours_.currentSNID();
  if (serial.isEmpty()) serial = QStringLiteral("none");

  // The firmware offer, once after start-up (and after a cancelled transfer).
  if (neighbours_.shouldUpdateGateway && neighbours_.shouldUpdateGateway()) checkFirmwareOfferForVersion(version);

  lintel::platform::Dictionary record{{"usernamekey", name.toStdString()},
                                      {"userpasskey", password.toStdString()},
                                      {"gatewayversion", version.toStdString()},
                                      {"gatewaysnid", serial.toStdString()}};
  // This is a reference, so the edits below change the shared list itself, whether or not it is
  // written out afterwards.
  lintel::platform::Array& accounts = savedAccounts();
  bool replaced = false;
  // The user name is the key, and a match has its whole record replaced where it stands. With A
  // and B saved, a report for B leaves the order A, B, while one for C gives C, A, B.
  for (auto& entry : accounts) {
    if (entry["usernamekey"].toString() == name.toStdString()) {
      entry = record;
      replaced = true;
      break;
    }
  }
  if (!replaced) accounts.insert(accounts.begin(), record);
  // Only the write to the user defaults depends on this flag. Without it the account stays in the
  // list in memory alone.
  if (remindThePasswd_) {
    lintel::platform::UserDefaults::standardUserDefaults().setObject(accounts, kSavedAccountsKey);
  }

  // The four fields are set before the callback, so whoever it reaches already reads the new
  // account from the hub.
  userName_ = name;
  passWord_ = password;
  gtVersion_ = version;
  gtSnid_ = serial;
  if (neighbours_.gatewayInfoCallBack) neighbours_.gatewayInfoCallBack();
}

void DetailTabBarViewController::iOSSDK_GetASence(std::shared_ptr<SenceInfo> sence) {
  // The two localized names are looked up here and handed to the model as plain strings. The scene
  // table is reloaded only when the model says the scene was added.
  const bool added = model_.addScene(std::move(sence), localized("sceneallon").toStdString(),
                                     localized("scenealloff").toStdString());
  if (added) scheduleCoalescedReload("SceneViewController", "reloadSceneTableView");
}

void DetailTabBarViewController::iOSSDK_Get(std::int32_t count, std::uint16_t senceID,
                                            const std::vector<std::shared_ptr<SenceData>>& members) {
  model_.setSceneMembers(count, senceID, members);
}

void DetailTabBarViewController::iOSSDK_GetAGroup(std::shared_ptr<GroupInfo> group) {
  if (model_.addGroup(std::move(group))) scheduleCoalescedReload("GroupViewController", "reloadGroupTableView");
}

void DetailTabBarViewController::iOSSDK_GetGroupMembersForGroup(std::uint16_t groupID,
                                                                const std::vector<std::uint32_t>& uids,
                                                                std::int32_t count) {
  std::string line = "ios_GroupMember_CallBack---groupID:" + std::to_string(groupID) + ",num:" + std::to_string(count) +
                     ",uids:";
  // The count comes separately from the vector, so the log loop is held to the smaller of the two:
  // a count of 5 with 3 uids prints 3, and a count below 1 prints none. The model still receives
  // the count as reported.
  const std::size_t n = count < 1 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(count), uids.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Four digits are a minimum width, not a limit. A full 32-bit uid takes eight, which with the
    // prefix, the space and the terminator makes 12 characters.
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04x ", uids[i]);
    line += hex;
  }
  LINTEL_LOGD("hub", "%s", line.c_str());
  // Counts only the member lists that the model accepted.
  if (model_.setGroupMembers(groupID, uids, count)) ++groupMemberCallBackCount_;
}

void DetailTabBarViewController::iOSSDK_GetATimerInfo(std::shared_ptr<TimerInfo> timer) {
  // Stored before the delegate is looked at, so the timer is kept even when no timer list is open.
  model_.storeTimer(timer);
  // With a timer list open, each report has its notice 1.5 s later, to whichever timer list
  // is open then.
  if (!gotTimerInfoDelegate()) return;
  // The hub may be destroyed during the wait; the QPointer is null then and the notice is dropped.
  QPointer<DetailTabBarViewController> self(this);
  mainQueue().postAfter(kReloadDelay, [self] {
    if (!self) return;
    if (auto* delegate = self->gotTimerInfoDelegate()) delegate->receiveANewTimerInformation();
  });
}

void DetailTabBarViewController::iOSSDK_GetUserString(const lintel::gateway::Text& text) { useString_ = qtext(text); }

void DetailTabBarViewController::iOSSDK_GetNewTask(std::shared_ptr<TaskInfo> task) { model_.addTask(std::move(task)); }

void DetailTabBarViewController::iOSSDK_GetTimerTasksDetails(std::shared_ptr<TaskTimerAction> task) {
  // requestTaskDetails sets this counter to zero before a round of requests, so it counts the
  // details the model has taken since then, of timer and device tasks together.
  if (model_.storeTimerTaskDetail(task)) ++taskDetailCallBackCount_;
}

void DetailTabBarViewController::iOSSDK_GetDeviceTaskDetails(std::shared_ptr<TaskDeviceAction> task) {
  // The model answers with the device the task belongs to. Without one, the detail is not counted
  // and the sensor screen is not told.
  auto device = model_.storeDeviceTaskDetail(task);
  if (!device) return;
  ++taskDetailCallBackCount_;
  if (auto* delegate = sensorDelegate()) delegate->sensorDeviceTaskComeWithSensor(device, task);
}

void DetailTabBarViewController::iOSSDK_GetIRstudyData(std::int32_t totalLength, std::int32_t IRCurLen,
                                                       const lintel::platform::Data& IRData) {
  std::string bytes;
  // The same bound as for group members: a negative length prints nothing, and one beyond the data
  // stops at its end. It serves the log only, as the delegate gets both lengths unchanged.
  const std::size_t n = IRCurLen < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(IRCurLen), IRData.size());
  for (std::size_t i = 0; i < n; ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02x ", IRData[i]);
    bytes += hex;
  }
  LINTEL_LOGD("hub", "learned infrared code: %s", bytes.c_str());
  if (!neighbours_.IRStudyDelegate) return;
  // Held weakly so that the pending call does not keep the screen alive. It is tested now to avoid
  // a useless post and locked again when the call runs, since the screen may close in between.
  std::weak_ptr<IRStudySuccessDelegate> target = neighbours_.IRStudyDelegate();
  if (target.expired()) return;
  // The data is captured by copy because the reference is only good during this call.
  mainQueue().post([target, totalLength, IRCurLen, IRData] {
    if (auto delegate = target.lock()) delegate->studySuccessWithDelaultLen(totalLength, IRCurLen, IRData);
  });
}

void DetailTabBarViewController::iOSSDK_GetIRDataWithInfo(std::shared_ptr<IRDataInfo> info) {
  if (!info) return;
  // The pointer is moved away here, so info must not be used below. Storing comes first so that
  // the delegate, called next, finds the new code in the model.
  model_.storeIRData(std::move(info));
  if (auto* delegate = gatewayIRDataDelegate()) delegate->updateTheGatewayData();
  // Logs the complete stored list at each report, not just the code that arrived.
  for (const auto& e : model_.allTheIRDataArray()) {
    LINTEL_LOGD("hub", "网关红外数据:ID:%d name:%s UID:%d", e->IRDataID(), e->IRDataName().value_or("").c_str(),
                static_cast<int>(e->deviceUID()));
  }
}
