// The door-lock pop-up of a live call: a title, a cancel button, a row of lock buttons
// (tag 3000 + index), an activation line and the unlock button. With one lock that lock is
// chosen at once; with several the user picks one. While up it is the hub's door-lock
// information delegate. So far the least of it: choosing a lock and leaving.
#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "MainInterface/HubDelegates.h"
#include "platform/ui/controls.h"

class DeviceInfo;
class DetailTabBarViewController;
class DiviradButton;

class DeviceListView : public lintel::platform::View, public DoorLockInfoDelegate {
  Q_OBJECT
 public:
  explicit DeviceListView(const QRect& frame, QWidget* parent = nullptr);
  ~DeviceListView() override;

  bool isPopup() const { return isPopup_; }
  void setIsPopup(bool p) { isPopup_ = p; }
  // Makes the pop-up the hub's door-lock information delegate.
  void setDelegate(DetailTabBarViewController* hub);
  void setData(const std::vector<std::shared_ptr<DeviceInfo>>& locks);
  void cancelClick();

  const std::vector<std::shared_ptr<DeviceInfo>>& locks() const { return locks_; }
  std::shared_ptr<DeviceInfo> selectedLock() const { return selected_; }
  lintel::platform::Label* titleLabel() const { return titleLabel_; }
  lintel::platform::Button* unlockButton() const { return unlockButton_; }
  QList<DiviradButton*> lockButtons() const { return lockButtons_; }

  void doorLock(std::uint32_t uid, bool controllable) override;
  void doorLockIsOpen(std::uint32_t, bool) override {}
  void doorLockReportDataClusterAttrib(std::uint32_t, const lintel::platform::Data&, std::uint16_t,
                                       std::uint16_t) override {}
  void doorLockBatteryPower(std::uint32_t, std::int64_t) override {}

 private:
  void selectLock(const std::shared_ptr<DeviceInfo>& lock);
  bool isPopup_ = false;
  DetailTabBarViewController* hub() const;
  QPointer<QObject> hubObject_;
  std::vector<std::shared_ptr<DeviceInfo>> locks_;
  std::shared_ptr<DeviceInfo> selected_;
  lintel::platform::Label* titleLabel_ = nullptr;
  lintel::platform::Button* cancelButton_ = nullptr;
  QWidget* row_ = nullptr;
  lintel::platform::Label* activationLabel_ = nullptr;
  lintel::platform::Button* unlockButton_ = nullptr;
  QList<DiviradButton*> lockButtons_;
};
