// The door-lock panel of a live viewer call. The live view slides it up from the bottom edge
// and hands it the gateway's door locks: with one lock that lock is chosen at once, with
// several the user picks one in the strip of lock buttons (tag 3000 + index). The chosen
// lock's line says whether it accepts a remote opening now; its unlock button opens the
// password keypad inside the live view, and the typed password goes to the lock masked as
// from the lock screen. The lock's answer shows in the line (and as a toast when it refuses);
// after a successful opening the panel closes itself 2 s later.
//
// While up (from setDelegate to cancelClick) the panel is the hub's door-lock information
// delegate. Its delayed steps hold it weakly: nothing is sent or changed once it is gone.
// Nothing times out while it waits for the lock; a link that is down sends nothing and the
// panel stays as it is. Main thread only.
#pragma once

#include <QPointer>
#include <QScrollArea>
#include <memory>
#include <optional>
#include <vector>

#include "MainInterface/DetailViewControllers/DoorLock/KeyBoardView.h"
#include "MainInterface/HubDelegates.h"
#include "platform/notification_center.h"
#include "platform/ui/controls.h"

class DeviceInfo;
class DetailTabBarViewController;
class DiviradButton;
class JNI_iOS_SDK;

class DeviceListView : public lintel::platform::View, public DoorLockInfoDelegate, public KeyBoardViewDelegate {
  Q_OBJECT
 public:
  static constexpr int kLockTagBase = 3000;
  // The second controllable query after a lock is chosen, and the close after an opening.
  static constexpr lintel::platform::Millis kRequeryDelay{1500};
  static constexpr lintel::platform::Millis kCloseDelay{2000};
  // Cancel's and the title's inset from the panel's edges, the gap between them, and the room
  // Cancel's frame keeps on each side of its word.
  static constexpr int kInset = 8, kGap = 4, kCancelPadding = 2;
  // The height the panel's parts take one under the other (title, line, the unlock button or
  // the strip of locks). A lower panel (a low window's) keeps its title on Cancel's line and
  // lays the line and the unlock button side by side, the strip's buttons as tall as it has room.
  static constexpr int kFullHeight = 170;

  explicit DeviceListView(const QRect& frame, QWidget* parent = nullptr);
  ~DeviceListView() override;

  bool isPopup() const { return isPopup_; }
  void setIsPopup(bool p) { isPopup_ = p; }
  // Makes the panel `hub`'s door-lock information delegate; the panel's commands go out on
  // that hub's gateway link and its toasts through that hub.
  void setDelegate(DetailTabBarViewController* hub);
  // The locks to offer (the viewer keeps its own list); lays the panel out for them.
  void setData(const std::vector<std::shared_ptr<DeviceInfo>>& data);

  void cancelClick();
  void buttonClick(DiviradButton* lockButton);
  void unluckClick();
  void passValueWithText(const QString& text) override;
  // The six password bytes masked with the gateway link's lock mask (none for fewer than six).
  std::optional<std::vector<std::uint8_t>> encrypt(const std::vector<std::uint8_t>& data) const;
  void lockStateChange(const lintel::platform::Notification& note);

  void doorLock(std::uint32_t uid, bool controllable) override;
  void doorLockIsOpen(std::uint32_t, bool) override {}
  void doorLockReportDataClusterAttrib(std::uint32_t uid, const lintel::platform::Data& reportData,
                                       std::uint16_t cluster, std::uint16_t attrib) override;
  void doorLockBatteryPower(std::uint32_t, std::int64_t) override {}

  const std::vector<std::shared_ptr<DeviceInfo>>& data() const { return data_; }
  std::shared_ptr<DeviceInfo> currentDevInfo() const { return currentDevInfo_; }
  bool isControlable() const { return isControlable_; }
  lintel::platform::Button* cancelButton() const { return cancelButton_; }
  lintel::platform::Label* titleLabel() const { return titleLabel_; }
  QScrollArea* deviceScrollView() const { return deviceScrollView_; }
  lintel::platform::Label* activationLabel() const { return activationLabel_; }
  lintel::platform::Button* unLockButton() const { return unLockButton_; }
  // The lock button with tag 3000 + `index`, if it was made.
  DiviradButton* lockButton(int index) const;
  // The keypad of the last unlock tap while it is shown.
  KeyBoardView* keyboard() const { return keyboard_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutForSize();
  void placeTitle();
  void placeLockButtons();
  bool isLow() const { return height() < kFullHeight; }
  JNI_iOS_SDK* link() const;
  void toast(const QString& message) const;
  void setActive(bool active);
  void showChosenLock();
  bool eventFilter(QObject* watched, QEvent* event) override;

  QPointer<DetailTabBarViewController> hub_;
  std::vector<std::shared_ptr<DeviceInfo>> data_;
  std::shared_ptr<DeviceInfo> currentDevInfo_;
  bool isControlable_ = false;
  bool isPopup_ = false;
  bool closing_ = false;
  lintel::platform::Button* cancelButton_ = nullptr;
  lintel::platform::Label* titleLabel_ = nullptr;
  QScrollArea* deviceScrollView_ = nullptr;
  QWidget* strip_ = nullptr;
  lintel::platform::Label* activationLabel_ = nullptr;
  lintel::platform::Button* unLockButton_ = nullptr;
  QPointer<KeyBoardView> keyboard_;
  lintel::platform::ScopedObserver notActive_;
};
