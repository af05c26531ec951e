/*
 * Feeds hand-built gateway records to the reply parser and checks what reaches a recording sink:
 * typed replies, the count of created scenes and firmware results. Records start with a code byte
 * and a length byte, and small builders put the fields behind them low byte first. One table pairs
 * wire bytes with a check. It is parsed row by row, then joined into one stream, then parsed again
 * for sinks that take few or no operations. Further tests cover records that are cut, malformed or
 * of unknown code, and the parser's UTF-8 and data type helpers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "gateway/reply_parser.h"
#include "platform/log.h"
#include "reply_test_support.h"

using namespace lintel::gateway;
using namespace lintel::gateway::testing;
using lintel::platform::Value;
using Op = JNIOperatingDelegate::Operation;

namespace {

// The eight bytes all differ, so a reversed or shifted copy of the address would fail the
// comparison in the first table row.
const Bytes kIeee{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

// A device record. `tail` follows the IEEE address (serial length, serial, zone type, ...).
Bytes deviceRecord(std::uint16_t shortAddress, std::uint8_t endpoint, std::uint16_t profile, std::uint16_t deviceId,
                   const std::string& name, const Bytes& tail) {
  // Numbers go out low byte first: 0x1234 becomes 34 12. The casts keep the low eight bits and are
  // required, because narrowing inside braces does not compile. The device's uid is not sent as
  // such; the parser makes it from the endpoint above the short address, so address 0x1234 on
  // endpoint 2 is expected as 0x21234.
  Bytes data{static_cast<std::uint8_t>(shortAddress), static_cast<std::uint8_t>(shortAddress >> 8), endpoint,
             static_cast<std::uint8_t>(profile), static_cast<std::uint8_t>(profile >> 8),
             static_cast<std::uint8_t>(deviceId), static_cast<std::uint8_t>(deviceId >> 8),
             /*state*/ 0x81};
  // The name has its own length byte, so the offsets of the status, the IEEE address and the tail
  // depend on the name. With an empty tail the record ends right after the address, which the
  // parser must accept.
  data = data + lengthText(name) + Bytes{/*status*/ 1} + kIeee + tail;
  return record(1, data);
}

// Zone type, two unused bytes, sensor data.
Bytes zoneAndSensor(std::uint16_t zone, std::uint32_t sensor) {
  // Adds eight bytes. Zone 0x0015 with sensor value 0x01020304 is written as 15 00 00 00 04 03 02
  // 01.
  return Bytes{static_cast<std::uint8_t>(zone), static_cast<std::uint8_t>(zone >> 8), 0, 0,
               static_cast<std::uint8_t>(sensor), static_cast<std::uint8_t>(sensor >> 8),
               static_cast<std::uint8_t>(sensor >> 16), static_cast<std::uint8_t>(sensor >> 24)};
}

// A task detail record of `subCode`: 46 data bytes before the name length; `fields` lists
// (offset, byte) pairs counted from the record's first byte.
Bytes taskDetail(std::uint8_t subCode, std::initializer_list<std::pair<int, std::uint8_t>> fields,
                 const std::string& name) {
  // Offsets count the code and length bytes, hence the minus 2: offset 3 lands in data[1], right
  // behind the sub-code. Usable offsets run from 2, which would overwrite the sub-code, to 47; the
  // name's length byte follows at 48. Bytes not listed stay zero.
  Bytes data(46, 0);
  data[0] = subCode;
  for (auto [offset, byte] : fields) data[offset - 2] = byte;
  return record(36, data + lengthText(name));
}

// The check runs after the bytes were parsed into a fresh sink, so a row can also state that
// nothing was reported.
struct Case {
  const char* name;
  Bytes bytes;
  std::function<void(const RecordingSink&)> check;
};

// Three tests share this table, which sets rules for a new row. It must hold whole records,
// because the tests expect its full size to be consumed, alone and joined with its neighbours. A
// second record with code 13 would break the test that expects exactly one created scene over the
// whole table.
std::vector<Case> cases() {
  return {
      {"device with name, serial and zone type",
       deviceRecord(0x1234, 2, 0x0104, 0x0402, "Door",
                    Bytes{4} + textBytes("AB12") + zoneAndSensor(0x0015, 0x01020304)),
       [](const RecordingSink& s) {
         const DeviceInfo& d = *s.only<DeviceReply>().device;
         // Endpoint 2 shifted left by 16 bits, plus short address 0x1234. Records that carry a uid
         // directly send the same number as 34 12 02.
         EXPECT_EQ(d.uId(), 0x21234u);
         EXPECT_EQ(d.shortAdr(), 0x1234);
         EXPECT_EQ(d.endPoint(), 2);
         EXPECT_EQ(d.ProfileId(), 0x0104);
         EXPECT_EQ(d.deviceId(), 0x0402);
         EXPECT_EQ(d.deviceName(), "Door");
         EXPECT_EQ(d.type(), "ContactSwitch");
         EXPECT_EQ(d.deviceSNID(), textBytes("AB12"));
         EXPECT_EQ(d.zoneType(), 0x0015);
         EXPECT_EQ(d.Sensordata(), 0x01020304u);
         EXPECT_EQ(d.deviceState(), 0x81);
         EXPECT_EQ(d.deviceStatus(), 1);
         EXPECT_EQ(Bytes(d.IEEE().begin(), d.IEEE().end()), kIeee);
         EXPECT_EQ(d.hasSensor(), 1);
         EXPECT_EQ(d.hasSwitchable(), 0);
       }},
      {"device without name is named after its kind",
       deviceRecord(0x0001, 11, 0xC05E, 0x0210, "", Bytes{0} + zoneAndSensor(0, 0)),
       [](const RecordingSink& s) {
         // The empty name is replaced by one chosen from the profile and device id, here 0xC05E
         // and 0x0210. The type is a separate text and stays "unKnown". A serial length of 0 means
         // no serial at all, not an empty one.
         const DeviceInfo& d = *s.only<DeviceReply>().device;
         EXPECT_EQ(d.deviceName(), "Color Light");
         EXPECT_EQ(d.type(), "unKnown");
         EXPECT_FALSE(d.deviceSNID());
         EXPECT_EQ(d.hasColourable(), 1);
         EXPECT_EQ(d.hasDimmable(), 1);
         EXPECT_EQ(d.hasSwitchable(), 1);
       }},
      {"device of an unnamed kind without name",
       deviceRecord(0x0001, 1, 0x0104, 0x0001, "", Bytes{0} + zoneAndSensor(0, 0)),
       [](const RecordingSink& s) {
         // Without a known kind both texts fall back to "unKnown", yet the capability flags are
         // still set from the ids.
         const DeviceInfo& d = *s.only<DeviceReply>().device;
         EXPECT_EQ(d.deviceName(), "unKnown");
         EXPECT_EQ(d.type(), "unKnown");
         EXPECT_EQ(d.hasOutSwitch(), 1);
       }},
      {"device whose name is not UTF-8 is named after its kind",
       deviceRecord(0x0001, 1, 0xC05E, 0x0100, "\xff\xfe", Bytes{0} + zoneAndSensor(0, 0)),
       [](const RecordingSink& s) {
         // The byte 0xFF cannot occur in UTF-8, so the name is treated as if it were absent. The
         // device itself is still reported.
         const DeviceInfo& d = *s.only<DeviceReply>().device;
         EXPECT_EQ(d.deviceName(), "Dimmable Light");
         EXPECT_EQ(d.type(), "unKnown");
       }},
      {"device ending after its IEEE address has no serial and zone type 0",
       deviceRecord(0x0203, 1, 0x0104, 0x0402, "x", {}),
       [](const RecordingSink& s) {
         // A record may stop before the serial length; the missing fields then take defaults. This
         // differs from a serial length that is present but promises more bytes than the record
         // has, which drops the whole record.
         const DeviceInfo& d = *s.only<DeviceReply>().device;
         EXPECT_FALSE(d.deviceSNID());
         EXPECT_EQ(d.zoneType(), 0);
         EXPECT_EQ(d.type(), "CIE");
       }},
      {"device with serial length 64 keeps no serial, zone type follows the length byte",
       deviceRecord(0x0203, 1, 0x0104, 0x0402, "x", Bytes{64} + zoneAndSensor(0x002A, 7)),
       [](const RecordingSink& s) {
         // After a length of 64 the parser skips no characters: it reads the zone from the very
         // next bytes, 2A 00. Skipping 64 bytes would run past the end of this record. A length of
         // 10 with three bytes left, in the malformed table, is dropped instead.
         const DeviceInfo& d = *s.only<DeviceReply>().device;
         EXPECT_FALSE(d.deviceSNID());
         EXPECT_EQ(d.zoneType(), 0x002A);
         EXPECT_EQ(d.Sensordata(), 7u);
       }},
      {"the gateway's zone controller (uid 0x402, zone 0) is no device",
       deviceRecord(0x0402, 0, 0x0104, 0x0402, "", Bytes{0} + zoneAndSensor(0, 0)),
       [](const RecordingSink& s) { EXPECT_TRUE(s.replies.empty()); }},
      {"uid 0x402 with a zone type is a device",
       deviceRecord(0x0402, 0, 0x0104, 0x0402, "", Bytes{0} + zoneAndSensor(0x0015, 0)),
       [](const RecordingSink& s) { EXPECT_EQ(s.only<DeviceReply>().device->deviceName(), "ContactSwitch"); }},
      {"zigbee network",
       record(5, Bytes{0x81, 0x34, 0x12, 1, 2, 3, 4, 5, 6, 7, 8, 15, 0x39, 0x30, 0, 0}),
       [](const RecordingSink& s) {
         // The sub-code 0x81 selects this layout; the next row has sub-code 0 and gives no reply.
         // The version is a 32-bit number turned into decimal text: 39 30 00 00 is 0x3039, so
         // "12345". The eight bytes of the extended id keep their wire order.
         const ZigBeeInfo& z = *s.only<ZigBeeInfoReply>().info;
         EXPECT_EQ(z.zigbeePanID(), 0x1234);
         EXPECT_EQ(z.zigbeeExpan(), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
         EXPECT_EQ(z.zigbeeChannel(), 15);
         EXPECT_EQ(z.zigbeeVersion(), "12345");
       }},
      {"zigbee record of another sub-code", record(5, Bytes(16, 0)),
       [](const RecordingSink& s) { EXPECT_TRUE(s.replies.empty()); }},
      {"device state, uid on the wire 34 12 02", record(7, Bytes{0x34, 0x12, 0x02, 0x01}),
       [](const RecordingSink& s) {
         const auto& r = s.only<DeviceValueReply>();
         EXPECT_EQ(r.op, Op::GetDeviceState);
         EXPECT_EQ(r.uid, 0x21234u);
         EXPECT_EQ(r.value, 1);
       }},
      {"device saturation", record(10, Bytes{0x01, 0x00, 0x0B, 200}),
       [](const RecordingSink& s) {
         // The uid takes three bytes, low byte first: 01 00 0B gives 0x0B0001, which is endpoint
         // 11 and short address 1.
         EXPECT_EQ(s.only<DeviceValueReply>().op, Op::GetDeviceSat);
         EXPECT_EQ(s.only<DeviceValueReply>().uid, 0xB0001u);
       }},
      {"group", record(11, Bytes{0x05, 0x00} + lengthText("客厅")),
       [](const RecordingSink& s) {
         // Name lengths count bytes, not characters: these two characters take six bytes in UTF-8.
         // The rows below separate two cases: an empty name suppresses the reply, while a name
         // that is not UTF-8 still gives a group, with no name set.
         const GroupInfo& g = *s.only<GroupReply>().group;
         EXPECT_EQ(g.groupID(), 5);
         EXPECT_EQ(g.groupName(), "客厅");
       }},
      {"group with an empty name", record(12, Bytes{0x05, 0x00, 0}),
       [](const RecordingSink& s) { EXPECT_TRUE(s.replies.empty()); }},
      {"group whose name is not UTF-8 has no name", record(11, Bytes{0x05, 0x00, 2, 0xC0, 0x80}),
       [](const RecordingSink& s) { EXPECT_EQ(s.only<GroupReply>().group->groupName(), std::nullopt); }},
      {"scene created counts the scene wait", record(13, Bytes{0x02, 0x01} + lengthText("Night")),
       [](const RecordingSink& s) {
         // Codes 13 and 14 share one layout and both report the scene, but only code 13 also
         // raises the sink's count. The row after this one pins that difference.
         EXPECT_EQ(s.scenesCreated, 1);
         EXPECT_EQ(s.only<SenceReply>().sence->senceID(), 0x0102);
         EXPECT_EQ(s.only<SenceReply>().sence->senceName(), "Night");
       }},
      {"scene", record(14, Bytes{0x02, 0x01} + lengthText("Night")),
       [](const RecordingSink& s) {
         EXPECT_EQ(s.scenesCreated, 0);
         EXPECT_EQ(s.only<SenceReply>().sence->senceName(), "Night");
       }},
      {"group members", record(16, Bytes{0x07, 0x00, 2, 0x34, 0x12, 0x02, 0x01, 0x00, 0x0B}),
       [](const RecordingSink& s) {
         // Behind the group id and the count come the members at three bytes each, so two members
         // take six bytes.
         const auto& r = s.only<GroupMembersReply>();
         EXPECT_EQ(r.groupID, 7);
         EXPECT_EQ(r.count, 2);
         EXPECT_EQ(r.uids, (std::vector<std::uint32_t>{0x21234, 0xB0001}));
       }},
      {"timer", record(17, Bytes{9, 2, 0x34, 0x12, 0x02, 0x7F, 6, 30, 15, 1, 200, 3}),
       [](const RecordingSink& s) {
         const TimerInfo& t = *s.only<TimerReply>().timer;
         EXPECT_EQ(t.timerID(), 9);
         EXPECT_EQ(t.addrMode(), 2);
         EXPECT_EQ(t.device(), 0x21234u);
         EXPECT_EQ(t.workMode(), 0x7F);
         EXPECT_EQ(t.h(), 6);
         EXPECT_EQ(t.m(), 30);
         EXPECT_EQ(t.s(), 15);
         EXPECT_EQ(t.taskType(), 1);
         EXPECT_EQ(t.data1(), 200);
         EXPECT_EQ(t.data2(), 3);
       }},
      {"gateway information",
       record(21, textBytes("1.2.3") + Bytes{0x0D, 0x0C, 0x0B, 0x0A} + textBytes("admin") + Bytes(15, 0) +
                      textBytes("abcdefghijklmnopqrst") + Bytes{10, 2, 3, 4, 5}),
       [](const RecordingSink& s) {
         // The layout has fixed widths, 54 bytes in all: 5 for the version, 4 for the serial, 20
         // each for user name and password, and 5 counters. The serial is printed from its last
         // byte to its first, so 0D 0C 0B 0A reads "0a0b0c0d". The counters arrive as devices,
         // groups, timers, scenes, tasks; the distinct values 10, 2, 3, 4, 5 would expose a swap.
         const GatewayInfo& g = *s.only<GatewayInfoReply>().info;
         EXPECT_EQ(g.gatewayVersion(), "1.2.3");
         EXPECT_EQ(g.gatewaySnid(), "0a0b0c0d");
         EXPECT_EQ(g.userName(), "admin");
         EXPECT_EQ(g.passWord(), "abcdefghijklmnopqrst");  // 20 bytes, no zero byte
         EXPECT_EQ(g.deviceSum(), 10);
         EXPECT_EQ(g.groupSum(), 2);
         EXPECT_EQ(g.timerSum(), 3);
         EXPECT_EQ(g.sceneSum(), 4);
         EXPECT_EQ(g.taskSum(), 5);
       }},
      {"gateway serial CD AB 23 01",
       record(21, textBytes("1.0.0") + Bytes{0xCD, 0xAB, 0x23, 0x01} + Bytes(45, 0)),
       [](const RecordingSink& s) {
         // The highest byte, 0x01, must print as two digits. Without the leading zero the text
         // would be one character short and no longer match a serial written with eight digits.
         EXPECT_EQ(s.only<GatewayInfoReply>().info->gatewaySnid(), "0123abcd");
         EXPECT_EQ(s.only<GatewayInfoReply>().info->userName(), "");
       }},
      {"signal strength", record(22, Bytes{0x34, 0x12, 0x02, 0x00, 0x00, 0xC4, 0xF6}),
       [](const RecordingSink& s) {
         // Both strengths are signed bytes: 0xC4 is 196 - 256 = -60 and 0xF6 is 246 - 256 = -10.
         // Read as unsigned they would come out as 196 and 246.
         const auto& r = s.only<RSSIReply>();
         EXPECT_EQ(r.uid, 0x21234u);
         EXPECT_EQ(r.parentAddress, 0);
         EXPECT_EQ(r.receive, -60);
         EXPECT_EQ(r.send, -10);
       }},
      {"scene members",
       record(32, Bytes{0x05, 0x01, 2} + Bytes{0x34, 0x12, 0x02, 0x10, 0x02, 1, 128, 3, 4, 0xA5, 10} +
                      Bytes{0x01, 0x00, 0x0B, 0x61, 0x01, 0, 0, 0, 0, 7, 0}),
       [](const RecordingSink& s) {
         // Each member takes 11 bytes: uid 3, device id 2, then one byte each for state, level,
         // colour, hue and saturation, infrared id and delay. The second member is there to show
         // that the parser steps by exactly that width.
         const auto& r = s.only<SenceMembersReply>();
         EXPECT_EQ(r.count, 2);
         EXPECT_EQ(r.senceID, 0x0105);
         ASSERT_EQ(r.devices.size(), 2u);
         const SenceData& a = *r.devices[0];
         EXPECT_EQ(a.uID(), 0x21234u);
         EXPECT_EQ(a.deviceID(), 0x0210);
         EXPECT_EQ(a.state(), 1);
         EXPECT_EQ(a.level(), 128);
         EXPECT_EQ(a.color(), 3);
         EXPECT_EQ(a.huesat(), 4);
         EXPECT_EQ(a.IRID(), 0xA5);
         EXPECT_EQ(a.delayTime(), 10);
         EXPECT_EQ(r.devices[1]->deviceID(), 0x0161);
         EXPECT_EQ(r.devices[1]->IRID(), 7);
       }},
      {"task", record(34, Bytes{3, 0x22, 0x11} + lengthText("alarm")),
       [](const RecordingSink& s) {
         const TaskInfo& t = *s.only<TaskReply>().task;
         EXPECT_EQ(t.taskType(), 3);
         EXPECT_EQ(t.taskID(), 0x1122);
         EXPECT_EQ(t.taskName(), "alarm");
       }},
      {"timer task details", taskDetail(1, {{3, 0x3E}, {4, 7}, {5, 45}, {6, 30}, {23, 0x09}, {24, 0x01}}, "wake"),
       [](const RecordingSink& s) {
         // Workday mask, hour, minute and second sit at offsets 3 to 6. The scene to run is at
         // offsets 23 and 24, low byte first: 09 01 gives 0x0109.
         const TaskTimerAction& t = *s.only<TimerTaskReply>().task;
         EXPECT_EQ(t.workMode(), 0x3E);
         EXPECT_EQ(t.hour(), 7);
         EXPECT_EQ(t.minute(), 45);
         EXPECT_EQ(t.second(), 30);
         EXPECT_EQ(t.executeSceneID(), 0x0109);
         EXPECT_EQ(t.taskName(), "wake");
       }},
      {"scene link task details", taskDetail(2, {{3, 0x04}, {4, 0x00}, {23, 0x06}}, "link"),
       [](const RecordingSink& s) {
         // The condition scene takes offsets 3 and 4, where the timer details hold the work mode
         // and the hour, so the sub-code must be looked at before any other field. The scene to
         // run stays at offset 23 in all three kinds.
         const TaskSceneLinkInfo& t = *s.only<SceneTaskReply>().task;
         EXPECT_EQ(t.conditionSceneID(), 4);
         EXPECT_EQ(t.execteSceneID(), 6);
         EXPECT_EQ(t.taskName(), "link");
         EXPECT_TRUE(t.taskenable());
       }},
      {"device task details",
       taskDetail(3,
                  {{3, 0x34}, {4, 0x12}, {5, 0x02}, {6, 0x03}, {7, 0x02}, {8, 1}, {9, 0x10}, {10, 0x27}, {13, 2},
                   {14, 0xFF}, {15, 0xFF}, {16, 0xFF}, {17, 0xFF}, {23, 0x08}, {42, 1}},
                  "hot"),
       [](const RecordingSink& s) {
         // Both conditions have a 32-bit operand. The first is 10 27 00 00, which is 0x2710 or
         // 10000; its two upper bytes are left at zero by the builder. The second is four FF bytes
         // and must stay unsigned, 4294967295 rather than -1.
         const TaskDeviceAction& t = *s.only<DeviceTaskReply>().task;
         EXPECT_EQ(t.uID(), 0x21234u);
         EXPECT_EQ(t.deviceID(), 0x0302);
         EXPECT_EQ(t.condition1(), 1);
         EXPECT_EQ(t.data1(), 10000u);
         EXPECT_EQ(t.condition2(), 2);
         EXPECT_EQ(t.data2(), 0xFFFFFFFFu);
         EXPECT_EQ(t.executeSceneID(), 8);
         EXPECT_EQ(t.taskName(), "hot");
         EXPECT_TRUE(t.isAlarm());
         EXPECT_FALSE(t.taskenable());
       }},
      {"task details of an unknown sub-code", taskDetail(4, {}, "x"),
       [](const RecordingSink& s) { EXPECT_TRUE(s.replies.empty()); }},
      {"infrared learning, piece 0", record(38, Bytes{0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 112, 0} + Bytes(64, 0xAB)),
       [](const RecordingSink& s) {
         // The total of 112 bytes arrives in two pieces: piece 0 carries 64 and piece 1 the
         // remaining 112 - 64 = 48. The byte right before the data is the piece number. The rows
         // below show piece 1 with its shorter data and piece 2, which gives no reply.
         const auto& r = s.only<IRStudyReply>();
         EXPECT_EQ(r.totalLength, 112);
         EXPECT_EQ(r.pieceLength, 64);
         EXPECT_EQ(r.data, Bytes(64, 0xAB));
       }},
      {"infrared learning, piece 1", record(38, Bytes{0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 112, 1} + Bytes(48, 0xCD)),
       [](const RecordingSink& s) { EXPECT_EQ(s.only<IRStudyReply>().data, Bytes(48, 0xCD)); }},
      {"infrared learning, other piece", record(38, Bytes{0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 112, 2} + Bytes(64, 0)),
       [](const RecordingSink& s) { EXPECT_TRUE(s.replies.empty()); }},
      {"colour temperature", record(39, Bytes{0x34, 0x12, 0x02, 0x70, 0x17}),
       [](const RecordingSink& s) {
         // 70 17 is 0x1770, which is 6000.
         EXPECT_EQ(s.only<ColorTemperatureReply>().temperature, 6000);
         EXPECT_EQ(s.only<ColorTemperatureReply>().uid, 0x21234u);
       }},
      {"user string of 126 bytes", record(40, Bytes{2, 0, 0, 0, 0, 0, 0, 0, 126} + Bytes(126, 'a')),
       [](const RecordingSink& s) { EXPECT_EQ(s.only<UserStringReply>().text, std::string(126, 'a')); }},
      {"user string of 127 bytes is dropped", record(40, Bytes{2, 0, 0, 0, 0, 0, 0, 0, 127} + Bytes(127, 'a')),
       [](const RecordingSink& s) { EXPECT_TRUE(s.replies.empty()); }},
      {"generic reply 3: uid and name", record(41, Bytes{3, 0x34, 0x12, 0x02} + lengthText("Hall")),
       [](const RecordingSink& s) {
         const auto& r = s.only<NormalResponseReply>();
         EXPECT_EQ(r.type, 3);
         ASSERT_TRUE(r.data);
         EXPECT_EQ(r.data->at("uid"), Value(0x21234));
         EXPECT_EQ(r.data->at("name"), Value("Hall"));
       }},
      {"generic reply 4 with L = 2 hands the status as the type", record(41, Bytes{4, 0x09}),
       [](const RecordingSink& s) {
         // The reported type is the second data byte, 9, and not the kind byte 4 that selected
         // this branch. This holds for exactly two data bytes; the next row has three and gives no
         // reply.
         EXPECT_EQ(s.only<NormalResponseReply>().type, 9);
         EXPECT_FALSE(s.only<NormalResponseReply>().data);
       }},
      {"generic reply 4 with L = 3 gives nothing", record(41, Bytes{4, 0x09, 0}),
       [](const RecordingSink& s) { EXPECT_TRUE(s.replies.empty()); }},
      {"device information", record(41, Bytes{0x93, 5, 0x34, 0x12, 0x02, 77}),
       [](const RecordingSink& s) {
         const auto& r = s.only<DeviceInformationReply>();
         EXPECT_EQ(r.uid, 0x21234u);
         EXPECT_EQ(r.type, 5);
         EXPECT_EQ(r.data, 77u);
       }},
      {"infrared code in the gateway",
       record(41, Bytes{0xA7, 0xAA, 0, 0, 0x34, 0x12, 0x02, 0x07, 0x01} + lengthText("TV on")),
       [](const RecordingSink& s) {
         // The kind byte 0xA7 and the byte 0xAA lead this layout. The uid starts at the fifth data
         // byte and the code's id follows as 07 01, so 0x0107. With an empty name, as in the next
         // row, nothing is reported.
         const IRDataInfo& i = *s.only<IRDataReply>().info;
         EXPECT_EQ(i.deviceUID(), 0x21234u);
         EXPECT_EQ(i.IRDataID(), 0x0107);
         EXPECT_EQ(i.IRDataName(), "TV on");
       }},
      {"infrared code with an empty name", record(41, Bytes{0xA7, 0xAA, 0, 0, 0x34, 0x12, 0x02, 0x07, 0x01, 0}),
       [](const RecordingSink& s) { EXPECT_TRUE(s.replies.empty()); }},
      {"binding to a scene", record(49, Bytes{3, 0x34, 0x12, 0x02, 0, 1, 0, 6}),
       [](const RecordingSink& s) {
         // The type decides the shape of "data": type 1 gives a single number, here scene 6, and
         // type 2 in the next row gives an array of uids. Code that reads "data" has to look at
         // "type" first.
         const auto& r = s.only<BindRecordReply>();
         EXPECT_EQ(r.recordID, 3);
         EXPECT_EQ(r.sourceUID, 0x21234u);
         EXPECT_EQ(r.recordInfo.at("type"), Value(1));
         EXPECT_EQ(r.recordInfo.at("data"), Value(6));
       }},
      {"binding to devices", record(49, Bytes{3, 0x34, 0x12, 0x02, 0, 2, 2, 0x01, 0x00, 0x0B, 0x02, 0x00, 0x01}),
       [](const RecordingSink& s) {
         const auto& r = s.only<BindRecordReply>();
         EXPECT_EQ(r.recordInfo.at("type"), Value(2));
         EXPECT_EQ(r.recordInfo.at("data"), Value(lintel::platform::Array{Value(0xB0001), Value(0x10002)}));
       }},
      {"attribute report: a string, then the next attribute after its characters",
       record(0x70, Bytes{0x34, 0x12, 0x02, 0x02, 0x04, 3} + Bytes{0x05, 0x00, 0x42} + lengthText("abc") +
                        Bytes{0x00, 0x00, 0x29, 0x00, 0xF9} + Bytes{0x01, 0x00, 0x21, 0x34, 0x12}),
       [](const RecordingSink& s) {
         // One record gives one reply per attribute, in wire order, and all share the uid and
         // cluster from its head. An attribute is a two-byte id, a type byte and a value whose
         // width depends on the type, so a wrong width here would misread the attributes behind
         // it.
         ASSERT_EQ(s.replies.size(), 3u);
         const auto& a = std::get<SensorDataReply>(s.replies[0]);
         EXPECT_EQ(a.uid, 0x21234u);
         EXPECT_EQ(a.clusterID, 0x0402);
         EXPECT_EQ(a.attribID, 5);
         // The stored bytes keep the string's own length byte in front: 3, then the three
         // characters.
         EXPECT_EQ(a.data.at("data"), Value(Bytes{3, 'a', 'b', 'c'}));
         const auto& b = std::get<SensorDataReply>(s.replies[1]);
         EXPECT_EQ(b.attribID, 0);
         // Type 0x29 is a signed 16-bit number: 00 F9 is 0xF900, and 63744 - 65536 = -1792.
         EXPECT_EQ(b.data.at("number"), Value(-1792));
         EXPECT_EQ(std::get<SensorDataReply>(s.replies[2]).data.at("number"), Value(0x1234));
       }},
      {"attribute report: 0x8000 is the invalid value", record(0x70, Bytes{1, 0, 1, 2, 4, 1, 0, 0, 0x29, 0x00, 0x80}),
       [](const RecordingSink& s) { EXPECT_EQ(s.only<SensorDataReply>().data.at("number"), Value(0)); }},
      {"attribute report: -25.00 degrees stays negative",
       record(0x70, Bytes{1, 0, 1, 2, 4, 1, 0, 0, 0x29, 0x3C, 0xF6}),
       [](const RecordingSink& s) { EXPECT_EQ(s.only<SensorDataReply>().data.at("number"), Value(-2500)); }},
      {"attribute report: a 32-bit value, then an unknown type of no length",
       record(0x70, Bytes{1, 0, 1, 0, 5, 2, 0, 0, 0x23, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0x99}),
       [](const RecordingSink& s) {
         // Four FF bytes come out as -1. Type 0x99 has no known length, so it takes no value bytes
         // and is still reported, with number 0; it does not make the record malformed.
         ASSERT_EQ(s.replies.size(), 2u);
         EXPECT_EQ(std::get<SensorDataReply>(s.replies[0]).data.at("number"), Value(-1));
         EXPECT_EQ(std::get<SensorDataReply>(s.replies[1]).data.at("number"), Value(0));
       }},
      {"attribute report with no attributes", record(0x70, Bytes{1, 0, 1, 0, 5, 0}),
       [](const RecordingSink& s) { EXPECT_TRUE(s.replies.empty()); }},
      {"defence area added", record(0xAC, Bytes{3, 1, 2, 7, 9, 4, 1, 0, 0} + lengthText("Home")),
       [](const RecordingSink& s) {
         // In this sub-code the task count and task ids stand before the area: success 1, count 2,
         // tasks 7 and 9, area 4, effective 1. The deletion answer below puts the area before the
         // count, so the two cannot share one field order.
         const auto& r = s.only<AddDefenseReply>();
         EXPECT_EQ(r.area, 4);
         EXPECT_TRUE(r.success);
         EXPECT_TRUE(r.effective);
         EXPECT_EQ(r.taskIDs, (std::vector<std::uint8_t>{7, 9}));
         EXPECT_EQ(r.name, "Home");
       }},
      {"defence area deleted", record(0xAC, Bytes{4, 2, 4, 2, 7, 9}),
       [](const RecordingSink& s) {
         const auto& r = s.only<DeleteDefenseReply>();
         EXPECT_FALSE(r.success);  // "yes" is the byte 1 only
         EXPECT_EQ(r.area, 4);
         EXPECT_EQ(r.taskCount, 2);
         EXPECT_EQ(r.taskIDs, (std::vector<std::uint8_t>{7, 9}));
       }},
      {"defence area made effective", record(0xAC, Bytes{5, 1, 4, 0}),
       [](const RecordingSink& s) {
         EXPECT_TRUE(s.only<MakeDefenseReply>().success);
         EXPECT_FALSE(s.only<MakeDefenseReply>().effective);
       }},
      {"defence area brief", record(0xAC, Bytes{6, 4, 1, 0, 0} + lengthText("Away")),
       [](const RecordingSink& s) { EXPECT_EQ(s.only<DefenseBriefReply>().name, "Away"); }},
      {"defence area details", record(0xAC, Bytes{7, 4, 1} + lengthText("Away") + Bytes{2, 7, 1, 9, 2}),
       [](const RecordingSink& s) {
         // After the name comes a count and then pairs of task id and enable byte: 7 1 is task 7
         // enabled, 9 2 is task 9 disabled. As with the success byte, a non-zero value other than
         // 1 does not mean true.
         const auto& r = s.only<DefenseDetailReply>();
         EXPECT_EQ(r.name, "Away");
         ASSERT_EQ(r.tasks.size(), 2u);
         EXPECT_EQ(r.tasks[0]["taskid"], Value(7));
         EXPECT_EQ(r.tasks[0]["enable"], Value(true));
         EXPECT_EQ(r.tasks[1]["enable"], Value(false));
       }},
      {"defence area renamed", record(0xAC, Bytes{8, 1, 4} + lengthText("Night")),
       [](const RecordingSink& s) { EXPECT_EQ(s.only<DefenseNameReply>().name, "Night"); }},
      {"effective defence area", record(0xAC, Bytes{9, 4, 1} + lengthText("Night")),
       [](const RecordingSink& s) {
         EXPECT_EQ(s.only<EffectiveDefenseReply>().area, 4);
         EXPECT_TRUE(s.only<EffectiveDefenseReply>().effective);
       }},
      {"group renamed", record(0xAF, Bytes{0x05, 0x00} + lengthText("Bed")),
       [](const RecordingSink& s) {
         EXPECT_EQ(s.only<RenameGroupReply>().groupID, 5);
         EXPECT_EQ(s.only<RenameGroupReply>().name, "Bed");
       }},
      {"answer to a task deletion", record(35, {}), [](const RecordingSink& s) { EXPECT_TRUE(s.replies.empty()); }},
      {"unknown code 0x55", record(0x55, Bytes{1, 2, 3, 4}),
       [](const RecordingSink& s) { EXPECT_TRUE(s.replies.empty()); }},
  };
}

// Captures the log lines of a test.
class LogCapture {
 public:
  // The installed sink holds this object's address, so the object must stay where it was built for
  // as long as the sink is set.
  LogCapture() {
    lintel::platform::setLogSink([this](lintel::platform::LogLevel, const std::string&, const std::string& text) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(text);
    });
  }
  // Runs before the members are destroyed, so the sink is unset while the mutex and the lines
  // still exist. It clears the sink and does not bring back an earlier one, so captures must not
  // be nested.
  ~LogCapture() { lintel::platform::setLogSink(nullptr); }
  // Returns a copy made under the lock, so a caller can walk the lines while logging goes on.
  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 private:
  // Mutable so that the const accessor can lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace

// The full size must be consumed even for rows that give no reply; otherwise an ignored record
// would shift the start of the one behind it.
TEST(ReplyParser, EachRecordGivesItsReply) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    std::size_t consumed = 0;
    RecordingSink sink = parsed(c.bytes, &consumed);
    EXPECT_EQ(consumed, c.bytes.size());
    c.check(sink);
  }
}

TEST(ReplyParser, RecordsThatFollowEachOtherAreParsedInOrder) {
  // The whole table in one read, plus a state and a level record.
  Bytes all;
  std::size_t expected = 0;
  for (const Case& c : cases()) {
    all = all + c.bytes;
    // The rows give between zero and three replies, so the expected total comes from parsing each
    // row alone instead of from the number of rows.
    expected += parsed(c.bytes).replies.size();
  }
  // The gateway's state and level records carry one byte more than they use: 7 bytes each.
  const Bytes state = record(7, Bytes{0x34, 0x12, 0x02, 0x01, 0x00});
  const Bytes level = record(8, Bytes{0x34, 0x12, 0x02, 0x80, 0x00});
  RecordingSink one;
  // The size comes from the length byte, 2 + 5 = 7, and not from the four data bytes that are
  // used. Counting 6 would leave the spare zero to be taken for the next record's code.
  EXPECT_EQ(parseReplyRecord(state.data(), state.size(), one), 7u);
  all = all + state + level;
  std::size_t consumed = 0;
  RecordingSink sink = parsed(all, &consumed);
  EXPECT_EQ(consumed, all.size());
  // Must stop the test on a mismatch, because the lines below index the last two replies.
  ASSERT_EQ(sink.replies.size(), expected + 2);
  EXPECT_EQ(std::get<DeviceValueReply>(sink.replies[expected]).op, Op::GetDeviceState);
  EXPECT_EQ(std::get<DeviceValueReply>(sink.replies[expected + 1]).op, Op::GetDeviceLevel);
  EXPECT_EQ(std::get<DeviceValueReply>(sink.replies[expected + 1]).value, 0x80);
}

// The second byte of code 0xFA is not a length. Taken as one, the rows would span 3, 7 and 34
// bytes, and the state record behind them would be missed in the first and last row.
TEST(ReplyParser, FirmwareStatusCountsSevenBytes) {
  struct {
    Bytes bytes;
    std::int32_t flash;
  } table[] = {
      {Bytes{0xFA, 0x01, 0x0A, 0, 0, 0, 0}, -1},
      {Bytes{0xFA, 0x05, 0x00, 0, 0, 0, 0}, 1},
      {Bytes{0xFA, 0x20, 0x01, 0, 0, 0, 0}, 1},
  };
  for (const auto& row : table) {
    std::size_t consumed = 0;
    RecordingSink sink = parsed(row.bytes + record(7, Bytes{1, 0, 1, 1}), &consumed);
    EXPECT_EQ(consumed, row.bytes.size() + 6);
    EXPECT_EQ(sink.flashResults, std::vector<std::int32_t>{row.flash});
    EXPECT_EQ(sink.replies.size(), 1u);  // the state record after it
  }
}

// The size is the two head bytes plus the length, 2 + 4 = 6. It is returned although nothing is
// reported, so the caller can move on to the next record.
TEST(ReplyParser, UnknownCodeIsSkippedByItsLength) {
  const Bytes r = record(0x55, Bytes{1, 2, 3, 4});
  RecordingSink sink;
  EXPECT_EQ(parseReplyRecord(r.data(), r.size(), sink), 6u);
  EXPECT_TRUE(sink.replies.empty());
}

TEST(ReplyParser, CutRecordWaitsForTheRest) {
  const Bytes two = record(7, Bytes{0x34, 0x12, 0x02, 0x01}) + record(8, Bytes{0x34, 0x12, 0x02, 0x80});
  // Covers cuts from 0 to 11 of the 12 bytes. Below 6 nothing is consumed; from 6 on the first
  // record is consumed and reported once, and the start of the second stays with the caller, who
  // must offer it again with more bytes.
  for (std::size_t cut = 0; cut < two.size(); ++cut) {
    SCOPED_TRACE(cut);
    RecordingSink sink;
    const std::size_t consumed = parseReplyRecords(two.data(), cut, sink);
    EXPECT_EQ(consumed, cut < 6 ? 0u : 6u);
    EXPECT_EQ(sink.replies.size(), cut < 6 ? 0u : 1u);
  }
  // Six of the seven bytes. Believing the second byte, 1, as a length would make this look
  // complete after three.
  Bytes firmware{0xFA, 0x01, 0x0A, 0, 0, 0};
  RecordingSink sink;
  EXPECT_EQ(parseReplyRecords(firmware.data(), firmware.size(), sink), 0u);
  EXPECT_TRUE(sink.flashResults.empty());
}

// In these records the outer length is right but an inner field runs past it. More input cannot
// mend that, so the parser drops the record, logs it and goes on, unlike a cut record, for which
// it waits.
TEST(ReplyParser, RecordWhoseFieldsDoNotFitIsDroppedAndTheNextIsParsed) {
  const Bytes state = record(7, Bytes{0x34, 0x12, 0x02, 0x01});
  const Bytes malformed[] = {
      record(11, Bytes{0x05, 0x00, 10, 'a', 'b'}),             // name longer than the record
      record(7, Bytes{0x34, 0x12}),                             // fixed fields missing
      record(1, Bytes{0x01, 0x00, 1, 0x04, 0x01, 0, 0, 0, 3}),  // device cut inside its name
      deviceRecord(1, 1, 0x0104, 0x0402, "x", Bytes{10, 'a', 'b', 'c'}),  // serial longer than the record
      record(16, Bytes{0x07, 0x00, 3, 0x34, 0x12, 0x02}),       // fewer members than counted
      record(32, Bytes{0x05, 0x01, 1, 0x34, 0x12}),             // scene member cut
      record(36, Bytes{1, 2, 3}),                               // task details without a name
      record(0x70, Bytes{1, 0, 1, 2, 4, 2, 0, 0, 0x21, 1, 2, 1, 0, 0x23, 1}),  // second value cut
      record(0x70, Bytes{1, 0, 1, 2, 4, 1, 0, 0, 0x42, 9, 'a'}),               // string cut
      record(0xAC, Bytes{7, 4, 1, 3, 'a', 'b', 'c', 5, 1, 1}),                 // fewer task pairs
      record(41, {}),                                                          // no kind at all
      record(21, Bytes(20, 0)),                                                // gateway info cut
  };
  for (const Bytes& bad : malformed) {
    SCOPED_TRACE(::testing::PrintToString(bad));
    // Built anew for each row and before parsing, so a log line from an earlier row cannot satisfy
    // the check.
    LogCapture log;
    std::size_t consumed = 0;
    RecordingSink sink = parsed(bad + state, &consumed);
    EXPECT_EQ(consumed, bad.size() + state.size());
    // The one reply is the state record, so a dropped record leaves no partial result. In the row
    // with two attributes the first one is complete, yet it is not reported because the second is
    // cut.
    ASSERT_EQ(sink.replies.size(), 1u);
    EXPECT_EQ(std::get<DeviceValueReply>(sink.replies[0]).uid, 0x21234u);
    bool logged = false;
    for (const std::string& line : log.lines()) logged |= line.find("dropped reply record") != std::string::npos;
    EXPECT_TRUE(logged);
  }
}

// What the sink takes affects what is built, not how far the parser moves: the full size is
// consumed even when no operation is wanted.
TEST(ReplyParser, NothingIsBuiltForOperationsTheSinkDoesNotTake) {
  Bytes all;
  for (const Case& c : cases()) all = all + c.bytes;
  RecordingSink none(JNIOperatingDelegate::Operations{});
  EXPECT_EQ(parseReplyRecords(all.data(), all.size(), none), all.size());
  EXPECT_TRUE(none.replies.empty());
  // Shows that the parser asked the sink about operations instead of building replies that were
  // then thrown away.
  EXPECT_GT(none.asked, 0);
  EXPECT_EQ(none.scenesCreated, 1);  // the scene wait is the link's, not the delegate's

  RecordingSink devicesOnly(JNIOperatingDelegate::Operations{Op::GetANewDevice});
  parseReplyRecords(all.data(), all.size(), devicesOnly);
  // Without this check the loop below would pass on an empty list.
  ASSERT_FALSE(devicesOnly.replies.empty());
  for (const Reply& r : devicesOnly.replies) EXPECT_TRUE(std::holds_alternative<DeviceReply>(r));
}

TEST(ReplyParser, DeviceTypeNameFollowsTheLanguage) {
  // The name is empty, so it is made from the kind and the endpoint number, 12, in the sink's
  // language.
  const Bytes r = deviceRecord(0x0001, 12, 0x0104, 0x0004, "", Bytes{0} + zoneAndSensor(0, 0));
  RecordingSink chinese;
  // Language 0 selects the Chinese names; the second sink keeps its default and gets the English
  // ones.
  chinese.language = 0;
  parseReplyRecords(r.data(), r.size(), chinese);
  EXPECT_EQ(chinese.only<DeviceReply>().device->deviceName(), "场景开关12");
  RecordingSink english;
  parseReplyRecords(r.data(), r.size(), english);
  EXPECT_EQ(english.only<DeviceReply>().device->deviceName(), "SceneSwitch12");
}

// The refused rows are, in order: two overlong forms, a surrogate half, a code point above
// U+10FFFF, a sequence cut after two of three bytes, a continuation byte without a start, and a
// stray 0xFF after valid text.
TEST(ReplyParser, Utf8Check) {
  struct {
    Bytes bytes;
    bool valid;
  } table[] = {
      {textBytes("plain"), true},         {textBytes("场景"), true},        {Bytes{0xF0, 0x9F, 0x98, 0x80}, true},
      {Bytes{}, true},                    {Bytes{0xC0, 0xAF}, false},       {Bytes{0xE0, 0x80, 0xAF}, false},
      {Bytes{0xED, 0xA0, 0x80}, false},   {Bytes{0xF4, 0x90, 0x80, 0x80}, false},
      {Bytes{0xE5, 0x9C}, false},         {Bytes{0x80}, false},             {Bytes{'a', 0xFF}, false},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(::testing::PrintToString(row.bytes));
    // The empty input must give an empty text and not a missing one, so the test looks at whether
    // a value is present, not at its content.
    EXPECT_EQ(textFromUtf8(row.bytes.data(), row.bytes.size()).has_value(), row.valid);
  }
}

TEST(ReplyParser, DataTypeLengths) {
  // Zero covers both types without a value and types whose size is not fixed, such as the string
  // 0x42, which carries its own length byte. Callers therefore cannot take 0 to mean that no bytes
  // follow.
  const std::pair<std::uint8_t, int> table[] = {{0x10, 1}, {0x30, 1}, {0x29, 2}, {0xE9, 2}, {0x22, 3}, {0x39, 4},
                                                {0xEA, 4}, {0x2C, 5}, {0x25, 6}, {0x2E, 7}, {0xF0, 8}, {0xF1, 16},
                                                {0x42, 0}, {0x00, 0}, {0xFF, 0}};
  // The cast makes a failure print the type as a number; a uint8_t would be printed as a
  // character.
  for (auto [type, length] : table) EXPECT_EQ(zclGetDataTypeLength(type), length) << int(type);
}
