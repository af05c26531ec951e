// The screen of one door lock: its name, whether it accepts a remote opening now (the state
// label and the lock button, enabled exactly while isControlable), its battery, its three
// newest records, a records button with the count of unseen records, and the lock button
// that opens the shuffled password keypad. In manager mode (the hub's theCurrentLoginMode 1)
// it also renames the lock and deletes it from the gateway.
//
// - Loading asks the lock at once and 2 s later whether it accepts remote commands (unless
//   its activation window is closing), stores "0" under the lock's uid ("%d") in the user
//   defaults, and 4 s after loading closes the window unless the lock has said yes ("1").
//   The delayed steps hold the lock's uid, not the screen: the query and the closing of the
//   window happen after the user has left too, the changes to the screen only while it lives.
// - While shown, the screen is the hub's door-lock information delegate: the lock's yes, its
//   battery percentages and its reports reach it there (reports by their length: the
//   three-byte unlock result, five bytes, the twelve- or thirteen-byte events).
// - The typed password goes out masked (LockPassword), state 1; the result is not examined.
// - A refused or failed new name never stays in the name label.
//
// The contents lie in a scroll view: in landscape the layout is longer than the window.
// The four item-view slots are there for the door-lock item views; no screen fills them.
// Main thread only; rename and delete send from a background queue.
#pragma once

#include <QPointer>
#include <QScrollArea>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "MainInterface/DetailViewControllers/DoorLock/DoorLockItemViel.h"
#include "MainInterface/DetailViewControllers/DoorLock/KeyBoardView.h"
#include "MainInterface/DetailViewControllers/DoorLock/QRSureOrNotAlertView.h"
#include "MainInterface/HubDelegates.h"
#include "app/ZqDefaultViewController.h"
#include "platform/notification_center.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/controls.h"
#include "platform/value.h"

class DetailTabBarViewController;
class DeviceInfo;
class DoorLockRecordLabel;
class JNI_iOS_SDK;

// Creating the screen without a lock.
class DoorLockParameterError : public std::invalid_argument {
 public:
  DoorLockParameterError() : std::invalid_argument("The parmaeter 'dlock' can't be nil") {}
  static constexpr char kName[] = "Parameter err";
};

class TheDoorLockViewController : public ZqDefaultViewController,
                                  public DoorLockInfoDelegate,
                                  public KeyBoardViewDelegate,
                                  public QRSureOrNotAlertViewDelegate,
                                  public DoorLockEventProtocol,
                                  public lintel::platform::AlertViewDelegate {
  Q_OBJECT
 public:
  static constexpr lintel::platform::Millis kRequeryDelay{2000};
  static constexpr lintel::platform::Millis kActivateCheckDelay{2000};  // after the second query
  static constexpr lintel::platform::Millis kNotActiveDelay{3000};
  static constexpr std::size_t kNameLimit = 18;  // UTF-8 bytes

  // Throws DoorLockParameterError without a lock. The hub is the process's unless given.
  explicit TheDoorLockViewController(std::shared_ptr<DeviceInfo> doorLock, DetailTabBarViewController* hub = nullptr,
                                     QObject* parent = nullptr);
  ~TheDoorLockViewController() override;
  static TheDoorLockViewController* initWithDoorLock(std::shared_ptr<DeviceInfo> doorLock,
                                                     DetailTabBarViewController* hub = nullptr);

  // --- life cycle ---------------------------------------------------------------------------
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void resetViewBoundsToAdaptToNewOrientationWithOrientation(lintel::platform::InterfaceOrientation o,
                                                             double duration) override;

  // --- DoorLockInfoDelegate -----------------------------------------------------------------
  void doorLock(std::uint32_t uid, bool controllable) override;
  void doorLockIsOpen(std::uint32_t, bool) override {}
  void doorLockReportDataClusterAttrib(std::uint32_t uid, const lintel::platform::Data& reportData,
                                       std::uint16_t cluster, std::uint16_t attrib) override;
  void doorLockBatteryPower(std::uint32_t uid, std::int64_t batteryPower) override;

  // --- the overlays and the item views ------------------------------------------------------
  void passValueWithText(const QString& text) override;
  void sureOrNotAlertView(QRSureOrNotAlertView* view, qint64 clickedButtonAtIndex) override;
  void doorLock(DoorLockItemViel* item, qint64 clickWithIndex) override;
  void alertViewClickedButtonAtIndex(lintel::platform::AlertView* alert, int buttonIndex) override;

  // --- actions ------------------------------------------------------------------------------
  void doorLockButtonClick();
  void instantMessageButtonClick();
  void changeNameBtnClick();
  // The rename dialog's "sure" with the text typed.
  // Shows `name` in the title label, laid out for its width.
  void showName(const QString& name);
  void changeNameTo(const QString& typed);
  void editButtonClidk();
  void isActivate();
  void notActivateStation();
  void refreshStateLabel();
  void resetRecordLabelWithDataSource(const lintel::platform::Array& records);
  void lockStateChange(const lintel::platform::Notification& note);
  void notificationAction(const lintel::platform::Notification& note);
  void setDoorLockLableText(const QString& text);

  // --- state --------------------------------------------------------------------------------
  const std::shared_ptr<DeviceInfo>& doorLock() const { return doorLock_; }
  bool isControlable() const { return isControlable_; }
  const lintel::platform::Array& datasource() const { return datasource_; }
  bool isGoingToPortrait() const { return isGoingToPortrait_; }
  lintel::platform::BadgeView* badgeView();

  // --- views --------------------------------------------------------------------------------
  QScrollArea* scrollView() const { return scrollView_; }
  lintel::platform::Label* nameLabel() const { return nameLabel_; }
  lintel::platform::Button* changeNameButton() const { return changeNameButton_; }
  lintel::platform::View* middleView() const { return middleView_; }
  lintel::platform::Button* instantMessageButton() const { return instantMessageButton_; }
  lintel::platform::Label* instantMessageLabel() const { return instantMessageLabel_; }
  lintel::platform::Button* batteryStateButton() const { return batteryStateButton_; }
  lintel::platform::Label* batteryStateLabel() const { return batteryStateLabel_; }
  lintel::platform::Label* doorLockStateLabel() const { return doorLockStateLabel_; }
  DoorLockRecordLabel* recordLabel(int line) const;  // 1 to 3
  lintel::platform::Button* doorLockButton() const { return doorLockButton_; }
  lintel::platform::Label* bottomLabel() const { return bottomLabel_; }
  lintel::platform::Button* deleteButton() const { return deleteButton_; }
  // The name of the battery picture shown now.
  QString batteryPicture() const { return batteryPicture_; }
  // The name of the lock button's picture.
  QString lockPicture() const { return lockPicture_; }
  // The keypad of the last tap on the lock button while it is shown, and the delete
  // confirmation and the rename dialog while shown.
  KeyBoardView* keyboard() const { return keyboard_; }
  QRSureOrNotAlertView* deleteConfirmation() const { return deleteConfirmation_; }
  lintel::platform::AlertView* renameDialog() const { return renameDialog_; }

  // The item-view slots.
  void setDoorlockControlStateView(DoorLockItemViel* v) { doorlockControlStateView_ = v; }
  void setDoorlockStateView(DoorLockItemViel* v) { doorlockStateView_ = v; }
  void setDoorlockPowerView(DoorLockItemViel* v) { doorlockPowerView_ = v; }
  void setDoorlockHistory(DoorLockItemViel* v) { doorlockHistory_ = v; }
  lintel::platform::AlertView* passwordAlert() const { return passwordAlert_; }

 private:
  DetailTabBarViewController* hub() const;
  JNI_iOS_SDK* link() const;
  void toast(const QString& message) const;
  // A toast that answers what the user asked of the lock here (an opening). One still showing
  // when the user leaves stays over the screen the user goes to: it then names the lock.
  void replyToast(const QString& message);
  void nameLingeringReplyToasts();
  std::string key() const;
  void setControlable(bool on);
  void setBatteryPicture(const QString& name);
  void showBadge(const QString& count);
  QRectF badgeFrame() const;
  void refreshBadge();
  void addSubViews();
  void resetTheSubViewsFrame(double duration = 0);
  void setNavigationItems();
  void pushRecordList();
  bool isManager() const;

  std::shared_ptr<DeviceInfo> doorLock_;
  QPointer<DetailTabBarViewController> hub_;
  bool isControlable_ = false;
  bool isGoingToPortrait_ = true;
  lintel::platform::Array datasource_;
  QString batteryPicture_;
  QString lockPicture_;

  QPointer<QScrollArea> scrollView_;
  QPointer<QWidget> content_;
  QSize contentSize_;
  // The views belong to the view, which may go before the screen (a delayed step, a reply
  // still on its way): the screen holds them weakly.
  QPointer<lintel::platform::Label> nameLabel_;
  QPointer<lintel::platform::Button> changeNameButton_;
  QPointer<lintel::platform::View> middleView_;
  QPointer<lintel::platform::View> dividers_[4];
  QPointer<lintel::platform::Button> instantMessageButton_;
  // Where the last layout puts the records button (its place once a turn's animation has run):
  // the badge follows it, not the place the button has while it moves.
  QRectF instantMessageFrame_;
  QPointer<lintel::platform::Label> instantMessageLabel_;
  QPointer<lintel::platform::Button> batteryStateButton_;
  QPointer<lintel::platform::Label> batteryStateLabel_;
  QPointer<lintel::platform::Label> doorLockStateLabel_;
  QPointer<DoorLockRecordLabel> recordLabels_[3];
  QPointer<lintel::platform::Button> doorLockButton_;
  QPointer<lintel::platform::Label> bottomLabel_;
  QPointer<lintel::platform::BadgeView> badgeView_;
  QPointer<lintel::platform::Button> leftBarButton_;
  QPointer<lintel::platform::Button> deleteButton_;

  QPointer<KeyBoardView> keyboard_;
  QStringList replyToasts_;  // shown since the screen appeared
  QPointer<QRSureOrNotAlertView> deleteConfirmation_;
  QPointer<lintel::platform::AlertView> renameDialog_;
  QPointer<lintel::platform::AlertView> passwordAlert_;
  QPointer<DoorLockItemViel> doorlockControlStateView_, doorlockStateView_, doorlockPowerView_, doorlockHistory_;

  lintel::platform::ScopedObserver notActive_;
  lintel::platform::ScopedObserver battery_;
};
