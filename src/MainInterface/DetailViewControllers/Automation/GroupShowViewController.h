// The group control screen. While shown it is the hub's state-change delegate (on/off only)
// and reloads its member table when a member's state changes.
#pragma once

#include <memory>

#include "MainInterface/HubDelegates.h"
#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayModels.h"

class GroupShowViewController : public ZqDefaultViewController, public DeviceStateChangedDelegate {
  Q_OBJECT
 public:
  explicit GroupShowViewController(QObject* parent = nullptr);

  void setGroupInformation(std::shared_ptr<GroupInfo> group) { group_ = std::move(group); }
  const std::shared_ptr<GroupInfo>& groupInformation() const { return group_; }

  void viewWillAppear(bool animated) override;
  void deviceOnOffStateChanged(const std::shared_ptr<DeviceInfo>& device) override;

 signals:
  void memberTableReloaded();

 private:
  std::shared_ptr<GroupInfo> group_;
};
