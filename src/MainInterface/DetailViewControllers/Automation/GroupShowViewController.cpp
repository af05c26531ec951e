#include "MainInterface/DetailViewControllers/Automation/GroupShowViewController.h"

#include <QPointer>
#include <algorithm>

#include "MainInterface/DetailTabBarViewController.h"
#include "platform/queues.h"

GroupShowViewController::GroupShowViewController(QObject* parent) : ZqDefaultViewController(parent) {}

void GroupShowViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  DetailTabBarViewController::defaultDetailTabBarViewController()->setStateChangedDelegate(this);
}

void GroupShowViewController::deviceOnOffStateChanged(const std::shared_ptr<DeviceInfo>& device) {
  if (!group_ || !device) return;
  const auto& members = group_->deviceArray();
  if (std::none_of(members.begin(), members.end(), [&](const auto& m) { return m->uId() == device->uId(); })) return;
  QPointer<GroupShowViewController> self(this);
  lintel::platform::mainQueue().post([self] {
    if (self) emit self->memberTableReloaded();
  });
}
