#include "MainInterface/DetailViewControllers/IR/Study/IRStudyViewControllers.h"



IRStudyDVDViewController::IRStudyDVDViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index,
                                                   const std::shared_ptr<DeviceInfo>& transponder, bool isCreate)
    : IRStudyRemoteViewController(*lintel::ir::studyMemberForType(kIRDeviceDvd), std::move(room), std::ptrdiff_t(index),
                                  transponder, isCreate, isCreate ? std::make_shared<IRDvd>() : nullptr) {}
IRStudyDVDViewController::IRStudyDVDViewController(std::shared_ptr<IRSceneInfo> room,
                                                   const std::shared_ptr<DeviceInfo>& transponder, bool isCreate)
    : IRStudyRemoteViewController(*lintel::ir::studyMemberForType(kIRDeviceDvd), std::move(room), -1, transponder, isCreate,
                                  isCreate ? std::make_shared<IRDvd>() : nullptr) {}

IRStudyFanViewController::IRStudyFanViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index,
                                                   const std::shared_ptr<DeviceInfo>& transponder, bool isCreate)
    : IRStudyRemoteViewController(*lintel::ir::studyMemberForType(kIRDeviceFan), std::move(room), std::ptrdiff_t(index),
                                  transponder, isCreate, isCreate ? std::make_shared<IRFan>() : nullptr) {}
IRStudyFanViewController::IRStudyFanViewController(std::shared_ptr<IRSceneInfo> room,
                                                   const std::shared_ptr<DeviceInfo>& transponder, bool isCreate)
    : IRStudyRemoteViewController(*lintel::ir::studyMemberForType(kIRDeviceFan), std::move(room), -1, transponder, isCreate,
                                  isCreate ? std::make_shared<IRFan>() : nullptr) {}

IRStudySetTopBoxViewController::IRStudySetTopBoxViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index,
                                                   const std::shared_ptr<DeviceInfo>& transponder, bool isCreate)
    : IRStudyRemoteViewController(*lintel::ir::studyMemberForType(kIRDeviceSetTopBox), std::move(room), std::ptrdiff_t(index),
                                  transponder, isCreate, isCreate ? std::make_shared<IRSetTopBox>() : nullptr) {}
IRStudySetTopBoxViewController::IRStudySetTopBoxViewController(std::shared_ptr<IRSceneInfo> room,
                                                   const std::shared_ptr<DeviceInfo>& transponder, bool isCreate)
    : IRStudyRemoteViewController(*lintel::ir::studyMemberForType(kIRDeviceSetTopBox), std::move(room), -1, transponder, isCreate,
                                  isCreate ? std::make_shared<IRSetTopBox>() : nullptr) {}

IRStudyProjectorViewController::IRStudyProjectorViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index,
                                                   const std::shared_ptr<DeviceInfo>& transponder, bool isCreate)
    : IRStudyRemoteViewController(*lintel::ir::studyMemberForType(kIRDeviceProjector), std::move(room), std::ptrdiff_t(index),
                                  transponder, isCreate, isCreate ? std::make_shared<IRProjector>() : nullptr) {}
IRStudyProjectorViewController::IRStudyProjectorViewController(std::shared_ptr<IRSceneInfo> room,
                                                   const std::shared_ptr<DeviceInfo>& transponder, bool isCreate)
    : IRStudyRemoteViewController(*lintel::ir::studyMemberForType(kIRDeviceProjector), std::move(room), -1, transponder, isCreate,
                                  isCreate ? std::make_shared<IRProjector>() : nullptr) {}

IRStudyELampViewController::IRStudyELampViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index,
                                                       const std::shared_ptr<DeviceInfo>& transponder, bool isCreate)
    : IRStudyRemoteViewController(*lintel::ir::studyMemberForType(kIRDeviceLamp), std::move(room),
                                  std::ptrdiff_t(index), transponder, isCreate,
                                  isCreate ? std::make_shared<IRELamp>() : nullptr) {}
IRStudyELampViewController::IRStudyELampViewController(std::shared_ptr<IRSceneInfo> room,
                                                       const std::shared_ptr<DeviceInfo>& transponder, bool isCreate)
    : IRStudyRemoteViewController(*lintel::ir::studyMemberForType(kIRDeviceLamp), std::move(room), -1, transponder,
                                  isCreate, isCreate ? std::make_shared<IRELamp>() : nullptr) {}
