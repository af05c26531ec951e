// The demo household: what a home gateway knows of a small home (thirteen devices, two groups,
// three scenes, timers, tasks and stored infrared codes) and how it answers the gateway
// commands the application sends. Pure state and bytes, no sockets: DemoGateway carries the
// records over the relay protocol.
//
// Every command gets one readable log line. Changes (state, level, colour, colour temperature,
// names, groups and scenes with their members, timers, tasks, stored infrared codes, the
// manager password) are kept and reported back as the gateway and its devices report them;
// list requests answer from the current state. What a device answers later (a learned
// infrared key about 2 s after the learning request) is handed out by takeDelayed().
//
// The household also runs what the application stores in its gateway: at their time and on
// their days the device and group timers and the scene timers (runTimers), and, on each sensor
// report it sends, the linkages of that sensor whose condition the report meets
// (takeLinkageRuns). Each run has one line and the state reports of the devices it changed.
//
// The devices answer as real ones do: a curtain reports where it is (0 open, 1 closed,
// 2 stopped), the door contact its zone status (cluster 0x0500, attribute 0x0080, bit 0 open),
// the front door lock opens for kLockPassword (its unlock result and an opening event follow)
// and refuses any other password as the lock does.
#pragma once

#include <chrono>
#include <functional>
#include <cstdint>
#include <map>
#include <optional>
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
  std::uint8_t state, level, colour, huesat;
  std::uint8_t irId = 0;  // a stored infrared code sent by the transponder member
  std::uint8_t delay = 0;
};

struct DemoScene {
  std::uint16_t id;
  std::string name;
  std::vector<DemoSceneMember> members;
};

// Work mode: the repeat days, bit 0 Monday to bit 6 Sunday.
struct DemoTimer {
  std::uint8_t id;
  std::uint32_t uid;  // a device uid, or a group id (address mode 1)
  std::uint8_t workMode, hour, minute, second, taskType, data1, data2;
  std::uint8_t addrMode = 2;
};

struct DemoTask {
  std::uint8_t type;  // 1 timer task, 2 scene link task, 3 device condition task
  std::uint16_t id;
  std::string name;
  std::uint8_t workMode = 0, hour = 0, minute = 0, second = 0;
  std::uint16_t conditionScene = 0, executeScene = 0;
  // Device condition tasks: the device, its conditions and whether it raises an alarm.
  std::uint32_t uid = 0;
  std::uint16_t deviceId = 0;
  std::uint8_t condition1 = 0, condition2 = 0;
  std::uint32_t data1 = 0, data2 = 0;
  std::uint8_t alarm = 0, enable = 1;
};

struct DemoIRCode {
  std::uint16_t id;
  std::string name;
  Bytes code;
};

// A moment of the demo's local time, to the second: the day of the week and the time of day
// that timers and scene timers follow.
using LocalTime = std::chrono::local_seconds;

// What the household did of its own accord (a timer, a scene timer, a linkage): its line and
// the records its devices report, as they report them for a command.
struct DemoRun {
  std::string log;
  std::vector<Bytes> records;
};

// Records a device sends by itself some time after a command (or an event).
struct DemoDelayed {
  int delayMs;
  std::vector<Bytes> records;
  std::string log;  // the event, for the demo's line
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
  // The gateway's firmware: the current one, and the older one the demo's home-network gateway
  // starts with (so that the application offers the upgrade to kVersion).
  static constexpr const char* kVersion = "2.1.1";
  static constexpr const char* kOlderVersion = "2.1.0";

  DemoHousehold();

  // The answer to one gateway payload (command byte, length byte, fields): the reply records
  // to send, in order; `log` gets the command's line.
  std::vector<Bytes> handle(const Bytes& payload, std::string& log);
  // What devices send later because of the commands handled so far (taken once).
  std::vector<DemoDelayed> takeDelayed();
  // The next sensor reading (the thermometer, the motion sensor, the door contact or the lock's
  // battery in turn).
  std::vector<Bytes> sensorReading(std::string& log);

  // Events played on demand: the door contact opens or closes, someone passes the motion
  // sensor, the lock raises an alarm or reports its battery.
  enum class Event { DoorContact, Motion, LockAlarm, LockBattery };
  std::vector<Bytes> event(Event e, std::string& log);
  // The event of a name ("door", "motion", "lock-alarm", "lock-battery"), if it is one.
  static std::optional<Event> eventNamed(const std::string& name);
  // The linkages that the sensor reports of the events and readings so far have run, in
  // order (taken once).
  std::vector<DemoRun> takeLinkageRuns();

  // Runs every device and group timer and every enabled scene timer whose day and time fall
  // after `after` up to `upTo` (local time), each once, in the order of their times.
  std::vector<DemoRun> runTimers(LocalTime after, LocalTime upTo);

  // The learned code the transponder answers a learning request with (112 bytes: a short
  // remote key of eleven bits sent twice, in the transponder's packed form).
  static Bytes learnedCode();
  // The infrared codes the application sent through the transponder, in order (the two
  // pieces of a long code joined).
  const std::vector<Bytes>& transmitted() const { return transmitted_; }
  const std::vector<DemoTimer>& timers() const { return timers_; }
  const std::vector<DemoTask>& tasks() const { return tasks_; }
  const std::vector<DemoIRCode>& irCodes() const { return irCodes_; }
  const std::string& managerPassword() const { return managerPassword_; }
  // The firmware version the gateway information reports (five characters).
  const std::string& firmwareVersion() const { return version_; }
  void setFirmwareVersion(std::string version) { version_ = std::move(version); }
  bool doorOpen() const { return doorOpen_; }
  // The nine-button custom device and the infrared transponder.
  std::uint32_t customDeviceUid() const;
  std::uint32_t transponderUid() const;

  // Gives every name of the household (devices, groups, scenes, tasks, stored infrared codes)
  // the one `rename` makes of it, as if the user had renamed each (the roles keep their uids).
  void renameAll(const std::function<std::string(const std::string&)>& rename);

  const std::vector<DemoDevice>& devices() const { return devices_; }
  const std::vector<DemoGroup>& groups() const { return groups_; }
  const std::vector<DemoScene>& scenes() const { return scenes_; }
  const DemoDevice* device(std::uint32_t uid) const;
  // The reading a sensor's device record carries, as the application keeps it (0 for a device
  // that is no sensor).
  std::uint32_t sensorData(const DemoDevice& d) const;
  // The thermometer's uid (for the cloud history the demo serves).
  std::uint32_t thermometerUid() const;
  // The front door lock's uid (its records in the cloud).
  std::uint32_t lockUid() const;

  // Reply records, as the gateway writes them (a sensor's record carries its last reading).
  static Bytes deviceRecord(const DemoDevice& d, std::uint32_t sensorData = 0);
  static Bytes valueRecord(std::uint8_t code, std::uint32_t uid, std::uint8_t value);
  // An attribute report of one attribute: a number of the data type, or (type 0x42) a
  // character string of `text` bytes.
  static Bytes attributeReport(const DemoDevice& d, std::uint16_t cluster, std::uint16_t attribute, std::uint8_t type,
                               std::uint32_t value, const Bytes& text = {});

 private:
  DemoDevice* find(std::uint32_t uid);
  DemoGroup* groupNamed(const std::string& name);
  std::vector<Bytes> stateReports(DemoDevice& d, bool withLevel, bool withColour);
  std::vector<Bytes> control(const Bytes& p, std::string& log);
  std::vector<Bytes> membership(const Bytes& p, bool add, std::string& log);
  std::vector<Bytes> groupMembers(const DemoGroup& g) const;
  std::vector<Bytes> sceneMembers(const DemoScene& s) const;
  std::vector<Bytes> sceneCommand(const Bytes& p, std::string& log);
  std::vector<Bytes> timerCommand(const Bytes& p, bool add, std::string& log);
  std::vector<Bytes> taskCommand(const Bytes& p, std::string& log);
  std::vector<Bytes> infrared(const Bytes& p, std::string& log);
  std::vector<Bytes> lockCommand(const Bytes& p, std::string& log);
  std::vector<Bytes> openLock(DemoDevice& lock, const Bytes& p, std::string& log);
  std::vector<Bytes> userString(const Bytes& p, std::string& log);
  Bytes gatewayInfo() const;
  static Bytes sceneRecord(std::uint8_t code, const DemoScene& s);
  static Bytes taskRecord(const DemoTask& t);
  Bytes irCodeRecord(const DemoIRCode& c) const;
  DemoScene* sceneNamed(const std::string& name);
  // Runs a scene: each member takes its stored action; the reports of the members, and the
  // scene's line ("run scene \"name\"") in `log`. False, with nothing changed, when no scene
  // has the id.
  bool runScene(std::uint16_t id, std::vector<Bytes>& out, std::string& log);
  DemoRun runTimer(const DemoTimer& t);
  DemoRun runSceneTimer(const DemoTask& t);
  // A sensor's report of one attribute (a number), with the linkages of the sensor checked
  // against it: the runs of those whose condition it meets wait in linkageRuns_.
  Bytes sensorReport(const DemoDevice& d, std::uint16_t cluster, std::uint16_t attribute, std::uint8_t type,
                     std::int32_t value);
  // The current readings of the sensors whose reports change no notice (the thermometer, the
  // motion sensor): sent after the device list, so that a new login shows them at once.
  std::vector<Bytes> currentReadings(std::string& log) const;

  std::vector<DemoDevice> devices_;
  std::vector<DemoGroup> groups_;
  std::vector<DemoScene> scenes_;
  std::vector<DemoTimer> timers_;
  std::vector<DemoTask> tasks_;
  std::vector<DemoIRCode> irCodes_;
  std::vector<DemoDelayed> delayed_;
  std::vector<DemoRun> linkageRuns_;
  std::vector<Bytes> transmitted_;
  Bytes transmitting_;  // the first piece of a long code
  std::string managerPassword_ = kManagerPassword;
  std::string version_ = kVersion;
  std::uint16_t nextGroupId_ = 3;
  std::uint16_t nextSceneId_ = 4;
  std::uint8_t nextTimerId_ = 3;
  std::uint16_t nextTaskId_ = 3;
  std::uint16_t nextIRCodeId_ = 4;
  unsigned readingTurn_ = 0;
  // The devices that play events and readings, by identity (a delete leaves the others where
  // they are in devices_), with the names they had when the household was made.
  struct Role {
    std::uint32_t uid = 0;
    std::string name;
  };
  Role doorContact_, motionSensor_, thermometer_, lock_, transponder_, customDevice_;
  // The device of a role, or null when it was deleted; then `log` says so.
  const DemoDevice* player(const Role& role, const char* what, std::string& log) const;
  unsigned alarmTurn_ = 0;
  int temperature_ = -450;  // hundredths of a degree: a winter evening outdoors
  std::uint16_t humidity_ = 6200;  // hundredths of a percent
  bool motion_ = false;
  bool doorOpen_ = false;
  bool lockControllable_ = true;
  std::uint8_t lockBattery_ = 160;  // half percents
};

}  // namespace lintel::demo
