// The base of the remote and learning screens: the room, the device's index in it (use mode),
// the transponder and the mode they were opened with.
#pragma once

#include <cstddef>
#include <memory>

#include "MainInterface/DetailViewControllers/IR/Data/IRDeviceInformation.h"
#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayModels.h"

class IRStudyScreen : public ZqDefaultViewController {
  Q_OBJECT
 public:
  const std::shared_ptr<IRSceneInfo>& theIRSceneInfo() const { return room_; }
  // The device's index in the room (use mode); -1 when learning a new device.
  std::ptrdiff_t index() const { return index_; }
  std::shared_ptr<DeviceInfo> theDeviceInfo() const { return transponder_.lock(); }
  bool isCreate() const { return isCreate_; }

 protected:
  IRStudyScreen(const char* titleKey, std::shared_ptr<IRSceneInfo> room, std::ptrdiff_t index,
                const std::shared_ptr<DeviceInfo>& transponder, bool isCreate);

 private:
  std::shared_ptr<IRSceneInfo> room_;
  std::ptrdiff_t index_ = -1;
  std::weak_ptr<DeviceInfo> transponder_;
  bool isCreate_ = false;
};
