// The screen of one infrared transponder: a grid of the infrared devices of one room. A tap
// opens the device's remote, a long press offers renaming and deleting, and the add button
// opens the add-device screen. The screen owns the transponder's store: it reads the file when
// it is made (from the transponder's tile), keeps the rooms in memory and is the object that
// the other infrared screens save through (the application delegate's theCurrentIRSceneVC).
// Opened by the tile, it shows the store's first room (an in-memory room "SceneName" when the
// store is empty); opened by the rooms screen, it shares that screen's room list.
#pragma once

#include <memory>

#include "Common/ChangeNameView.h"
#include "MainInterface/DetailViewControllers/IR/IRScreenKit.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/alert_view.h"

class IRDeviceViewController : public IRGridViewController,
                               public IRScenesSaver,
                               public ChangeNameDelegate,
                               public lintel::platform::AlertViewDelegate {
  Q_OBJECT
 public:
  // Longest new name of a device, in UTF-8 bytes.
  static constexpr std::size_t kMaxRenameBytes = 18;

  // initWithIRDeviceInfo: the store's rooms, showing the first.
  explicit IRDeviceViewController(const std::shared_ptr<DeviceInfo>& transponder);
  // initWithIRDeviceInfo:IRSceneArray:andIndex: the rooms screen's list, showing room `index`.
  IRDeviceViewController(const std::shared_ptr<DeviceInfo>& transponder, std::shared_ptr<IRSceneList> scenes,
                         std::size_t index);

  void getDatasFromLocal();
  bool writeDatasToLocal() override;

  std::shared_ptr<DeviceInfo> currentIRDeviceInfo() const { return currentIRDeviceInfo_.lock(); }
  const QString& iRUString() const { return iRUString_; }
  const std::shared_ptr<IRSceneList>& iRSceneArray() const { return iRSceneArray_; }
  const std::shared_ptr<IRSceneInfo>& iRSceneInfo() const { return iRSceneInfo_; }
  IRSceneInfo::DeviceArray& iRDeviceArray() { return iRSceneInfo_->IRSceneDeviceArray(); }
  std::size_t selectedIndex() const { return selectedIndex_; }
  lintel::platform::AlertView* deviceMenu() const { return deviceMenu_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void reloadTheButtons() override;

  void IRDeviceBtnClick(int tag);
  void IRDeviceBtnLongPress(int tag);
  void editButtonClidk();
  void alertViewClickedButtonAtIndex(lintel::platform::AlertView* alert, int buttonIndex) override;
  void changeNameWithName(const QString& name) override;

 private:
  void showTheRoom(std::size_t index);
  void deleteTheSelectedDevice();

  std::weak_ptr<DeviceInfo> currentIRDeviceInfo_;
  std::uint32_t uid_ = 0;
  QString iRUString_;
  std::shared_ptr<IRSceneList> iRSceneArray_;
  std::shared_ptr<IRSceneInfo> iRSceneInfo_;
  std::size_t selectedIndex_ = 0;
  QPointer<lintel::platform::AlertView> deviceMenu_;
};
