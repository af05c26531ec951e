// The television's remote and key learning: 25 keys (tags 1 to 25) and "complete" (tag 30).
#pragma once

#include "MainInterface/DetailViewControllers/IR/Study/IRStudyRemoteViewController.h"

class IRStudyTelevisionViewController : public IRStudyRemoteViewController {
  Q_OBJECT
 public:
  // initWithIRSceneInfo:index:andIRDeviceInfo:isCreate:
  IRStudyTelevisionViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index,
                                  const std::shared_ptr<DeviceInfo>& transponder, bool isCreate);
  // initStudyWithIRSceneInfo:andIRDeviceInfo:isCreate:
  IRStudyTelevisionViewController(std::shared_ptr<IRSceneInfo> room, const std::shared_ptr<DeviceInfo>& transponder,
                                  bool isCreate);
  // The television's keys: tag, label and place.
  static std::span<const IRRemoteKey> keyTable();
};
