#include "MainInterface/DetailViewControllers/DoorLock/LockHistoryViewController.h"

#include "gateway/GatewayModels.h"
#include "platform/strings.h"

LockHistoryViewController::LockHistoryViewController(std::shared_ptr<DeviceInfo> device, QObject* parent)
    : ZqDefaultViewController(parent), device_(std::move(device)) {
  historyType_ = device_ && device_->deviceId() == kDoorLockDeviceId ? kLockOperationsHistory : 0;
  setTitle(QString::fromStdString(lintel::platform::localizedString("historyRecord")));
}

LockHistoryViewController* LockHistoryViewController::initWithDevice(std::shared_ptr<DeviceInfo> device) {
  return new LockHistoryViewController(std::move(device));
}
