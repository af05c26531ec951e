// The table row that lists one device (or one scene) in the group and scene editors, the
// group member list and the scene-switch binding screen: the device's type icon (online or
// offline), "name-online state", its type name, an on/off switch that sends the gateway's
// on/off command, and in manager mode a check box with which the list screen selects
// devices. A tap on a door-lock row opens the lock screen over the screen that filled the row
// (any screen: the group screen is a plain one).
//
// The switch's position is read on the main thread at the tap; the row's commands leave one
// after another, in the order of the taps, on the row's serial queue.
#pragma once

#include <QPointer>
#include <QString>
#include <memory>

#include "MainInterface/DetailViewControllers/Device/DeviceCommandQueue.h"
#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"

class JNI_iOS_SDK;

class EquipCellSelectDelegate {
 public:
  virtual ~EquipCellSelectDelegate() = default;
  virtual void didSelected(bool selected, lintel::platform::IndexPath byIndexPath) {
    (void)selected;
    (void)byIndexPath;
  }
};

class EquipListCell : public lintel::platform::TableViewCell {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 60;
  explicit EquipListCell(const QString& reuseIdentifier = QString());

  // The link the rows' commands go to (the process's link unless a test gives another).
  static void setGatewayLink(JNI_iOS_SDK* link);

  void fillCellWithDeciceInfo(const std::shared_ptr<DeviceInfo>& device, lintel::platform::IndexPath atIndexPath,
                              lintel::platform::ViewController* viewController, bool isSelected, bool canBeSelected);
  void fillWithDevice(const std::shared_ptr<DeviceInfo>& device);
  void fillWithScene(const std::shared_ptr<SenceInfo>& scene);
  bool isNowSelected() const { return haveSelected_; }

  void switchValueChanged();
  void selectedClick();
  void buttonClick();
  void resetFrame();
  void setTypeAndImage();

  void setDelegate(EquipCellSelectDelegate* d) { delegate_.set(d); }
  lintel::platform::ImageView* icon() const { return icon_; }
  lintel::platform::Label* nameState() const { return nameState_; }
  lintel::platform::Label* type() const { return type_; }
  lintel::platform::Switch* switchCtl() const { return switchCtl_; }
  lintel::platform::Button* selectBtn() const { return selectBtn_; }
  lintel::platform::Button* clickButton() const { return clickButton_; }
  std::shared_ptr<DeviceInfo> currentDeviceInfo() const { return currentDeviceInfo_; }
  lintel::platform::IndexPath indexPath() const { return indexPath_; }
  // The name of the icon shown (empty when none).
  QString iconName() const { return iconName_; }
  bool canSelected() const { return canSelected_; }

  void layoutSubviews() override;

 protected:
  // The row's light grey border, 0.3 wide with corners of 2.
  void paintEvent(QPaintEvent* e) override;

 private:
  // The name line: "name-state" (the state by its table key; or the name alone) at 16
  // points, down to 13 for a long name; beyond that the name loses its middle.
  void setNameAndState(const QString& name, const QString& stateKey);
  void fitNameState();
  QString name_, stateKey_;
  // Switch, check box and label widths from the row's width and the controls that show.
  void layOutControls();

  lintel::platform::ImageView* icon_ = nullptr;
  lintel::platform::Label* nameState_ = nullptr;
  lintel::platform::Label* type_ = nullptr;
  lintel::platform::Switch* switchCtl_ = nullptr;
  lintel::platform::Button* selectBtn_ = nullptr;
  lintel::platform::Button* clickButton_ = nullptr;
  lintel::platform::IndexPath indexPath_;
  lintel::platform::WeakDelegate<EquipCellSelectDelegate> delegate_;
  std::shared_ptr<DeviceInfo> currentDeviceInfo_;
  QPointer<lintel::platform::ViewController> theViewController_;
  QString iconName_;
  bool haveSelected_ = false;
  bool canSelected_ = false;
  bool managerLayout_ = false;
  lintel::device::DeviceCommandQueue deviceStateQueue_;
};
