// The timer list of a device (type 0) or a group (type 1). While shown it is the hub's
// timer delegate and reloads its list from the model's timers on each notice.
#pragma once

#include <memory>
#include <vector>

#include "MainInterface/HubDelegates.h"
#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayModels.h"

class SetDeviceTimerViewController : public ZqDefaultViewController, public GotTimerInfoDelegate {
  Q_OBJECT
 public:
  // initWithType:object: `object` is a DeviceInfo for type 0, a GroupInfo for type 1 (both kept
  // weakly); any other type keeps neither.
  SetDeviceTimerViewController(std::uint8_t type, std::weak_ptr<DeviceInfo> device, std::weak_ptr<GroupInfo> group,
                               QObject* parent = nullptr);

  void viewWillAppear(bool animated) override;
  void receiveANewTimerInformation() override;
  // The timers the list shows, as last reloaded.
  const std::vector<std::shared_ptr<TimerInfo>>& timers() const { return timers_; }

 signals:
  void timerTableReloaded();

 private:
  std::uint8_t type_;
  std::weak_ptr<DeviceInfo> device_;
  std::weak_ptr<GroupInfo> group_;
  std::vector<std::shared_ptr<TimerInfo>> timers_;
};
