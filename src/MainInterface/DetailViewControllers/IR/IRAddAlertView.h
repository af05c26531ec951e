// The naming pop-up of the infrared screens, in three modes:
// - device mode: names a new infrared device at the end of learning or matching, checks the
//   name against the other devices of the room, puts the device into the room's list and tells
//   the AddOneIRDeviceDelegate;
// - button mode: names a new key of a custom device and hands the text to the
//   AddOneBtnDelegate (no duplicate check);
// - room mode: names a new room, appends it to the transponder's room list, saves through the
//   application delegate's theCurrentIRSceneVC and tells the GoBackIRSceneDelegate.
// Names are 1 to 20 UTF-8 bytes. It lies on a full-screen black backdrop at alpha 0.4 on the
// key window, moves above a soft keyboard and follows the status bar's orientation. The list,
// the device and the delegates are held weakly: the caller keeps them alive while it shows.
#pragma once

#include <QLineEdit>
#include <QPointF>
#include <QPointer>
#include <memory>

#include "MainInterface/DetailViewControllers/IR/IRScreenKit.h"
#include "platform/notification_center.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui_types.h"

class AddOneIRDeviceDelegate {
 public:
  virtual ~AddOneIRDeviceDelegate() = default;
  // sureToAddIRDeviceWithDevice:
  virtual void sureToAddIRDeviceWithDevice(const std::shared_ptr<IRDeviceInformation>& device) = 0;
};

class AddOneBtnDelegate {
 public:
  virtual ~AddOneBtnDelegate() = default;
  // beSureToAddOneBtnWithTitle:
  virtual void beSureToAddOneBtnWithTitle(const QString& title) = 0;
};

class GoBackIRSceneDelegate {
 public:
  virtual ~GoBackIRSceneDelegate() = default;
  virtual void goBackToIRScene() = 0;
};

class IRAddAlertView : public lintel::platform::View {
  Q_OBJECT
 public:
  static constexpr int kMaxNameBytes = 20;

  // A new pop-up for one use.
  static IRAddAlertView* instanceIRAddAlertView();

  // showWithAddDeviceByType:andDeviceArray:andIRDeviceInfo: (the room stands for its list).
  void showWithAddDeviceByType(std::int64_t type, const std::shared_ptr<IRSceneInfo>& room,
                               const std::shared_ptr<IRDeviceInformation>& device);
  void showWithAddOneButton();
  // showWithAddSceneByType:andSceneArray:
  void showWithAddSceneByType(std::int64_t type, const std::shared_ptr<IRSceneList>& scenes);

  void setAddDeviceDelegate(AddOneIRDeviceDelegate* d) { addDeviceDelegate_.set(d); }
  void setAddOneBtnDelegate(AddOneBtnDelegate* d) { addOneBtnDelegate_.set(d); }
  void setGoBackDelegate(GoBackIRSceneDelegate* d) { goBackDelegate_.set(d); }

  void sureBtn();
  void cancelBtn() { hide(); }
  void hide();

  bool isDevice() const { return isDevice_; }
  bool isAddBtn() const { return isAddBtn_; }
  lintel::platform::ImageView* imageView() const { return imageView_; }
  lintel::platform::Label* titleLabel() const { return titleLabel_; }
  QLineEdit* nameTextFiled() const { return nameTextFiled_; }
  lintel::platform::Button* sureButton() const { return sureBtn_; }
  lintel::platform::Button* cancelButton() const { return cancelBtn_; }
  lintel::platform::View* modelView() const { return modelView_; }
  // Whether the pop-up is on screen (not closed).
  bool isShown() const { return !modelView_.isNull(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  IRAddAlertView();
  void show(const QString& icon, const QString& title, const QString& placeholder);
  void keyboardDidShow(const QRect& keyboard);
  void backdropTapped(QPoint pos);
  void orientationWillChange(int orientation);
  QSize screenSize(bool portrait) const;

  lintel::platform::ImageView* imageView_ = nullptr;
  lintel::platform::Label* titleLabel_ = nullptr;
  QLineEdit* nameTextFiled_ = nullptr;
  lintel::platform::Button* sureBtn_ = nullptr;
  lintel::platform::Button* cancelBtn_ = nullptr;

  bool isDevice_ = false;
  bool isAddBtn_ = false;
  std::weak_ptr<IRSceneInfo> room_;        // device mode
  std::weak_ptr<IRSceneList> sceneArray_;  // room mode
  std::int64_t irDeviceType_ = 0;
  std::int64_t irSceneType_ = 0;
  std::weak_ptr<IRDeviceInformation> theAddedDevcieInfo_;
  lintel::platform::WeakDelegate<AddOneIRDeviceDelegate> addDeviceDelegate_;
  lintel::platform::WeakDelegate<AddOneBtnDelegate> addOneBtnDelegate_;
  lintel::platform::WeakDelegate<GoBackIRSceneDelegate> goBackDelegate_;
  QPointer<lintel::platform::View> modelView_;
  bool isPortrait_ = true;
  bool isKeyboardHide_ = true;
  bool backdropPressed_ = false;  // a press on the backdrop whose release is still to come
  QPointF oldCenter_;
  lintel::platform::ScopedObserver keyboardShow_, keyboardHide_, rotation_;
};
