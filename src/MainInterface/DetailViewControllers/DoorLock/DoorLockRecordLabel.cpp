#include "MainInterface/DetailViewControllers/DoorLock/DoorLockRecordLabel.h"

#include "MainInterface/DetailViewControllers/Device/DeviceHistoryCell.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockTools.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/text_style.h"

using namespace lintel::platform;

namespace {

// Dark enough to read on the lock screen's grey ground.
const QColor kDarkGrey(lintel::platform::kGroupedTextColor);
const QColor kAlarmRed(0xA0, 0x00, 0x10);

Value field(const Dictionary& dict, const char* key) {
  auto it = dict.find(key);
  return it == dict.end() ? Value() : it->second;
}

Label* line(const char* name, QWidget* parent) {
  auto* l = new Label(parent);
  l->setObjectName(name);
  l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return l;
}

}  // namespace

DoorLockRecordLabel::DoorLockRecordLabel(const QRect& frame, QWidget* parent) : View(parent) {
  userIdLabel_ = line("userIdLabel", this);
  operationLabel_ = line("operationLabel", this);
  timeLabel_ = line("timeLabel", this);
  if (frame.isValid()) setGeometry(frame);
  layoutLabels();
}

void DoorLockRecordLabel::resizeEvent(QResizeEvent* e) {
  View::resizeEvent(e);
  layoutLabels();
}

void DoorLockRecordLabel::layoutLabels() {
  const int W = width();
  const int H = height();
  userIdLabel_->setGeometry(W / 2 - 90, 0, alarm_ ? W / 2 + 90 : 90, H / 2);
  operationLabel_->setGeometry(W / 2 + 5, 0, W / 2, H / 2);
  timeLabel_->setGeometry(W / 2 - 90, H / 2, W / 2 + 90, H / 2);
}

void DoorLockRecordLabel::setLabelWithDoorLockInfo(const DeviceInfo& lock, const Dictionary& dictionary) {
  setLabelWithUsers(DoorLockTools::defaultTools().localUsersWithDeviceInfo(lock), dictionary);
}

void DoorLockRecordLabel::setLabelWithUsers(const Dictionary& users, const Dictionary& dictionary) {
  const QString time = timeStringWithTimeInterval(QString::fromStdString(field(dictionary, "time").toString()));
  const std::string userID = field(dictionary, "userID").toString();
  alarm_ = field(dictionary, "userID").toInteger(0) == -1;
  layoutLabels();
  if (alarm_) {
    userIdLabel_->setLineBreakMode(Qt::ElideRight);
    userIdLabel_->setText(QString::fromStdString(field(dictionary, "alarmType").toString()));
    timeLabel_->setText(time);
    operationLabel_->setText(QString());
    userIdLabel_->setTextColor(kAlarmRed);
    timeLabel_->setTextColor(kAlarmRed);
    return;
  }
  // The nickname when the users file names this user, else the number itself.
  const auto it = users.find(userID);
  userIdLabel_->setLineBreakMode(Qt::ElideMiddle);
  userIdLabel_->setText(QString::fromStdString(it == users.end() ? userID : it->second.toString()));
  operationLabel_->setText(QString::fromStdString(field(dictionary, "operation").toString()));
  timeLabel_->setText(time);
  if (field(dictionary, "type").toInteger(0) != 0) {
    userIdLabel_->setTextColor(kAlarmRed);
    operationLabel_->setTextColor(kAlarmRed);
    timeLabel_->setTextColor(kAlarmRed);
  } else {
    userIdLabel_->setTextColor(Qt::black);
    operationLabel_->setTextColor(Qt::black);
    timeLabel_->setTextColor(kDarkGrey);
  }
}

QString DoorLockRecordLabel::timeStringWithTimeInterval(const QString& seconds) {
  return DeviceHistoryCell::timeStringWithTimeInterval(seconds);
}
