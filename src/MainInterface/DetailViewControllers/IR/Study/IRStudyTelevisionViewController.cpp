#include "MainInterface/DetailViewControllers/IR/Study/IRStudyTelevisionViewController.h"

const std::vector<IRRemoteKey>& IRStudyTelevisionViewController::keyTable() {
  static const std::vector<IRRemoteKey> table = {
      {"powerBtn", 6, "power", false, 0, 0},
      {"oneBtn", 8, "1", true, 1, 0},
      {"twoBtn", 9, "2", true, 1, 1},
      {"threeBtn", 10, "3", true, 1, 2},
      {"muteBtn", 7, "mute", false, 1, 3},
      {"fourBtn", 11, "4", true, 2, 0},
      {"fiveBtn", 12, "5", true, 2, 1},
      {"sixBtn", 13, "6", true, 2, 2},
      {"menuBtn", 3, "menu", false, 2, 3},
      {"sevenBtn", 14, "7", true, 3, 0},
      {"eightBtn", 15, "8", true, 3, 1},
      {"nineBtn", 16, "9", true, 3, 2},
      {"sureBtn", 21, "sure", false, 3, 3},
      {"typeBtn", 17, "-/--", true, 4, 0},
      {"zeroBtn", 18, "0", true, 4, 1},
      {"tel2videoBtn", 19, "telAndVideo", false, 4, 2},
      {"backBtn", 20, "goback", false, 4, 3},
      {"volumeUpBtn", 5, "volUp", false, 5, 0},
      {"upBtn", 22, "up", false, 5, -1},
      {"channelUpBtn", 2, "channelUp", false, 5, 3},
      {"volumeLabel", 0, "vol", false, 6, 0, true},
      {"leftBtn", 23, "left", false, 6, 1},
      {"rightBtn", 24, "right", false, 6, 2},
      {"channelLabel", 0, "channel", false, 6, 3, true},
      {"volumeDownBtn", 1, "volDown", false, 7, 0},
      {"downBtn", 25, "down", false, 7, -1},
      {"channelDownBtn", 4, "channelDown", false, 7, 3},
  };
  return table;
}

IRStudyTelevisionViewController::IRStudyTelevisionViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index,
                                                                 const std::shared_ptr<DeviceInfo>& transponder,
                                                                 bool isCreate)
    : IRStudyRemoteViewController(*lintel::ir::studyMemberForType(kIRDeviceTelevision), keyTable(), std::move(room),
                                  std::ptrdiff_t(index), transponder, isCreate,
                                  isCreate ? std::make_shared<IRTelevision>() : nullptr) {}

IRStudyTelevisionViewController::IRStudyTelevisionViewController(std::shared_ptr<IRSceneInfo> room,
                                                                 const std::shared_ptr<DeviceInfo>& transponder,
                                                                 bool isCreate)
    : IRStudyRemoteViewController(*lintel::ir::studyMemberForType(kIRDeviceTelevision), keyTable(), std::move(room),
                                  -1, transponder, isCreate, isCreate ? std::make_shared<IRTelevision>() : nullptr) {}
