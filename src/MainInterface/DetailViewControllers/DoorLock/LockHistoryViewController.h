// The record list of one device: lock records (history type 8) for a door lock (device id
// 10), otherwise the first history type of the device's own list (0 until the device
// history types are listed here). It starts on page 1. The list and its loading from the
// cloud come with the door-lock screens; this screen holds its device, type and page.
#pragma once

#include <memory>

#include "app/ZqDefaultViewController.h"

class DeviceInfo;

class LockHistoryViewController : public ZqDefaultViewController {
  Q_OBJECT
 public:
  static constexpr std::uint16_t kDoorLockDeviceId = 10;
  static constexpr unsigned kLockOperationsHistory = 8;

  explicit LockHistoryViewController(std::shared_ptr<DeviceInfo> device = nullptr, QObject* parent = nullptr);
  static LockHistoryViewController* initWithDevice(std::shared_ptr<DeviceInfo> device);

  void setCurrentDeviceInfo(std::shared_ptr<DeviceInfo> device) { device_ = std::move(device); }
  const std::shared_ptr<DeviceInfo>& currentDeviceInfo() const { return device_; }
  unsigned historyType() const { return historyType_; }
  int page() const { return page_; }

 private:
  std::shared_ptr<DeviceInfo> device_;
  unsigned historyType_ = 0;
  int page_ = 1;
};
