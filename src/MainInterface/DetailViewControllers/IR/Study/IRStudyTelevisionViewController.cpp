/*
 * Sets up the base remote screen with the television's row of the learning family, which supplies
 * the keys; both constructors give create mode a fresh IRTelevision to fill and use mode no new
 * device.
 */
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyTelevisionViewController.h"

std::span<const IRRemoteKey> IRStudyTelevisionViewController::keyTable() {
  // The family must contain a television row, because the lookup result is dereferenced directly.
  return lintel::ir::studyMemberForType(kIRDeviceTelevision)->keys;
}

IRStudyTelevisionViewController::IRStudyTelevisionViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index,
                                                                 const std::shared_ptr<DeviceInfo>& transponder,
                                                                 bool isCreate)
    : IRStudyRemoteViewController(*lintel::ir::studyMemberForType(kIRDeviceTelevision), std::move(room),
                                  std::ptrdiff_t(index), transponder, isCreate,
                                  isCreate ? std::make_shared<IRTelevision>() : nullptr) {}

// This form takes no index: -1 tells the base that no device in the room is meant.
IRStudyTelevisionViewController::IRStudyTelevisionViewController(std::shared_ptr<IRSceneInfo> room,
                                                                 const std::shared_ptr<DeviceInfo>& transponder,
                                                                 bool isCreate)
    : IRStudyRemoteViewController(*lintel::ir::studyMemberForType(kIRDeviceTelevision), std::move(room),
                                  -1, transponder, isCreate, isCreate ? std::make_shared<IRTelevision>() : nullptr) {}
