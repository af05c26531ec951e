// The brand and model choice of one infrared device type, from which the user reaches the
// code-set matching screen of the type. For now a titled screen that keeps its arguments.
#pragma once

#include <memory>

#include "MainInterface/DetailViewControllers/IR/Data/IRDeviceInformation.h"
#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayModels.h"

class IRMatchTrademarkViewController : public ZqDefaultViewController {
  Q_OBJECT
 public:
  // initWithIRDeviceType:andTheIRSceneInfo:theDeviceInfo: (device type 0 to 6, the room that
  // receives the device, the transponder)
  IRMatchTrademarkViewController(std::int64_t type, std::shared_ptr<IRSceneInfo> room,
                                 const std::shared_ptr<DeviceInfo>& transponder);

  std::int64_t deviceType() const { return type_; }
  const std::shared_ptr<IRSceneInfo>& theIRSceneInfo() const { return room_; }
  std::shared_ptr<DeviceInfo> theDeviceInfo() const { return transponder_.lock(); }

 private:
  std::int64_t type_;
  std::shared_ptr<IRSceneInfo> room_;
  std::weak_ptr<DeviceInfo> transponder_;
};
