#include "MainInterface/DetailViewControllers/Device/DeviceHistoryCell.h"

#include <QDateTime>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLocale>
#include <algorithm>

#include "MainInterface/DetailViewControllers/Device/HistoryText.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockTools.h"
#include "MainInterface/DetailViewControllers/Sensor/LYHistoryManager.h"
#include "platform/folders.h"
#include "platform/plist_file.h"
#include "platform/ui/text_style.h"
#include "platform/ui/wrapped_text.h"

using namespace lintel::platform;
using lintel::history::fillNumber;
using lintel::history::text;

namespace {

// Alarm lines: a red that reads at 4.5:1 on white and on the lock screen's grey.
const QColor kAlarmRed(0xA0, 0x00, 0x10);

const QColor kGrey(0x6C, 0x6C, 0x70);  // the time line's grey, dark enough to read on white

// "%@:%@" and its kin, with texts that are never read as formats.
QString pair(const QString& a, const QString& b) { return a + QLatin1Char(':') + b; }

// IAS zone status bits 0 and 1 are the two alarms, bit 2 tampering.
bool zoneAlarm(std::uint64_t value) { return (value & 3) != 0; }
bool zoneTampered(std::uint64_t value) { return (value & 4) != 0; }

QString tamperText(std::uint64_t value) {
  return pair(text("deviceTamperRecord"), text(zoneTampered(value) ? "deviceTampered" : "deviceUnTampered"));
}

// The zone text of an IAS zone device; empty for the zone types that have none.
QString zoneText(std::uint16_t zoneType, std::uint64_t value) {
  const bool alarm = zoneAlarm(value);
  switch (zoneType) {
    case 13: return text(alarm ? "someone" : "noone");
    case 21: return text(alarm ? "theDoorHasOpen" : "theDoorHasClose");
    case 40:
    case 0x8000: return text(alarm ? "haveGas" : "noGas");
    case 42: return text(alarm ? "haveWater" : "noWater");
    case 43: return text(alarm ? "haveGasZone" : "noGasZone");
    case 44: return text(alarm ? "haveEmergency" : "noEmergency");
    case 45: return text(alarm ? "haveShake" : "noShake");
    default: return {};
  }
}

}  // namespace

DeviceHistoryCell::DeviceHistoryCell(const QString& reuseIdentifier) : TableViewCell(StyleDefault, reuseIdentifier) {
  setSelectionStyle(SelectionNone);
  icon_ = new ImageView(contentView());
  icon_->setObjectName("icon");
  icon_->setContentMode(ImageView::ScaleAspectFit);
  iconImg_ = new ImageView(contentView());
  iconImg_->setObjectName("iconImg");
  iconImg_->setContentMode(ImageView::ScaleAspectFit);
  userIdLabel_ = new Label(contentView());
  userIdLabel_->setObjectName("userIdLabel");
  userIdLabel_->setAdjustsFontSizeToFitWidth(true);
  actionLabel_ = new Label(contentView());
  actionLabel_->setObjectName("actionLabel");
  // An operation's text wraps onto a second line in a narrow row (shrinking if need be).
  actionLabel_->setNumberOfLines(0);
  actionLabel_->setAdjustsFontSizeToFitWidth(true);
  timeLabel_ = new Label(contentView());
  timeLabel_->setObjectName("timeLabel");
  timeLabel_->setFontSize(13);
  timeLabel_->setTextColor(kGrey);
  awakeFromNib();
}

void DeviceHistoryCell::awakeFromNib() {
  doorLockOperationDict_ = {{0, "keyPadEvent"},
                            {2, "fingerprintIdentification"},
                            {3, "Card"},
                            {4, "remoteControl"},
                            {5, "multiValidate"}};
}

void DeviceHistoryCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  // Picture on the left, record picture on the right; the first line takes 60% of the
  // height and the time line 40%.
  const QRect r = contentView()->rect();
  const int h = r.height();
  const int side = std::max(0, h - 10);
  icon_->setGeometry(8, (h - side) / 2, side, side);
  iconImg_->setGeometry(r.width() - side - 8, (h - side) / 2, side, side);
  // Pictures named before the row had its size were drawn at the view's size of then: drawn
  // again at the square they now fill (else the first page's icons stay squashed).
  if (!iconName_.isEmpty() && icon_->image().deviceIndependentSize().toSize() != icon_->size()) icon_->setImageNamed(iconName_);
  if (!iconImgName_.isEmpty() && iconImg_->image().deviceIndependentSize().toSize() != iconImg_->size())
    iconImg_->setImageNamed(iconImgName_);
  // A row without a left picture (a lock record) gives its place to the texts.
  const int left = icon_->isHidden() ? 8 : 8 + side + 10;
  const int right = iconImg_->isHidden() ? r.width() - 8 : iconImg_->x() - 8;
  const int width = std::max(0, right - left);
  const int firstH = h * 6 / 10;
  // Texts follow the row's height, up to their usual sizes (the lists keep rows at least
  // kLeastHeight high, where both lines have them)...
  // ...and never below the least legible size.
  const double least = lintel::platform::kLeastFontSize;
  userIdLabel_->setFontSize(std::clamp(firstH * 0.5, least, 15.0));
  actionLabel_->setFontSize(std::clamp(firstH * 0.5, least, 15.0));
  timeLabel_->setFontSize(std::clamp((h - firstH) * 0.75, least, 13.0));
  timeLabel_->setGeometry(left, firstH, width, h - firstH);
  // A lock alarm has no action: its text takes the whole first line.
  if (lockAlarm_) {
    userIdLabel_->setGeometry(left, 0, width, firstH);
    actionLabel_->setGeometry(left + width, 0, 0, firstH);
    return;
  }
  // The action begins at the row's middle, or further right where the first text needs it,
  // keeping its own text whole on one line when the row has room for both (else the half
  // the row it always had, where it wraps, narrowed to the width its wrapped lines take); the
  // first text takes the room up to it.
  constexpr int kGap = 8;
  const int half = width / 2;
  const int firstNeeds = QFontMetrics(userIdLabel_->font()).horizontalAdvance(userIdLabel_->text());
  int actionNeeds = QFontMetrics(actionLabel_->font()).horizontalAdvance(actionLabel_->text());
  if (actionNeeds > half) {
    actionLabel_->setGeometry(left + width - half, 0, half, firstH);
    const QFont fitted = actionLabel_->fittedFont();
    const QRect wrapped = QFontMetrics(fitted).boundingRect(QRect(0, 0, half, 1 << 20), Qt::TextWordWrap, actionLabel_->text());
    actionNeeds = std::min(half, wrapped.width() + 1);
  }
  // Where the two do not fit side by side, an operation of several words gives the first text
  // (a nickname) room by wrapping onto the lines its label holds, shrinking for it no smaller
  // than the time line below.
  if (firstNeeds + kGap + actionNeeds > width) {
    QFont least = actionLabel_->font();
    least.setPixelSize(QFontInfo(timeLabel_->font()).pixelSize());
    const int narrow = lintel::platform::narrowestWrapWidth(actionLabel_->text(), least, firstH, width - firstNeeds - kGap, actionNeeds);
    if (narrow < actionNeeds) {
      actionLabel_->setGeometry(left + width - narrow, 0, narrow, firstH);
      const QFontMetrics fitted(actionLabel_->fittedFont());
      actionNeeds = std::min(actionNeeds, fitted.boundingRect(QRect(0, 0, narrow, 1 << 20), Qt::TextWordWrap, actionLabel_->text()).width() + 1);
    }
  }
  const int actionX = std::max(half, std::min(firstNeeds + kGap, width - actionNeeds));
  userIdLabel_->setGeometry(left, 0, std::max(0, actionX - kGap), firstH);
  actionLabel_->setGeometry(left + actionX, 0, width - actionX, firstH);
}

void DeviceHistoryCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  userIdLabel_->clear();
  actionLabel_->clear();
  timeLabel_->clear();
  lockAlarm_ = false;
  setIcon(QString());
  setIconImg(QString());
}

void DeviceHistoryCell::setIcon(const QString& name) {
  iconName_ = name;
  icon_->setHidden(name.isEmpty());
  if (name.isEmpty())
    icon_->setImage(QPixmap());
  else
    icon_->setImageNamed(name);
}

void DeviceHistoryCell::setIconImg(const QString& name) {
  iconImgName_ = name;
  iconImg_->setHidden(name.isEmpty());
  if (name.isEmpty())
    iconImg_->setImage(QPixmap());
  else
    iconImg_->setImageNamed(name);
}

QString DeviceHistoryCell::getIconImage(std::uint16_t deviceID, std::uint16_t zoneType) {
  isTorvimDevice_ = !(deviceID == 0x0302 || deviceID == 0x0402);
  switch (deviceID) {
    case 0x0000:
    case 0x0002: return QStringLiteral("icon_device_switch_online");
    case 0x0004: return QStringLiteral("icon_device_scene_switch");
    case 0x0009: return QStringLiteral("icon_device_plug_online");
    case 0x000A: return QStringLiteral("icon_device_door_lock");
    case 0x0060: return QStringLiteral("icon_device_sensor_generic_door_normal");
    case 0x0101: return QStringLiteral("icon_device_level_online");
    case 0x0102:
    case 0x0105:
    case 0x0110:
    case 0x0210:
    case 0x0220: return QStringLiteral("icon_device_hue_online");
    case 0x0106: return QStringLiteral("icon_device_sensor_lighting_light_normal");
    case 0x0107: return QStringLiteral("icon_device_sensor_occupancy_normal");
    case 0x0161: return QStringLiteral("icon_device_sensor_ir");
    case 0x0162: return QStringLiteral("icon_device_transmission");
    case 0x0202: return QStringLiteral("icon_device_window_online");
    case 0x0301:
    case 0x0302: return QStringLiteral("icon_device_sensor_temperature");
    case 0x0308: return QStringLiteral("icon_device_sensor_hvac_burn_gas_normal");
    case 0x0309: return QStringLiteral("icon_device_sensor_intruder_pm250_normal");
    case 0x0310: return QStringLiteral("icon_device_sensor_hvac_smog_normal");
    case 0x0403: return QStringLiteral("icon_device_sensor_normal");
    case 0x0402:
      switch (zoneType) {
        case 0: return QStringLiteral("icon_device_unkown");
        case 13: return QStringLiteral("icon_device_sensor_occupancy_normal");
        case 21: return QStringLiteral("icon_device_sensor_generic_door_normal");
        case 40:
        case 0x8000: return QStringLiteral("icon_device_sensor_hvac_smog_normal");
        case 42: return QStringLiteral("icon_device_sensor_hvac_water");
        case 43: return QStringLiteral("icon_device_sensor_hvac_burn_gas_normal");
        case 44: return QStringLiteral("icon_device_sensor_hvac_emergency");
        case 45: return QStringLiteral("icon_device_sensor_hvac_shake");
        case 271: return QStringLiteral("icon_device_sensor_hvac_remote_ctl");
        case 549: return QStringLiteral("icon_device_sensor_hvac_alert");
        default: return {};
      }
    default: return QStringLiteral("icon_device_unkown");
  }
}

QString DeviceHistoryCell::textForCIE() const {
  // Zone and tamper states are bits; readings are shown with their sign.
  const auto v = static_cast<std::uint64_t>(theReportValue_);
  switch (theDevID_) {
    case 0x0106: return fillNumber(text("lightIntensityRecord%d"), static_cast<double>(theReportValue_));
    case 0x0107: return pair(text("bodyIRRecord"), text(v != 0 ? "someone" : "noone"));
    case 0x0302: return tamperText(v);
    case 0x0308: return pair(text("gasRecord"), text(v != 0 ? "gasLeakage" : "normal"));
    case 0x0309: return pair(text("pm2_5Record"), QString::number(theReportValue_));
    case 0x0310: return pair(text("smokeRecord"), QString::number(theReportValue_));
    case 0x0402: {
      // Zone types without a zone text (271, 277, 541, ...) show the state and the tamper text.
      const QString zone = zoneText(theZoneType_, v);
      const QString tamper = tamperText(v);
      return pair(text("stateRecord"), zone.isEmpty() ? tamper : zone + QLatin1Char(' ') + tamper);
    }
    default: return {};
  }
}

QString DeviceHistoryCell::nicknameFor(const QString& userID) const {
  if (!deviceInfo_) return userID;
  // A damaged nickname file is moved aside and the lock's user numbers show as they are.
  const auto users = loadPlistStore(lockUsersFilePath(deviceInfo_->uId()).toStdString());
  if (users && users->isDictionary()) {
    const Value& nick = (*users)[userID.toStdString()];
    if (nick.isString()) return QString::fromStdString(nick.string());
  }
  return userID;
}

void DeviceHistoryCell::setText(const ZqHistoryRecord& record, int type, bool isTorvim) {
  lockAlarm_ = false;
  const double value = static_cast<double>(record.value());
  QString first, second;
  switch (type) {
    case LYHistoryManager::kTemperature: first = fillNumber(text("temperatureRecord%0.1f"), value / 100.0); break;
    case LYHistoryManager::kHumidity:
      first = fillNumber(text("humidityRecord%0.1f"), isTorvim ? value : value / 100.0);
      break;
    case LYHistoryManager::kZoneState: first = textForCIE(); break;
    case LYHistoryManager::kBattery: first = fillNumber(text("batteryRecord%0.1f"), value / 10.0); break;
    case LYHistoryManager::kBatteryAlarm:
      first = pair(text("batteryAlarmRecord"), text(record.value() != 0 ? "batteryLow" : "batteryRegular"));
      break;
    case LYHistoryManager::kDoorLock: {
      const QString user = record.userID().value_or(QString());
      first = nicknameFor(user);
      bool ok = false;
      if (user.trimmed().toLongLong(&ok) == -1 && ok)
        second = text("historyIllegalOperation");
      else if (const char* key = doorLockOperationDict_.value(record.operation(), nullptr))
        second = text(key);
      break;
    }
    default: break;
  }
  userIdLabel_->setText(first);
  actionLabel_->setText(second);
}

void DeviceHistoryCell::setDate(const QRDate& date) { timeLabel_->setText(date.description()); }

void DeviceHistoryCell::fillWithUID(std::uint32_t uid, std::uint16_t deviceID, std::uint16_t zoneType,
                                    const ZqHistoryRecord& value, int type) {
  theUID_ = uid;
  theDevID_ = deviceID;
  theZoneType_ = zoneType;
  theReportValue_ = value.value();
  theHistoryRecord_ = value;
  setIcon(getIconImage(deviceID, zoneType));
  setIconImg(QString());
  userIdLabel_->setTextColor(Qt::black);
  actionLabel_->setTextColor(Qt::black);
  timeLabel_->setTextColor(kGrey);
  setText(value, type, isTorvimDevice_);
  setDate(value.date());
  layoutSubviews();
}

QString DeviceHistoryCell::timeStringWithTimeInterval(const QString& seconds) {
  bool ok = false;
  const qint64 s = seconds.trimmed().toLongLong(&ok);
  const QDateTime t = QDateTime::fromSecsSinceEpoch(ok ? s : 0, Qt::LocalTime);
  return QLocale(QStringLiteral("en_US")).toString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString DeviceHistoryCell::lockUsersFilePath(std::uint32_t uid) {
  return QString::fromStdString(DoorLockTools::usersFilePath(uid));
}

void DeviceHistoryCell::fillWithDict(const Dictionary& dict) {
  const auto field = [&](const char* key) -> Value {
    auto it = dict.find(key);
    return it == dict.end() ? Value() : it->second;
  };
  const QString userID = QString::fromStdString(field("userID").toString());
  const QString time = timeStringWithTimeInterval(QString::fromStdString(field("time").toString()));
  setIcon(QString());
  lockAlarm_ = field("userID").toInteger(0) == -1;
  if (lockAlarm_) {
    userIdLabel_->setText(QString::fromStdString(field("alarmType").toString()));
    actionLabel_->clear();
    timeLabel_->setText(time);
    userIdLabel_->setTextColor(kAlarmRed);
    timeLabel_->setTextColor(kAlarmRed);
    setIconImg(QStringLiteral("icon_warning_record"));
  } else {
    // A nickname too long for its column loses its middle.
    userIdLabel_->setLineBreakMode(Qt::ElideMiddle);
    userIdLabel_->setText(nicknameFor(userID));
    actionLabel_->setText(QString::fromStdString(field("operation").toString()));
    timeLabel_->setText(time);
    if (field("type").toInteger(0) != 0) {
      userIdLabel_->setTextColor(kAlarmRed);
      actionLabel_->setTextColor(kAlarmRed);
      timeLabel_->setTextColor(kAlarmRed);
      setIconImg(QStringLiteral("icon_warning_record"));
    } else {
      userIdLabel_->setTextColor(Qt::black);
      actionLabel_->setTextColor(Qt::black);
      timeLabel_->setTextColor(kGrey);
      setIconImg(QStringLiteral("icon_device_door_lock_open"));
    }
  }
  layoutSubviews();
}
