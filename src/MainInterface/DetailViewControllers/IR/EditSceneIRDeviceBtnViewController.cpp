#include "MainInterface/DetailViewControllers/IR/EditSceneIRDeviceBtnViewController.h"

EditSceneIRDeviceBtnViewController::EditSceneIRDeviceBtnViewController(std::shared_ptr<SenceInfo> sceneInfo,
                                                                       std::shared_ptr<DeviceInfo> deviceInfo,
                                                                       QObject* parent)
    : ZqDefaultViewController(parent), sceneInfo_(std::move(sceneInfo)), deviceInfo_(std::move(deviceInfo)) {
  if (auto d = deviceInfo_.lock()) setTitle(QString::fromStdString(d->deviceName().value_or("")));
}
