// The infrared steps of one transponder inside one scene. So far only what the scene editor
// needs: the screen made for a scene and a transponder, which the editor pushes; its steps
// are the infrared screens' to add.
#pragma once

#include <memory>

#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayModels.h"

class EditSceneIRDeviceBtnViewController : public ZqDefaultViewController {
  Q_OBJECT
 public:
  // initWithSceneInfo:deviceInfo:
  EditSceneIRDeviceBtnViewController(std::shared_ptr<SenceInfo> sceneInfo, std::shared_ptr<DeviceInfo> deviceInfo,
                                     QObject* parent = nullptr);

  std::shared_ptr<SenceInfo> sceneInfo() const { return sceneInfo_.lock(); }
  std::shared_ptr<DeviceInfo> deviceInfo() const { return deviceInfo_.lock(); }

 private:
  std::weak_ptr<SenceInfo> sceneInfo_;
  std::weak_ptr<DeviceInfo> deviceInfo_;
};
