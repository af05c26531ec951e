/*
 * Cuts the gateway's byte stream into records and turns each known record into a typed reply for a
 * ReplySink. A record is a code byte, a length byte and that many further bytes, except that the
 * firmware status record has a fixed size. RecordParser picks a method by the code, reads the
 * fields through the bounds-checked Fields, and builds a reply only when the fields fit and the
 * sink wants the operation. The same parser, run against a sink that discards replies, also
 * answers whether bytes form sound records without delivering anything.
 */
#include "gateway/reply_parser.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "gateway/device_types.h"
#include "platform/log.h"

namespace lintel::gateway {
namespace {

constexpr const char* kTag = "gateway";
// Counts the whole record, code byte included, unlike the length byte of other records, which
// leaves out the first two bytes.
constexpr std::size_t kFirmwareStatusSize = 7;

// Checked reads of one record's fields. A read outside the record gives 0 and marks the
// record as not fitting; the caller checks ok() before using what it read.
class Fields {
 public:
  // Keeps a pointer into the caller's buffer, so the buffer must outlive this object and the
  // pointers that bytes() returns.
  Fields(const std::uint8_t* record, std::size_t size) : p_(record), size_(size) {}

  bool ok() const { return ok_; }
  // Testing the offset first keeps the subtraction from wrapping below zero. With size 10, offset
  // 8 and count 4, only 2 bytes remain and the answer is false. A count of 0 fits even at the very
  // end of the record.
  bool has(std::size_t offset, std::size_t count) const { return offset <= size_ && count <= size_ - offset; }

  std::uint8_t u8(std::size_t offset) { return need(offset, 1) ? p_[offset] : 0; }
  std::uint16_t u16(std::size_t offset) {
    return need(offset, 2) ? static_cast<std::uint16_t>(p_[offset] | p_[offset + 1] << 8) : 0;
  }
  std::uint32_t u32(std::size_t offset) {
    if (!need(offset, 4)) return 0;
    // Each byte is widened to unsigned before the shift; a byte of 0x80 or more shifted left by 24
    // as a plain int would reach the sign bit.
    return static_cast<std::uint32_t>(p_[offset]) | static_cast<std::uint32_t>(p_[offset + 1]) << 8 |
           static_cast<std::uint32_t>(p_[offset + 2]) << 16 | static_cast<std::uint32_t>(p_[offset + 3]) << 24;
  }
  // A device uid on the wire: short address low, high, endpoint.
  std::uint32_t uid(std::size_t offset) {
    if (!need(offset, 3)) return 0;
    // The same byte order that Payload::uid3 writes: the bytes 34 12 0B give short address 0x1234
    // and endpoint 0x0B.
    return deviceUid(static_cast<std::uint16_t>(p_[offset] | p_[offset + 1] << 8), p_[offset + 2]);
  }
  // Trailing fields that a shorter record may leave out: 0 when absent, and the record still fits.
  std::uint16_t u16OrZero(std::size_t offset) const {
    return has(offset, 2) ? static_cast<std::uint16_t>(p_[offset] | p_[offset + 1] << 8) : 0;
  }
  std::uint32_t u32OrZero(std::size_t offset) const {
    if (!has(offset, 4)) return 0;
    return static_cast<std::uint32_t>(p_[offset]) | static_cast<std::uint32_t>(p_[offset + 1]) << 8 |
           static_cast<std::uint32_t>(p_[offset + 2]) << 16 | static_cast<std::uint32_t>(p_[offset + 3]) << 24;
  }
  // `count` bytes at `offset`, or nullptr when they do not fit.
  const std::uint8_t* bytes(std::size_t offset, std::size_t count) { return need(offset, count) ? p_ + offset : nullptr; }
  // No text can mean either that the bytes do not fit or that they are not UTF-8. Only the first
  // case clears ok(), so a badly encoded name does not cost the whole record.
  Text text(std::size_t offset, std::size_t count) {
    const std::uint8_t* b = bytes(offset, count);
    return b ? textFromUtf8(b, count) : std::nullopt;
  }

 private:
  bool need(std::size_t offset, std::size_t count) {
    if (has(offset, count)) return true;
    // Sticky: no later read sets it back, so one check after a group of reads covers them all.
    ok_ = false;
    return false;
  }

  const std::uint8_t* p_;
  std::size_t size_;
  bool ok_ = true;
};

void logDropped(const std::uint8_t* record, std::size_t size, const char* why) {
  LINTEL_LOGW(kTag, "dropped reply record code 0x%02x, %zu bytes: %s", record[0], size, why);
}

// The text of a fixed-width field that ends at its first zero byte.
Text zeroEndedText(const std::uint8_t* bytes, std::size_t width) {
  // A field filled to its full width needs no terminator. The bytes 31 2E 32 00 00 with width 5
  // give "1.2", and a leading zero byte gives an empty text.
  std::size_t n = 0;
  while (n < width && bytes[n] != 0) ++n;
  return textFromUtf8(bytes, n);
}

std::string hexBytes(const std::uint8_t* bytes, std::size_t count) {
  std::string out;
  out.reserve(count * 3);
  // A space, two digits and the terminating zero take exactly 4 bytes; the terminator is not
  // appended, hence 3 characters for each byte above.
  char buf[4];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf, " %02x", bytes[i]);
    out += buf;
  }
  return out;
}

// Parses one record, whose size the caller has already worked out and found to be present. Most
// methods follow one pattern: read the fields, call fits(), ask wants(), then build and deliver.
// Values read before fits() may be 0 or null and must not be relied on until it returns true.
class RecordParser {
 public:
  // `quiet` starts logged_ as true, which silences both places that report a dropped record.
  RecordParser(const std::uint8_t* record, std::size_t size, ReplySink& sink, bool quiet = false)
      : r_(record), size_(size), f_(record, size), sink_(sink), logged_(quiet) {}
  // After parse(): true when every field read fitted the record.
  bool sound() const { return f_.ok(); }

  void parse() {
    // The code byte is read directly because a record has at least 2 bytes. A code added here must
    // also go into isReplyCode(), or soundReplyRecordSize() will reject its records.
    switch (r_[0]) {
      case 1: device(); break;
      case 5: zigbee(); break;
      case 7: deviceValue(Operation::GetDeviceState); break;
      case 8: deviceValue(Operation::GetDeviceLevel); break;
      case 9: deviceValue(Operation::GetDeviceHue); break;
      case 10: deviceValue(Operation::GetDeviceSat); break;
      case 11:
      case 12: group(); break;
      case 13:
        // Signalled before the fields are checked and without asking wants(), so it does not
        // depend on the delegate implementing the scene operation. The record is then handled like
        // code 14.
        sink_.sceneCreated();
        sence();
        break;
      case 14: sence(); break;
      case 16: groupMembers(); break;
      case 17: timer(); break;
      case 21: gatewayInfo(); break;
      case 22: rssi(); break;
      case 32: senceMembers(); break;
      case 34:
      case 37: task(); break;
      case 36: taskDetails(); break;
      case 38: irStudy(); break;
      case 39: colorTemperature(); break;
      case 40: userString(); break;
      case 41: generic(); break;
      case 49: bindRecord(); break;
      case 0x70: attributes(); break;
      case 0xAC: defence(); break;
      case 0xAF: renameGroup(); break;
      // Byte 2 can be read directly, since this record is handed over only with its full fixed
      // size.
      case 0xFA: sink_.flashResult(r_[2] == 0x0A ? -1 : 1); break;
      default: break;  // 33, 35 and unknown codes carry nothing we use
    }
    // A record too short for the byte that selects its kind is dropped here.
    if (!f_.ok() && !logged_) logDropped(r_, size_, "too short for its kind");
  }

 private:
  // True when the fields read so far fit the record; otherwise logs and drops it.
  bool fits() {
    if (f_.ok()) return true;
    if (!logged_) logDropped(r_, size_, "a field reaches past the record");
    // Keeps parse() from reporting the same record a second time when it makes its own check at
    // the end.
    logged_ = true;
    return false;
  }
  bool wants(Operation op) const { return sink_.wants(op); }

  // The name has variable length, so the fields behind it move with n, and the optional serial
  // moves the closing fields again. With a 5-byte name and an 8-byte serial, the status is at 16,
  // the IEEE address at 17 to 24, the serial length at 25, the serial at 26 to 33, the zone type
  // at 34 and the sensor data at 38.
  void device() {
    const std::uint16_t shortAddress = f_.u16(2);
    const std::uint8_t endpoint = f_.u8(4);
    const std::uint16_t profileId = f_.u16(5);
    const std::uint16_t deviceId = f_.u16(7);
    const std::uint8_t state = f_.u8(9);
    const std::size_t n = f_.u8(10);
    const std::uint8_t* name = f_.bytes(11, n);
    const std::uint8_t status = f_.u8(11 + n);
    const std::uint8_t* ieee = f_.bytes(12 + n, 8);
    if (!fits()) return;
    // The serial length byte counts only when it stands below L; the serial bytes only when
    // there are 1 to 63 of them.
    const std::size_t length = r_[1];
    const std::uint8_t* serial = nullptr;
    std::size_t serialLength = 0;
    std::size_t z = 20 + n;
    if (20 + n < length) {
      // Can be read directly: the condition puts this offset below the length byte's value, which
      // is itself 2 less than the record size.
      const std::size_t s = r_[20 + n];
      // From here z points just past the serial length byte, and a serial that is accepted moves
      // it on by its own length.
      z = 21 + n;
      if (s >= 1 && s <= 63) {
        serial = f_.bytes(21 + n, s);
        serialLength = s;
        z += s;
      }
      if (!fits()) return;
    }
    // Zone type and sensor data close the record; a shorter record has them 0.
    const std::uint16_t zoneType = f_.u16OrZero(z);
    const std::uint32_t sensorData = f_.u32OrZero(z + 4);
    const std::uint32_t uid = deviceUid(shortAddress, endpoint);
    if (uid == 0x402 && zoneType == 0) return;  // the gateway's own zone controller
    if (!wants(Operation::GetANewDevice)) return;

    DeviceCapabilities caps;
    std::string typeName = deviceTypeName(profileId, deviceId, endpoint, zoneType, sink_.languageType(), caps);
    // A device without a (readable) name is named after its kind and its type stays unknown.
    Text deviceName = textFromUtf8(name, n);
    Text type;
    // The kind's name goes to exactly one place. A device named "Lamp" keeps that name and gets
    // the kind as its type; a nameless one gets the kind as its name and "unKnown" as its type.
    // The two checks that follow cover an empty kind name, so neither field ends up empty.
    if (deviceName && !deviceName->empty()) {
      type = std::move(typeName);
    } else {
      deviceName = std::move(typeName);
    }
    if (!type || type->empty()) type = std::string("unKnown");
    if (deviceName->empty()) deviceName = type;

    auto d = std::make_shared<DeviceInfo>();
    d->setShortAdr(shortAddress);
    d->setEndPoint(endpoint);
    std::copy(ieee, ieee + 8, d->IEEE().begin());
    d->setProfileId(profileId);
    d->setDeviceId(deviceId);
    d->setUId(uid);
    if (serial) d->setDeviceSNID(platform::Data(serial, serial + serialLength));
    d->setDeviceName(std::move(deviceName));
    d->setType(std::move(type));
    d->setDeviceStatus(status);
    d->setDeviceState(state);
    d->setHasColourable(caps.colourable);
    d->setHasDimmable(caps.dimmable);
    d->setHasSwitchable(caps.switchable);
    d->setHasThermometer(caps.thermometer);
    d->setHasPowerUsage(caps.powerUsage);
    d->setHasOutSwitch(caps.outSwitch);
    d->setHasOutLeveL(caps.outLevel);
    d->setHasOutColor(caps.outColour);
    d->setHasOutScene(caps.outScene);
    d->setHasOutGroup(caps.outGroup);
    d->setHasSensor(caps.sensor);
    d->setIssmartplug(caps.smartPlug);
    d->setZoneType(zoneType);
    d->setSensordata(sensorData);
    sink_.deliver(DeviceReply{std::move(d)});
  }

  void zigbee() {
    // Only this sub-code carries the network information. A record too short to hold the byte
    // reads as 0, leaves here too, and is logged at the end of parse().
    if (f_.u8(2) != 0x81) return;
    const std::uint16_t panId = f_.u16(3);
    const std::uint8_t* expan = f_.bytes(5, 8);
    const std::uint8_t channel = f_.u8(13);
    const std::uint32_t version = f_.u32(14);
    if (!fits() || !wants(Operation::ZigBeeInfo)) return;
    auto info = std::make_shared<ZigBeeInfo>();
    info->setZigbeePanID(panId);
    info->setZigbeeExpan(platform::Data(expan, expan + 8));
    info->setZigbeeChannel(channel);
    info->setZigbeeVersion(std::to_string(version));
    sink_.deliver(ZigBeeInfoReply{std::move(info)});
  }

  // One layout serves codes 7 to 10. `op` travels in the reply so that deliverReply() can choose
  // the delegate call.
  void deviceValue(Operation op) {
    const std::uint32_t uid = f_.uid(2);
    const std::uint8_t value = f_.u8(5);
    if (!fits() || !wants(op)) return;
    sink_.deliver(DeviceValueReply{op, value, uid});
  }

  void group() {
    const std::uint16_t id = f_.u16(2);
    const std::size_t n = f_.u8(4);
    Text name = f_.text(5, n);
    // A group without a name is skipped silently, while a name that is not UTF-8 still gets
    // through, as a group with no text for its name.
    if (!fits() || n == 0 || !wants(Operation::GetAGroup)) return;
    auto g = std::make_shared<GroupInfo>();
    g->setGroupID(id);
    g->setGroupName(std::move(name));
    sink_.deliver(GroupReply{std::move(g)});
  }

  void sence() {
    const std::uint16_t id = f_.u16(2);
    const std::size_t n = f_.u8(4);
    const std::uint8_t* name = f_.bytes(5, n);
    if (!fits() || n == 0 || !wants(Operation::GetASence)) return;
    auto s = std::make_shared<SenceInfo>();
    s->setSenceID(id);
    s->setSenceName(textFromUtf8(name, n));
    sink_.deliver(SenceReply{std::move(s)});
  }

  void groupMembers() {
    const std::uint16_t id = f_.u16(2);
    const std::size_t count = f_.u8(4);
    // The pointer is not needed; the call only checks that the whole list fits, so the uid reads
    // in the loop below cannot fail. For 4 members it asks for bytes 5 to 16.
    f_.bytes(5, 3 * count);
    if (!fits() || !wants(Operation::GetGroupMembersForGroup)) return;
    GroupMembersReply reply{id, {}, static_cast<std::int32_t>(count)};
    reply.uids.reserve(count);
    for (std::size_t i = 0; i < count; ++i) reply.uids.push_back(f_.uid(5 + 3 * i));
    sink_.deliver(std::move(reply));
  }

  void timer() {
    const std::uint8_t id = f_.u8(2);
    const std::uint8_t addrMode = f_.u8(3);
    const std::uint32_t target = f_.uid(4);
    const std::uint8_t workMode = f_.u8(7), h = f_.u8(8), m = f_.u8(9), s = f_.u8(10);
    const std::uint8_t taskType = f_.u8(11), data1 = f_.u8(12), data2 = f_.u8(13);
    if (!fits() || !wants(Operation::GetATimerInfo)) return;
    auto t = std::make_shared<TimerInfo>(taskType, addrMode, target, workMode, h, m, s, data1, data2);
    t->setTimerID(id);
    sink_.deliver(TimerReply{std::move(t)});
  }

  void gatewayInfo() {
    const std::uint8_t* version = f_.bytes(2, 5);
    const std::uint8_t* snid = f_.bytes(7, 4);
    const std::uint8_t* user = f_.bytes(11, 20);
    const std::uint8_t* password = f_.bytes(31, 20);
    const std::uint8_t deviceSum = f_.u8(51), groupSum = f_.u8(52), timerSum = f_.u8(53);
    const std::uint8_t sceneSum = f_.u8(54), taskSum = f_.u8(55);
    if (!fits() || !wants(Operation::GatewayInfo)) return;
    auto g = std::make_shared<GatewayInfo>();
    g->setGatewayVersion(zeroEndedText(version, 5));
    char hex[9];
    // The serial number arrives low byte first and is printed high byte first: 78 56 34 12 becomes
    // "12345678". Eight digits and the terminator fill the buffer exactly.
    std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", snid[3], snid[2], snid[1], snid[0]);
    g->setGatewaySnid(std::string(hex));
    g->setUserName(zeroEndedText(user, 20));
    g->setPassWord(zeroEndedText(password, 20));
    g->setDeviceSum(deviceSum);
    g->setGroupSum(groupSum);
    g->setTimerSum(timerSum);
    g->setSceneSum(sceneSum);
    g->setTaskSum(taskSum);
    sink_.deliver(GatewayInfoReply{std::move(g)});
  }

  void rssi() {
    const std::uint32_t uid = f_.uid(2);
    const std::uint16_t parent = f_.u16(5);
    // The byte is a signed level: 0xC4 is 196 unsigned and becomes -60.
    const auto receive = static_cast<std::int8_t>(f_.u8(7));
    const auto send = static_cast<std::int8_t>(f_.u8(8));
    if (!fits() || !wants(Operation::GetDeviceReceiveRSSI)) return;
    sink_.deliver(RSSIReply{receive, send, parent, uid});
  }

  void senceMembers() {
    // Bytes in one member: a three-byte uid, a two-byte value and six single bytes.
    constexpr std::size_t kEntry = 11;
    const std::uint16_t id = f_.u16(2);
    const std::size_t count = f_.u8(4);
    const std::uint8_t* entries = f_.bytes(5, kEntry * count);
    if (!fits()) return;
    // Checked first so that the hex dumps are not built when debug logging is off. The dump comes
    // before wants(), so it appears even if the delegate ignores scene members.
    if (platform::logThreshold() <= platform::LogLevel::Debug) {
      LINTEL_LOGD(kTag, "scene member aaa:");
      LINTEL_LOGD(kTag, "%s", hexBytes(r_, size_).c_str());
      LINTEL_LOGD(kTag, "scene member bbb:");
      LINTEL_LOGD(kTag, "%s", hexBytes(entries, kEntry * count).c_str());
    }
    if (!wants(Operation::GetSenceMembers)) return;
    SenceMembersReply reply{static_cast<std::int32_t>(count), id, {}};
    reply.devices.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t o = 5 + kEntry * i;
      auto member = std::make_shared<SenceData>();
      member->setSenceDataByUID(f_.uid(o), f_.u16(o + 3), f_.u8(o + 5), f_.u8(o + 6), f_.u8(o + 7), f_.u8(o + 8),
                                f_.u8(o + 9), f_.u8(o + 10));
      reply.devices.push_back(std::move(member));
    }
    sink_.deliver(std::move(reply));
  }

  void task() {
    const std::uint8_t type = f_.u8(2);
    const std::uint16_t id = f_.u16(3);
    const std::size_t n = f_.u8(5);
    const std::uint8_t* name = f_.bytes(6, n);
    if (!fits() || !wants(Operation::GetNewTask)) return;
    auto t = std::make_shared<TaskInfo>();
    t->setTaskID(id);
    t->setTaskName(textFromUtf8(name, n));
    t->setTaskType(type);
    sink_.deliver(TaskReply{std::move(t)});
  }

  // The three sub-codes share the scene at 23 and the name at 48, and differ in how they use the
  // bytes from 3 on. Once the name length at 48 is known to fit, every lower offset fits as well,
  // so the reads inside the cases need no second check.
  void taskDetails() {
    const std::uint8_t subCode = f_.u8(2);
    const std::uint16_t executeScene = f_.u16(23);
    const std::size_t n = f_.u8(48);
    const std::uint8_t* name = f_.bytes(49, n);
    // Tested before fits(), but after the shared fields are read, so a short record counts as
    // unsound even with a sub-code that is ignored.
    if (subCode < 1 || subCode > 3) return;
    if (!fits()) return;
    switch (subCode) {
      case 1: {
        if (!wants(Operation::GetTimerTasksDetails)) return;
        auto t = std::make_shared<TaskTimerAction>();
        t->setTaskName(textFromUtf8(name, n));
        t->setWorkMode(f_.u8(3));
        t->setHour(f_.u8(4));
        t->setMinute(f_.u8(5));
        t->setSecond(f_.u8(6));
        t->setExecuteSceneID(executeScene);
        sink_.deliver(TimerTaskReply{std::move(t)});
        break;
      }
      case 2: {
        if (!wants(Operation::GetSceneTaskDetails)) return;
        auto t = std::make_shared<TaskSceneLinkInfo>(textFromUtf8(name, n), f_.u16(3), executeScene, true);
        sink_.deliver(SceneTaskReply{std::move(t)});
        break;
      }
      case 3: {
        if (!wants(Operation::GetDeviceTaskDetails)) return;
        auto t = std::make_shared<TaskDeviceAction>();
        t->setUID(deviceUid(f_.u16(3), f_.u8(7)));
        t->setDeviceID(f_.u16(5));
        t->setCondition1(f_.u8(8));
        t->setData1(f_.u32(9));
        t->setCondition2(f_.u8(13));
        t->setData2(f_.u32(14));
        t->setExecuteSceneID(executeScene);
        t->setTaskName(textFromUtf8(name, n));
        t->setIsAlarm(f_.u8(42) != 0);
        sink_.deliver(DeviceTaskReply{std::move(t)});
        break;
      }
    }
  }

  void irStudy() {
    if (f_.u8(5) != 2) return;
    const std::uint8_t total = f_.u8(12);
    const std::uint8_t piece = f_.u8(13);
    if (piece > 1) return;
    // The code comes in two pieces of fixed size, 64 bytes for piece 0 and 48 for piece 1. The
    // records must therefore hold at least 78 and 62 bytes.
    const std::size_t count = piece == 0 ? 64 : 48;
    const std::uint8_t* data = f_.bytes(14, count);
    if (!fits() || !wants(Operation::GetIRstudyData)) return;
    sink_.deliver(IRStudyReply{total, static_cast<std::int32_t>(count), platform::Data(data, data + count)});
  }

  void colorTemperature() {
    const std::uint32_t uid = f_.uid(2);
    const std::uint16_t value = f_.u16(5);
    if (!fits() || !wants(Operation::GetDeviceColorTemperature)) return;
    sink_.deliver(ColorTemperatureReply{value, uid});
  }

  void userString() {
    if (f_.u8(2) != 2) return;
    const std::size_t t = f_.u8(10);
    const std::uint8_t* text = f_.bytes(11, t);
    // A text longer than 126 bytes is ignored without a log line, whereas an empty one is
    // delivered.
    if (!fits() || t > 126 || !wants(Operation::GetUserString)) return;
    sink_.deliver(UserStringReply{textFromUtf8(text, t)});
  }

  void generic() {
    const std::uint8_t kind = f_.u8(2);
    switch (kind) {
      case 3: {
        const std::uint32_t uid = f_.uid(3);
        const std::size_t n = f_.u8(6);
        const std::uint8_t* name = f_.bytes(7, n);
        if (!fits() || !wants(Operation::NormalResponseType)) return;
        platform::Dictionary data{{"uid", platform::Value(static_cast<unsigned long>(uid))}};
        // A name that is not UTF-8 leaves the key out rather than holding no text.
        if (Text text = textFromUtf8(name, n)) data.emplace("name", std::move(*text));
        sink_.deliver(NormalResponseReply{3, std::move(data)});
        break;
      }
      case 4: {
        // The length must be exactly 2, which makes a 4-byte record and so guarantees that byte 3
        // exists. The reply carries no dictionary, which tells it from the kind 3 reply above even
        // when the byte is 3.
        if (r_[1] != 2 || !wants(Operation::NormalResponseType)) return;
        sink_.deliver(NormalResponseReply{r_[3], std::nullopt});
        break;
      }
      case 0x93: {
        const std::uint8_t type = f_.u8(3);
        const std::uint32_t uid = f_.uid(4);
        const std::uint8_t value = f_.u8(7);
        if (!fits() || !wants(Operation::GetDeviceInformation)) return;
        sink_.deliver(DeviceInformationReply{uid, type, value});
        break;
      }
      case 0xA7: {
        // Both marker bytes must match; other records of this kind are ignored.
        if (f_.u8(3) != 0xAA || f_.u8(4) != 0) return;
        const std::uint32_t uid = f_.uid(6);
        const std::uint16_t id = f_.u16(9);
        const std::size_t n = f_.u8(11);
        const std::uint8_t* name = f_.bytes(12, n);
        if (!fits() || n == 0 || !wants(Operation::GetIRDataWithInfo)) return;
        sink_.deliver(IRDataReply{std::make_shared<IRDataInfo>(uid, id, textFromUtf8(name, n))});
        break;
      }
      default: break;
    }
  }

  void bindRecord() {
    const std::uint8_t id = f_.u8(2);
    const std::uint32_t source = f_.uid(3);
    const std::uint8_t type = f_.u8(7);
    // The type decides what "data" holds: a single number for type 1, an array of uids for type 2.
    // The receiver has to look at "type" before it uses "data". Other types deliver nothing.
    if (type == 1) {
      const std::uint8_t scene = f_.u8(9);
      if (!fits() || !wants(Operation::GetBindRecordID)) return;
      platform::Dictionary info{{"type", platform::Value(1)}, {"data", platform::Value(static_cast<int>(scene))}};
      sink_.deliver(BindRecordReply{id, source, std::move(info)});
    } else if (type == 2) {
      const std::size_t count = f_.u8(8);
      f_.bytes(9, 3 * count);
      if (!fits() || !wants(Operation::GetBindRecordID)) return;
      platform::Array targets;
      targets.reserve(count);
      for (std::size_t i = 0; i < count; ++i) targets.emplace_back(static_cast<unsigned long>(f_.uid(9 + 3 * i)));
      platform::Dictionary info{{"type", platform::Value(2)}, {"data", platform::Value(std::move(targets))}};
      sink_.deliver(BindRecordReply{id, source, std::move(info)});
    }
  }

  // Reports one or more attributes of a cluster, each sent to the sink as its own reply. An entry
  // is a two-byte attribute id, a type byte and a value whose length depends on the type, so an
  // entry can be found only by walking over those before it.
  void attributes() {
    const std::uint16_t shortAddress = f_.u16(2);
    const std::uint8_t endpoint = f_.u8(4);
    const std::uint16_t cluster = f_.u16(5);
    const std::size_t count = f_.u8(7);
    if (!fits() || count == 0) return;
    // First make sure that every attribute fits, so that a malformed report delivers nothing.
    std::size_t o = 8;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t type = f_.u8(o + 2);
      // Type 0x42 is a string with its own length byte, which is counted as part of the value. If
      // a two-byte 0x21 value starts the list at 8, the next entry is at 13; if that one is a
      // 4-character string, its value takes 5 bytes and the list ends at 21.
      const std::size_t valueLength = type == 0x42 ? 1 + std::size_t{f_.u8(o + 3)} : zclGetDataTypeLength(type);
      f_.bytes(o + 3, valueLength);
      if (!fits()) return;
      o += 3 + valueLength;
    }
    if (!wants(Operation::GetTheSensorUpdatedDataByUid)) return;
    const std::uint32_t uid = deviceUid(shortAddress, endpoint);
    o = 8;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint16_t attribute = f_.u16(o);
      const std::uint8_t type = f_.u8(o + 2);
      // Read without checks, relying on the first pass. Both passes must step by the same lengths,
      // or this pointer could leave the record.
      const std::uint8_t* value = r_ + o + 3;
      std::size_t valueLength;
      platform::Dictionary data;
      if (type == 0x42) {
        valueLength = 1 + std::size_t{value[0]};
        // The data includes the leading length byte, so the receiver finds the characters from
        // index 1 on.
        data.emplace("data", platform::Value(platform::Data(value, value + valueLength)));
      } else {
        valueLength = zclGetDataTypeLength(type);
        data.emplace("number", platform::Value(zclAttributeValue(type, value)));
      }
      sink_.deliver(SensorDataReply{uid, std::move(data), cluster, attribute});
      o += 3 + valueLength;
    }
  }

  void defence() {
    const std::uint8_t subCode = f_.u8(2);
    // Every "yes" of these replies is the byte 1 exactly.
    auto yes = [this](std::size_t offset) { return f_.u8(offset) == 1; };
    switch (subCode) {
      case 3: {
        const bool success = yes(3);
        const std::size_t c = f_.u8(4);
        const std::uint8_t* ids = f_.bytes(5, c);
        // The id list pushes the rest back. With 2 ids at 5 and 6, m is 7: the area is at 7, the
        // effective flag at 8, the name length at 11 and the name from 12.
        const std::size_t m = 5 + c;
        const std::uint8_t area = f_.u8(m);
        const bool effective = yes(m + 1);
        const std::size_t n = f_.u8(m + 4);
        const std::uint8_t* name = f_.bytes(m + 5, n);
        if (!fits() || !wants(Operation::AddDefense)) return;
        sink_.deliver(AddDefenseReply{area, success, effective, std::vector<std::uint8_t>(ids, ids + c),
                                      textFromUtf8(name, n)});
        break;
      }
      case 4: {
        const bool success = yes(3);
        const std::uint8_t area = f_.u8(4);
        const std::uint8_t c = f_.u8(5);
        const std::uint8_t* ids = f_.bytes(6, c);
        if (!fits() || !wants(Operation::DeleteDefense)) return;
        sink_.deliver(DeleteDefenseReply{area, c, std::vector<std::uint8_t>(ids, ids + c), success});
        break;
      }
      case 5: {
        const bool success = yes(3);
        const std::uint8_t area = f_.u8(4);
        const bool effective = yes(5);
        if (!fits() || !wants(Operation::MakeDefense)) return;
        sink_.deliver(MakeDefenseReply{area, effective, success});
        break;
      }
      case 6: {
        const std::uint8_t area = f_.u8(3);
        const bool effective = yes(4);
        const std::size_t n = f_.u8(7);
        const std::uint8_t* name = f_.bytes(8, n);
        if (!fits() || !wants(Operation::GetBriefInfoOfDefense)) return;
        sink_.deliver(DefenseBriefReply{area, effective, textFromUtf8(name, n)});
        break;
      }
      case 7: {
        const std::uint8_t area = f_.u8(3);
        const bool effective = yes(4);
        const std::size_t k = f_.u8(5);
        const std::uint8_t* name = f_.bytes(6, k);
        const std::size_t c = f_.u8(6 + k);
        // Each task takes two bytes, its id and its enable flag. With a 4-byte name at 6 to 9, the
        // count is at 10 and the first pair at 11 and 12.
        const std::uint8_t* pairs = f_.bytes(7 + k, 2 * c);
        if (!fits() || !wants(Operation::GetDefenseDetailInfoForDefense)) return;
        platform::Array tasks;
        tasks.reserve(c);
        for (std::size_t i = 0; i < c; ++i) {
          tasks.emplace_back(platform::Dictionary{{"taskid", platform::Value(static_cast<int>(pairs[2 * i]))},
                                                  {"enable", platform::Value(pairs[2 * i + 1] == 1)}});
        }
        sink_.deliver(DefenseDetailReply{area, effective, textFromUtf8(name, k), std::move(tasks)});
        break;
      }
      case 8: {
        const bool success = yes(3);
        const std::uint8_t area = f_.u8(4);
        const std::size_t n = f_.u8(5);
        const std::uint8_t* name = f_.bytes(6, n);
        if (!fits() || !wants(Operation::ChangeDefenseName)) return;
        sink_.deliver(DefenseNameReply{area, textFromUtf8(name, n), success});
        break;
      }
      case 9: {
        const std::uint8_t area = f_.u8(3);
        const bool effective = yes(4);
        const std::size_t n = f_.u8(5);
        const std::uint8_t* name = f_.bytes(6, n);
        if (!fits() || !wants(Operation::GetEffectiveDefense)) return;
        sink_.deliver(EffectiveDefenseReply{area, effective, textFromUtf8(name, n)});
        break;
      }
      default: break;
    }
  }

  void renameGroup() {
    const std::uint16_t id = f_.u16(2);
    const std::size_t n = f_.u8(4);
    const std::uint8_t* name = f_.bytes(5, n);
    // Unlike group(), an empty name is delivered here as an empty text.
    if (!fits() || !wants(Operation::RenameGroup)) return;
    sink_.deliver(RenameGroupReply{id, textFromUtf8(name, n)});
  }

  const std::uint8_t* r_;
  std::size_t size_;
  Fields f_;
  ReplySink& sink_;
  bool logged_ = false;
};

}  // namespace

Operation operationOf(const Reply& reply) {
  // Needs an operation() on each alternative of Reply. LinkReplySink uses the result to choose the
  // thread and to ask the delegate again before the call.
  return std::visit([](const auto& r) { return r.operation(); }, reply);
}

// Gives the bytes that a value of a fixed-size type takes in an attribute report. Types not listed
// count as 0, so attributes() then steps over the id and type bytes alone; 0x42 is handled by
// attributes() itself.
std::uint8_t zclGetDataTypeLength(std::uint8_t dataType) {
  switch (dataType) {
    case 0x08: case 0x10: case 0x18: case 0x20: case 0x28: case 0x30:
      return 1;
    case 0x09: case 0x19: case 0x21: case 0x29: case 0x31: case 0x38: case 0xE8: case 0xE9:
      return 2;
    case 0x0A: case 0x1A: case 0x22: case 0x2A:
      return 3;
    case 0x0B: case 0x1B: case 0x23: case 0x2B: case 0x39: case 0xE0: case 0xE1: case 0xE2: case 0xEA:
      return 4;
    case 0x24: case 0x2C:
      return 5;
    case 0x25: case 0x2D:
      return 6;
    case 0x26: case 0x2E:
      return 7;
    case 0x27: case 0x2F: case 0x3A: case 0xF0:
      return 8;
    case 0xF1:
      return 16;
    default:
      return 0;
  }
}

// Reads little-endian and trusts the caller to have checked the length. A case here must not read
// more bytes than zclGetDataTypeLength() gives for its type, because attributes() checks only that
// many. Types without a case, 0x2A among them, give 0, which looks the same as a true zero.
std::int32_t zclAttributeValue(std::uint8_t dataType, const std::uint8_t* v) {
  switch (dataType) {
    case 0x10: case 0x20: case 0x28: case 0x30:
      return v[0];
    case 0x21: case 0x38:
      return v[0] | v[1] << 8;
    case 0x22:
      return v[0] | v[1] << 8 | v[2] << 16;
    case 0x23: case 0x2B: case 0x39: case 0xE0: case 0xE1: case 0xE2:
      // Four-byte values keep their bit pattern: one with the top bit set comes out negative, and
      // a floating-point value is not converted.
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(v[0]) | static_cast<std::uint32_t>(v[1]) << 8 |
                                       static_cast<std::uint32_t>(v[2]) << 16 | static_cast<std::uint32_t>(v[3]) << 24);
    case 0x29: {
      const auto raw = static_cast<std::uint16_t>(v[0] | v[1] << 8);
      // 0x8000 marks an invalid reading and is reported as 0. Other values are sign-extended: the
      // bytes 38 FF form 0xFF38 and give -200.
      return raw == 0x8000 ? 0 : static_cast<std::int16_t>(raw);
    }
    default:
      return 0;
  }
}

// Returns the bytes as a string if they are well-formed UTF-8, and no value otherwise. An empty
// input is valid and gives an empty string, so callers can tell a missing name from an unreadable
// one. Zero bytes inside the text are kept.
Text textFromUtf8(const std::uint8_t* b, std::size_t count) {
  if (count == 0) return std::string();
  std::size_t i = 0;
  while (i < count) {
    const std::uint8_t c = b[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t extra;
    std::uint32_t cp;
    // Lead bytes C0 and C1 could only start overlong forms, so leaving them out here means
    // two-byte sequences need no range test further down.
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return std::nullopt;
    }
    // The lead byte and its followers must all be present: with 2 bytes left and 2 followers
    // expected, the sequence is cut off.
    if (count - i <= extra) return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
      const std::uint8_t cc = b[i + k];
      if ((cc & 0xC0) != 0x80) return std::nullopt;
      // Each follower adds six bits. For E2 82 AC the value goes from 0x02 to 0x82 to 0x20AC.
      cp = cp << 6 | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return std::nullopt;
    }
    i += extra + 1;
  }
  return std::string(reinterpret_cast<const char*>(b), count);
}

std::size_t parseReplyRecord(const std::uint8_t* data, std::size_t len, ReplySink& sink) {
  // 0 means that more bytes are needed. A whole record is at least 2 bytes, so a nonzero result
  // moves the caller's loop forward.
  if (len < 2) return 0;
  // A firmware status record counts 7 bytes whatever its length byte says.
  const std::size_t size = data[0] == 0xFA ? kFirmwareStatusSize : std::size_t{data[1]} + 2;
  if (len < size) return 0;
  RecordParser(data, size, sink).parse();
  // Returned even when the record was unknown or dropped as malformed; otherwise the stream would
  // stop at that record for good.
  return size;
}

// Lists the codes that parse() handles, plus 33 and 35, which it accepts but ignores.
bool isReplyCode(std::uint8_t code) {
  switch (code) {
    case 1: case 5: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 16: case 17:
    case 21: case 22: case 32: case 33: case 34: case 35: case 36: case 37: case 38: case 39: case 40: case 41:
    case 49: case 0x70: case 0xAC: case 0xAF: case 0xFA:
      return true;
    default:
      return false;
  }
}

namespace {
// Takes every reply and keeps none: a parse that only checks the fields.
class CheckingSink : public ReplySink {
 public:
  // Saying yes takes the parser past its wants() checks, so the reads behind them are tested as
  // well.
  bool wants(Operation) const override { return true; }
  void deliver(Reply&&) override {}
};
}  // namespace

// Gives the record's size if its code is known, it is complete and its fields fit; otherwise 0.
// Only the fit is judged: a name that is not UTF-8 still passes. The size rule must stay the same
// as in parseReplyRecord().
std::size_t soundReplyRecordSize(const std::uint8_t* data, std::size_t len) {
  if (len < 2 || !isReplyCode(data[0])) return 0;
  const std::size_t size = data[0] == 0xFA ? kFirmwareStatusSize : std::size_t{data[1]} + 2;
  if (len < size) return 0;
  CheckingSink sink;
  RecordParser parser(data, size, sink, true);
  parser.parse();
  return parser.sound() ? size : 0;
}

bool areWholeSoundRecords(const std::uint8_t* data, std::size_t len) {
  std::size_t offset = 0;
  while (offset < len) {
    const std::size_t size = soundReplyRecordSize(data + offset, len - offset);
    // An incomplete tail also ends up here, so the records must fill the buffer exactly.
    if (size == 0) return false;
    offset += size;
  }
  // An empty buffer holds no records and counts as false.
  return len > 0;
}

std::size_t parseReplyRecords(const std::uint8_t* data, std::size_t len, ReplySink& sink) {
  std::size_t offset = 0;
  while (offset < len) {
    const std::size_t used = parseReplyRecord(data + offset, len - offset, sink);
    // What is left is a record cut short. The returned offset tells the caller where it begins, so
    // those bytes can be kept until the rest arrives.
    if (used == 0) break;
    offset += used;
  }
  return offset;
}

}  // namespace lintel::gateway
