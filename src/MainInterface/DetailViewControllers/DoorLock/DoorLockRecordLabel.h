// One lock record in three lines: who (the user's nickname, the user number, or the alarm
// text), what (the operation) and when. Alarms show their user and time lines in red,
// records flagged as alarms all three lines; ordinary operations black with a dark-grey time.
// For a frame W x H the user line lies at (W/2 - 90, 0, 90, H/2), the operation line at
// (W/2 + 5, 0) up to the view's right edge and the time line under both at (W/2 - 90, H/2,
// W/2 + 90, H/2). An alarm has no operation: its text takes the whole first line, as wide as
// the time line. The operation and the alarm's text are drawn whole (wrapped and shrunk, down
// to the least size, where they do not fit): an operation too long for one line takes the
// right column's whole height, and the time line, right-aligned, ends at W/2. A nickname too
// long for its line loses its middle.
#pragma once

#include <QPointer>
#include <QRect>
#include <QString>

#include "platform/ui/controls.h"
#include "platform/value.h"

class DeviceInfo;

class DoorLockRecordLabel : public lintel::platform::View {
  Q_OBJECT
 public:
  explicit DoorLockRecordLabel(const QRect& frame = QRect(), QWidget* parent = nullptr);
  static DoorLockRecordLabel* initWithFrame(const QRect& frame, QWidget* parent = nullptr) {
    return new DoorLockRecordLabel(frame, parent);
  }

  // Fills the three lines from a record of `lock` (its users file gives the nickname).
  void setLabelWithDoorLockInfo(const DeviceInfo& lock, const lintel::platform::Dictionary& dictionary);
  // The same with the lock's users file already read (user number -> nickname), so that
  // lines filled together read it once.
  void setLabelWithUsers(const lintel::platform::Dictionary& users, const lintel::platform::Dictionary& dictionary);
  // "yyyy-MM-dd HH:mm:ss" in local time of the integer value of `seconds` since 1970.
  static QString timeStringWithTimeInterval(const QString& seconds);

  lintel::platform::Label* userIdLabel() const { return userIdLabel_; }
  lintel::platform::Label* operationLabel() const { return operationLabel_; }
  lintel::platform::Label* timeLabel() const { return timeLabel_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void layoutLabels();
  QPointer<lintel::platform::Label> userIdLabel_;
  QPointer<lintel::platform::Label> operationLabel_;
  QPointer<lintel::platform::Label> timeLabel_;
  bool alarm_ = false;  // an alarm record is shown
};
