#include "MainInterface/DetailViewControllers/DoorLock/DoorLockRecordLabel.h"

#include "MainInterface/DetailViewControllers/Device/DeviceHistoryCell.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockTools.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/text_style.h"
#include "platform/ui/wrapped_text.h"

#include <QFontMetrics>
#include <algorithm>

using namespace lintel::platform;

namespace {

// Dark enough to read on the lock screen's grey ground.
const QColor kDarkGrey(lintel::platform::kGroupedTextColor);
const QColor kAlarmRed(0xA0, 0x00, 0x10);
// A line's texts keep this far from its left and right edges.
constexpr int kInset = 10;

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
  // The operation is one of the system's own texts: drawn whole, on a second line where it
  // does not fit on one, shrinking if need be (as the record list draws it).
  operationLabel_->setNumberOfLines(0);
  operationLabel_->setAdjustsFontSizeToFitWidth(true);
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
  const QString text = operationLabel_->text();
  // Where the user's column ends: the middle, unless a name too long for the column widened
  // to the left takes the line up to the operation's words.
  int middle = W / 2;
  int needs = 0;  // what the user's name needs to show whole
  if (alarm_) {
    userIdLabel_->setGeometry(W / 2 - 90, 0, std::max(0, W / 2 + 90 - kInset), H / 2);
  } else {
    // The user's column ends at the middle and is 90 wide; a longer name widens it to the
    // left, up to 10 points from the view's edge, then to the right, up to 5 points before
    // its operation's words end 10 points from the view's edge (an operation of several words
    // wrapping onto the lines the view's height holds, where the name needs that room), before
    // it loses its middle.
    needs = QFontMetrics(userIdLabel_->font()).horizontalAdvance(userIdLabel_->text()) + 1;
    if (needs > W / 2 - kInset) {
      int operationNeeds = QFontMetrics(operationLabel_->font()).horizontalAdvance(text) + 1;
      if (kInset + needs > W - kInset - operationNeeds - 5)
        operationNeeds = narrowestWrapWidth(text, operationLabel_->font(), H, W - 2 * kInset - 5 - needs, operationNeeds);
      middle = std::max(W / 2, std::min(kInset + needs, W - kInset - operationNeeds - 5));
    }
    const int w = std::max(std::min(90, W / 2), std::min(needs, middle - kInset));
    userIdLabel_->setGeometry(middle - w, 0, w, H / 2);
  }
  // The operation's words end 10 points from the view's edge, as the user's column reckons
  // them (wrapped and shrunk, they stay inside their label). An operation too long for one
  // line takes the right column's whole height, and the time line then ends where that column
  // begins.
  const QRect operation(middle + 5, 0, std::max(0, W - kInset - (middle + 5)), H / 2);
  const bool tall = !alarm_ && !text.isEmpty() && QFontMetrics(operationLabel_->font()).horizontalAdvance(text) > operation.width();
  operationLabel_->setGeometry(tall ? operation.adjusted(0, 0, 0, H - operation.height()) : operation);
  if (tall && needs > userIdLabel_->width()) {
    // Wrapped (or shrunk) in its column, the operation may leave the column's end empty: its
    // label narrows to its words, still ending 10 points from the edge, and a name that needs
    // the room takes it.
    const QFont font = operationLabel_->fittedFont();
    const int box = operationLabel_->contentsRect().width();
    const int wrapAt = wrapWidthWithoutLoneCharacter(text, font, box);
    const int words = QFontMetrics(font).boundingRect(QRect(0, 0, wrapAt, 1 << 20), Qt::TextWordWrap, text).width() + 1;
    if (const int spare = std::min(box - words, needs - userIdLabel_->width()); spare > 0) {
      userIdLabel_->setGeometry(userIdLabel_->geometry().adjusted(0, 0, spare, 0));
      operationLabel_->setGeometry(operationLabel_->geometry().adjusted(spare, 0, 0, 0));
    }
  }
  if (tall) {
    timeLabel_->setGeometry(kInset, H / 2, std::max(0, W / 2 - kInset), H / 2);
    timeLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  } else {
    timeLabel_->setGeometry(W / 2 - 90, H / 2, std::max(0, W / 2 + 90 - kInset), H / 2);
    timeLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
}

void DoorLockRecordLabel::setLabelWithDoorLockInfo(const DeviceInfo& lock, const Dictionary& dictionary) {
  setLabelWithUsers(DoorLockTools::defaultTools().localUsersWithDeviceInfo(lock), dictionary);
}

void DoorLockRecordLabel::setLabelWithUsers(const Dictionary& users, const Dictionary& dictionary) {
  const QString time = timeStringWithTimeInterval(QString::fromStdString(field(dictionary, "time").toString()));
  const std::string userID = field(dictionary, "userID").toString();
  alarm_ = field(dictionary, "userID").toInteger(0) == -1;
  layoutLabels();
  // An alarm's text is one of the system's own and is drawn whole (wrapped and shrunk as the
  // operation's); a user's name loses its middle when it is too long for its line.
  userIdLabel_->setNumberOfLines(alarm_ ? 0 : 1);
  userIdLabel_->setAdjustsFontSizeToFitWidth(alarm_);
  if (alarm_) {
    userIdLabel_->setText(QString::fromStdString(field(dictionary, "alarmType").toString()));
    timeLabel_->setText(time);
    operationLabel_->setText(QString());
    userIdLabel_->setTextColor(kAlarmRed);
    timeLabel_->setTextColor(kAlarmRed);
    return;
  }
  // The nickname when the users file names this user, else the number itself.
  const auto it = users.find(userID);
  userIdLabel_->setText(QString::fromStdString(it == users.end() ? userID : it->second.toString()));
  operationLabel_->setText(QString::fromStdString(field(dictionary, "operation").toString()));
  timeLabel_->setText(time);
  layoutLabels();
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
