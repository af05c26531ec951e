// One row of a history list: a device picture, a first line, a second line and a time line,
// with a second picture for lock records. Filled either from a record of the gateway
// maker's cloud (fillWithUID: the texts chosen by history type, device id and zone type) or
// from a record dictionary of a lock's local record store (fillWithDict).
#pragma once

#include <QMap>
#include <QPointer>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "gateway/GatewayModels.h"
#include "MainInterface/DetailViewControllers/Sensor/ZqHistoryRecord.h"
#include "platform/ui/table_view.h"
#include "platform/value.h"

class DeviceHistoryCell : public lintel::platform::TableViewCell {
  Q_OBJECT
 public:
  static constexpr const char* kReuseIdentifier = "historyCellid";
  // The least height of a row: its first line (60%) holds 15-point text and its time line
  // 13-point text. A list of ten rows to a page gives each a tenth of its height, but not
  // less than this; a low window's list then scrolls.
  static constexpr int kLeastHeight = 50;
  static double heightInList(int listHeight, int rowsToAPage) {
    return std::max(double(kLeastHeight), std::floor(listHeight / double(rowsToAPage)));
  }

  explicit DeviceHistoryCell(const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier));

  // Draws a cloud record of history type `type`.
  void fillWithUID(std::uint32_t uid, std::uint16_t deviceID, std::uint16_t zoneType, const ZqHistoryRecord& value,
                   int type);
  // Draws a lock record: the keys "type", "userID", "operation", "alarmType" and "time".
  void fillWithDict(const lintel::platform::Dictionary& dict);
  // Must precede either fill when the row needs the lock's users file.
  void setDeviceInfo(std::shared_ptr<DeviceInfo> device) { deviceInfo_ = std::move(device); }

  // The picture name for a device id and zone type; sets isTorvimDevice (false for 0x0302
  // and 0x0402), which decides the humidity scale.
  QString getIconImage(std::uint16_t deviceID, std::uint16_t zoneType);
  // The zone-state text of the current record.
  QString textForCIE() const;
  void setText(const ZqHistoryRecord& record, int type, bool isTorvim);
  void setDate(const QRDate& date);
  // "yyyy-MM-dd HH:mm:ss" in local time of the integer value of `seconds` (since 1970).
  static QString timeStringWithTimeInterval(const QString& seconds);
  // Where the lock's users file is: "<uid as %d>.data" in the documents folder.
  static QString lockUsersFilePath(std::uint32_t uid);

  bool isTorvimDevice() const { return isTorvimDevice_; }
  lintel::platform::ImageView* icon() const { return icon_; }
  lintel::platform::ImageView* iconImg() const { return iconImg_; }
  lintel::platform::Label* userIdLabel() const { return userIdLabel_; }
  lintel::platform::Label* actionLabel() const { return actionLabel_; }
  lintel::platform::Label* timeLabel() const { return timeLabel_; }
  // Picture names last set, for tests (empty: none).
  QString iconName() const { return iconName_; }
  QString iconImgName() const { return iconImgName_; }

  void prepareForReuse() override;
  void layoutSubviews() override;

 private:
  void awakeFromNib();
  void setIcon(const QString& name);
  void setIconImg(const QString& name);
  QString nicknameFor(const QString& userID) const;

  std::uint32_t theUID_ = 0;
  std::uint16_t theDevID_ = 0;
  std::uint16_t theZoneType_ = 0;
  std::int64_t theReportValue_ = 0;
  ZqHistoryRecord theHistoryRecord_;
  bool isTorvimDevice_ = true;
  bool lockAlarm_ = false;  // a lock record without an action (an alarm) is shown
  std::shared_ptr<DeviceInfo> deviceInfo_;
  QMap<std::uint64_t, const char*> doorLockOperationDict_;

  QPointer<lintel::platform::ImageView> icon_;
  QPointer<lintel::platform::ImageView> iconImg_;
  QPointer<lintel::platform::Label> userIdLabel_;
  QPointer<lintel::platform::Label> actionLabel_;
  QPointer<lintel::platform::Label> timeLabel_;
  QString iconName_, iconImgName_;
};
