// The remote and key-learning screens of the infrared device types, by the initialisers the
// device screens open them with:
// - (room, index of the device in the room, transponder, NO): the remote of a saved device;
// - (room, transponder, YES): learning a new device of the class's type (initStudy...).
// The air conditioner's remote takes (room, index, transponder) only.
// For now each is a titled screen that keeps its arguments; the learning itself comes later.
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

class IRStudyAirConditionViewController : public IRStudyScreen {
  Q_OBJECT
 public:
  // initWithIRSceneInfo:index:andIRDeviceInfo:
  IRStudyAirConditionViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index,
                                    const std::shared_ptr<DeviceInfo>& transponder);
};
class IRStudyDVDViewController : public IRStudyScreen {
 public:
  // initWithIRSceneInfo:index:andIRDeviceInfo:isCreate:
  IRStudyDVDViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index, const std::shared_ptr<DeviceInfo>& transponder,
      bool isCreate);
  // initStudyWithIRSceneInfo:andIRDeviceInfo:isCreate:
  IRStudyDVDViewController(std::shared_ptr<IRSceneInfo> room, const std::shared_ptr<DeviceInfo>& transponder, bool isCreate);
};
class IRStudyFanViewController : public IRStudyScreen {
 public:
  // initWithIRSceneInfo:index:andIRDeviceInfo:isCreate:
  IRStudyFanViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index, const std::shared_ptr<DeviceInfo>& transponder,
      bool isCreate);
  // initStudyWithIRSceneInfo:andIRDeviceInfo:isCreate:
  IRStudyFanViewController(std::shared_ptr<IRSceneInfo> room, const std::shared_ptr<DeviceInfo>& transponder, bool isCreate);
};
class IRStudySetTopBoxViewController : public IRStudyScreen {
 public:
  // initWithIRSceneInfo:index:andIRDeviceInfo:isCreate:
  IRStudySetTopBoxViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index, const std::shared_ptr<DeviceInfo>& transponder,
      bool isCreate);
  // initStudyWithIRSceneInfo:andIRDeviceInfo:isCreate:
  IRStudySetTopBoxViewController(std::shared_ptr<IRSceneInfo> room, const std::shared_ptr<DeviceInfo>& transponder, bool isCreate);
};
class IRStudyProjectorViewController : public IRStudyScreen {
 public:
  // initWithIRSceneInfo:index:andIRDeviceInfo:isCreate:
  IRStudyProjectorViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index, const std::shared_ptr<DeviceInfo>& transponder,
      bool isCreate);
  // initStudyWithIRSceneInfo:andIRDeviceInfo:isCreate:
  IRStudyProjectorViewController(std::shared_ptr<IRSceneInfo> room, const std::shared_ptr<DeviceInfo>& transponder, bool isCreate);
};
class IRStudyTelevisionViewController : public IRStudyScreen {
 public:
  // initWithIRSceneInfo:index:andIRDeviceInfo:isCreate:
  IRStudyTelevisionViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index, const std::shared_ptr<DeviceInfo>& transponder,
      bool isCreate);
  // initStudyWithIRSceneInfo:andIRDeviceInfo:isCreate:
  IRStudyTelevisionViewController(std::shared_ptr<IRSceneInfo> room, const std::shared_ptr<DeviceInfo>& transponder, bool isCreate);
};
class IRStudyELampViewController : public IRStudyScreen {
 public:
  // initWithIRSceneInfo:index:andIRDeviceInfo:isCreate:
  IRStudyELampViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index, const std::shared_ptr<DeviceInfo>& transponder,
      bool isCreate);
  // initStudyWithIRSceneInfo:andIRDeviceInfo:isCreate:
  IRStudyELampViewController(std::shared_ptr<IRSceneInfo> room, const std::shared_ptr<DeviceInfo>& transponder, bool isCreate);
};
class IRStudyTheCustomViewController : public IRStudyScreen {
 public:
  // initWithIRSceneInfo:index:andIRDeviceInfo:isCreate:
  IRStudyTheCustomViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index, const std::shared_ptr<DeviceInfo>& transponder,
      bool isCreate);
  // initStudyWithIRSceneInfo:andIRDeviceInfo:isCreate:
  IRStudyTheCustomViewController(std::shared_ptr<IRSceneInfo> room, const std::shared_ptr<DeviceInfo>& transponder, bool isCreate);
};
