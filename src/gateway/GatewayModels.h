// The gateway's model classes: plain value holders that the link builds from replies, the hub
// keeps in its lists and the screens change in place. Objects handed between threads are
// shared through std::shared_ptr; the reader thread lets go of one before the main queue sees it.
//
// Texts from the wire are lintel::gateway::Text: a name whose bytes are not valid UTF-8 is no
// text (std::nullopt), as is a text property nobody has set.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/value.h"

namespace lintel::gateway {
// A text from the wire: none when its bytes were not valid UTF-8 (or nothing set it).
using Text = std::optional<std::string>;
}  // namespace lintel::gateway

// One property: a getter under its own name, a setter under the given name, a private field.
#define LINTEL_MODEL_PROPERTY(Type, name, Setter, initial) \
 public:                                                   \
  const Type& name() const { return name##_; }             \
  void Setter(Type value) { name##_ = std::move(value); }  \
                                                           \
 private:                                                  \
  Type name##_ = initial;

// Declared ahead because the classes below hold each other in vectors of shared_ptr, which can
// name a class before its definition. Code that creates or reads such an object still needs the
// full class.
class TimerInfo;
class TaskDeviceAction;
class DeviceInfo;
class SenceData;
class TaskTimerAction;

// The device uid: endpoint << 16 | short address.
constexpr std::uint32_t deviceUid(std::uint16_t shortAddress, std::uint8_t endpoint) {
  // The shift binds tighter than the |, so the address fills the low 16 bits and the endpoint bits
  // 16 to 23; the top byte stays 0. Endpoint 1 at address 0x1234 gives 0x00011234. Two endpoints
  // of one device share the low half, so compare the whole uid to tell them apart.
  return static_cast<std::uint32_t>(endpoint) << 16 | shortAddress;
}

// One ZigBee device endpoint.
class DeviceInfo {
 public:
  using IEEEAddress = std::array<std::uint8_t, 8>;

  // The 8-byte IEEE address, in the order the gateway sent it; writable in place.
  IEEEAddress& IEEE() { return IEEE_; }
  // The const overload lends the address without a copy, for readers that hold a const device; the
  // reference is good only as long as the device lives.
  const IEEEAddress& IEEE() const { return IEEE_; }
  // Copies all eight bytes in the order given; nothing is swapped or checked here.
  void setIEEE(const IEEEAddress& address) { IEEE_ = address; }

  // Hands out the device's own list: adding or erasing through the reference changes the device at
  // once, and iterators into the list go stale as with any vector. Nothing here locks, so callers
  // must keep to one thread at a time.
  std::vector<std::shared_ptr<TimerInfo>>& timerArray() { return timerArray_; }
  const std::vector<std::shared_ptr<TimerInfo>>& timerArray() const { return timerArray_; }
  // Takes the list by value and moves it in, so a caller that passes a temporary or uses std::move
  // pays for no copy. The old list is dropped as a whole, and a timer in it is freed once no one
  // else holds it.
  void setTimerArray(std::vector<std::shared_ptr<TimerInfo>> timers) { timerArray_ = std::move(timers); }
  // The tasks tied to this device, lent for changes in place under the same terms as the timers. A
  // task object may also sit in another list, and an edit to it then shows in both.
  std::vector<std::shared_ptr<TaskDeviceAction>>& sensorLinkedTaskArray() { return sensorLinkedTaskArray_; }
  const std::vector<std::shared_ptr<TaskDeviceAction>>& sensorLinkedTaskArray() const {
    return sensorLinkedTaskArray_;
  }
  // Replaces the whole list rather than adding to it; an empty vector clears it. Only pointers
  // move, so the task objects stay the same ones.
  void setSensorLinkedTaskArray(std::vector<std::shared_ptr<TaskDeviceAction>> tasks) {
    sensorLinkedTaskArray_ = std::move(tasks);
  }

  // Each property stands alone: setting shortAdr or endPoint does not touch uId, so whoever
  // changes one must set the others to match, with deviceUid() giving the combined value. The
  // getters return references into the object, so a reference kept across a set sees the new
  // value; copy it if the old one is needed. Setters take any value of their type, without a range
  // check.
  LINTEL_MODEL_PROPERTY(lintel::gateway::Text, deviceName, setDeviceName, std::nullopt)
  LINTEL_MODEL_PROPERTY(std::uint8_t, deviceStatus, setDeviceStatus, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, deviceState, setDeviceState, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, deviceLevel, setDeviceLevel, 0)
  LINTEL_MODEL_PROPERTY(std::uint16_t, huesat, setHuesat, 0)
  LINTEL_MODEL_PROPERTY(std::uint16_t, colorTemprtature, setColorTemprtature, 0)
  LINTEL_MODEL_PROPERTY(std::uint32_t, uId, setUId, 0)
  LINTEL_MODEL_PROPERTY(std::uint16_t, shortAdr, setShortAdr, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, endPoint, setEndPoint, 0)
  // The gateway serial bytes of the reply; none when it carried none.
  LINTEL_MODEL_PROPERTY(std::optional<lintel::platform::Data>, deviceSNID, setDeviceSNID, std::nullopt)
  LINTEL_MODEL_PROPERTY(std::uint16_t, deviceId, setDeviceId, 0)
  LINTEL_MODEL_PROPERTY(std::uint16_t, ProfileId, setProfileId, 0)
  LINTEL_MODEL_PROPERTY(lintel::gateway::Text, type, setType, std::string("Unknown Device"))
  LINTEL_MODEL_PROPERTY(std::uint32_t, Sensordata, setSensordata, 0)
  LINTEL_MODEL_PROPERTY(bool, isLastReport_1, setIsLastReport_1, false)
  LINTEL_MODEL_PROPERTY(bool, permitSensorLinkAlert, setPermitSensorLinkAlert, true)
  LINTEL_MODEL_PROPERTY(bool, permitAlert1_H, setPermitAlert1_H, true)
  LINTEL_MODEL_PROPERTY(bool, permitAlert1_L, setPermitAlert1_L, true)
  LINTEL_MODEL_PROPERTY(bool, permitAlert2_H, setPermitAlert2_H, true)
  LINTEL_MODEL_PROPERTY(bool, permitAlert2_L, setPermitAlert2_L, true)
  LINTEL_MODEL_PROPERTY(bool, permitTamperAlert, setPermitTamperAlert, true)
  LINTEL_MODEL_PROPERTY(bool, permitLowEnergyAlert, setPermitLowEnergyAlert, true)
  LINTEL_MODEL_PROPERTY(std::uint16_t, clusterId, setClusterId, 0)
  LINTEL_MODEL_PROPERTY(std::uint16_t, attribID, setAttribID, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, hasColourable, setHasColourable, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, hasDimmable, setHasDimmable, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, hasSwitchable, setHasSwitchable, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, hasThermometer, setHasThermometer, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, hasPowerUsage, setHasPowerUsage, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, hasOutSwitch, setHasOutSwitch, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, hasOutLeveL, setHasOutLeveL, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, hasOutColor, setHasOutColor, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, hasOutScene, setHasOutScene, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, hasOutGroup, setHasOutGroup, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, hasSensor, setHasSensor, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, issmartplug, setIssmartplug, 0)
  LINTEL_MODEL_PROPERTY(std::uint16_t, zoneType, setZoneType, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, smartPlugNumber, setSmartPlugNumber, 0)

 private:
  // The braces zero all eight bytes, so a device whose address was never set reads as all zeros
  // rather than as random memory.
  IEEEAddress IEEE_{};
  // Copying a DeviceInfo copies these pointers, not the timers: both copies then share the same
  // TimerInfo objects, while adding to one copy's list leaves the other's alone.
  std::vector<std::shared_ptr<TimerInfo>> timerArray_;
  std::vector<std::shared_ptr<TaskDeviceAction>> sensorLinkedTaskArray_;
};

// One gateway group.
class GroupInfo {
 public:
  // The members are shared pointers, so a device can be in several groups and in other lists at
  // once. Changing a device's state through the group changes it for every holder; erasing it here
  // only takes it out of this group.
  std::vector<std::shared_ptr<DeviceInfo>>& deviceArray() { return deviceArray_; }
  const std::vector<std::shared_ptr<DeviceInfo>>& deviceArray() const { return deviceArray_; }
  // Replaces the whole membership. Neither duplicates nor null pointers are filtered out, so that
  // is up to the caller.
  void setDeviceArray(std::vector<std::shared_ptr<DeviceInfo>> devices) { deviceArray_ = std::move(devices); }
  std::vector<std::shared_ptr<TimerInfo>>& groupTimerArray() { return groupTimerArray_; }
  const std::vector<std::shared_ptr<TimerInfo>>& groupTimerArray() const { return groupTimerArray_; }
  // Works like setDeviceArray(), for the timers of the group. These belong to the group's own list
  // and are separate from the timerArray() of its member devices.
  void setGroupTimerArray(std::vector<std::shared_ptr<TimerInfo>> timers) { groupTimerArray_ = std::move(timers); }

  // The id starts at 0 and the texts start unset, so check a name for a value before reading it;
  // an unset name differs from an empty one.
  LINTEL_MODEL_PROPERTY(std::uint16_t, groupID, setGroupID, 0)
  LINTEL_MODEL_PROPERTY(lintel::gateway::Text, groupName, setGroupName, std::nullopt)
  LINTEL_MODEL_PROPERTY(lintel::gateway::Text, groupIconPath, setGroupIconPath, std::nullopt)

 private:
  // Shared ownership keeps a device alive while a group still lists it, even after other lists
  // have let it go.
  std::vector<std::shared_ptr<DeviceInfo>> deviceArray_;
  std::vector<std::shared_ptr<TimerInfo>> groupTimerArray_;
};

// One scene member: a device step or an infrared step.
class SenceData {
 public:
  // Overwrites all eight fields in one call, so no value of an earlier step lingers. Four of the
  // arguments are neighbouring bytes, and swapping two of them compiles without complaint, so
  // check the order at the call. Colour and huesat are 8 bits wide here but 16 bits in DeviceInfo:
  // a 16-bit value passed in keeps only its low byte, so 300 arrives as 44.
  void setSenceDataByUID(std::uint32_t uid, std::uint16_t deviceID, std::uint8_t state, std::uint8_t level,
                         std::uint8_t color, std::uint8_t huesat, std::uint16_t IRID, std::uint8_t delayTime) {
    uID_ = uid;
    deviceID_ = deviceID;
    state_ = state;
    level_ = level;
    color_ = color;
    huesat_ = huesat;
    IRID_ = IRID;
    delayTime_ = delayTime;
  }

  // A new member has all fields 0 until set. The setters change one field each, and uID and
  // deviceID are not derived from one another.
  LINTEL_MODEL_PROPERTY(std::uint32_t, uID, setUID, 0)
  LINTEL_MODEL_PROPERTY(std::uint16_t, deviceID, setDeviceID, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, state, setState, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, level, setLevel, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, color, setColor, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, huesat, setHuesat, 0)
  LINTEL_MODEL_PROPERTY(std::uint16_t, IRID, setIRID, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, delayTime, setDelayTime, 0)
};

// One gateway scene.
class SenceInfo {
 public:
  // The members of the scene in list order, lent for changes in place. Adding or erasing here does
  // not update deviceNum, which is a separate number.
  std::vector<std::shared_ptr<SenceData>>& senceDatas() { return senceDatas_; }
  const std::vector<std::shared_ptr<SenceData>>& senceDatas() const { return senceDatas_; }
  void setSenceDatas(std::vector<std::shared_ptr<SenceData>> members) { senceDatas_ = std::move(members); }
  std::vector<std::shared_ptr<TaskTimerAction>>& sceneTimerTaskArray() { return sceneTimerTaskArray_; }
  const std::vector<std::shared_ptr<TaskTimerAction>>& sceneTimerTaskArray() const { return sceneTimerTaskArray_; }
  // Swaps in a whole new list of timed tasks; those in the old one live on only where someone else
  // still holds them.
  void setSceneTimerTaskArray(std::vector<std::shared_ptr<TaskTimerAction>> tasks) {
    sceneTimerTaskArray_ = std::move(tasks);
  }

  // deviceNum holds what was last set and may differ from senceDatas().size(), so loop over the
  // list by its own size. A scene starts with taskenable false.
  LINTEL_MODEL_PROPERTY(std::uint16_t, senceID, setSenceID, 0)
  LINTEL_MODEL_PROPERTY(lintel::gateway::Text, senceName, setSenceName, std::nullopt)
  LINTEL_MODEL_PROPERTY(std::uint8_t, deviceNum, setDeviceNum, 0)
  LINTEL_MODEL_PROPERTY(bool, taskenable, setTaskenable, false)

 private:
  std::vector<std::shared_ptr<SenceData>> senceDatas_;
  // TaskTimerAction is only declared at this point and defined further down, which is enough for a
  // vector of shared pointers.
  std::vector<std::shared_ptr<TaskTimerAction>> sceneTimerTaskArray_;
};

// One gateway timer. `device` is a device uid, or a group id for address mode 1.
class TimerInfo {
 public:
  // Asked for by name because the constructor below would otherwise suppress it; every field then
  // starts at the initial value given in its property.
  TimerInfo() = default;
  // Sets everything but `timerID`, which stays 0.
  TimerInfo(std::uint8_t timerType, std::uint8_t addrMode, std::uint32_t theID, std::uint8_t workMode,
            std::uint8_t h, std::uint8_t m, std::uint8_t s, std::uint8_t data1, std::uint8_t data2)
      : taskType_(timerType), addrMode_(addrMode), device_(theID), workMode_(workMode), h_(h), m_(m), s_(s),
        data1_(data1), data2_(data2) {}

  // How to read device depends on addrMode, so change the two together: with mode 1, device 5
  // means group 5, otherwise it is a uid. Hour, minute and second are plain bytes, and a value
  // such as 75 is stored as it is.
  LINTEL_MODEL_PROPERTY(std::uint8_t, taskType, setTaskType, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, addrMode, setAddrMode, 0)
  LINTEL_MODEL_PROPERTY(std::uint32_t, device, setDevice, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, workMode, setWorkMode, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, h, setH, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, m, setM, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, s, setS, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, data1, setData1, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, data2, setData2, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, timerID, setTimerID, 0)
};

// A task summary from the task list: type 1 time-triggered, 2 scene-triggered, 3 device condition.
class TaskInfo {
  // The class needs no "public:" of its own, as each property opens its own public part and ends
  // in a private one. A fresh summary has taskType 0, which is none of the three types above.
  LINTEL_MODEL_PROPERTY(std::uint16_t, taskID, setTaskID, 0)
  LINTEL_MODEL_PROPERTY(lintel::gateway::Text, taskName, setTaskName, std::nullopt)
  LINTEL_MODEL_PROPERTY(std::uint8_t, taskType, setTaskType, 0)
};

// A time-triggered task.
class TaskTimerAction {
  // Carries no task id, so the code that holds it must remember which TaskInfo it belongs to. It
  // starts disabled; set taskenable explicitly when building one by hand.
  LINTEL_MODEL_PROPERTY(lintel::gateway::Text, taskName, setTaskName, std::nullopt)
  LINTEL_MODEL_PROPERTY(std::uint8_t, workMode, setWorkMode, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, hour, setHour, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, minute, setMinute, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, second, setSecond, 0)
  LINTEL_MODEL_PROPERTY(bool, taskenable, setTaskenable, false)
  LINTEL_MODEL_PROPERTY(std::uint16_t, executeSceneID, setExecuteSceneID, 0)
};

// A device-condition task.
class TaskDeviceAction {
 public:
  // A task built this way starts disabled, while the constructor below enables it. Code that fills
  // one in field by field must call setTaskenable(true) itself if the task is to run.
  TaskDeviceAction() = default;
  // Sets the nine fields and enables the task.
  TaskDeviceAction(std::uint32_t uid, std::uint16_t deviceID, std::uint8_t condition1, std::uint32_t data1,
                   std::uint8_t condition2, std::uint32_t data2, std::uint16_t executeSceneID, lintel::gateway::Text taskName,
                   bool isAlarm)
      : uID_(uid), deviceID_(deviceID), condition1_(condition1), data1_(data1), condition2_(condition2),
        data2_(data2), executeSceneID_(executeSceneID), taskName_(std::move(taskName)), isAlarm_(isAlarm),
        taskenable_(true) {}

  // The two conditions each pair a code with a 32-bit value, condition1 with data1 and condition2
  // with data2; set both halves of a pair together.
  LINTEL_MODEL_PROPERTY(std::uint32_t, uID, setUID, 0)
  LINTEL_MODEL_PROPERTY(std::uint16_t, deviceID, setDeviceID, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, condition1, setCondition1, 0)
  LINTEL_MODEL_PROPERTY(std::uint32_t, data1, setData1, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, condition2, setCondition2, 0)
  LINTEL_MODEL_PROPERTY(std::uint32_t, data2, setData2, 0)
  LINTEL_MODEL_PROPERTY(std::uint16_t, executeSceneID, setExecuteSceneID, 0)
  LINTEL_MODEL_PROPERTY(lintel::gateway::Text, taskName, setTaskName, std::nullopt)
  LINTEL_MODEL_PROPERTY(bool, isAlarm, setIsAlarm, false)
  LINTEL_MODEL_PROPERTY(bool, taskenable, setTaskenable, false)
};

// A scene-triggered task.
class TaskSceneLinkInfo {
 public:
  TaskSceneLinkInfo() = default;
  // The scene that triggers comes before the scene to run. Both are 16-bit ids, so swapping them
  // compiles and turns the link round.
  TaskSceneLinkInfo(lintel::gateway::Text taskName, std::uint16_t conditionSceneID, std::uint16_t executeSceneID, bool taskEnable)
      : taskName_(std::move(taskName)), conditionSceneID_(conditionSceneID), execteSceneID_(executeSceneID),
        taskenable_(taskEnable) {}

  // The scene to run is spelled execteSceneID here, unlike executeSceneID in the other task
  // classes, so code shared between them as a template would not find it.
  LINTEL_MODEL_PROPERTY(lintel::gateway::Text, taskName, setTaskName, std::nullopt)
  LINTEL_MODEL_PROPERTY(std::uint16_t, conditionSceneID, setConditionSceneID, 0)
  LINTEL_MODEL_PROPERTY(std::uint16_t, execteSceneID, setExecteSceneID, 0)
  LINTEL_MODEL_PROPERTY(bool, taskenable, setTaskenable, false)
};

// An infrared code stored in the gateway, on the transponder `deviceUID`.
class IRDataInfo {
 public:
  IRDataInfo() = default;
  // The members are initialised in the order they are declared, not in the order of the
  // parameters; the name is moved in last of its uses.
  IRDataInfo(std::uint32_t deviceUID, std::uint16_t IRDataID, lintel::gateway::Text IRName)
      : IRDataID_(IRDataID), IRDataName_(std::move(IRName)), deviceUID_(deviceUID) {}

  // IRDataID is as wide as the IRID of a scene member, and deviceUID as wide as a full device uid,
  // so neither is cut when passed along.
  LINTEL_MODEL_PROPERTY(std::uint16_t, IRDataID, setIRDataID, 0)
  LINTEL_MODEL_PROPERTY(lintel::gateway::Text, IRDataName, setIRDataName, std::nullopt)
  LINTEL_MODEL_PROPERTY(std::uint32_t, deviceUID, setDeviceUID, 0)
};

// The ZigBee network.
class ZigBeeInfo {
  // An unset zigbeeExpan is not the same as an empty one: test for a value first, then look at its
  // length.
  LINTEL_MODEL_PROPERTY(std::uint16_t, zigbeePanID, setZigbeePanID, 0)
  LINTEL_MODEL_PROPERTY(std::optional<lintel::platform::Data>, zigbeeExpan, setZigbeeExpan, std::nullopt)
  LINTEL_MODEL_PROPERTY(std::uint8_t, zigbeeChannel, setZigbeeChannel, 0)
  LINTEL_MODEL_PROPERTY(lintel::gateway::Text, zigbeeVersion, setZigbeeVersion, std::nullopt)
};

// The gateway. `gatewaySnid` is its serial as eight lowercase hex digits, highest byte first.
class GatewayInfo {
  // The sums are single bytes set from outside, with 255 as the most they can hold; they are not
  // counted from any list here, so they do not follow when a list changes.
  LINTEL_MODEL_PROPERTY(lintel::gateway::Text, gatewayVersion, setGatewayVersion, std::nullopt)
  LINTEL_MODEL_PROPERTY(lintel::gateway::Text, gatewaySnid, setGatewaySnid, std::nullopt)
  LINTEL_MODEL_PROPERTY(lintel::gateway::Text, userName, setUserName, std::nullopt)
  LINTEL_MODEL_PROPERTY(lintel::gateway::Text, passWord, setPassWord, std::nullopt)
  LINTEL_MODEL_PROPERTY(std::uint8_t, deviceSum, setDeviceSum, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, groupSum, setGroupSum, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, sceneSum, setSceneSum, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, timerSum, setTimerSum, 0)
  LINTEL_MODEL_PROPERTY(std::uint8_t, taskSum, setTaskSum, 0)
};

#undef LINTEL_MODEL_PROPERTY
