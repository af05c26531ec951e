/*
 * Models a small smart home in memory and speaks its gateway's binary protocol. handle() takes one
 * command, picks a branch by its first byte, reads or changes the stored devices, groups, scenes,
 * timers, tasks and infrared codes, and returns the reply records with a log line. event(),
 * sensorReading() and runTimers() produce what a real home would send unasked. Some results are
 * queued instead of returned: the caller has to collect learned keys with takeDelayed() and scenes
 * set off by sensor reports with takeLinkageRuns(). Nothing here takes a lock, so calls on one
 * household must not overlap.
 */
#include "DemoHousehold.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "gateway/JNI_iOS_SDK.h"

namespace lintel::demo {

namespace {

// Command bytes of the gateway command set.
enum : std::uint8_t {
  kGetDevices = 0x81,
  kSetState = 0x82,
  kSetLevel = 0x83,
  kSetHueSat = 0x84,
  kGetState = 0x85,
  kGetLevel = 0x86,
  kGetHue = 0x87,
  kGetSat = 0x88,
  kGetSceneMembers = 0x8A,
  kDeleteFromScene = 0x8B,
  kRenameScene = 0x8C,
  kGetGroups = 0x8E,
  kAddToGroup = 0x8F,
  kGetScenes = 0x90,
  kAddToScene = 0x91,
  kRunScene = 0x92,
  kRenameDevice = 0x94,
  kDeleteDevice = 0x95,
  kDeleteFromGroup = 0x97,
  kGetGroupMembers = 0x98,
  kGetTimers = 0x99,
  kAddTimer = 0x9A,
  kDeleteTimer = 0x9B,
  kGatewayInfo = 0x9D,
  kPermitJoin = 0x9F,
  kAddTask = 0xA3,
  kDeleteTask = 0xA4,
  kGetTask = 0xA5,
  kGetTasks = 0xA6,
  kInfrared = 0xA7,
  kSetColorTemperature = 0xA8,
  kGetColorTemperature = 0xA9,
  kUserString = 0xAB,
  kDoorLock = 0xAD,
  kRenameGroup = 0xAF,
};

// Device ids.
enum : std::uint16_t {
  kOnOffOutput = 0x0002,
  kSmartPlug = 0x0009,
  kDoorLockDevice = 0x000A,
  kDimmableLight = 0x0101,
  kColourLight = 0x0102,
  kColourTemperatureLight = 0x0110,
  kCurtain = 0x0202,
};

// Reply codes.
enum : std::uint8_t {
  kDeviceRecord = 1,
  kStateRecord = 7,
  kLevelRecord = 8,
  kHueRecord = 9,
  kSatRecord = 10,
  kGroupRecord = 11,
  kSceneCreatedRecord = 13,
  kSceneRecord = 14,
  kGroupMembersRecord = 16,
  kTimerRecord = 17,
  kGatewayInfoRecord = 21,
  kSceneMembersRecord = 32,
  kTaskRecord = 34,
  kTaskDeletedRecord = 35,
  kTaskDetailRecord = 36,
  kLearnedCodeRecord = 38,
  kColourTemperatureRecord = 39,
  kUserStringRecord = 40,
  kGenericRecord = 41,
  kAttributeReport = 0x70,
  kGroupRenamedRecord = 0xAF,
};

// How long the transponder takes to hear the key it learns.
constexpr int kLearningMs = 2000;

// The address block of a command: mode at 2, address at 3, endpoint at 11, fields from 14.
constexpr std::size_t kFields = 14;

// Two digits, a space and the terminator fill buf exactly. The last space is dropped, so {0x0A,
// 0xFF} gives "0A FF"; the test before pop_back() matters because an empty string has nothing to
// remove.
std::string hex(const Bytes& b) {
  std::string s;
  char buf[4];
  for (std::uint8_t v : b) {
    std::snprintf(buf, sizeof buf, "%02X ", v);
    s += buf;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

// A uid holds the endpoint above a 16-bit short address, so 0x011A02 is shown as "1A02:1".
std::string uidText(std::uint32_t uid) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X:%u", uid & 0xFFFF, uid >> 16);
  return buf;
}

void le16(Bytes& b, std::uint16_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
// Short address low byte, high byte, then endpoint: 0x011A02 travels as 02 1A 01. Bits above the
// 24th are dropped.
void uid3(Bytes& b, std::uint32_t uid) {
  b.push_back(std::uint8_t(uid));
  b.push_back(std::uint8_t(uid >> 8));
  b.push_back(std::uint8_t(uid >> 16));
}
// The count is one byte, so a longer text is cut to 255 bytes; count and bytes must agree or a
// reader would take the next field from the wrong place.
void text(Bytes& b, const std::string& t) {
  const std::size_t n = std::min<std::size_t>(t.size(), 255);
  b.push_back(std::uint8_t(n));
  b.insert(b.end(), t.begin(), t.begin() + std::ptrdiff_t(n));
}
// Sets the length byte of a finished record.
Bytes finish(Bytes b) {
  // The length leaves out the type and length bytes themselves: a record of 10 bytes gets 8.
  // Builders therefore put a 0 in second place first and call this last, once all fields are in;
  // at most 255 bytes can follow the two.
  b[1] = std::uint8_t(b.size() - 2);
  return b;
}
// Low byte first, with no bounds check: callers test the payload size before they use it.
std::uint16_t get16(const Bytes& p, std::size_t at) { return std::uint16_t(p[at] | p[at + 1] << 8); }
// A counted name at `at`, or nothing when it does not fit the payload.
bool nameAt(const Bytes& p, std::size_t at, std::string& name) {
  // The first test guards the read of the count in the second. With at = 14 and a count of 5 the
  // payload must hold at least 20 bytes. A count of 0 succeeds with an empty name, so callers that
  // need a real name also test for that.
  if (at >= p.size() || at + 1 + p[at] > p.size()) return false;
  name.assign(p.begin() + std::ptrdiff_t(at) + 1, p.begin() + std::ptrdiff_t(at) + 1 + p[at]);
  return true;
}

// Five bytes follow the header: address, endpoint and kelvin. 3000 K is 0x0BB8 and goes out as B8
// 0B.
Bytes colourTemperatureRecord(const DemoDevice& d) {
  Bytes r{kColourTemperatureRecord, 0};
  le16(r, d.shortAddress);
  r.push_back(d.endpoint);
  le16(r, d.colourTemperature);
  return finish(r);
}

std::string timeText(std::uint8_t hour, std::uint8_t minute, std::uint8_t second, std::uint8_t days) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02u:%02u:%02u, days 0x%02X", hour, minute, second, days);
  return buf;
}

// When a timer with this day mask and time of day comes due on `day` (bit 0 Monday to bit 6
// Sunday), if it does.
std::optional<LocalTime> dueOn(std::chrono::local_days day, std::uint8_t days, std::uint8_t hour, std::uint8_t minute,
                               std::uint8_t second) {
  // iso_encoding() numbers Monday 1 to Sunday 7, so subtracting 1 gives the mask's bit. Mask 0x1F
  // on a Saturday tests bit 5 and finds 0, so nothing is due. An impossible time such as 24:00 is
  // turned down too, since adding it would spill into the next day.
  const unsigned bit = std::chrono::weekday(day).iso_encoding() - 1;
  if (!(days >> bit & 1) || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return LocalTime(day) + std::chrono::hours(hour) + std::chrono::minutes(minute) + std::chrono::seconds(second);
}

// The pair of a linkage's comparison codes (1 or 2) that a sensor's report of this attribute is
// compared with, and the reading compared, in the units the linkage editor writes the operands
// in: temperature in hundredths of a degree, humidity in whole percent, a zone's alarm bit, the
// number of every other sensor.
std::optional<std::pair<int, std::int32_t>> linkageReading(const DemoDevice& d, std::uint16_t cluster,
                                                           std::uint16_t attribute, std::int32_t value) {
  switch (d.deviceId) {
    case 0x0301:
    case 0x0302:
      if (cluster == 0x0402 && attribute == 0x0000) return std::pair{1, value};
      if (d.deviceId == 0x0301 && cluster == 0x0402 && attribute == 0x0011) return std::pair{2, value};
      // Reports carry hundredths of a percent while the operand is in whole percent, so 5512 is
      // compared as 55; the division drops the fraction.
      if (d.deviceId == 0x0302 && cluster == 0x0405 && attribute == 0x0000) return std::pair{2, value / 100};
      return std::nullopt;
    case 0x0402: {
      if (cluster != 0x0500 || attribute != 0x0080) return std::nullopt;
      // These two zone types have their alarm in bit 1, the others in bit 0. A status of 2
      // therefore reads as 1 for zone type 43 and as 0 for zone type 21.
      const int alarmBit = d.zoneType == 43 || d.zoneType == 44 ? 1 : 0;
      return std::pair{1, (value >> alarmBit) & 1};
    }
    // Other devices are not checked for cluster or attribute: whatever they report is compared
    // with the first pair.
    default:
      return std::pair{1, value};
  }
}

// Comparison codes: 1 less than, 2 equal to, 3 more than; any other never holds.
bool conditionMet(std::uint8_t code, std::int32_t reading, std::uint32_t operand) {
  // Operands are stored as raw 32-bit values. Turned back to signed, 0xFFFFFE3E is -450 and a
  // reading of -460 counts as less; compared unsigned, a limit below zero would be a huge number.
  const std::int32_t o = std::int32_t(operand);
  switch (code) {
    case 1:
      return reading < o;
    case 2:
      return reading == o;
    case 3:
      return reading > o;
    default:
      return false;
  }
}

// Called once conditionMet() has held, so the code is 1, 2 or 3 and the last branch stands for 3.
const char* conditionWord(std::uint8_t code) { return code == 1 ? "<" : code == 2 ? "=" : ">"; }

// Devices with a level: the dimmable, colour and colour-temperature lights.
bool hasLevel(const DemoDevice& d) {
  return d.deviceId == kDimmableLight || d.deviceId == kColourLight || d.deviceId == kColourTemperatureLight;
}
bool hasColour(const DemoDevice& d) { return d.deviceId == kColourLight; }
// Devices an on/off to every device reaches: outputs, plugs and lights.
bool switchesWithAll(const DemoDevice& d) {
  // Curtains, locks and sensors are left out, so an all-off does not move the curtain or touch the
  // lock.
  return d.deviceId == kOnOffOutput || d.deviceId == kSmartPlug || hasLevel(d);
}

// A learned key in the transponder's packed form: eleven bits, marks of 27 units, spaces of
// 247 (0) and 447 (1), a stop mark and a gap of 2997, twice.
void packDuration(Bytes& out, std::uint32_t v) {
  // Values below 0x80 take one byte; larger ones take two, the first with its top bit set as the
  // sign that another follows. So 27 is 1B, 247 is 80 F7, 447 is 81 BF and 2997 is 8B B5. Two
  // bytes leave 15 bits for the value, which must stay at or below 0x7FFF.
  if ((v >> 8) != 0 || (v & 0xFF) >= 0x80) {
    out.push_back(std::uint8_t(0x80 | (v >> 8)));
    out.push_back(std::uint8_t(v & 0xFF));
  } else {
    out.push_back(std::uint8_t(v));
  }
}

// The lock's password as it travels: the typed digits as byte values, six bytes, masked.
Bytes maskedLockPassword(const std::string& digits) {
  // Digits past the sixth are ignored and a shorter password is filled up with zeros before
  // masking, so the result is six bytes long whatever the input. openLock() compares in this
  // masked form and does not unmask what it receives.
  Bytes plain(6, 0);
  for (std::size_t i = 0; i < digits.size() && i < plain.size(); ++i) plain[i] = std::uint8_t(digits[i] - '0');
  const auto mask = JNI_iOS_SDK::Config{}.lockPasswordMask;
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] ^= mask[i];
  return plain;
}

}  // namespace

// Builds one attribute's report: address, endpoint, cluster, attribute, type, then a value whose
// width follows from the type. Type 0x42 is a counted string taken from text, and value is
// ignored; for the others text is ignored. 0x21 and 0x29 send 16 bits, 0x23 sends 32, and the rest
// send the low byte. A negative reading survives the unsigned parameter because its low bits are
// kept: -450 goes out as 3E FE.
Bytes DemoHousehold::attributeReport(const DemoDevice& d, std::uint16_t cluster, std::uint16_t attribute,
                                     std::uint8_t type, std::uint32_t value, const Bytes& text) {
  Bytes r{kAttributeReport, 0};
  le16(r, d.shortAddress);
  r.push_back(d.endpoint);
  le16(r, cluster);
  r.push_back(1);
  le16(r, attribute);
  r.push_back(type);
  switch (type) {
    case 0x42:
      r.push_back(std::uint8_t(text.size()));
      r.insert(r.end(), text.begin(), text.end());
      break;
    case 0x21:
    case 0x29:
      le16(r, std::uint16_t(value));
      break;
    case 0x23:
      for (int i = 0; i < 4; ++i) r.push_back(std::uint8_t(value >> (8 * i)));
      break;
    default:
      r.push_back(std::uint8_t(value));
      break;
  }
  return finish(r);
}

// Builds the 112-byte code used for every learned key. Each of the two frames has 11 bits of mark
// and space plus a closing pair, 24 durations, which is where the 48 in byte 2 comes from;
// changing kBits means changing that number. A frame packs into 11 * 3 + 3 = 36 bytes, so 72 bytes
// are copied in from offset 5 and the rest stays zero.
Bytes DemoHousehold::learnedCode() {
  static const int kBits[] = {0, 1, 0, 0, 1, 1, 0, 1, 0, 1, 1};
  Bytes raw;
  for (int frame = 0; frame < 2; ++frame) {
    for (int b : kBits) {
      packDuration(raw, 27);
      packDuration(raw, b ? 447 : 247);
    }
    packDuration(raw, 27);
    packDuration(raw, 2997);
  }
  Bytes code(112, 0);
  code[1] = 0x80;  // the first learning scheme
  code[2] = 48;    // durations
  code[4] = 38;    // carrier, kHz
  std::copy(raw.begin(), raw.end(), code.begin() + 5);
  return code;
}

// Runs each stored name through the callback. Members, timers and tasks point at devices, groups
// and scenes by uid or id, so new names break none of these links. Commands that look something up
// by name must use the new one afterwards.
void DemoHousehold::renameAll(const std::function<std::string(const std::string&)>& rename) {
  for (auto& d : devices_) d.name = rename(d.name);
  for (auto& g : groups_) g.name = rename(g.name);
  for (auto& s : scenes_) s.name = rename(s.name);
  for (auto& t : tasks_) t.name = rename(t.name);
  for (auto& c : irCodes_) c.name = rename(c.name);
}

// Fills the home the demo starts with. The devices come first because everything after them takes
// its uids from that list, and scenes and tasks refer to each other by the ids written here.
DemoHousehold::DemoHousehold() {
  // Short address, endpoint, device id, zone type, name, then the state it starts in.
  devices_ = {
      {0x1A01, 1, kOnOffOutput, 0, "Hall light", 1},  // a plain light on a switched output
      {0x1A02, 1, kDimmableLight, 0, "Desk lamp", 1, 180},
      {0x1A03, 1, kColourLight, 0, "Living room colour light", 0, 200, 170, 200},
      {0x1A04, 1, kColourTemperatureLight, 0, "Bedroom light", 0, 150, 0, 0, 3000},
      {0x1A05, 1, kSmartPlug, 0, "Kettle socket", 0},
      {0x1A06, 1, kCurtain, 0, "Balcony curtain", 1},  // closed
      {0x1A07, 1, 0x0402, 21, "Front door contact", 0},
      {0x1A08, 1, 0x0107, 0, "Hall motion sensor", 0},
      {0x1A09, 1, 0x0302, 0, "Garden thermometer", 0},
      {0x1A0A, 1, kDoorLockDevice, 0, "Front door lock", 0},
      {0x1A0B, 1, 0x0161, 0, "Infrared transponder", 0},
      {0x1A0C, 1, 0x0004, 0, "Scene switch", 0},
      {0x1A0D, 1, 0x0162, 0, "Custom remote", 0},  // nine buttons (DemoServices writes them)
  };
  // Both helpers take a row number in the list above, counted from 0: role(6) is the front door
  // contact and role(9) the lock. A row inserted further up shifts these numbers, so new devices
  // are best added at the end. A role copies uid and name, which lets it outlive its device.
  auto uidOf = [this](std::size_t i) { return devices_[i].uid(); };
  auto role = [this](std::size_t i) { return Role{devices_[i].uid(), devices_[i].name}; };
  doorContact_ = role(6);
  motionSensor_ = role(7);
  thermometer_ = role(8);
  lock_ = role(9);
  transponder_ = role(10);
  customDevice_ = role(12);
  groups_ = {{1, "Living room", {uidOf(0), uidOf(2), uidOf(4)}}, {2, "Bedroom", {uidOf(1), uidOf(3), uidOf(5)}}};
  // Members list the uid, the on/off state, the level and two colour bytes. For the curtain the
  // state is a command, 1 to open and 0 to close, the reverse of the position it reports. So "Good
  // morning" opens it with 1 and "Movie night" closes it with 0. A level of 0 leaves the device's
  // level as it was.
  scenes_ = {
      {1, "Good morning", {{uidOf(0), 1, 255, 0, 0}, {uidOf(3), 1, 200, 0, 0}, {uidOf(5), 1, 0, 0, 0}}},
      {2, "Movie night", {{uidOf(0), 0, 0, 0, 0}, {uidOf(2), 1, 60, 170, 220}, {uidOf(5), 0, 0, 0, 0}}},
      {3, "Leaving home", {{uidOf(0), 0, 0, 0, 0}, {uidOf(1), 0, 0, 0, 0}, {uidOf(2), 0, 0, 0, 0},
                           {uidOf(3), 0, 0, 0, 0}, {uidOf(4), 0, 0, 0, 0}}},
  };
  // Monday to Friday (bits 0 to 4) at 07:00 the hall light goes on; every day at 23:30 the
  // socket off.
  timers_ = {{1, uidOf(0), 0x1F, 7, 0, 0, 1, 1, 0}, {2, uidOf(4), 0x7F, 23, 30, 0, 1, 0, 0}};
  // The type decides which fields count: type 1 has a day mask and a time of day, type 2 a scene
  // as its condition. Both name the scene to run by id, so the first runs "Good morning" at 06:45
  // from Monday to Friday.
  tasks_.resize(2);
  tasks_[0].type = 1;
  tasks_[0].id = 1;
  tasks_[0].name = "Morning routine";
  tasks_[0].workMode = 0x1F;
  tasks_[0].hour = 6;
  tasks_[0].minute = 45;
  tasks_[0].executeScene = 1;
  tasks_[1].type = 2;
  tasks_[1].id = 2;
  tasks_[1].name = "Movie then leave";
  tasks_[1].conditionScene = 2;
  tasks_[1].executeScene = 3;
  const Bytes code = learnedCode();
  irCodes_ = {{1, "TV power", code}, {2, "TV volume up", code}, {3, "Air conditioner on", code}};
}

// Gives null for an unknown uid. The pointer leads into devices_ and goes stale as soon as that
// list loses an element, so it must not be kept from one command to the next.
const DemoDevice* DemoHousehold::device(std::uint32_t uid) const {
  for (const auto& d : devices_)
    if (d.uid() == uid) return &d;
  return nullptr;
}

// Removing const is allowed because this member is not const itself, so the household being
// searched can be changed. It keeps the search in one place.
DemoDevice* DemoHousehold::find(std::uint32_t uid) { return const_cast<DemoDevice*>(device(uid)); }

std::uint32_t DemoHousehold::thermometerUid() const { return thermometer_.uid; }
std::uint32_t DemoHousehold::lockUid() const { return lock_.uid; }
std::uint32_t DemoHousehold::transponderUid() const { return transponder_.uid; }
std::uint32_t DemoHousehold::customDeviceUid() const { return customDevice_.uid; }

// Finds the device that plays a part in the demo's events. When it has been deleted the result is
// null and log says so under the name saved in the role, as the device can no longer give one;
// otherwise log is left alone.
const DemoDevice* DemoHousehold::player(const Role& role, const char* what, std::string& log) const {
  const DemoDevice* d = device(role.uid);
  if (!d) log = std::string(what) + ": \"" + role.name + "\" was deleted from the gateway, nothing sent";
  return d;
}

// Null when no group has the name. Adding or deleting a group makes the pointer stale;
// membership() fetches it again after adding one.
DemoGroup* DemoHousehold::groupNamed(const std::string& name) {
  for (auto& g : groups_)
    if (g.name == name) return &g;
  return nullptr;
}

DemoScene* DemoHousehold::sceneNamed(const std::string& name) {
  for (auto& s : scenes_)
    if (s.name == name) return &s;
  return nullptr;
}

// Hands over the queue and leaves an empty one behind, so a delayed record is delivered once.
std::vector<DemoDelayed> DemoHousehold::takeDelayed() { return std::exchange(delayed_, {}); }

Bytes DemoHousehold::deviceRecord(const DemoDevice& d, std::uint32_t sensorData) {
  Bytes r{kDeviceRecord, 0};
  le16(r, d.shortAddress);
  r.push_back(d.endpoint);
  le16(r, 0x0104);  // home automation profile
  le16(r, d.deviceId);
  r.push_back(d.state);
  text(r, d.name);
  r.push_back(1);  // online
  // Derived from the low byte of the short address, so a device shows the same address in each
  // listing: 0x1A02 gives 12 13 14 up to 19.
  for (int i = 0; i < 8; ++i) r.push_back(std::uint8_t(0x10 + i + (d.shortAddress & 0xFF)));  // IEEE address
  r.push_back(0);  // no serial
  le16(r, d.zoneType);
  le16(r, 0);
  for (int i = 0; i < 4; ++i) r.push_back(std::uint8_t(sensorData >> (8 * i)));
  return finish(r);
}

// The shared form of state, level, hue and saturation records: the code tells them apart, followed
// by the three uid bytes and one value.
Bytes DemoHousehold::valueRecord(std::uint8_t code, std::uint32_t uid, std::uint8_t value) {
  Bytes r{code, 0};
  le16(r, std::uint16_t(uid));
  r.push_back(std::uint8_t(uid >> 16));
  r.push_back(value);
  return finish(r);
}

Bytes DemoHousehold::sceneRecord(std::uint8_t code, const DemoScene& s) {
  Bytes r{code, 0};
  le16(r, s.id);
  text(r, s.name);
  return finish(r);
}

Bytes DemoHousehold::taskRecord(const DemoTask& t) {
  Bytes r{kTaskRecord, 0, t.type};
  le16(r, t.id);
  text(r, t.name);
  return finish(r);
}

// Answers storing a code as well as listing codes, with the same fixed bytes in front. The uid is
// that of the demo's transponder, whichever uid the command named.
Bytes DemoHousehold::irCodeRecord(const DemoIRCode& c) const {
  Bytes r{kGenericRecord, 0, kInfrared, 0xAA, 0, 5};
  uid3(r, transponderUid());
  le16(r, c.id);
  text(r, c.name);
  return finish(r);
}

// Every field before the counts has a fixed width (5 version characters, 4 SNID bytes, twice 20
// characters), because a reader finds the five counts by position. Longer texts are cut and
// shorter ones filled with zeros. The serial must be a hexadecimal number or stoul() throws.
Bytes DemoHousehold::gatewayInfo() const {
  Bytes r{kGatewayInfoRecord, 0};
  for (std::size_t i = 0; i < 5; ++i) r.push_back(i < version_.size() ? std::uint8_t(version_[i]) : 0);
  // The SNID: the serial read as a hexadecimal number, low byte first.
  const std::uint32_t snid = std::uint32_t(std::stoul(kSerial, nullptr, 16));
  for (int i = 0; i < 4; ++i) r.push_back(std::uint8_t(snid >> (8 * i)));
  auto fixed = [&r](const std::string& t) {
    for (std::size_t i = 0; i < 20; ++i) r.push_back(i < t.size() ? std::uint8_t(t[i]) : 0);
  };
  fixed(kAccount);
  fixed(kPassword);
  r.push_back(std::uint8_t(devices_.size()));
  r.push_back(std::uint8_t(groups_.size()));
  r.push_back(std::uint8_t(timers_.size()));
  r.push_back(std::uint8_t(scenes_.size()));
  r.push_back(std::uint8_t(tasks_.size()));
  return finish(r);
}

// The state record comes first, and the flags add level or hue and saturation. A plain switch
// command asks for the state alone, while runScene() sets the flags from the kind of device.
std::vector<Bytes> DemoHousehold::stateReports(DemoDevice& d, bool withLevel, bool withColour) {
  std::vector<Bytes> out{valueRecord(kStateRecord, d.uid(), d.state)};
  if (withLevel) out.push_back(valueRecord(kLevelRecord, d.uid(), d.level));
  if (withColour) {
    out.push_back(valueRecord(kHueRecord, d.uid(), d.hue));
    out.push_back(valueRecord(kSatRecord, d.uid(), d.saturation));
  }
  return out;
}

// One record for the whole group: id, member count, three bytes per member. With three members the
// length byte is 2 + 1 + 9 = 12.
std::vector<Bytes> DemoHousehold::groupMembers(const DemoGroup& g) const {
  Bytes r{kGroupMembersRecord, 0};
  le16(r, g.id);
  r.push_back(std::uint8_t(g.members.size()));
  for (std::uint32_t uid : g.members) uid3(r, uid);
  return {finish(r)};
}

std::vector<Bytes> DemoHousehold::sceneMembers(const DemoScene& s) const {
  Bytes r{kSceneMembersRecord, 0};
  le16(r, s.id);
  r.push_back(std::uint8_t(s.members.size()));
  for (const auto& m : s.members) {
    uid3(r, m.uid);
    const DemoDevice* d = device(m.uid);
    // sceneCommand() stores a member without checking that the device exists, so a uid may be
    // unknown here; it is then listed with device id 0. Each member takes 11 bytes: uid 3, device
    // id 2, six values.
    le16(r, d ? d->deviceId : 0);
    for (std::uint8_t v : {m.state, m.level, m.colour, m.huesat, m.irId, m.delay}) r.push_back(v);
  }
  return {finish(r)};
}

// State, level, colour and colour temperature for one device, a group, or every device.
std::vector<Bytes> DemoHousehold::control(const Bytes& p, std::string& log) {
  // The address block is read without a size test: handle() calls this with at least kFields
  // bytes, and runTimer() builds a payload of that size. The block is first turned into a list of
  // targets, then the command is applied to each of them, with one or more records per device.
  const std::uint8_t command = p[0];
  const std::uint8_t mode = p[2];
  const std::uint16_t address = get16(p, 3);
  const std::uint8_t endpoint = p[11];
  std::vector<DemoDevice*> targets;
  std::string whom;
  // For a group the address is its id. Members that no longer exist are skipped, and an unknown id
  // leaves no targets but still gives the log a name to show.
  if (mode == 1) {
    for (auto& g : groups_)
      if (g.id == address) {
        whom = "group \"" + g.name + "\"";
        for (std::uint32_t uid : g.members)
          if (DemoDevice* d = find(uid)) targets.push_back(d);
      }
    if (whom.empty()) whom = "unknown group " + std::to_string(address);
  } else if (mode == 0x0F || (address == 0xFFFF && endpoint == 0xFF)) {
    // Every device: the broadcast, and the home's all-on and all-off scenes (0xFFFF, endpoint 255).
    whom = "every device";
    for (auto& d : devices_)
      if (switchesWithAll(d)) targets.push_back(&d);
  } else {
    // Endpoint 1 with address 0x1A02 makes uid 0x011A02, the same form DemoDevice::uid() is
    // compared in.
    const std::uint32_t uid = std::uint32_t(endpoint) << 16 | address;
    if (DemoDevice* d = find(uid)) {
      whom = "\"" + d->name + "\" (" + uidText(uid) + ")";
      targets.push_back(d);
    } else {
      whom = "unknown device " + uidText(uid);
    }
  }
  std::vector<Bytes> out;
  // Tells whether n value bytes follow the address block. A command that is too short leaves its
  // case before log is set, and the empty log becomes "malformed control command" at the end.
  auto need = [&p](std::size_t n) { return p.size() >= kFields + n; };
  switch (command) {
    case kSetState:
      if (!need(1)) break;
      if (targets.size() == 1 && targets[0]->deviceId == kCurtain) {
        // The curtain reports where it is: 0 open, 1 closed, 2 stopped (commands 1 open, 0 close).
        static const char* const kWords[] = {"open", "close", "stop"};
        const std::uint8_t c = p[kFields];
        targets[0]->state = c == 1 ? 0 : c == 0 ? 1 : 2;
        log = whom.substr(0) + ": " + (c <= 2 ? kWords[c == 1 ? 0 : c == 0 ? 1 : 2] : "stop");
        out.push_back(valueRecord(kStateRecord, targets[0]->uid(), targets[0]->state));
        break;
      }
      log = "switch " + whom + (p[kFields] ? " on" : " off");
      // Without targets the loop does nothing: the command is still logged with its unknown device
      // or group, but no record is returned. Any value other than 0 is stored as 1.
      for (DemoDevice* d : targets) {
        d->state = p[kFields] ? 1 : 0;
        auto r = stateReports(*d, false, false);
        out.insert(out.end(), r.begin(), r.end());
      }
      break;
    case kSetLevel:
      if (!need(1)) break;
      log = "level of " + whom + " to " + std::to_string(p[kFields]);
      // The level is kept apart from on/off: state is not touched here, which is why a timer that
      // sets both sends two commands.
      for (DemoDevice* d : targets) {
        d->level = p[kFields];
        out.push_back(valueRecord(kLevelRecord, d->uid(), d->level));
      }
      break;
    case kSetHueSat:
      if (!need(2)) break;
      log = "colour of " + whom + " to hue " + std::to_string(p[kFields]) + ", saturation " + std::to_string(p[kFields + 1]);
      for (DemoDevice* d : targets) {
        d->hue = p[kFields];
        d->saturation = p[kFields + 1];
        out.push_back(valueRecord(kHueRecord, d->uid(), d->hue));
        out.push_back(valueRecord(kSatRecord, d->uid(), d->saturation));
      }
      break;
    case kSetColorTemperature:
      if (!need(2)) break;
      log = "colour temperature of " + whom + " to " + std::to_string(get16(p, kFields)) + " K";
      for (DemoDevice* d : targets) {
        // Two bytes, low byte first: B8 0B is 3000 K.
        d->colourTemperature = get16(p, kFields);
        out.push_back(colourTemperatureRecord(*d));
      }
      break;
    case kGetState:
    case kGetLevel:
    case kGetHue:
    case kGetSat:
    case kGetColorTemperature:
      log = "read of " + whom;
      for (DemoDevice* d : targets) {
        if (command == kGetState) out.push_back(valueRecord(kStateRecord, d->uid(), d->state));
        if (command == kGetLevel) out.push_back(valueRecord(kLevelRecord, d->uid(), d->level));
        if (command == kGetHue) out.push_back(valueRecord(kHueRecord, d->uid(), d->hue));
        if (command == kGetSat) out.push_back(valueRecord(kSatRecord, d->uid(), d->saturation));
        if (command == kGetColorTemperature) out.push_back(colourTemperatureRecord(*d));
      }
      break;
    default:
      break;
  }
  if (log.empty()) log = "malformed control command";
  return out;
}

// Membership: a device joins or leaves a named group (joining an unknown name makes the
// group, as the application's group editor creates groups); 0xFFFF with endpoint 255 makes or
// deletes the group itself.
std::vector<Bytes> DemoHousehold::membership(const Bytes& p, bool add, std::string& log) {
  std::string name;
  // The name is the payload's last field, counted at offset 14. It is checked before the address
  // block is read, and passing it proves the block is present as well.
  if (p.size() < kFields + 1 || !nameAt(p, kFields, name) || name.empty()) {
    log = "malformed group command";
    return {};
  }
  const std::uint16_t address = get16(p, 3);
  const std::uint8_t endpoint = p[11];
  DemoGroup* g = groupNamed(name);
  std::vector<Bytes> out;
  // Makes the group and points g at the stored element, so the code after it can go on as if the
  // group had been there. Its record is put into out first, ahead of the member list.
  auto create = [&] {
    groups_.push_back({nextGroupId_++, name, {}});
    g = &groups_.back();
    Bytes r{kGroupRecord, 0};
    le16(r, g->id);
    text(r, g->name);
    out.push_back(finish(r));
  };
  if (address == 0xFFFF && endpoint == 0xFF) {
    if (add) {
      log = g ? "new group \"" + name + "\": there already" : "new group \"" + name + "\"";
      if (!g) create();
      return out;
    }
    log = "delete group \"" + name + "\"" + (g ? "" : ": no such group");
    if (!g) return {};
    // The id is copied because g no longer points at this group once groups_ has been changed.
    // Timers are matched on the low 16 bits of their uid, which hold the group id when addrMode is
    // 1; left in place they would come due for a group that is gone.
    const std::uint16_t id = g->id;
    std::erase_if(timers_, [id](const DemoTimer& t) { return t.addrMode == 1 && (t.uid & 0xFFFF) == id; });
    std::erase_if(groups_, [&name](const DemoGroup& x) { return x.name == name; });
    return {};
  }
  const std::uint32_t uid = std::uint32_t(endpoint) << 16 | address;
  const DemoDevice* d = device(uid);
  // Leaving a group that does not exist must not create it, while joining one does, further down.
  if (!g && !add) {
    log = "no group \"" + name + "\" for " + uidText(uid);
    return {};
  }
  // Written before create() runs, because a null g is what tells the log that the group is new.
  log = std::string(add ? "add " : "remove ") + (d ? "\"" + d->name + "\"" : uidText(uid)) + (add ? " to" : " from") +
        " group \"" + name + "\"" + (g ? "" : " (new)");
  if (!g) create();
  auto at = std::find(g->members.begin(), g->members.end(), uid);
  // A device joins once, and only when the household knows it. An unknown uid under a new name
  // still creates the group, which then comes back with no members.
  if (add && at == g->members.end() && d) g->members.push_back(uid);
  if (!add && at != g->members.end()) g->members.erase(at);
  auto members = groupMembers(*g);
  out.insert(out.end(), members.begin(), members.end());
  return out;
}

// Scenes: made by name (0xFFFF, endpoint 255), given members (a device's state, or a stored
// infrared code through the transponder), losing members, renamed, deleted. Every 0x91 is
// answered with the scene's record: the link waits for it before it sends the next one.
std::vector<Bytes> DemoHousehold::sceneCommand(const Bytes& p, std::string& log) {
  std::string name;
  switch (p[0]) {
    case kAddToScene: {
      if (p.size() < 21 || !nameAt(p, 20, name) || name.empty()) break;
      // First byte behind the name, where an infrared code id and a delay may follow; each counts
      // as 0 when the payload ends sooner. For a name of 5 letters the count is at 20, the letters
      // at 21 to 25, the id at 26 and the delay at 27.
      const std::size_t after = 21 + name.size();
      const std::uint16_t address = get16(p, 3);
      const std::uint8_t endpoint = p[11];
      DemoScene* s = sceneNamed(name);
      // The first command with a new name makes the scene, whether it comes to create it or
      // already brings a member. Repeating it finds the stored scene and sends its record again.
      if (!s) {
        scenes_.push_back({nextSceneId_++, name, {}});
        s = &scenes_.back();
      }
      if (address == 0xFFFF && endpoint == 0xFF) {
        log = "new scene \"" + name + "\" (" + std::to_string(s->id) + ")";
        return {sceneRecord(kSceneCreatedRecord, *s)};
      }
      const std::uint32_t uid = std::uint32_t(endpoint) << 16 | address;
      DemoSceneMember m{uid, p[16], p[17], p[18], p[19]};
      m.irId = after < p.size() ? p[after] : 0;
      m.delay = after + 1 < p.size() ? p[after + 1] : 0;
      // One entry per device, but a transponder once per infrared code.
      std::erase_if(s->members, [&](const DemoSceneMember& x) { return x.uid == uid && x.irId == m.irId; });
      s->members.push_back(m);
      const DemoDevice* d = device(uid);
      log = "scene \"" + name + "\": " + (d ? "\"" + d->name + "\"" : uidText(uid)) +
            (m.irId ? " sends infrared code " + std::to_string(m.irId) : std::string(m.state ? " on" : " off"));
      return {sceneRecord(kSceneCreatedRecord, *s)};
    }
    case kDeleteFromScene: {
      if (p.size() < kFields + 1 || !nameAt(p, kFields, name)) break;
      const std::uint16_t address = get16(p, 3);
      const std::uint8_t endpoint = p[11];
      const std::uint16_t irId = get16(p, 12);
      DemoScene* s = sceneNamed(name);
      if (!s) {
        log = "no scene \"" + name + "\" to change";
        return {};
      }
      if (address == 0xFFFF && endpoint == 0xFF) {
        log = "delete scene \"" + name + "\"";
        std::erase_if(scenes_, [&name](const DemoScene& x) { return x.name == name; });
        return {};
      }
      const std::uint32_t uid = std::uint32_t(endpoint) << 16 | address;
      const DemoDevice* d = device(uid);
      log = "scene \"" + name + "\" without " + (d ? "\"" + d->name + "\"" : uidText(uid)) +
            (irId ? " code " + std::to_string(irId) : "");
      // A code id of 0 removes all entries of the device; any other id takes out that one code and
      // leaves the rest.
      std::erase_if(s->members, [&](const DemoSceneMember& x) { return x.uid == uid && (!irId || x.irId == irId); });
      return {};
    }
    case kRenameScene: {
      if (p.size() < 5 || !nameAt(p, 4, name) || name.empty()) break;
      for (auto& s : scenes_)
        if (s.id == get16(p, 2)) {
          log = "rename scene \"" + s.name + "\" to \"" + name + "\"";
          // Tasks and the run command use the scene's id, so they keep working under the new name.
          s.name = name;
          return {sceneRecord(kSceneRecord, s)};
        }
      log = "rename of unknown scene " + std::to_string(get16(p, 2));
      return {};
    }
    default:
      break;
  }
  log = "malformed scene command";
  return {};
}

std::vector<Bytes> DemoHousehold::timerCommand(const Bytes& p, bool add, std::string& log) {
  if (p.size() < 21) {
    log = "malformed timer command";
    return {};
  }
  // Behind the address block come the day mask, hour, minute, second, kind and two data bytes, at
  // offsets 14 to 20, hence the minimum of 21 bytes. The id stays 0 until the timer is really
  // added.
  DemoTimer t{0, std::uint32_t(p[11]) << 16 | get16(p, 3), p[14], p[15], p[16], p[17], p[18], p[19], p[20], p[2]};
  // For a group the endpoint byte is no part of the id, so it is taken out of the uid: group 2 is
  // stored as 2.
  if (t.addrMode == 1) t.uid = get16(p, 3);
  char when[48];
  std::snprintf(when, sizeof when, "%02u:%02u:%02u, days 0x%02X", t.hour, t.minute, t.second, t.workMode);
  const DemoDevice* d = t.addrMode == 1 ? nullptr : device(t.uid);
  const std::string whom = t.addrMode == 1 ? "group " + std::to_string(t.uid) : d ? "\"" + d->name + "\"" : uidText(t.uid);
  if (!add) {
    const auto before = timers_.size();
    // The command brings no timer id, so the timer is found by what it does: address, days, time,
    // kind and first data byte. If several match, all of them go.
    std::erase_if(timers_, [&](const DemoTimer& x) {
      return (x.uid & 0xFFFF) == (t.uid & 0xFFFF) && x.workMode == t.workMode && x.hour == t.hour &&
             x.minute == t.minute && x.second == t.second && x.taskType == t.taskType && x.data1 == t.data1;
    });
    log = "delete timer of " + whom + " at " + when + (timers_.size() < before ? "" : ": no such timer");
    return {};
  }
  t.id = nextTimerId_++;
  timers_.push_back(t);
  log = "new timer " + std::to_string(t.id) + " of " + whom + " at " + when;
  Bytes r{kTimerRecord, 0, t.id, t.addrMode};
  // A group goes out with 0xFF in the endpoint's place, so group 2 becomes 02 00 FF. The timer
  // list in handle() writes its records the same way.
  uid3(r, t.addrMode == 1 ? (0xFFu << 16 | t.uid) : t.uid);
  for (std::uint8_t v : {t.workMode, t.hour, t.minute, t.second, t.taskType, t.data1, t.data2}) r.push_back(v);
  return {finish(r)};
}

std::vector<Bytes> DemoHousehold::taskCommand(const Bytes& p, std::string& log) {
  std::string name;
  if (p[0] == kDeleteTask) {
    if (!nameAt(p, 2, name)) {
      log = "malformed task command";
      return {};
    }
    log = "delete task \"" + name + "\"";
    std::erase_if(tasks_, [&name](const DemoTask& t) { return t.name == name; });
    // The same record comes back whether or not a task had that name; it carries no fields, so its
    // length is 0.
    return {Bytes{kTaskDeletedRecord, 0}};
  }
  // The name is the last field, at offset 49. A payload that holds it also holds the fixed fields
  // before it, which are then read without further tests.
  if (p.size() < 50 || !nameAt(p, 49, name) || name.empty()) {
    log = "malformed task command";
    return {};
  }
  std::erase_if(tasks_, [&name](const DemoTask& t) { return t.name == name; });
  DemoTask t;
  t.type = p[3];
  t.id = nextTaskId_++;
  t.name = name;
  t.executeScene = get16(p, 24);
  t.alarm = p[43];
  t.enable = p[44];
  // Type 1 runs by the clock through runTimers(), type 3 on a sensor's report through
  // sensorReport(). Their fields share the same offsets, so a byte can be read correctly only
  // after the type is known.
  switch (t.type) {
    case 1:
      t.workMode = p[4], t.hour = p[5], t.minute = p[6], t.second = p[7];
      break;
    case 2:
      t.conditionScene = get16(p, 4);
      break;
    case 3:
      t.uid = std::uint32_t(p[8]) << 16 | get16(p, 4);
      t.deviceId = get16(p, 6);
      t.condition1 = p[9];
      // Four bytes, low byte first. The top one is widened before the shift because 0x80 << 24
      // would not fit an int. A limit of -450 arrives as 3E FE FF FF, is kept as raw bits and
      // becomes signed again in conditionMet().
      t.data1 = std::uint32_t(p[10] | p[11] << 8 | p[12] << 16 | std::uint32_t(p[13]) << 24);
      t.condition2 = p[14];
      t.data2 = std::uint32_t(p[15] | p[16] << 8 | p[17] << 16 | std::uint32_t(p[18]) << 24);
      break;
    default:
      log = "task \"" + name + "\" of unknown kind " + std::to_string(t.type);
      return {};
  }
  tasks_.push_back(t);
  log = "new task \"" + name + "\" (" + std::to_string(t.id) + ", kind " + std::to_string(t.type) + ")";
  return {taskRecord(t)};
}

// The transponder: learning (the learned code about 2 s later, in its two pieces), sending a
// code (in one or two pieces), the codes stored in the gateway.
std::vector<Bytes> DemoHousehold::infrared(const Bytes& p, std::string& log) {
  if (p.size() < 6) {
    log = "malformed infrared command";
    return {};
  }
  // This command has its own layout: address at 2, endpoint at 4, the action at 5.
  const std::uint32_t uid = std::uint32_t(p[4]) << 16 | get16(p, 2);
  const DemoDevice* d = device(uid);
  const std::string whom = d ? "\"" + d->name + "\"" : uidText(uid);
  switch (p[5]) {
    case 2: {
      log = "learn a key with " + whom + ": the learned key follows in 2 s";
      const Bytes code = learnedCode();
      std::vector<Bytes> pieces;
      // The 112 bytes are split into 64 and 48, and each piece repeats the full size and adds its
      // own number, so the receiver can put them together. The offsets are fixed here: another
      // code size in learnedCode() would need them changed too.
      for (std::uint8_t piece = 0; piece < 2; ++piece) {
        Bytes r{kLearnedCodeRecord, 0};
        uid3(r, uid);
        r.push_back(2);
        r.insert(r.end(), 6, 0);
        r.push_back(std::uint8_t(code.size()));
        r.push_back(piece);
        const auto from = code.begin() + (piece ? 64 : 0);
        r.insert(r.end(), from, from + (piece ? 48 : 64));
        pieces.push_back(finish(r));
      }
      // Nothing is returned at once: the records wait in delayed_ with their delay until the
      // caller fetches them, so the learned key shows up the way a pressed button would.
      delayed_.push_back({kLearningMs, std::move(pieces), "key learned by " + whom + ": " + std::to_string(code.size()) + " bytes"});
      return {};
    }
    case 3: {
      if (p.size() < 8) break;
      const std::size_t total = p[6];
      const std::uint8_t piece = p[7];
      // Piece 0 carries up to 64 bytes and the next one the remainder: a total of 112 is sent as
      // 64 and 48, a total of 50 as one piece. If fewer bytes arrived than this, the command is
      // only logged.
      const std::size_t want = piece == 0 ? std::min<std::size_t>(total, 64) : total > 64 ? total - 64 : 0;
      if (p.size() < 8 + want) break;
      const Bytes part(p.begin() + 8, p.begin() + 8 + std::ptrdiff_t(want));
      // Piece 0 starts over and so discards a code whose second piece did not come.
      if (piece == 0) transmitting_ = part;
      else transmitting_.insert(transmitting_.end(), part.begin(), part.end());
      if (piece == 0 && total > 64) {
        log = "send an infrared code with " + whom + ": first 64 of " + std::to_string(total) + " bytes";
        return {};
      }
      // Reached when the code is complete: after a later piece, or after piece 0 when the total is
      // 64 or less. The finished code is kept in transmitted_ and the buffer emptied for the next.
      transmitted_.push_back(transmitting_);
      log = "send an infrared code with " + whom + ": " + std::to_string(transmitting_.size()) + " bytes " + hex(transmitting_);
      transmitting_.clear();
      return {};
    }
    case 4: {
      if (p.size() < 9) break;
      // The payload holds two counted fields in a row, so each size test has to pass before the
      // next count can be read. With a code of 112 bytes and a name of 8, the name's count is at
      // 121, the name starts at 122, the id is at 130 and 131, and at least 132 bytes are needed.
      const std::size_t e = p[8];
      if (p.size() < 10 + e) break;
      const std::size_t n = p[9 + e];
      if (p.size() < 12 + e + n) break;
      DemoIRCode c{get16(p, 10 + e + n), std::string(p.begin() + 10 + std::ptrdiff_t(e), p.begin() + 10 + std::ptrdiff_t(e + n)),
                   Bytes(p.begin() + 9, p.begin() + 9 + std::ptrdiff_t(e))};
      // An id of 0 asks the gateway to choose one. A given id replaces the code stored under it
      // and moves the counter beyond it: after storing 7, the next free choice is 8 or higher.
      if (c.id == 0) c.id = nextIRCodeId_;
      nextIRCodeId_ = std::max<std::uint16_t>(nextIRCodeId_, std::uint16_t(c.id + 1));
      std::erase_if(irCodes_, [&](const DemoIRCode& x) { return x.id == c.id; });
      irCodes_.push_back(c);
      log = "store infrared code " + std::to_string(c.id) + " \"" + c.name + "\" of " + std::to_string(e) + " bytes";
      return {irCodeRecord(irCodes_.back())};
    }
    case 5: {
      log = "list stored infrared codes: " + std::to_string(irCodes_.size());
      std::vector<Bytes> out;
      for (const auto& c : irCodes_) out.push_back(irCodeRecord(c));
      return out;
    }
    case 6: {
      std::string name;
      if (p.size() < 9 || !nameAt(p, 8, name)) break;
      log = "send stored infrared code \"" + name + "\" with " + whom;
      return {};
    }
    case 7: {
      if (p.size() < 10) break;
      const std::uint16_t id = get16(p, 8);
      const auto before = irCodes_.size();
      std::erase_if(irCodes_, [id](const DemoIRCode& c) { return c.id == id; });
      log = "delete stored infrared code " + std::to_string(id) + (irCodes_.size() < before ? "" : ": no such code");
      return {};
    }
    default:
      break;
  }
  log = "infrared command " + hex(p) + " (not played by the demo)";
  return {};
}

// The lock's own commands: whether it accepts a remote opening now (the lock answers on its
// basic cluster, 0x0012: 1 yes), its battery, the other queries.
std::vector<Bytes> DemoHousehold::lockCommand(const Bytes& p, std::string& log) {
  if (p.size() < 6) {
    log = "malformed lock command";
    return {};
  }
  const std::uint32_t uid = std::uint32_t(p[4]) << 16 | get16(p, 2);
  DemoDevice* lock = find(uid);
  if (!lock || lock->deviceId != kDoorLockDevice) {
    log = "lock command to " + uidText(uid) + ", which is no lock";
    return {};
  }
  // These are functions rather than finished records so that they read the lock's state when
  // called: after a command has allowed or forbidden remote opening, the report already shows the
  // new setting.
  auto activation = [&] { return attributeReport(*lock, 0x0000, 0x0012, 0x20, lockControllable_ ? 1 : 0); };
  auto battery = [&] { return attributeReport(*lock, 0x0001, 0x0021, 0x20, lockBattery_); };
  switch (p[5]) {
    case 0x82:
      // The battery is held in half percents, as it is reported, so 180 is logged as 90%.
      log = "\"" + lock->name + "\": accepts remote opening? " + (lockControllable_ ? "yes" : "no") + ", battery " +
            std::to_string(lockBattery_ / 2) + "%";
      return {activation(), battery()};
    case 2:
      if (p.size() < 7) break;
      lockControllable_ = p[6] != 0;
      log = "\"" + lock->name + "\": remote opening " + (lockControllable_ ? "allowed" : "forbidden");
      return {activation()};
    case 3:
      log = "\"" + lock->name + "\": state query " + std::to_string(p.size() > 6 ? p[6] : 0);
      return {activation()};
    case 1:
    case 0x81:
      log = "\"" + lock->name + "\": clock " + (p[5] == 1 ? "set" : "read");
      return {};
    default:
      break;
  }
  log = "lock command " + hex(p) + " (not played by the demo)";
  return {};
}

// A remote opening: the right password opens (the unlock result 1, 0 and an opening event by
// remote control); another is refused as the lock refuses it (1, 1); with remote opening
// forbidden the lock says so (1, 2).
std::vector<Bytes> DemoHousehold::openLock(DemoDevice& lock, const Bytes& p, std::string& log) {
  // The password is counted at offset 15 and begins at 16. The count is limited to the bytes
  // really present, and the limits on both iterators keep them inside the payload; a payload
  // without a password gives an empty one, which fails the comparison below.
  const std::size_t n = p.size() > kFields + 1 ? std::min<std::size_t>(p[kFields + 1], p.size() - kFields - 2) : 0;
  const Bytes password(p.begin() + std::ptrdiff_t(std::min(p.size(), kFields + 2)),
                       p.begin() + std::ptrdiff_t(std::min(p.size(), kFields + 2 + n)));
  auto result = [&](std::uint8_t code) { return attributeReport(lock, 0x0101, 0xF0F5, 0x42, 0, Bytes{1, code}); };
  // Tested before the password, so with remote opening forbidden even the right one gets code 2.
  if (!lockControllable_) {
    log = "\"" + lock.name + "\": remote opening refused (forbidden on the lock)";
    return {result(2)};
  }
  // Comparing the vectors compares their sizes too, so a password sent with fewer or more than six
  // bytes is refused even if its beginning fits.
  if (password != maskedLockPassword(kLockPassword)) {
    log = "\"" + lock.name + "\": wrong password, stays locked";
    return {result(1)};
  }
  log = "\"" + lock.name + "\": opened by remote control";
  // The event: source 4 (remote control), kind 2 (opening), user 0 (the phone).
  const Bytes event{0, 4, 2, 0, 0, 0, 0, 0, 0, 0, 0};
  return {result(0), attributeReport(lock, 0x0101, 0xF0F5, 0x42, 0, event)};
}

std::vector<Bytes> DemoHousehold::userString(const Bytes& p, std::string& log) {
  if (p.size() < 3) {
    log = "malformed user string command";
    return {};
  }
  if (p[2] == 2) {
    log = "manager password asked";
    Bytes r{kUserStringRecord, 0, 2};
    // The seven zeros put the password's count at offset 10, the same place where the command that
    // changes it carries the new one.
    r.insert(r.end(), 7, 0);
    text(r, managerPassword_);
    return {finish(r)};
  }
  std::string fresh;
  if (p[2] == 1 && nameAt(p, 10, fresh)) {
    managerPassword_ = fresh;
    log = "manager password changed to \"" + fresh + "\"";
    return {};
  }
  log = "malformed user string command";
  return {};
}

std::vector<Bytes> DemoHousehold::handle(const Bytes& p, std::string& log) {
  // An empty log is the sign, at the end, that no branch played the command, so a line left by the
  // caller must not survive.
  log.clear();
  if (p.size() < 2) {
    log = "empty command";
    return {};
  }
  std::vector<Bytes> out;
  switch (p[0]) {
    case kGetDevices: {
      for (const auto& d : devices_) out.push_back(deviceRecord(d, sensorData(d)));
      std::string readings;
      // The devices come first and the current readings after them. The second part of the log
      // line is left out when no sensor is there to read.
      for (Bytes& r : currentReadings(readings)) out.push_back(std::move(r));
      log = "list devices: " + std::to_string(devices_.size()) + (readings.empty() ? "" : ", then " + readings);
      break;
    }
    case kGetGroups:
      log = "list groups: " + std::to_string(groups_.size());
      for (const auto& g : groups_) {
        Bytes r{kGroupRecord, 0};
        le16(r, g.id);
        text(r, g.name);
        out.push_back(finish(r));
      }
      break;
    case kGetGroupMembers:
      // A payload that is too short, or an id that no group has, leaves log empty, so both end in
      // the general "not played" line. The scene queries below behave the same way.
      if (p.size() < 4) break;
      for (const auto& g : groups_)
        if (g.id == get16(p, 2)) {
          log = "members of group \"" + g.name + "\"";
          out = groupMembers(g);
        }
      break;
    case kRenameGroup: {
      std::string name;
      if (p.size() < 5 || !nameAt(p, 4, name) || name.empty()) break;
      for (auto& g : groups_)
        if (g.id == get16(p, 2)) {
          log = "rename group \"" + g.name + "\" to \"" + name + "\"";
          g.name = name;
          Bytes r{kGroupRenamedRecord, 0};
          le16(r, g.id);
          text(r, g.name);
          out.push_back(finish(r));
        }
      break;
    }
    case kGetScenes:
      log = "list scenes: " + std::to_string(scenes_.size());
      for (const auto& s : scenes_) out.push_back(sceneRecord(kSceneRecord, s));
      break;
    case kGetSceneMembers:
      if (p.size() < 4) break;
      for (const auto& s : scenes_)
        if (s.id == get16(p, 2)) {
          log = "members of scene \"" + s.name + "\"";
          out = sceneMembers(s);
        }
      break;
    case kAddToScene:
    case kDeleteFromScene:
    case kRenameScene:
      out = sceneCommand(p, log);
      break;
    case kRunScene:
      if (p.size() < 4) break;
      // The returned false for an unknown scene needs no handling here: runScene() has then left
      // log empty and the closing line reports the command.
      runScene(get16(p, 2), out, log);
      break;
    case kGatewayInfo:
      log = "gateway information";
      out.push_back(gatewayInfo());
      break;
    case kGetTimers:
      log = "list timers: " + std::to_string(timers_.size());
      for (const auto& t : timers_) {
        Bytes r{kTimerRecord, 0, t.id, t.addrMode};
        uid3(r, t.addrMode == 1 ? (0xFFu << 16 | t.uid) : t.uid);
        for (std::uint8_t v : {t.workMode, t.hour, t.minute, t.second, t.taskType, t.data1, t.data2}) r.push_back(v);
        out.push_back(finish(r));
      }
      break;
    case kAddTimer:
    case kDeleteTimer:
      out = timerCommand(p, p[0] == kAddTimer, log);
      break;
    case kGetTasks:
      log = "list tasks: " + std::to_string(tasks_.size());
      for (const auto& t : tasks_) out.push_back(taskRecord(t));
      break;
    case kAddTask:
    case kDeleteTask:
      out = taskCommand(p, log);
      break;
    case kGetTask: {
      std::string name;
      if (!nameAt(p, 2, name)) break;
      log = "task \"" + name + "\"";
      for (const auto& t : tasks_)
        if (t.name == name) {
          // The reply mirrors the command that adds a task, one byte earlier: the type at 3 there
          // is at 2 here, the scene at 24 is at 23, the alarm at 43 is at 42, and the name at 49
          // follows here as byte 48. The 48 fixed bytes start as zeros, so fields the type does
          // not use read 0.
          Bytes r(48, 0);
          r[0] = kTaskDetailRecord;
          r[2] = t.type;
          if (t.type == 1) {
            r[3] = t.workMode;
            r[4] = t.hour;
            r[5] = t.minute;
            r[6] = t.second;
          } else if (t.type == 2) {
            r[3] = std::uint8_t(t.conditionScene);
            r[4] = std::uint8_t(t.conditionScene >> 8);
          } else {
            r[3] = std::uint8_t(t.uid);
            r[4] = std::uint8_t(t.uid >> 8);
            r[5] = std::uint8_t(t.deviceId);
            r[6] = std::uint8_t(t.deviceId >> 8);
            r[7] = std::uint8_t(t.uid >> 16);
            r[8] = t.condition1;
            for (int i = 0; i < 4; ++i) r[std::size_t(9 + i)] = std::uint8_t(t.data1 >> (8 * i));
            r[13] = t.condition2;
            for (int i = 0; i < 4; ++i) r[std::size_t(14 + i)] = std::uint8_t(t.data2 >> (8 * i));
            r[42] = t.alarm;
          }
          r[23] = std::uint8_t(t.executeScene);
          r[24] = std::uint8_t(t.executeScene >> 8);
          text(r, t.name);
          out.push_back(finish(r));
        }
      break;
    }
    case kInfrared:
      out = infrared(p, log);
      break;
    case kDoorLock:
      out = lockCommand(p, log);
      break;
    case kUserString:
      out = userString(p, log);
      break;
    case kSetState:
      // A switch command in mode 2 that addresses the lock is a request to open and carries a
      // password. Everything else falls through to control(), including a lock command too short
      // to hold the password's count.
      if (p.size() >= kFields + 2 && p[2] == 2) {
        DemoDevice* d = find(std::uint32_t(p[11]) << 16 | get16(p, 3));
        if (d && d->deviceId == kDoorLockDevice) {
          out = openLock(*d, p, log);
          break;
        }
      }
      [[fallthrough]];
    case kSetLevel:
    case kSetHueSat:
    case kSetColorTemperature:
    case kGetState:
    case kGetLevel:
    case kGetHue:
    case kGetSat:
    case kGetColorTemperature:
      // control() reads the address block without a test of its own, so shorter payloads have to
      // be stopped here.
      if (p.size() >= kFields) out = control(p, log);
      break;
    case kAddToGroup:
    case kDeleteFromGroup:
      out = membership(p, p[0] == kAddToGroup, log);
      break;
    case kRenameDevice: {
      std::string name;
      if (p.size() < 6 || !nameAt(p, 5, name)) break;
      const std::uint32_t uid = std::uint32_t(p[4]) << 16 | get16(p, 2);
      if (DemoDevice* d = find(uid)) {
        log = "rename \"" + d->name + "\" to \"" + name + "\"";
        d->name = name;
        // The full device record goes back, with the current sensor reading in it, just as in the
        // device list.
        out.push_back(deviceRecord(*d, sensorData(*d)));
      } else {
        log = "rename of unknown device " + uidText(uid);
      }
      break;
    }
    case kDeleteDevice: {
      if (p.size() < 14) break;
      // The endpoint is at 13 here, not at 11 as in the other commands with an address block.
      const std::uint32_t uid = std::uint32_t(p[13]) << 16 | get16(p, 3);
      const DemoDevice* d = device(uid);
      // The line is written before the erase because d points into devices_. Groups and scenes
      // lose the device too, but its timers stay: when one comes due, runTimer() logs that the
      // device was deleted and sends nothing.
      log = d ? "delete \"" + d->name + "\" from the gateway" : "delete of unknown device " + uidText(uid);
      std::erase_if(devices_, [uid](const DemoDevice& x) { return x.uid() == uid; });
      for (auto& g : groups_) std::erase(g.members, uid);
      for (auto& s : scenes_) std::erase_if(s.members, [uid](const DemoSceneMember& m) { return m.uid == uid; });
      break;
    }
    case kPermitJoin:
      log = "permit joining (no new device in the demo)";
      break;
    default:
      break;
  }
  if (log.empty()) log = "command " + hex(p) + " (not played by the demo)";
  return out;
}

std::optional<DemoHousehold::Event> DemoHousehold::eventNamed(const std::string& name) {
  if (name == "door") return Event::DoorContact;
  if (name == "motion") return Event::Motion;
  if (name == "lock-alarm") return Event::LockAlarm;
  if (name == "lock-battery") return Event::LockBattery;
  return std::nullopt;
}

std::vector<Bytes> DemoHousehold::event(Event e, std::string& log) {
  switch (e) {
    case Event::DoorContact: {
      const DemoDevice* door = player(doorContact_, "event", log);
      if (!door) return {};
      const DemoDevice& d = *door;
      // Each event turns the contact over, open after closed and back. A deleted sensor returns
      // earlier, so its state does not change unseen.
      doorOpen_ = !doorOpen_;
      log = "event: \"" + d.name + "\" " + (doorOpen_ ? "open" : "closed");
      // The zone status: bit 0 the contact open (the alarm), bit 3 a low battery (not here).
      return {sensorReport(d, 0x0500, 0x0080, 0x21, doorOpen_ ? 1 : 0)};
    }
    case Event::Motion: {
      const DemoDevice* sensor = player(motionSensor_, "event", log);
      if (!sensor) return {};
      const DemoDevice& d = *sensor;
      motion_ = !motion_;
      log = "event: \"" + d.name + "\" " + (motion_ ? "someone" : "no one");
      return {sensorReport(d, 0x0406, 0x0000, 0x20, motion_ ? 1 : 0)};
    }
    case Event::LockAlarm: {
      // Someone at the lock, then a tamper alarm, in turn.
      static const std::uint8_t kCodes[] = {4, 6};
      const DemoDevice* lock = player(lock_, "event", log);
      if (!lock) return {};
      const DemoDevice& d = *lock;
      // Counts on with each alarm and takes the remainder by 2, so the codes go 4, 6, 4, 6.
      const std::uint8_t code = kCodes[alarmTurn_++ % 2];
      log = "event: \"" + d.name + "\" alarm " + std::to_string(code);
      return {attributeReport(d, 0x0009, 0xF0F5, 0x42, 0, Bytes{0, code})};
    }
    case Event::LockBattery: {
      const DemoDevice* lock = player(lock_, "event", log);
      if (!lock) return {};
      const DemoDevice& d = *lock;
      log = "event: \"" + d.name + "\" battery " + std::to_string(lockBattery_ / 2) + "%";
      return {attributeReport(d, 0x0001, 0x0021, 0x20, lockBattery_)};
    }
  }
  return {};
}

std::vector<Bytes> DemoHousehold::sensorReading(std::string& log) {
  // The turn moves on with each call, even if the device whose turn it is was deleted, so one
  // missing sensor does not hold up the others.
  switch (readingTurn_++ % 4) {
    case 0: {
      // The garden cools and warms by a tenth of a degree around -4.5 C.
      const DemoDevice* thermometer = player(thermometer_, "reading", log);
      if (!thermometer) return {};
      const DemoDevice& d = *thermometer;
      // readingTurn_ has already been raised above. On turns 0, 4, 8 and 12 it is 1, 5, 9 and 13,
      // which divided by 4 gives 0 to 3 and cools by 0.1 degree; the next four thermometer turns
      // give 4 to 7 and warm it again. After eight readings the temperature is back where it
      // began.
      temperature_ += (readingTurn_ / 4) % 8 < 4 ? -10 : 10;
      char buf[96];
      std::snprintf(buf, sizeof buf, "reading: \"%s\" %.2f C", d.name.c_str(), temperature_ / 100.0);
      log = buf;
      return {sensorReport(d, 0x0402, 0x0000, 0x29, temperature_), sensorReport(d, 0x0405, 0x0000, 0x21, humidity_)};
    }
    case 1:
      return event(Event::Motion, log);
    case 2:
      return event(Event::DoorContact, log);
    default:
      return event(Event::LockBattery, log);
  }
}

}  // namespace lintel::demo

namespace lintel::demo {

// Empties the queue as it hands it over, so a scene started by a linkage is reported once. The
// caller has to ask after sensor events, as the records of those scenes are not in what event()
// returns.
std::vector<DemoRun> DemoHousehold::takeLinkageRuns() { return std::exchange(linkageRuns_, {}); }

// For an unknown id it returns false and leaves out and log as they were, so callers can write
// their own line. The records are appended, which lets one list hold several runs.
bool DemoHousehold::runScene(std::uint16_t id, std::vector<Bytes>& out, std::string& log) {
  const auto s = std::find_if(scenes_.begin(), scenes_.end(), [id](const DemoScene& x) { return x.id == id; });
  if (s == scenes_.end()) return false;
  log = "run scene \"" + s->name + "\"";
  for (const auto& m : s->members) {
    DemoDevice* d = find(m.uid);
    if (!d || m.irId) continue;  // the transponder sends a code: nothing to report
    // For a curtain the stored state is a command and has to be turned into a position: 1 (open)
    // becomes 0, 0 (close) becomes 1, anything else 2 (stopped). Other devices take the value as
    // it is.
    d->state = d->deviceId == kCurtain ? (m.state == 1 ? 0 : m.state == 0 ? 1 : 2) : m.state;
    // A level of 0 means the scene has none to set, so a lamp switched off by a scene keeps its
    // brightness for the next time.
    if (m.level) d->level = m.level;
    // A colour-temperature light keeps its kelvin in the two colour bytes (low byte first).
    const std::uint16_t kelvin = std::uint16_t(m.colour | m.huesat << 8);
    // Colour bytes B8 and 0B make 3000 K. Two zeros mean no temperature was stored, and the light
    // keeps its own. The same bytes are hue and saturation for other devices, and there a
    // saturation of 0 leaves the colour alone.
    const bool newTemperature = d->deviceId == kColourTemperatureLight && kelvin != 0;
    if (newTemperature) {
      d->colourTemperature = kelvin;
    } else if (m.huesat && d->deviceId != kColourTemperatureLight) {
      d->hue = m.colour;
      d->saturation = m.huesat;
    }
    auto r = stateReports(*d, hasLevel(*d), hasColour(*d));
    out.insert(out.end(), r.begin(), r.end());
    if (newTemperature) out.push_back(colourTemperatureRecord(*d));
  }
  return true;
}

// Plays what came due after the first time and up to and including the second. If each call starts
// where the last one ended, a timer on the border runs once, neither skipped nor repeated. All
// that is due is gathered and sorted before anything runs. The pointers into timers_ and tasks_
// stay good meanwhile, because running them changes devices and not these lists.
std::vector<DemoRun> DemoHousehold::runTimers(LocalTime after, LocalTime upTo) {
  using std::chrono::days;
  struct Due {
    LocalTime at;
    const DemoTimer* timer;
    const DemoTask* task;
  };
  std::vector<Due> due;
  // Goes through each calendar day the span touches. From 23:29:50 to 00:00:10 that is two days,
  // and a timer at 23:30 is found on the first of them.
  for (auto day = std::chrono::floor<days>(after); day <= std::chrono::floor<days>(upTo); day += days(1)) {
    auto add = [&](std::optional<LocalTime> at, const DemoTimer* timer, const DemoTask* task) {
      if (at && *at > after && *at <= upTo) due.push_back({*at, timer, task});
    };
    for (const DemoTimer& t : timers_) add(dueOn(day, t.workMode, t.hour, t.minute, t.second), &t, nullptr);
    for (const DemoTask& t : tasks_)
      if (t.type == 1 && t.enable) add(dueOn(day, t.workMode, t.hour, t.minute, t.second), nullptr, &t);
  }
  // The search goes day by day, timers before scene timers, so the list has to be put in order of
  // time. The stable sort keeps that sequence for equal times, so the outcome is the same on each
  // run.
  std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.at < b.at; });
  std::vector<DemoRun> runs;
  for (const Due& d : due) runs.push_back(d.timer ? runTimer(*d.timer) : runSceneTimer(*d.task));
  return runs;
}

// A device or group timer does what its kind says, as the command of that kind does: 1 on or
// off (a curtain: 0 opens, 1 closes), 2 the level, 3 on or off and the level, 4 hue and
// saturation, 16 the colour temperature (kelvin, low byte first).
DemoRun DemoHousehold::runTimer(const DemoTimer& t) {
  DemoRun run;
  const std::string head = "timer " + std::to_string(t.id) + " at " + timeText(t.hour, t.minute, t.second, t.workMode) + ": ";
  // Stays null for a group or for every device; the curtain's special case below needs a single
  // known target.
  const DemoDevice* target = nullptr;
  if (t.addrMode == 1) {
    if (std::none_of(groups_.begin(), groups_.end(), [&](const DemoGroup& g) { return g.id == (t.uid & 0xFFFF); })) {
      run.log = head + "group " + std::to_string(t.uid & 0xFFFF) + " was deleted from the gateway, nothing sent";
      return run;
    }
  } else if (t.addrMode != 0x0F) {
    target = device(t.uid);
    if (!target) {
      run.log = head + "device " + uidText(t.uid) + " was deleted from the gateway, nothing sent";
      return run;
    }
  }
  std::string what;
  // Builds the payload the application would have sent and passes it to control(), so a timer and
  // a command have the same effect and the same records. Mode 0x0F gets address 0xFFFF and
  // endpoint 0xFF; a group gets its id and endpoint 0xFF.
  auto command = [&](std::uint8_t code, std::initializer_list<std::uint8_t> fields) {
    Bytes p(kFields, 0);
    p[0] = code;
    p[2] = t.addrMode;
    const bool every = t.addrMode == 0x0F;
    const std::uint16_t address = every ? 0xFFFF : std::uint16_t(t.uid);
    p[3] = std::uint8_t(address);
    p[4] = std::uint8_t(address >> 8);
    p[11] = every || t.addrMode == 1 ? 0xFF : std::uint8_t(t.uid >> 16);
    p.insert(p.end(), fields);
    p[1] = std::uint8_t(p.size() - 2);
    // A new string for each command, because control() takes an empty log as its sign of a
    // malformed command. The lines of a timer that sends two are joined with a comma.
    std::string line;
    auto records = control(p, line);
    run.records.insert(run.records.end(), records.begin(), records.end());
    what += (what.empty() ? "" : ", ") + line;
  };
  switch (t.taskType) {
    case 1: {
      const bool curtain = target && target->deviceId == kCurtain;
      // A curtain's timer counts positions while the command counts actions, so the value is
      // reversed: data 0 sends command 1, and control() then reports position 0, open. For other
      // devices any value except 0 means on.
      command(kSetState, {std::uint8_t(curtain ? (t.data1 == 0 ? 1 : 0) : (t.data1 ? 1 : 0))});
      break;
    }
    case 2:
      command(kSetLevel, {t.data1});
      break;
    case 3:
      // Two commands, since the on/off command does not carry a level: the first data byte
      // switches and the second sets the level.
      command(kSetState, {std::uint8_t(t.data1 ? 1 : 0)});
      command(kSetLevel, {t.data2});
      break;
    case 4:
      command(kSetHueSat, {t.data1, t.data2});
      break;
    case 16:
      command(kSetColorTemperature, {t.data1, t.data2});
      break;
    default:
      what = "kind " + std::to_string(t.taskType) + " is not played by the demo, nothing sent";
      break;
  }
  run.log = head + what;
  return run;
}

DemoRun DemoHousehold::runSceneTimer(const DemoTask& t) {
  DemoRun run;
  const std::string head = "scene timer \"" + t.name + "\" at " + timeText(t.hour, t.minute, t.second, t.workMode) + ": ";
  std::string line;
  if (runScene(t.executeScene, run.records, line)) run.log = head + line;
  else run.log = head + "scene " + std::to_string(t.executeScene) + " was deleted from the gateway, nothing sent";
  return run;
}

// Returns the report and, as a side effect, tests it against the enabled type 3 tasks of this
// device. A task whose condition holds runs its scene at once, and the result is queued in
// linkageRuns_ instead of being added to the return value. A report of -460 hundredths with a
// condition of less than -450 starts the scene; at -450 it does not.
Bytes DemoHousehold::sensorReport(const DemoDevice& d, std::uint16_t cluster, std::uint16_t attribute,
                                  std::uint8_t type, std::int32_t value) {
  if (const auto reading = linkageReading(d, cluster, attribute, value)) {
    const auto [pair, compared] = *reading;
    for (const DemoTask& t : tasks_) {
      if (t.type != 3 || !t.enable || t.uid != d.uid()) continue;
      // The reported attribute decides which of the two conditions is tested, temperature the
      // first and humidity the second for a thermometer. Each works alone: either one can start
      // the scene without the other being looked at.
      const std::uint8_t code = pair == 1 ? t.condition1 : t.condition2;
      const std::uint32_t operand = pair == 1 ? t.data1 : t.data2;
      if (!conditionMet(code, compared, operand)) continue;
      DemoRun run;
      const std::string head = "linkage \"" + t.name + "\" of \"" + d.name + "\" (" + std::to_string(compared) + " " +
                               conditionWord(code) + " " + std::to_string(std::int32_t(operand)) + "): ";
      std::string line;
      if (runScene(t.executeScene, run.records, line)) run.log = head + line;
      else run.log = head + "scene " + std::to_string(t.executeScene) + " was deleted from the gateway, nothing sent";
      linkageRuns_.push_back(std::move(run));
    }
  }
  return attributeReport(d, cluster, attribute, type, std::uint32_t(value));
}

// Both readings share one 32-bit value: -450 (0xFE3E) with a humidity of 5500 (0x157C) gives
// 0x157CFE3E. The temperature is narrowed to 16 bits first, since the sign bits of a negative
// number would otherwise overwrite the humidity.
std::uint32_t DemoHousehold::sensorData(const DemoDevice& d) const {
  // As the application keeps a sensor's reading: a thermometer's temperature (signed
  // hundredths of a degree) in the low half and its humidity (hundredths of a percent) in the
  // high half; the contact's zone status; the motion sensor's occupancy.
  if (d.uid() == thermometer_.uid) return std::uint32_t(std::uint16_t(std::int16_t(temperature_))) | std::uint32_t(humidity_) << 16;
  if (d.uid() == doorContact_.uid) return doorOpen_ ? 1 : 0;
  if (d.uid() == motionSensor_.uid) return motion_ ? 1 : 0;
  return 0;
}

// Uses attributeReport() and not sensorReport(), so listing the devices tells the current values
// without starting any linkage. Deleted sensors are passed over, and with none left log is not
// touched, which handle() uses to shorten its own line.
std::vector<Bytes> DemoHousehold::currentReadings(std::string& log) const {
  std::vector<Bytes> out;
  std::vector<std::string> said;
  if (const DemoDevice* d = device(thermometer_.uid)) {
    out.push_back(attributeReport(*d, 0x0402, 0x0000, 0x29, std::uint16_t(std::int16_t(temperature_))));
    out.push_back(attributeReport(*d, 0x0405, 0x0000, 0x21, humidity_));
    char buf[96];
    std::snprintf(buf, sizeof buf, "\"%s\" %.2f C %.2f %%", d->name.c_str(), temperature_ / 100.0, humidity_ / 100.0);
    said.push_back(buf);
  }
  if (const DemoDevice* d = device(motionSensor_.uid)) {
    out.push_back(attributeReport(*d, 0x0406, 0x0000, 0x20, motion_ ? 1 : 0));
    said.push_back("\"" + d->name + "\" " + (motion_ ? "someone" : "no one"));
  }
  if (said.empty()) return out;
  log = "the readings of";
  for (std::size_t i = 0; i < said.size(); ++i) log += (i ? ", " : " ") + said[i];
  return out;
}

}  // namespace lintel::demo
