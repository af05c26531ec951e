#include "DemoHousehold.h"

#include <algorithm>
#include <cstdio>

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
  kGetGroups = 0x8E,
  kAddToGroup = 0x8F,
  kGetScenes = 0x90,
  kRunScene = 0x92,
  kRenameDevice = 0x94,
  kDeleteFromGroup = 0x97,
  kGetGroupMembers = 0x98,
  kGetTimers = 0x99,
  kGatewayInfo = 0x9D,
  kPermitJoin = 0x9F,
  kGetTask = 0xA5,
  kGetTasks = 0xA6,
  kInfrared = 0xA7,
  kSetColorTemperature = 0xA8,
  kGetColorTemperature = 0xA9,
};

// Reply codes.
enum : std::uint8_t {
  kDeviceRecord = 1,
  kStateRecord = 7,
  kLevelRecord = 8,
  kHueRecord = 9,
  kSatRecord = 10,
  kGroupRecord = 11,
  kSceneRecord = 14,
  kGroupMembersRecord = 16,
  kTimerRecord = 17,
  kGatewayInfoRecord = 21,
  kSceneMembersRecord = 32,
  kTaskRecord = 34,
  kTaskDetailRecord = 36,
  kColourTemperatureRecord = 39,
  kGenericRecord = 41,
  kAttributeReport = 0x70,
};

// The address block of a command: mode at 2, address at 3, endpoint at 11, fields from 14.
constexpr std::size_t kFields = 14;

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

std::string uidText(std::uint32_t uid) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X:%u", uid & 0xFFFF, uid >> 16);
  return buf;
}

void le16(Bytes& b, std::uint16_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void uid3(Bytes& b, std::uint32_t uid) {
  b.push_back(std::uint8_t(uid));
  b.push_back(std::uint8_t(uid >> 8));
  b.push_back(std::uint8_t(uid >> 16));
}
void text(Bytes& b, const std::string& t) {
  const std::size_t n = std::min<std::size_t>(t.size(), 255);
  b.push_back(std::uint8_t(n));
  b.insert(b.end(), t.begin(), t.begin() + std::ptrdiff_t(n));
}
// Sets the length byte of a finished record.
Bytes finish(Bytes b) {
  b[1] = std::uint8_t(b.size() - 2);
  return b;
}
std::uint16_t get16(const Bytes& p, std::size_t at) { return std::uint16_t(p[at] | p[at + 1] << 8); }
// A counted name at `at`, or nothing when it does not fit the payload.
bool nameAt(const Bytes& p, std::size_t at, std::string& name) {
  if (at >= p.size() || at + 1 + p[at] > p.size()) return false;
  name.assign(p.begin() + std::ptrdiff_t(at) + 1, p.begin() + std::ptrdiff_t(at) + 1 + p[at]);
  return true;
}

// Devices with a level: the dimmable, colour and colour-temperature lights.
bool hasLevel(const DemoDevice& d) { return d.deviceId == 0x0101 || d.deviceId == 0x0102 || d.deviceId == 0x0110; }
bool hasColour(const DemoDevice& d) { return d.deviceId == 0x0102; }

Bytes attributeReport(const DemoDevice& d, std::uint16_t cluster, std::uint16_t attribute, std::uint8_t type,
                      std::uint16_t value, bool twoBytes) {
  Bytes r{kAttributeReport, 0};
  le16(r, d.shortAddress);
  r.push_back(d.endpoint);
  le16(r, cluster);
  r.push_back(1);
  le16(r, attribute);
  r.push_back(type);
  if (twoBytes) {
    le16(r, value);
  } else {
    r.push_back(std::uint8_t(value));
  }
  return finish(r);
}

}  // namespace

DemoHousehold::DemoHousehold() {
  // Short address, endpoint, device id, zone type, name, then the state it starts in.
  devices_ = {
      {0x1A01, 1, 0x0002, 0, "Hall light", 1},  // a plain light on a switched output
      {0x1A02, 1, 0x0101, 0, "Desk lamp", 1, 180},
      {0x1A03, 1, 0x0102, 0, "Living room colour light", 0, 200, 170, 200},
      {0x1A04, 1, 0x0110, 0, "Bedroom light", 0, 150, 0, 0, 3000},
      {0x1A05, 1, 0x0009, 0, "Kettle socket", 0},
      {0x1A06, 1, 0x0202, 0, "Balcony curtain", 0},
      {0x1A07, 1, 0x0402, 21, "Front door contact", 0},
      {0x1A08, 1, 0x0107, 0, "Hall motion sensor", 0},
      {0x1A09, 1, 0x0302, 0, "Garden thermometer", 0},
      {0x1A0A, 1, 0x000A, 0, "Front door lock", 0},
      {0x1A0B, 1, 0x0161, 0, "Infrared transponder", 0},
      {0x1A0C, 1, 0x0004, 0, "Scene switch", 0},
  };
  auto uidOf = [this](std::size_t i) { return devices_[i].uid(); };
  groups_ = {{1, "Living room", {uidOf(0), uidOf(2), uidOf(4)}}, {2, "Bedroom", {uidOf(1), uidOf(3), uidOf(5)}}};
  scenes_ = {
      {1, "Good morning", {{uidOf(0), 1, 255, 0, 0}, {uidOf(3), 1, 200, 0, 0}, {uidOf(5), 1, 0, 0, 0}}},
      {2, "Movie night", {{uidOf(0), 0, 0, 0, 0}, {uidOf(2), 1, 60, 170, 220}, {uidOf(5), 0, 0, 0, 0}}},
      {3, "Leaving home", {{uidOf(0), 0, 0, 0, 0}, {uidOf(1), 0, 0, 0, 0}, {uidOf(2), 0, 0, 0, 0},
                           {uidOf(3), 0, 0, 0, 0}, {uidOf(4), 0, 0, 0, 0}}},
  };
  // Every weekday (bits 1 to 5) at 07:00 the hall light goes on; every day at 23:30 the socket off.
  timers_ = {{1, uidOf(0), 0x3E, 7, 0, 0, 1, 1, 0}, {2, uidOf(4), 0x7F, 23, 30, 0, 1, 0, 0}};
  tasks_ = {{1, 1, "Morning routine", 0x3E, 6, 45, 0, 1}, {2, 2, "Movie then leave", 0, 0, 0, 2, 3}};
  irCodes_ = {{1, "TV power"}, {2, "TV volume up"}, {3, "Air conditioner on"}};
}

const DemoDevice* DemoHousehold::device(std::uint32_t uid) const {
  for (const auto& d : devices_)
    if (d.uid() == uid) return &d;
  return nullptr;
}

DemoDevice* DemoHousehold::find(std::uint32_t uid) { return const_cast<DemoDevice*>(device(uid)); }

std::uint32_t DemoHousehold::thermometerUid() const { return devices_[8].uid(); }
std::uint32_t DemoHousehold::lockUid() const { return devices_[9].uid(); }

DemoGroup* DemoHousehold::groupNamed(const std::string& name) {
  for (auto& g : groups_)
    if (g.name == name) return &g;
  return nullptr;
}

Bytes DemoHousehold::deviceRecord(const DemoDevice& d) {
  Bytes r{kDeviceRecord, 0};
  le16(r, d.shortAddress);
  r.push_back(d.endpoint);
  le16(r, 0x0104);  // home automation profile
  le16(r, d.deviceId);
  r.push_back(d.state);
  text(r, d.name);
  r.push_back(1);  // online
  for (int i = 0; i < 8; ++i) r.push_back(std::uint8_t(0x10 + i + (d.shortAddress & 0xFF)));  // IEEE address
  r.push_back(0);  // no serial
  le16(r, d.zoneType);
  le16(r, 0);
  for (int i = 0; i < 4; ++i) r.push_back(0);  // sensor data
  return finish(r);
}

Bytes DemoHousehold::valueRecord(std::uint8_t code, std::uint32_t uid, std::uint8_t value) {
  Bytes r{code, 0};
  le16(r, std::uint16_t(uid));
  r.push_back(std::uint8_t(uid >> 16));
  r.push_back(value);
  return finish(r);
}

Bytes DemoHousehold::gatewayInfo() const {
  Bytes r{kGatewayInfoRecord, 0};
  r.insert(r.end(), kVersion, kVersion + 5);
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

std::vector<Bytes> DemoHousehold::stateReports(DemoDevice& d, bool withLevel, bool withColour) {
  std::vector<Bytes> out{valueRecord(kStateRecord, d.uid(), d.state)};
  if (withLevel) out.push_back(valueRecord(kLevelRecord, d.uid(), d.level));
  if (withColour) {
    out.push_back(valueRecord(kHueRecord, d.uid(), d.hue));
    out.push_back(valueRecord(kSatRecord, d.uid(), d.saturation));
  }
  return out;
}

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
    le16(r, d ? d->deviceId : 0);
    for (std::uint8_t v : {m.state, m.level, m.hue, m.saturation, std::uint8_t(0), std::uint8_t(0)}) r.push_back(v);
  }
  return {finish(r)};
}

// State, level, colour and colour temperature for one device, a group, or every device.
std::vector<Bytes> DemoHousehold::control(const Bytes& p, std::string& log) {
  const std::uint8_t command = p[0];
  const std::uint8_t mode = p[2];
  const std::uint16_t address = get16(p, 3);
  const std::uint8_t endpoint = p[11];
  std::vector<DemoDevice*> targets;
  std::string whom;
  if (mode == 1) {
    for (auto& g : groups_)
      if (g.id == address) {
        whom = "group \"" + g.name + "\"";
        for (std::uint32_t uid : g.members)
          if (DemoDevice* d = find(uid)) targets.push_back(d);
      }
    if (whom.empty()) whom = "unknown group " + std::to_string(address);
  } else if (mode == 0x0F) {
    whom = "every device";
    for (auto& d : devices_) targets.push_back(&d);
  } else {
    const std::uint32_t uid = std::uint32_t(endpoint) << 16 | address;
    if (DemoDevice* d = find(uid)) {
      whom = "\"" + d->name + "\" (" + uidText(uid) + ")";
      targets.push_back(d);
    } else {
      whom = "unknown device " + uidText(uid);
    }
  }
  std::vector<Bytes> out;
  auto need = [&p](std::size_t n) { return p.size() >= kFields + n; };
  switch (command) {
    case kSetState:
      if (!need(1)) break;
      log = "switch " + whom + (p[kFields] ? " on" : " off");
      for (DemoDevice* d : targets) {
        d->state = p[kFields] ? 1 : 0;
        auto r = stateReports(*d, false, false);
        out.insert(out.end(), r.begin(), r.end());
      }
      break;
    case kSetLevel:
      if (!need(1)) break;
      log = "level of " + whom + " to " + std::to_string(p[kFields]);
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
        d->colourTemperature = get16(p, kFields);
        Bytes r{kColourTemperatureRecord, 0};
        le16(r, d->shortAddress);
        r.push_back(d->endpoint);
        le16(r, d->colourTemperature);
        out.push_back(finish(r));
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
        if (command == kGetColorTemperature) {
          Bytes r{kColourTemperatureRecord, 0};
          le16(r, d->shortAddress);
          r.push_back(d->endpoint);
          le16(r, d->colourTemperature);
          out.push_back(finish(r));
        }
      }
      break;
    default:
      break;
  }
  if (log.empty()) log = "malformed control command";
  return out;
}

std::vector<Bytes> DemoHousehold::membership(const Bytes& p, bool add, std::string& log) {
  std::string name;
  if (p.size() < kFields + 1 || !nameAt(p, kFields, name)) {
    log = "malformed group command";
    return {};
  }
  const std::uint16_t address = get16(p, 3);
  const std::uint8_t endpoint = p[11];
  DemoGroup* g = groupNamed(name);
  if (address == 0xFFFF && endpoint == 0xFF) {
    if (add) {
      if (!g) {
        groups_.push_back({nextGroupId_++, name, {}});
        g = &groups_.back();
      }
      log = "new group \"" + name + "\"";
      Bytes r{kGroupRecord, 0};
      le16(r, g->id);
      text(r, g->name);
      return {finish(r)};
    }
    log = "delete group \"" + name + "\"";
    std::erase_if(groups_, [&name](const DemoGroup& x) { return x.name == name; });
    return {};
  }
  const std::uint32_t uid = std::uint32_t(endpoint) << 16 | address;
  if (!g) {
    log = "no group \"" + name + "\" for " + uidText(uid);
    return {};
  }
  const DemoDevice* d = device(uid);
  log = std::string(add ? "add " : "remove ") + (d ? "\"" + d->name + "\"" : uidText(uid)) + (add ? " to" : " from") +
        " group \"" + name + "\"";
  auto at = std::find(g->members.begin(), g->members.end(), uid);
  if (add && at == g->members.end() && d) g->members.push_back(uid);
  if (!add && at != g->members.end()) g->members.erase(at);
  return groupMembers(*g);
}

std::vector<Bytes> DemoHousehold::handle(const Bytes& p, std::string& log) {
  log.clear();
  if (p.size() < 2) {
    log = "empty command";
    return {};
  }
  std::vector<Bytes> out;
  switch (p[0]) {
    case kGetDevices:
      log = "list devices: " + std::to_string(devices_.size());
      for (const auto& d : devices_) out.push_back(deviceRecord(d));
      break;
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
      if (p.size() < 4) break;
      for (const auto& g : groups_)
        if (g.id == get16(p, 2)) {
          log = "members of group \"" + g.name + "\"";
          out = groupMembers(g);
        }
      break;
    case kGetScenes:
      log = "list scenes: " + std::to_string(scenes_.size());
      for (const auto& s : scenes_) {
        Bytes r{kSceneRecord, 0};
        le16(r, s.id);
        text(r, s.name);
        out.push_back(finish(r));
      }
      break;
    case kGetSceneMembers:
      if (p.size() < 4) break;
      for (const auto& s : scenes_)
        if (s.id == get16(p, 2)) {
          log = "members of scene \"" + s.name + "\"";
          out = sceneMembers(s);
        }
      break;
    case kRunScene:
      if (p.size() < 4) break;
      for (const auto& s : scenes_)
        if (s.id == get16(p, 2)) {
          log = "run scene \"" + s.name + "\"";
          for (const auto& m : s.members)
            if (DemoDevice* d = find(m.uid)) {
              d->state = m.state;
              if (m.level) d->level = m.level;
              if (m.saturation) {
                d->hue = m.hue;
                d->saturation = m.saturation;
              }
              auto r = stateReports(*d, hasLevel(*d), hasColour(*d));
              out.insert(out.end(), r.begin(), r.end());
            }
        }
      break;
    case kGatewayInfo:
      log = "gateway information";
      out.push_back(gatewayInfo());
      break;
    case kGetTimers:
      log = "list timers: " + std::to_string(timers_.size());
      for (const auto& t : timers_) {
        Bytes r{kTimerRecord, 0, t.id, 2};
        uid3(r, t.uid);
        for (std::uint8_t v : {t.workMode, t.hour, t.minute, t.second, t.taskType, t.data1, t.data2}) r.push_back(v);
        out.push_back(finish(r));
      }
      break;
    case kGetTasks:
      log = "list tasks: " + std::to_string(tasks_.size());
      for (const auto& t : tasks_) {
        Bytes r{kTaskRecord, 0, t.type};
        le16(r, t.id);
        text(r, t.name);
        out.push_back(finish(r));
      }
      break;
    case kGetTask: {
      std::string name;
      if (!nameAt(p, 2, name)) break;
      log = "task \"" + name + "\"";
      for (const auto& t : tasks_)
        if (t.name == name) {
          Bytes r(49, 0);
          r[0] = kTaskDetailRecord;
          r[2] = t.type;
          if (t.type == 1) {
            r[3] = t.workMode;
            r[4] = t.hour;
            r[5] = t.minute;
          } else {
            r[3] = std::uint8_t(t.conditionScene);
            r[4] = std::uint8_t(t.conditionScene >> 8);
          }
          r[23] = std::uint8_t(t.executeScene);
          r[24] = std::uint8_t(t.executeScene >> 8);
          r.resize(48);
          text(r, t.name);
          out.push_back(finish(r));
        }
      break;
    }
    case kInfrared:
      if (p.size() >= 6 && p[5] == 5) {
        log = "list stored infrared codes: " + std::to_string(irCodes_.size());
        for (const auto& c : irCodes_) {
          Bytes r{kGenericRecord, 0, kInfrared, 0xAA, 0, 5};
          uid3(r, devices_[10].uid());
          le16(r, c.id);
          text(r, c.name);
          out.push_back(finish(r));
        }
      } else {
        log = "infrared command " + hex(p);
      }
      break;
    case kSetState:
    case kSetLevel:
    case kSetHueSat:
    case kSetColorTemperature:
    case kGetState:
    case kGetLevel:
    case kGetHue:
    case kGetSat:
    case kGetColorTemperature:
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
        out.push_back(deviceRecord(*d));
      } else {
        log = "rename of unknown device " + uidText(uid);
      }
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

std::vector<Bytes> DemoHousehold::sensorReading(std::string& log) {
  char buf[96];
  switch (readingTurn_++ % 3) {
    case 0: {
      // The garden cools and warms by a tenth of a degree around -4.5 C.
      temperature_ += (readingTurn_ / 3) % 8 < 4 ? -10 : 10;
      const DemoDevice& d = devices_[8];
      std::snprintf(buf, sizeof buf, "reading: \"%s\" %.2f C", d.name.c_str(), temperature_ / 100.0);
      log = buf;
      return {attributeReport(d, 0x0402, 0x0000, 0x29, std::uint16_t(std::int16_t(temperature_)), true),
              attributeReport(d, 0x0405, 0x0000, 0x21, 6200, true)};
    }
    case 1: {
      motion_ = !motion_;
      const DemoDevice& d = devices_[7];
      log = "reading: \"" + d.name + "\" " + (motion_ ? "someone" : "no one");
      return {attributeReport(d, 0x0406, 0x0000, 0x20, motion_ ? 1 : 0, false)};
    }
    default: {
      doorOpen_ = !doorOpen_;
      const DemoDevice& d = devices_[6];
      log = "reading: \"" + d.name + "\" " + (doorOpen_ ? "open" : "closed");
      return {attributeReport(d, 0x0500, 0x0002, 0x21, doorOpen_ ? 1 : 0, true)};
    }
  }
}

}  // namespace lintel::demo
