#include "MainInterface/DetailViewControllers/Sensor/ZqNudgerModel.h"

#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "gateway/GatewayModels.h"
#include "platform/log.h"

using namespace lintel::platform;

ZqNudgerModel& ZqNudgerModel::sharedInstanced() {
  static ZqNudgerModel* model = new ZqNudgerModel;  // lives for the process
  return *model;
}

void ZqNudgerModel::dealRomoteMessageWithDic(const Dictionary& payload) {
  auto vendorIt = payload.find("vendor");
  std::string vendor = vendorIt == payload.end() ? std::string() : vendorIt->second.toString();
  if (vendor == "Torvim") {
    auto uuid = payload.find("uuid");
    pushPending_ = true;
    pushUid_ = uuid == payload.end() ? 0 : static_cast<std::uint32_t>(uuid->second.toInteger());
    if (!doorLocks_) return;
    for (const auto& lock : doorLocks_()) {
      if (lock && lock->uId() == pushUid_) {
        searchPushDeviceWithDevice(lock);
        return;
      }
    }
  } else if (vendor == "Ostra") {
    YKDiviradModel::sharedIndtanced().dealMeaagaeFromNudgerWithDic(payload);
  }
}

void ZqNudgerModel::searchPushDeviceWithDevice(const std::shared_ptr<DeviceInfo>& device) {
  if (!device || !pushPending_ || device->uId() != pushUid_) return;
  pushPending_ = false;
  mainQueue().postAfter(Millis(500), [this, device] {
    if (openLockScreens_) openLockScreens_(device);
  });
}

void ZqNudgerModel::searchDeviceIsSetPush() { LINTEL_LOGI("push", "push settings query: not sent (no cloud client yet)"); }

void ZqNudgerModel::setAllDevicePush() { LINTEL_LOGI("push", "lock push registration: not sent (no cloud client yet)"); }

void ZqNudgerModel::removeAllDevicePush() {
  LINTEL_LOGI("push", "account push removal: not sent (no cloud client yet)");
}

void ZqNudgerModel::removeLockPushWithUserName(const QString& userName, const QString& passWord) {
  (void)passWord;
  LINTEL_LOGI("push", "push removal for %s: not sent (no cloud client yet)", userName.toUtf8().constData());
}

void ZqNudgerModel::resetForTests() { *this = ZqNudgerModel(); }
