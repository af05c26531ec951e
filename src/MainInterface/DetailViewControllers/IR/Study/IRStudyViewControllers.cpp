#include "MainInterface/DetailViewControllers/IR/Study/IRStudyViewControllers.h"



IRStudyDVDViewController::IRStudyDVDViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index, const std::shared_ptr<DeviceInfo>& transponder,
    bool isCreate)
    : IRStudyScreen("IRDVD", std::move(room), std::ptrdiff_t(index), transponder, isCreate) {}
IRStudyDVDViewController::IRStudyDVDViewController(std::shared_ptr<IRSceneInfo> room, const std::shared_ptr<DeviceInfo>& transponder, bool isCreate)
    : IRStudyScreen("IRDVD", std::move(room), -1, transponder, isCreate) {}

IRStudyFanViewController::IRStudyFanViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index, const std::shared_ptr<DeviceInfo>& transponder,
    bool isCreate)
    : IRStudyScreen("IRFan", std::move(room), std::ptrdiff_t(index), transponder, isCreate) {}
IRStudyFanViewController::IRStudyFanViewController(std::shared_ptr<IRSceneInfo> room, const std::shared_ptr<DeviceInfo>& transponder, bool isCreate)
    : IRStudyScreen("IRFan", std::move(room), -1, transponder, isCreate) {}

IRStudySetTopBoxViewController::IRStudySetTopBoxViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index, const std::shared_ptr<DeviceInfo>& transponder,
    bool isCreate)
    : IRStudyScreen("IRSetbox", std::move(room), std::ptrdiff_t(index), transponder, isCreate) {}
IRStudySetTopBoxViewController::IRStudySetTopBoxViewController(std::shared_ptr<IRSceneInfo> room, const std::shared_ptr<DeviceInfo>& transponder, bool isCreate)
    : IRStudyScreen("IRSetbox", std::move(room), -1, transponder, isCreate) {}

IRStudyProjectorViewController::IRStudyProjectorViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index, const std::shared_ptr<DeviceInfo>& transponder,
    bool isCreate)
    : IRStudyScreen("IRProjector", std::move(room), std::ptrdiff_t(index), transponder, isCreate) {}
IRStudyProjectorViewController::IRStudyProjectorViewController(std::shared_ptr<IRSceneInfo> room, const std::shared_ptr<DeviceInfo>& transponder, bool isCreate)
    : IRStudyScreen("IRProjector", std::move(room), -1, transponder, isCreate) {}


IRStudyELampViewController::IRStudyELampViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index, const std::shared_ptr<DeviceInfo>& transponder,
    bool isCreate)
    : IRStudyScreen("IRELamp", std::move(room), std::ptrdiff_t(index), transponder, isCreate) {}
IRStudyELampViewController::IRStudyELampViewController(std::shared_ptr<IRSceneInfo> room, const std::shared_ptr<DeviceInfo>& transponder, bool isCreate)
    : IRStudyScreen("IRELamp", std::move(room), -1, transponder, isCreate) {}

IRStudyTheCustomViewController::IRStudyTheCustomViewController(std::shared_ptr<IRSceneInfo> room, std::size_t index, const std::shared_ptr<DeviceInfo>& transponder,
    bool isCreate)
    : IRStudyScreen("IRCustomDev", std::move(room), std::ptrdiff_t(index), transponder, isCreate) {}
IRStudyTheCustomViewController::IRStudyTheCustomViewController(std::shared_ptr<IRSceneInfo> room, const std::shared_ptr<DeviceInfo>& transponder, bool isCreate)
    : IRStudyScreen("IRCustomDev", std::move(room), -1, transponder, isCreate) {}
