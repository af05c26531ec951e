// The demo household: what a home gateway knows of a small home (a dozen devices, two groups,
// three scenes, timers, tasks and stored infrared codes) and how it answers the gateway
// commands the application sends. Pure state and bytes, no sockets: DemoGateway carries the
// records over the relay protocol.
//
// Every command gets one readable log line. Changes (state, level, colour, colour temperature,
// names, group membership, scenes run) are kept and reported back as the gateway reports them;
// list requests answer from the current state.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lintel::demo {

using Bytes = std::vector<std::uint8_t>;

struct DemoDevice {
  std::uint16_t shortAddress;
  std::uint8_t endpoint;
  std::uint16_t deviceId;
  std::uint16_t zoneType;
  std::string name;
  std::uint8_t state = 0;
  std::uint8_t level = 0;
  std::uint8_t hue = 0;
  std::uint8_t saturation = 0;
  std::uint16_t colourTemperature = 0;
  std::uint32_t uid() const { return std::uint32_t(endpoint) << 16 | shortAddress; }
};

struct DemoGroup {
  std::uint16_t id;
  std::string name;
  std::vector<std::uint32_t> members;
};

struct DemoSceneMember {
  std::uint32_t uid;
  std::uint8_t state, level, hue, saturation;
};

struct DemoScene {
  std::uint16_t id;
  std::string name;
  std::vector<DemoSceneMember> members;
};

struct DemoTimer {
  std::uint8_t id;
  std::uint32_t uid;
  std::uint8_t workMode, hour, minute, second, taskType, data1, data2;
};

struct DemoTask {
  std::uint8_t type;  // 1 timer task, 2 scene link task
  std::uint16_t id;
  std::string name;
  std::uint8_t workMode, hour, minute;
  std::uint16_t conditionScene, executeScene;
};

struct DemoIRCode {
  std::uint16_t id;
  std::string name;
};

class DemoHousehold {
 public:
  static constexpr const char* kAccount = "demo";
  static constexpr const char* kPassword = "lintel";
  // The manager password (the gateway's user string) until the application changes it.
  static constexpr const char* kManagerPassword = "8888";
  // The password that opens the front door lock from the application.
  static constexpr const char* kLockPassword = "123456";
  static constexpr const char* kSerial = "1c2d3e4f";
  static constexpr const char* kVersion = "2.1.1";

  DemoHousehold();

  // The answer to one gateway payload (command byte, length byte, fields): the reply records
  // to send, in order; `log` gets the command's line.
  std::vector<Bytes> handle(const Bytes& payload, std::string& log);
  // The next sensor reading (the thermometer, the motion sensor or the door contact in turn).
  std::vector<Bytes> sensorReading(std::string& log);

  const std::vector<DemoDevice>& devices() const { return devices_; }
  const std::vector<DemoGroup>& groups() const { return groups_; }
  const std::vector<DemoScene>& scenes() const { return scenes_; }
  const DemoDevice* device(std::uint32_t uid) const;
  // The thermometer's uid (for the cloud history the demo serves).
  std::uint32_t thermometerUid() const;
  // The front door lock's uid (its records in the cloud).
  std::uint32_t lockUid() const;

  // Reply records, as the gateway writes them.
  static Bytes deviceRecord(const DemoDevice& d);
  static Bytes valueRecord(std::uint8_t code, std::uint32_t uid, std::uint8_t value);

 private:
  DemoDevice* find(std::uint32_t uid);
  DemoGroup* groupNamed(const std::string& name);
  std::vector<Bytes> stateReports(DemoDevice& d, bool withLevel, bool withColour);
  std::vector<Bytes> control(const Bytes& p, std::string& log);
  std::vector<Bytes> membership(const Bytes& p, bool add, std::string& log);
  std::vector<Bytes> groupMembers(const DemoGroup& g) const;
  std::vector<Bytes> sceneMembers(const DemoScene& s) const;
  Bytes gatewayInfo() const;

  std::vector<DemoDevice> devices_;
  std::vector<DemoGroup> groups_;
  std::vector<DemoScene> scenes_;
  std::vector<DemoTimer> timers_;
  std::vector<DemoTask> tasks_;
  std::vector<DemoIRCode> irCodes_;
  std::uint16_t nextGroupId_ = 3;
  unsigned readingTurn_ = 0;
  int temperature_ = -450;  // hundredths of a degree: a winter evening outdoors
  bool motion_ = false;
  bool doorOpen_ = false;
};

}  // namespace lintel::demo
