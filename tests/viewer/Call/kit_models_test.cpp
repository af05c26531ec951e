/*
 * Checks how JSON messages turn into the typed models of the kit. Each test parses a literal
 * message, passes the object to a model's fromJson and reads the properties back, so no connection
 * or fixture is needed. The points of interest are the conversions between numbers and text, the
 * difference between a missing value and an empty one, and what happens to values that do not fit.
 * The last test runs many mismatched values through the models to show that the mapping survives
 * them.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "viewer/Call/transportapi/KitModels.h"

namespace {

// Malformed text gives an empty object, not an error, so a typo in a literal shows up as missing
// fields.
QJsonObject parse(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

}  // namespace

TEST(KitModels, DeviceListWithNestedModelsAndWithoutOnlines) {
  auto list = YKDeviceList::fromJson(parse(R"({"method":"bdylist","extra":1,
      "bdylist":[{"name":"DV1","nick":"Front","role":"2","bid":"B1"},{"name":"DV2","bid":7}]})"));
  EXPECT_EQ(list->method(), "bdylist");
  ASSERT_TRUE(list->bdylist());
  ASSERT_EQ(list->bdylist()->size(), 2);
  EXPECT_EQ(list->bdylist()->at(0)->nick(), "Front");
  EXPECT_EQ(list->bdylist()->at(0)->role(), 2);  // decimal text into an integer
  EXPECT_EQ(list->bdylist()->at(1)->bid(), "7");  // number into a text
  // A missing text stays a null QString, which isNull tells apart from an empty one.
  EXPECT_TRUE(list->bdylist()->at(1)->nick().isNull());
  EXPECT_FALSE(list->onlines().has_value());  // every viewer shows as offline

  auto withOnlines = YKDeviceList::fromJson(parse(
      R"({"bdylist":[],"onlines":[{"bid":"B1","uid":"D1","nid":"n","status":1,"localupg":"0","remoteupg":"1"},"junk"]})"));
  ASSERT_TRUE(withOnlines->onlines());
  // The array holds two entries, but "junk" is not an object and is dropped instead of becoming an
  // empty model.
  ASSERT_EQ(withOnlines->onlines()->size(), 1);
  EXPECT_EQ(withOnlines->onlines()->at(0)->uid(), "D1");
  EXPECT_EQ(withOnlines->onlines()->at(0)->remoteupg(), "1");
  // An empty array gives a list that is present with no entries, unlike the missing onlines above,
  // which has no value.
  EXPECT_TRUE(withOnlines->bdylist()->isEmpty());
}

TEST(KitModels, BindResultCodeIsTextAndAbsentWhenMissing) {
  auto bound = YKBindReturnModel::fromJson(
      parse(R"({"method":"on_addbdy_result","code":4000,"added_bdy":{"name":"DV3","bid":"B3"},"onlines":[{"uid":"D3"}]})"));
  // The message carries the number 4000; the property is text, so callers compare or convert it as
  // text.
  EXPECT_EQ(bound->code(), "4000");
  ASSERT_TRUE(bound->added_bdy());
  EXPECT_EQ(bound->added_bdy()->bid(), "B3");
  EXPECT_EQ(bound->onlines()->at(0)->uid(), "D3");

  auto failed = YKBindReturnModel::fromJson(parse(R"({"method":"on_addbdy_result","added_bdy":"x"})"));
  EXPECT_TRUE(failed->code().isNull());
  // A missing code reads as 0 when converted, so it cannot pass for the 4000 of the message above.
  EXPECT_EQ(failed->code().toInt(), 0);
  // A text where an object belongs leaves the nested model null, so callers have to test the
  // pointer before using it.
  EXPECT_EQ(failed->added_bdy(), nullptr);
}

TEST(KitModels, AlarmsKeep64BitTimesAndTextLists) {
  auto list = AlarmList::fromJson(parse(R"({"method":"almlist","offset":0,"limit":"20","max":99,"code":4000,
      "alarmDevSn":"SN","alarms":[{"aid":"A1","fid":["F1",2],"bid":"B1","uid":"D1","type":3,"pvid":["P1"],
      "create":"1700000000000","time":9007199254740993}]})"));
  EXPECT_EQ(list->limit(), 20);
  EXPECT_EQ(list->max(), 99);
  EXPECT_EQ(list->code(), "4000");
  ASSERT_EQ(list->alarms()->size(), 1);
  const auto& alarm = list->alarms()->at(0);
  EXPECT_EQ(alarm->time(), 9007199254740993LL);  // beyond 2^53: every digit kept
  EXPECT_EQ(alarm->create(), 1700000000000LL);
  // The list mixes a text and a number; the number 2 becomes "2" and keeps its place.
  EXPECT_EQ(alarm->fid(), (QStringList{"F1", "2"}));
  EXPECT_EQ(alarm->pvid(), QStringList{"P1"});
  EXPECT_EQ(alarm->type(), 3);
  EXPECT_FALSE(alarm->isRead());
  EXPECT_FALSE(alarm->isSelceted());
  alarm->setIsRead(true);
  EXPECT_TRUE(list->alarms()->at(0)->isRead());  // lists share their models

  auto single = Alarms::fromJson(parse(R"({"method":"newalm","aid":"A2","time":-1})"));
  EXPECT_EQ(single->time(), -1);
  // No fid in the message means no list at all, so has_value must be checked before the list is
  // read.
  EXPECT_FALSE(single->fid().has_value());
}

TEST(KitModels, RingsDeviceInfoAndOutOfRangeNumbers) {
  auto rings = DoorBellList::fromJson(
      parse(R"({"method":"ringlist","offset":1,"rings":[{"fid":"R1","bid":"B1","ringtime":1700000000456}]})"));
  EXPECT_EQ(rings->offset(), 1);
  EXPECT_EQ(rings->rings()->at(0)->ringtime(), 1700000000456LL);

  auto info = YKDeviceInfo::fromJson(parse(R"({"method":"deviceinfo_result","from":"D1","to":"U1",
      "battery_level":"85","wifi_level":3.9,"alarm_enable":true,"db_light_enable":0,"sw_version":2.5,
      "storage_total_size":99999999999,"storage_free_size":-99999999999,"doorbell_ring":2,"sn":null})"));
  EXPECT_EQ(info->from(), "D1");
  EXPECT_EQ(info->battery_level(), 85);
  // Fractions are cut off, not rounded: 3.9 becomes 3.
  EXPECT_EQ(info->wifi_level(), 3);
  // A JSON true is accepted for an integer property and becomes 1.
  EXPECT_EQ(info->alarm_enable(), 1);
  EXPECT_EQ(info->sw_version(), "2.5");
  // Integers of 32 bits stop at their limits: 99999999999 becomes 2147483647 and its negative
  // becomes the minimum, where plain truncation would give an unrelated number.
  EXPECT_EQ(info->storage_total_size(), INT32_MAX);
  EXPECT_EQ(info->storage_free_size(), INT32_MIN);
  EXPECT_EQ(info->doorbell_ring(), "2");
  // An explicit null is treated like a missing field.
  EXPECT_TRUE(info->sn().isNull());
  EXPECT_TRUE(info->wifi_config().isNull());
}

TEST(KitModels, FieldsOfEveryJsonTypeNeverBreakTheMapping) {
  // Each field of every model gets each kind of JSON value in turn: the mapping takes what
  // fits its property and leaves the rest at the initial value.
  const QJsonValue kinds[] = {QJsonValue(), QJsonValue(true), QJsonValue(-7), QJsonValue(1e300), QJsonValue("x9"),
                              QJsonArray{1, "a", QJsonObject{}}, QJsonObject{{"a", 1}}};
  const char* keys[] = {"method", "code", "added_bdy", "onlines", "bdylist", "from", "battery_level", "alarms",
                        "rings", "fid", "pvid", "time", "ringtime", "name", "role", "offset"};
  // 16 keys times 7 values give 112 messages, each mapped by six models. Most results are thrown
  // away: getting through without a crash is the check, and only two combinations have a value to
  // compare.
  for (const char* key : keys) {
    for (const QJsonValue& kind : kinds) {
      const QJsonObject message{{QLatin1String(key), kind}};
      YKBindReturnModel::fromJson(message);
      YKDeviceList::fromJson(message);
      YKDeviceInfo::fromJson(message);
      AlarmList::fromJson(message);
      DoorBellList::fromJson(message);
      auto alarm = Alarms::fromJson(message);
      // Only an array makes a list; the text "x9" does not become a list of one.
      if (QLatin1String(key) == QLatin1String("fid") && !kind.isArray()) {
        EXPECT_FALSE(alarm->fid().has_value());
      }
      // The limit of 1e200 picks out 1e300 and leaves out -7, which is also a double in JSON
      // terms. A value too large for 64 bits has to end at INT64_MAX.
      if (QLatin1String(key) == QLatin1String("time") && kind.isDouble() && kind.toDouble() > 1e200) {
        EXPECT_EQ(alarm->time(), INT64_MAX);
      }
    }
  }
}
