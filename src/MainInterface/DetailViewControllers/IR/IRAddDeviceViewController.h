// The first step of adding an infrared device: a grid of the nine device types. Lamp and custom
// devices are learned, air conditioners matched, and the other types ask which way; the chosen
// learning or matching screen is pushed with the room and the transponder. This screen creates
// no device and writes nothing.
#pragma once

#include <QStringList>
#include <memory>

#include "MainInterface/DetailViewControllers/IR/IRAddAlertView.h"
#include "MainInterface/DetailViewControllers/IR/IRScreenKit.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/alert_view.h"

class IRAddDeviceViewController : public IRGridViewController,
                                  public GoBackIRSceneDelegate,
                                  public lintel::platform::AlertViewDelegate {
  Q_OBJECT
 public:
  // initWithDeviceArray:IRDeviceInfo:IRSceneInfo: (the room stands for its device list)
  IRAddDeviceViewController(std::shared_ptr<IRSceneInfo> room, const std::shared_ptr<DeviceInfo>& transponder);

  const std::shared_ptr<IRSceneInfo>& theIRSceneInfo() const { return theIRSceneInfo_; }
  std::shared_ptr<DeviceInfo> theDeviceInfo() const { return theDeviceInfo_; }
  const QStringList& titleArray() const { return titleArray_; }
  std::int64_t currentSelectedDeviceType() const { return currentSelectedDeviceType_; }
  lintel::platform::AlertView* wayAlert() const { return wayAlert_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void reloadTheButtons() override;

  void addDeviceBtnClick(int tag);
  void alertViewClickedButtonAtIndex(lintel::platform::AlertView* alert, int buttonIndex) override;
  void goBackToIRScene() override { comeBack(); }

 private:
  void buttonTouchDown(ItemButton* tile);
  void touchFailed(ItemButton* tile);

  std::shared_ptr<IRSceneInfo> theIRSceneInfo_;
  std::shared_ptr<DeviceInfo> theDeviceInfo_;
  QStringList titleArray_;
  std::int64_t currentSelectedDeviceType_ = 0;
  QPointer<lintel::platform::AlertView> wayAlert_;
};
