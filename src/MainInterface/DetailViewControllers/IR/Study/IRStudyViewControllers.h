// The remote and key-learning screens of the infrared device types, by the initialisers the
// device screens open them with:
// - (room, index of the device in the room, transponder, NO): the remote of a saved device;
// - (room, transponder, YES): learning a new device of the class's type (initStudy...).
// The air conditioner's remote (room, index, transponder) has a header of its own.
#pragma once

#include <cstddef>
#include <memory>

#include "MainInterface/DetailViewControllers/IR/Study/IRStudyAirConditionViewController.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyRemoteViewController.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyScreen.h"


// The DVD player's remote and key learning: 19 keys (tags 1 to 19) and "complete" (tag 30).
class IRStudyDVDViewController : public IRStudyRemoteViewController {
  Q_OBJECT
 public:
  // initWithIRSceneInfo:index:andIRDeviceInfo:isCreate:
  IRStudyDVDViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index,
                           const std::shared_ptr<DeviceInfo>& transponder, bool isCreate);
  // initStudyWithIRSceneInfo:andIRDeviceInfo:isCreate:
  IRStudyDVDViewController(std::shared_ptr<IRSceneInfo> room, const std::shared_ptr<DeviceInfo>& transponder,
                           bool isCreate);
};
// The fan's remote and key learning: 22 keys (tags 1 to 22) and "complete" (tag 30).
class IRStudyFanViewController : public IRStudyRemoteViewController {
  Q_OBJECT
 public:
  // initWithIRSceneInfo:index:andIRDeviceInfo:isCreate:
  IRStudyFanViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index,
                           const std::shared_ptr<DeviceInfo>& transponder, bool isCreate);
  // initStudyWithIRSceneInfo:andIRDeviceInfo:isCreate:
  IRStudyFanViewController(std::shared_ptr<IRSceneInfo> room, const std::shared_ptr<DeviceInfo>& transponder,
                           bool isCreate);
};
// The set-top box's remote and key learning, also the remote of saved IP set-top boxes: 23 keys
// (tags 1 to 23) and "complete" (tag 30); a device learned here is always a set-top box (type 5).
class IRStudySetTopBoxViewController : public IRStudyRemoteViewController {
  Q_OBJECT
 public:
  // initWithIRSceneInfo:index:andIRDeviceInfo:isCreate:
  IRStudySetTopBoxViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index,
                           const std::shared_ptr<DeviceInfo>& transponder, bool isCreate);
  // initStudyWithIRSceneInfo:andIRDeviceInfo:isCreate:
  IRStudySetTopBoxViewController(std::shared_ptr<IRSceneInfo> room, const std::shared_ptr<DeviceInfo>& transponder,
                           bool isCreate);
};
// The projector's remote and key learning: 22 keys (tags 1 to 22) and "complete" (tag 30).
class IRStudyProjectorViewController : public IRStudyRemoteViewController {
  Q_OBJECT
 public:
  // initWithIRSceneInfo:index:andIRDeviceInfo:isCreate:
  IRStudyProjectorViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index,
                           const std::shared_ptr<DeviceInfo>& transponder, bool isCreate);
  // initStudyWithIRSceneInfo:andIRDeviceInfo:isCreate:
  IRStudyProjectorViewController(std::shared_ptr<IRSceneInfo> room, const std::shared_ptr<DeviceInfo>& transponder,
                           bool isCreate);
};
// The lamp's remote and key learning: 23 keys (tags 1 to 23) and "complete" (tag 24); its own
// back button in both modes.
class IRStudyELampViewController : public IRStudyRemoteViewController {
  Q_OBJECT
 public:
  // initWithIRSceneInfo:index:andIRDeviceInfo:isCreate:
  IRStudyELampViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index,
                             const std::shared_ptr<DeviceInfo>& transponder, bool isCreate);
  // initStudyWithIRSceneInfo:andIRDeviceInfo:isCreate:
  IRStudyELampViewController(std::shared_ptr<IRSceneInfo> room, const std::shared_ptr<DeviceInfo>& transponder,
                             bool isCreate);
};

#include "MainInterface/DetailViewControllers/IR/Study/IRStudyTheCustomViewController.h"
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyTelevisionViewController.h"
