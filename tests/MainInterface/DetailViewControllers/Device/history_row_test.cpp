// The history row: texts by type, device id and zone type, pictures, lock records.
#include <QDateTime>
#include <QFontMetrics>
#include <filesystem>

#include "MainInterface/DetailViewControllers/Device/DeviceHistoryCell.h"
#include "MainInterface/DetailViewControllers/Device/HistoryText.h"
#include "MainInterface/DetailViewControllers/Device/history_row_room.h"
#include "platform/plist_file.h"
#include "support/ui_test.h"

using lintel::history::fillNumber;
using lintel::platform::Dictionary;
using lintel::platform::Label;
using lintel::platform::Value;

namespace {

// Only these three fields are set, and each call makes a new object, so no case can change
// another's device.
std::shared_ptr<DeviceInfo> device(std::uint32_t uid, std::uint16_t deviceId, std::uint16_t zoneType) {
  auto d = std::make_shared<DeviceInfo>();
  d->setUId(uid);
  d->setDeviceId(deviceId);
  d->setZoneType(zoneType);
  return d;
}

// Each record carries the same moment, 09:00 UTC, so one time text fits every case. Without a user
// the record is a plain sensor reading. The lock cases pass a user and an operation number.
ZqHistoryRecord record(std::int64_t value, std::optional<QString> user = std::nullopt, std::uint64_t op = 0) {
  QRDate date(QDateTime::fromSecsSinceEpoch(1718010000, Qt::UTC));  // 2024-06-10 11:00:00 in Berlin
  // The second count is set from the same number as the date, so the two agree whichever one the
  // row reads.
  date.setAllSecond(1718010000);
  return ZqHistoryRecord(date, value, QString(), std::move(user), op);
}

class HistoryRowTest : public lintel::testing::UiTest {};

}  // namespace

// The scale of a value depends on both type and device: temperature 2345 is in hundredths (23.45),
// battery 37 in tenths (3.70). For type 3 on 0x0402 the value is a set of bits: 1 or 2 raises the
// zone's state and 4 reports tampering. So 5 reads as open and tampered, 2 as open only, and 4 as
// tampered with the state at rest.
TEST_F(HistoryRowTest, CloudRecordTexts) {
  struct Case {
    std::uint16_t deviceId, zoneType;
    int type;
    std::int64_t value;
    const char* first;
  };
  // Apart from the numbers, the expected words are string table keys, which the test language
  // shows as themselves. Zone types matter here only for 0x0402; the other devices pass 0.
  const Case cases[] = {
      {0x0301, 0, 1, 2345, "temperature 23.45"},
      {0x0301, 0, 1, -500, "temperature -5.00"},  // a winter night outdoors
      {0x0302, 0, 4, 37, "battery 3.70"},
      {0x0301, 0, 2, 5500, "humidity 5500.00%"},  // this sensor reports whole percent
      {0x0302, 0, 2, 5500, "humidity 55.00%"},
      {0x0402, 21, 3, 5, "stateRecord:theDoorHasOpen deviceTamperRecord:deviceTampered"},
      {0x0402, 21, 3, 0, "stateRecord:theDoorHasClose deviceTamperRecord:deviceUnTampered"},
      {0x0402, 21, 3, 2, "stateRecord:theDoorHasOpen deviceTamperRecord:deviceUnTampered"},
      {0x0402, 13, 3, 1, "stateRecord:someone deviceTamperRecord:deviceUnTampered"},
      {0x0402, 0x8000, 3, 4, "stateRecord:noGas deviceTamperRecord:deviceTampered"},
      {0x0402, 42, 3, 1, "stateRecord:haveWater deviceTamperRecord:deviceUnTampered"},
      {0x0402, 43, 3, 1, "stateRecord:haveGasZone deviceTamperRecord:deviceUnTampered"},
      {0x0402, 44, 3, 0, "stateRecord:noEmergency deviceTamperRecord:deviceUnTampered"},
      {0x0402, 45, 3, 3, "stateRecord:haveShake deviceTamperRecord:deviceUnTampered"},
      {0x0402, 271, 3, 4, "stateRecord:deviceTamperRecord:deviceTampered"},  // no zone text
      {0x0302, 0, 3, 4, "deviceTamperRecord:deviceTampered"},
      {0x0302, 0, 3, 1, "deviceTamperRecord:deviceUnTampered"},
      {0x0106, 0, 3, 300, "light 300"},
      {0x0107, 0, 3, 1, "bodyIRRecord:someone"},
      {0x0107, 0, 3, 0, "bodyIRRecord:noone"},
      {0x0308, 0, 3, 1, "gasRecord:gasLeakage"},
      {0x0308, 0, 3, 0, "gasRecord:normal"},
      {0x0309, 0, 3, 35, "pm2_5Record:35"},
      {0x0310, 0, 3, 12, "smokeRecord:12"},
      {0x0060, 0, 3, 1, ""},
      {0x0403, 0, 5, 0, "batteryAlarmRecord:batteryRegular"},
      {0x0403, 0, 5, 1, "batteryAlarmRecord:batteryLow"},
      {0x0301, 0, 7, 1, ""},
  };
  // One cell serves all the cases, as a reused row would, so each fill has to replace what the
  // last one left. The 0x0060 case expects an empty first line straight after a smoke text.
  DeviceHistoryCell cell;
  for (const Case& c : cases) {
    cell.fillWithUID(7, c.deviceId, c.zoneType, record(c.value), c.type);
    EXPECT_EQ(cell.userIdLabel()->text(), QString::fromUtf8(c.first))
        << std::hex << c.deviceId << std::dec << " zone " << c.zoneType << " type " << c.type << " value " << c.value;
    // None of these records is of the lock type 8, so the second text stays empty whatever the
    // value.
    EXPECT_EQ(cell.actionLabel()->text(), "");
    EXPECT_EQ(cell.timeLabel()->text(), "2024-06-10 11:00:00");
    EXPECT_EQ(cell.iconImgName(), "");
  }
}

// The flag read here goes with the humidity scale: 0x0301 has it and shows 5500 undivided as
// 5500.00%, while 0x0302 lacks it and shows 55.00%.
TEST_F(HistoryRowTest, PicturesAndHumidityScaleByDevice) {
  struct Case {
    std::uint16_t deviceId, zoneType;
    const char* picture;
    bool torvim;
  };
  // An unknown device, or 0x0402 with zone 0, gets the unknown picture, but zone 277 gets an empty
  // name. The two results are distinct, and a change should keep them so.
  const Case cases[] = {
      {0x0002, 0, "icon_device_switch_online", true},
      {0x0301, 0, "icon_device_sensor_temperature", true},
      {0x0302, 0, "icon_device_sensor_temperature", false},
      {0x0402, 0, "icon_device_unkown", false},
      {0x0402, 21, "icon_device_sensor_generic_door_normal", false},
      {0x0402, 0x8000, "icon_device_sensor_hvac_smog_normal", false},
      {0x0402, 549, "icon_device_sensor_hvac_alert", false},
      {0x0402, 277, "", false},
      {0x0403, 0, "icon_device_sensor_normal", true},
      {0x1234, 0, "icon_device_unkown", true},
  };
  DeviceHistoryCell cell;
  for (const Case& c : cases) {
    // This call must come before the flag is read: isTorvimDevice() takes no device, so its answer
    // follows from the id last given to the cell.
    EXPECT_EQ(cell.getIconImage(c.deviceId, c.zoneType), c.picture) << c.deviceId << " " << c.zoneType;
    EXPECT_EQ(cell.isTorvimDevice(), c.torvim) << c.deviceId;
  }
  // Filling a row has to choose the same picture as the direct call with the same device and zone.
  cell.fillWithUID(1, 0x0402, 21, record(0), 3);
  EXPECT_EQ(cell.iconName(), "icon_device_sensor_generic_door_normal");
}

TEST_F(HistoryRowTest, CloudLockRecordsShowUserAndOperation) {
  // The nickname file is named after the uid and the tests share one home folder, so each lock
  // test uses a uid of its own.
  const std::uint32_t uid = 0x00020A01;
  Dictionary users{{"3", Value("Mum")}};
  // The file is written before the cell is given its device, so the nicknames are there whenever
  // the cell reads them. A failed write ends the test here.
  ASSERT_TRUE(lintel::platform::writePlistFile(DeviceHistoryCell::lockUsersFilePath(uid).toStdString(), Value(users)));
  DeviceHistoryCell cell;
  cell.setDeviceInfo(device(uid, 0x000A, 0));
  struct Case {
    const char* user;
    std::uint64_t operation;
    const char* first;
    const char* second;
  };
  // User 3 has a nickname in the file; 4 and -1 have none and show as their ids. An operation
  // number without a text leaves the second label empty but still shows the user.
  const Case cases[] = {
      {"3", 2, "Mum", "fingerprintIdentification"},
      {"4", 0, "4", "keyPadEvent"},
      {"4", 1, "4", ""},  // no such operation
      {"-1", 4, "-1", "historyIllegalOperation"},
  };
  for (const Case& c : cases) {
    cell.fillWithUID(uid, 0x000A, 0, record(0, QString::fromUtf8(c.user), c.operation), 8);
    EXPECT_EQ(cell.userIdLabel()->text(), QString::fromUtf8(c.first)) << c.user;
    EXPECT_EQ(cell.actionLabel()->text(), QString::fromUtf8(c.second)) << c.user << " " << c.operation;
  }
  // The uid is written as a signed 32-bit number: 0x80000001 is 2147483649, and less 4294967296
  // that gives -2147483647.
  EXPECT_EQ(DeviceHistoryCell::lockUsersFilePath(0x80000001u).section('/', -1), "-2147483647.data");
}

TEST_F(HistoryRowTest, LocalLockRecords) {
  const std::uint32_t uid = 0x00030B02;
  ASSERT_TRUE(lintel::platform::writePlistFile(DeviceHistoryCell::lockUsersFilePath(uid).toStdString(),
                                               Value(Dictionary{{"5", Value("Dad")}})));
  DeviceHistoryCell cell;
  cell.setDeviceInfo(device(uid, 0x000A, 0));

  // Local records hold strings throughout, even for type and time. With user -1 the alarm text
  // (the lock being prised open) takes the name's place, and there is no operation.
  cell.fillWithDict({{"type", Value("1")}, {"userID", Value("-1")}, {"alarmType", Value("撬锁告警")},
                     {"time", Value("1718010000")}});
  EXPECT_EQ(cell.userIdLabel()->text(), "撬锁告警");
  EXPECT_EQ(cell.actionLabel()->text(), "");
  EXPECT_EQ(cell.timeLabel()->text(), "2024-06-10 11:00:00");
  EXPECT_EQ(cell.userIdLabel()->textColor(), QColor(0xA0, 0x00, 0x10));  // the readable red
  EXPECT_EQ(cell.timeLabel()->textColor(), QColor(0xA0, 0x00, 0x10));  // the readable red
  EXPECT_EQ(cell.iconImgName(), "icon_warning_record");

  // An ordinary fingerprint opening in the same cell, right after the alarm: colours and picture
  // must go back to normal. Time "0" is a real moment, not a missing one, and Berlin was an hour
  // ahead of UTC then.
  cell.fillWithDict({{"type", Value("0")}, {"userID", Value("6")}, {"operation", Value("指纹开锁")},
                     {"time", Value("0")}});
  EXPECT_EQ(cell.userIdLabel()->text(), "6");  // no nickname: the user id
  EXPECT_EQ(cell.actionLabel()->text(), "指纹开锁");
  EXPECT_EQ(cell.timeLabel()->text(), "1970-01-01 01:00:00");
  EXPECT_EQ(cell.userIdLabel()->textColor(), QColor(Qt::black));
  EXPECT_EQ(cell.timeLabel()->textColor(), QColor(0x6C, 0x6C, 0x70));
  EXPECT_EQ(cell.iconImgName(), "icon_device_door_lock_open");

  // Type 1 with a real user, an opening under duress: the nickname stays, while the operation
  // turns red and the warning picture returns.
  cell.fillWithDict({{"type", Value("1")}, {"userID", Value("5")}, {"operation", Value("胁迫开锁")},
                     {"time", Value("1718010000")}});
  EXPECT_EQ(cell.userIdLabel()->text(), "Dad");
  EXPECT_EQ(cell.actionLabel()->textColor(), QColor(0xA0, 0x00, 0x10));  // the readable red
  EXPECT_EQ(cell.iconImgName(), "icon_warning_record");
}

// A lock record has no left picture: its texts begin where the picture would be. The nickname
// takes the first line up to the operation (which keeps its words whole), shrinking or losing
// its middle only where the row has no room for both; it never runs into the operation.
TEST_F(HistoryRowTest, ALockRecordsNicknameTakesTheRoomUpToItsOperation) {
  const std::uint32_t uid = 0x00030B03;
  // Wide letters make the nickname take about as much room as 18 characters can.
  const QString nick = "WWWWWWWWWWWWWWWWW2";  // 18 characters, as the users screen takes them
  ASSERT_TRUE(lintel::platform::writePlistFile(DeviceHistoryCell::lockUsersFilePath(uid).toStdString(),
                                               Value(Dictionary{{"5", Value(nick.toStdString())}, {"6", Value("Dad")}})));
  struct Case {
    int width;
    const char* user;
  };
  // The long nickname is tried from a narrow row to a very wide one, and the short one only in the
  // narrowest.
  const Case cases[] = {{320, "5"}, {375, "5"}, {1280, "5"}, {320, "6"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " user " << c.user);
    DeviceHistoryCell cell;
    cell.setDeviceInfo(device(uid, 0x000A, 0));
    cell.resize(c.width, 55);
    cell.fillWithDict({{"type", Value("0")}, {"userID", Value(c.user)}, {"operation", Value("密码开锁")},
                       {"time", Value("1718010000")}});
    // isHidden() reads the picture's own flag. isVisible() would be false for any child here, as
    // the cell itself is never shown.
    EXPECT_TRUE(cell.icon()->isHidden());
    EXPECT_TRUE(lintel::testing::historyNameTakesItsRoom(cell));
  }
  // In a wide row the whole nickname reads at its size beside its operation.
  DeviceHistoryCell cell;
  cell.setDeviceInfo(device(uid, 0x000A, 0));
  cell.resize(1280, 55);
  cell.fillWithDict({{"type", Value("0")}, {"userID", Value("5")}, {"operation", Value("密码开锁")}, {"time", Value("0")}});
  // text() would give the full nickname even if its middle were lost in drawing, so the drawn text
  // is compared, and the font too, to rule out shrinking.
  EXPECT_EQ(cell.userIdLabel()->drawnText(), nick);
  EXPECT_EQ(cell.userIdLabel()->fittedFont(), cell.userIdLabel()->font());
}

// A row shorter than its two lines need (a tenth of a low window's list) is not given: the
// list keeps rows at their least height and scrolls.
TEST_F(HistoryRowTest, ARowInAListIsNeverLowerThanItsTwoLinesNeed) {
  struct Case {
    int listHeight, row;
  };
  // Ten rows share the list: 530 gives 53 and 900 gives 90, while 252 and 200 would give 25 and 20
  // and get the least height instead. The first case holds only while kLeastHeight is at most 53.
  const Case cases[] = {{530, 53}, {252, DeviceHistoryCell::kLeastHeight}, {200, DeviceHistoryCell::kLeastHeight},
                        {900, 90}};
  for (const Case& c : cases) EXPECT_EQ(DeviceHistoryCell::heightInList(c.listHeight, 10), c.row) << c.listHeight;
  DeviceHistoryCell cell;
  cell.resize(568, DeviceHistoryCell::kLeastHeight);
  cell.fillWithUID(1, 0x0302, 0, record(2345), 1);
  // Both lines at their full sizes, each inside its part of the row.
  EXPECT_EQ(cell.userIdLabel()->fittedFont(), cell.userIdLabel()->font());
  EXPECT_EQ(cell.userIdLabel()->font().pixelSize(), 15);
  EXPECT_EQ(cell.timeLabel()->font().pixelSize(), 13);
  for (Label* l : {cell.userIdLabel(), cell.timeLabel()})
    EXPECT_GE(l->contentsRect().height(), QFontMetrics(l->font()).height()) << l->objectName().toStdString();
  // QRect's bottom() is the last row of points inside the rectangle, hence height() - 1 for a
  // label ending at the cell's edge.
  EXPECT_LE(cell.timeLabel()->geometry().bottom(), cell.height() - 1);
  EXPECT_GE(cell.icon()->height(), 40);
}

// Only the first number format is filled. %d drops the fraction (300.7 gives 300), a width pads
// with spaces (%5.2f gives " 3.14"), %@ takes the number too, and %% becomes a single percent
// sign. Other formats, a lone % at the end, and huge widths or precisions stay as written.
TEST(HistoryText, TableFormatsAreFilledOnlyWhereTheyAskForANumber) {
  struct Case {
    const char* format;
    double value;
    const char* expected;
  };
  const Case cases[] = {
      {"T %0.1f℃", 23.46, "T 23.5℃"},
      {"%0.1f%%", 55.0, "55.0%"},
      {"%d lux", 300.7, "300 lux"},
      {"%5.2f|", 3.14159, " 3.14|"},
      {"a %@ b", 7, "a 7 b"},
      {"%s %n %x", 1, "%s %n %x"},  // not ours to fill: left as written
      {"%0.1f and %0.1f", 1.5, "1.5 and %0.1f"},
      {"ends with %", 1, "ends with %"},
      {"%999999999.99999f", 1, "%999999999.99999f"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fillNumber(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected)) << c.format;
  // The largest 64-bit number must not pass through a double, which would round it up to
  // 18446744073709551616.
  EXPECT_EQ(fillNumber(QStringLiteral("%d"), std::uint64_t(18446744073709551615ull)), "18446744073709551615");
}
