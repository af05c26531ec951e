// The remote and key-learning screens of the infrared device types, by the initialisers the
// device screens open them with:
// - (room, index of the device in the room, transponder, NO): the remote of a saved device;
// - (room, transponder, YES): learning a new device of the class's type (initStudy...).
// The air conditioner's remote (room, index, transponder) has a header of its own.
// For now each is a titled screen that keeps its arguments; the learning itself comes later.
#pragma once

#include <cstddef>
#include <memory>

#include "MainInterface/DetailViewControllers/IR/Study/IRStudyAirConditionViewController.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyScreen.h"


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

#include "MainInterface/DetailViewControllers/IR/Study/IRStudyTelevisionViewController.h"
