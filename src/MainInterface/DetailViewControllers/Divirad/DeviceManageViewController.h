// A door viewer's settings. So far only what the viewer's page sets.
#pragma once

#include <memory>

#include "app/ZqDefaultViewController.h"
#include "viewer/Call/transportapi/KitModels.h"

class DeviceManageViewController : public ZqDefaultViewController {
  Q_OBJECT
 public:
  explicit DeviceManageViewController(QObject* parent = nullptr);
  const QString& deviceBid() const { return deviceBid_; }
  void setDeviceBid(const QString& v) { deviceBid_ = v; }
  const std::shared_ptr<YKDeviceInfo>& deviceIf() const { return deviceIf_; }
  void setDeviceIf(const std::shared_ptr<YKDeviceInfo>& v) { deviceIf_ = v; }
  const QString& deviceName() const { return deviceName_; }
  void setDeviceName(const QString& v) { deviceName_ = v; }
  const QString& deviceNum() const { return deviceNum_; }
  void setDeviceNum(const QString& v) { deviceNum_ = v; }
  const QString& deviceUid() const { return deviceUid_; }
  void setDeviceUid(const QString& v) { deviceUid_ = v; }

 private:
  QString deviceBid_;
  std::shared_ptr<YKDeviceInfo> deviceIf_;
  QString deviceName_;
  QString deviceNum_;
  QString deviceUid_;
};
