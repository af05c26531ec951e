#include "MainInterface/DetailViewControllers/Automation/SetDeviceTimerViewController.h"

#include "MainInterface/DetailTabBarViewController.h"

SetDeviceTimerViewController::SetDeviceTimerViewController(std::uint8_t type, std::weak_ptr<DeviceInfo> device,
                                                           std::weak_ptr<GroupInfo> group, QObject* parent)
    : ZqDefaultViewController(parent), type_(type) {
  if (type == 0) device_ = std::move(device);
  if (type == 1) group_ = std::move(group);
  if (auto d = device_.lock()) setTitle(QString::fromStdString(d->deviceName().value_or("")));
  if (auto g = group_.lock()) setTitle(QString::fromStdString(g->groupName().value_or("")));
}

void SetDeviceTimerViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  DetailTabBarViewController::defaultDetailTabBarViewController()->setGotTimerInfoDelegate(this);
  receiveANewTimerInformation();
}

void SetDeviceTimerViewController::receiveANewTimerInformation() {
  timers_.clear();
  if (auto d = device_.lock()) timers_ = d->timerArray();
  if (auto g = group_.lock()) timers_ = g->groupTimerArray();
  emit timerTableReloaded();
}
