// The stage of the hub tests: a hub on a gateway link of its own, the main queue on a
// ManualLoop (virtual time), neighbours that record what the hub asks of them, and builders
// of the gateway's reply records.
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "support/long_names.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "app/ZqDefaultViewController.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/log.h"
#include "platform/queues.h"
#include "platform/user_defaults.h"
#include "support/ui_test.h"

namespace hubtest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline Bytes record(std::uint8_t code, const Bytes& data) {
  Bytes r{code, static_cast<std::uint8_t>(data.size())};
  return r + data;
}
inline Bytes lengthText(const std::string& s) {
  Bytes b{static_cast<std::uint8_t>(s.size())};
  b.insert(b.end(), s.begin(), s.end());
  return b;
}
inline Bytes fixedText(const std::string& s, std::size_t n) {
  Bytes b(s.begin(), s.end());
  b.resize(n, 0);
  return b;
}
inline std::uint8_t lo(std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
inline std::uint8_t hi(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }

// A device record: short address, endpoint, home-automation profile, device id, state, name,
// status 1, IEEE address, no serial, zone type.
inline Bytes deviceRecord(std::uint16_t shortAddr, std::uint8_t ep, std::uint16_t deviceId, const std::string& name,
                          std::uint8_t state = 0, std::uint16_t zoneType = 0) {
  Bytes d{lo(shortAddr), hi(shortAddr), ep, 0x04, 0x01, lo(deviceId), hi(deviceId), state};
  d = d + lengthText(lintel::testing::longName(name)) + Bytes{1} + Bytes(8, 0x11) + Bytes{0} + Bytes{lo(zoneType), hi(zoneType), 0, 0, 0, 0, 0, 0};
  return record(1, d);
}
inline Bytes groupRecord(std::uint16_t id, const std::string& name) { return record(11, Bytes{lo(id), hi(id)} + lengthText(lintel::testing::longName(name))); }
inline Bytes sceneRecord(std::uint16_t id, const std::string& name) { return record(14, Bytes{lo(id), hi(id)} + lengthText(lintel::testing::longName(name))); }
inline Bytes gatewayInfoRecord(const std::string& version, const std::string& user, const std::string& pass) {
  return record(21, fixedText(version, 5) + Bytes{0x0d, 0x0c, 0x0b, 0x0a} + fixedText(user, 20) + fixedText(pass, 20) +
                        Bytes(5, 0));
}
inline Bytes irDataRecord(std::uint32_t uid, std::uint16_t id, const std::string& name) {
  return record(41, Bytes{0xA7, 0xAA, 0, 0, lo(uid & 0xFFFF), hi(uid & 0xFFFF), static_cast<std::uint8_t>(uid >> 16), lo(id),
                          hi(id)} + lengthText(lintel::testing::longName(name)));
}
// A device timer (address mode 2).
inline Bytes timerRecord(std::uint8_t id, std::uint32_t uid) {
  return record(17, Bytes{id, 2, lo(uid & 0xFFFF), hi(uid & 0xFFFF), static_cast<std::uint8_t>(uid >> 16), 0x7F, 7, 30, 0, 1,
                          1, 0});
}
inline Bytes taskRecord(std::uint16_t id, const std::string& name, std::uint8_t type = 1) {
  return record(34, Bytes{type, lo(id), hi(id)} + lengthText(lintel::testing::longName(name)));
}
// The details of a time-triggered task that runs `scene`.
inline Bytes timerTaskDetailRecord(const std::string& name, std::uint16_t scene) {
  Bytes d(46, 0);
  d[0] = 1;
  d[2] = 8;
  d[21] = lo(scene);
  d[22] = hi(scene);
  return record(36, d + lengthText(lintel::testing::longName(name)));
}

// The details of a time-triggered task, as the gateway answers a task query: sub-code 1, the
// days and the time, the scene it runs, the name.
inline Bytes timerTaskDetailRecordOf(const TaskTimerAction& t) {
  Bytes d(46, 0);
  d[0] = 1;
  d[1] = t.workMode();
  d[2] = t.hour();
  d[3] = t.minute();
  d[4] = t.second();
  d[21] = lo(t.executeSceneID());
  d[22] = hi(t.executeSceneID());
  d[41] = t.taskenable() ? 1 : 0;
  return record(36, d + lengthText(lintel::testing::longName(t.taskName().value_or(""))));
}
// The details of a device-condition task: sub-code 3, the sensor (short address, device id,
// endpoint), the two comparison pairs, the scene it runs, the alarm flag, the name.
inline Bytes deviceTaskDetailRecordOf(const TaskDeviceAction& t) {
  Bytes d(46, 0);
  d[0] = 3;
  const std::uint16_t shortAddr = static_cast<std::uint16_t>(t.uID() & 0xFFFF);
  d[1] = lo(shortAddr);
  d[2] = hi(shortAddr);
  d[3] = lo(t.deviceID());
  d[4] = hi(t.deviceID());
  d[5] = static_cast<std::uint8_t>(t.uID() >> 16);
  d[6] = t.condition1();
  for (int i = 0; i < 4; ++i) d[7 + i] = static_cast<std::uint8_t>(t.data1() >> (8 * i));
  d[11] = t.condition2();
  for (int i = 0; i < 4; ++i) d[12 + i] = static_cast<std::uint8_t>(t.data2() >> (8 * i));
  d[21] = lo(t.executeSceneID());
  d[22] = hi(t.executeSceneID());
  d[40] = t.isAlarm() ? 1 : 0;
  d[41] = t.taskenable() ? 1 : 0;
  return record(36, d + lengthText(lintel::testing::longName(t.taskName().value_or(""))));
}

// An attribute report of a device (code 0x70) with one attribute of ZCL type `type`.
inline Bytes attributeReport(std::uint16_t shortAddr, std::uint8_t ep, std::uint16_t cluster, std::uint16_t attribute,
                             std::uint8_t type, const Bytes& value) {
  return record(0x70, Bytes{lo(shortAddr), hi(shortAddr), ep, lo(cluster), hi(cluster), 1, lo(attribute), hi(attribute), type} +
                          value);
}

// A group's member report: the group id and each member's uid (short address, endpoint).
inline Bytes groupMembersRecord(std::uint16_t id, const std::vector<std::uint32_t>& uids) {
  Bytes d{lo(id), hi(id), static_cast<std::uint8_t>(uids.size())};
  for (std::uint32_t uid : uids) d = d + Bytes{lo(uid & 0xFFFF), hi(uid & 0xFFFF), static_cast<std::uint8_t>(uid >> 16)};
  return record(16, d);
}

// A scene's member report: per member its uid, device id, state, level, colour, hue/saturation
// byte, infrared code (low byte) and delay.
inline Bytes sceneMembersRecord(std::uint16_t id, const std::vector<SenceData>& members) {
  Bytes d{lo(id), hi(id), static_cast<std::uint8_t>(members.size())};
  for (const SenceData& m : members) {
    const std::uint32_t uid = m.uID();
    d = d + Bytes{lo(uid & 0xFFFF), hi(uid & 0xFFFF), static_cast<std::uint8_t>(uid >> 16), lo(m.deviceID()),
                  hi(m.deviceID()), m.state(), m.level(), m.color(), m.huesat(),
                  static_cast<std::uint8_t>(m.IRID() & 0xFF), m.delayTime()};
  }
  return record(32, d);
}

// A timer report of any kind: id, address mode, target (uid or group id), days, time, kind
// and the two action bytes.
inline Bytes timerRecordOf(std::uint8_t id, const TimerInfo& t) {
  const std::uint32_t target = t.device();
  return record(17, Bytes{id, t.addrMode(), lo(target & 0xFFFF), hi(target & 0xFFFF),
                          static_cast<std::uint8_t>(target >> 16), t.workMode(), t.h(), t.m(), t.s(), t.taskType(),
                          t.data1(), t.data2()});
}

// What the hub asked of its neighbours.
struct NeighbourLog {
  std::vector<QString> toasts;
  struct Notice {
    QString text;
    unsigned type;
    std::uint32_t uid;
  };
  std::vector<Notice> notices;
  int viewerExits = 0;
  int gatewayInfoCallBacks = 0;
  bool shouldUpdateGateway = true;
  lintel::platform::Array accounts;
};

inline HubNeighbours recordingNeighbours(NeighbourLog& log) {
  HubNeighbours n;
  n.alertWithDefaultColorMSG = [&log](const QString& m) { log.toasts.push_back(m); };
  n.addLocalNotification = [&log](const QString& t, unsigned type, const std::shared_ptr<DeviceInfo>& d) {
    log.notices.push_back({t, type, d ? d->uId() : 0});
  };
  n.ykDiviradExit = [&log] { ++log.viewerExits; };
  n.gatewayInfoCallBack = [&log] { ++log.gatewayInfoCallBacks; };
  n.shouldUpdateGateway = [&log] { return log.shouldUpdateGateway; };
  n.setShouldUpdateGateway = [&log](bool v) { log.shouldUpdateGateway = v; };
  n.userNameAndPassArray = [&log] { return &log.accounts; };
  return n;
}

class HubTest : public lintel::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    lintel::platform::setLogSink([](lintel::platform::LogLevel, const std::string&, const std::string&) {});
    lintel::platform::UserDefaults::standardUserDefaults().setObject({}, DetailTabBarViewController::kSavedAccountsKey);
    JNI_iOS_SDK::Config config;
    config.heartbeatIdleWaits = 1000000;
    config.cloudHost = "127.0.0.1";
    config.cloudPort = 1;  // tests that connect set the fake's port
    config.cloudTimeout = std::chrono::milliseconds(3000);
    configure(config);
    link = std::make_unique<JNI_iOS_SDK>(config, loop);
    hub = new DetailTabBarViewController(*link);
    hub->setNeighbours(recordingNeighbours(log));
  }
  void TearDown() override {
    link->ReleaseResource();
    lintel::platform::drainGlobalQueues();
    delete hub;
    link.reset();
    lintel::platform::setLogSink(nullptr);
    UiTest::TearDown();
  }
  virtual void configure(JNI_iOS_SDK::Config&) {}

  std::shared_ptr<DeviceInfo> device(std::uint16_t shortAddr, std::uint8_t ep, std::uint16_t deviceId,
                                     const std::string& name = "d", std::uint8_t state = 0, std::uint16_t zone = 0) {
    auto d = std::make_shared<DeviceInfo>();
    d->setShortAdr(shortAddr);
    d->setEndPoint(ep);
    d->setUId(deviceUid(shortAddr, ep));
    d->setDeviceId(deviceId);
    d->setDeviceName(lintel::testing::longName(name));
    d->setDeviceState(state);
    d->setDeviceStatus(1);
    d->setZoneType(zone);
    return d;
  }

  NeighbourLog log;
  std::unique_ptr<JNI_iOS_SDK> link;
  DetailTabBarViewController* hub = nullptr;
};

}  // namespace hubtest
