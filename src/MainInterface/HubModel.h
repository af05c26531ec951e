// The hub's shared lists: every device of the connected gateway (all, and by category), its
// groups, scenes, tasks and stored infrared codes, the per-device extra records and badge
// counts. Screens read them through the hub and change the model objects in place.
//
// The lists belong to the main thread: they are changed and read there only. Work on another
// thread takes a copy on the main thread first.
//
// The rules here keep each list free of doubles, so a repeated load refreshes in place: a
// known device (by uid), scene (by id), group (by id), timer (by id), task (by id and name),
// task detail (by name) or infrared code (by id) is replaced, updated or skipped.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gateway/GatewayModels.h"

// One record per newly reported device.
class DeviceExtrInfo {
 public:
  const std::shared_ptr<DeviceInfo>& device() const { return device_; }
  void setDevice(std::shared_ptr<DeviceInfo> device) { device_ = std::move(device); }
  std::int64_t batteryPower() const { return batteryPower_; }
  void setBatteryPower(std::int64_t value) { batteryPower_ = value; }

 private:
  std::shared_ptr<DeviceInfo> device_;
  std::int64_t batteryPower_ = 0;
};

// The categories of typedDeviceArray, by ZigBee device id.
enum DeviceCategory : int {
  kCategoryLights = 0,
  kCategorySockets = 1,
  kCategoryCurtains = 2,
  kCategorySensors = 3,
  kCategorySwitches = 4,
  kCategoryDoorLocks = 5,
  kCategoryOthers = 6,
};
constexpr int kDeviceCategoryCount = 7;

class HubModel {
 public:
  using Devices = std::vector<std::shared_ptr<DeviceInfo>>;

  static DeviceCategory categoryOf(std::uint16_t deviceId);

  // --- the lists ---------------------------------------------------------------------------
  Devices& allTheDevicesArray() { return devices_; }
  const Devices& allTheDevicesArray() const { return devices_; }
  std::array<Devices, kDeviceCategoryCount>& typedDeviceArray() { return typed_; }
  const std::array<Devices, kDeviceCategoryCount>& typedDeviceArray() const { return typed_; }
  std::vector<std::shared_ptr<GroupInfo>>& allTheGroupsArray() { return groups_; }
  const std::vector<std::shared_ptr<GroupInfo>>& allTheGroupsArray() const { return groups_; }
  std::vector<std::shared_ptr<SenceInfo>>& allTheSencesArray() { return scenes_; }
  const std::vector<std::shared_ptr<SenceInfo>>& allTheSencesArray() const { return scenes_; }
  std::vector<std::shared_ptr<TaskInfo>>& alltheTasksArray() { return tasks_; }
  const std::vector<std::shared_ptr<TaskInfo>>& alltheTasksArray() const { return tasks_; }
  std::vector<std::shared_ptr<IRDataInfo>>& allTheIRDataArray() { return irData_; }
  const std::vector<std::shared_ptr<IRDataInfo>>& allTheIRDataArray() const { return irData_; }
  // Key: the device uid as "%d"; value: the count of unseen events as decimal text.
  std::map<std::string, std::string>& deviceBadgeNumDictinary() { return badges_; }
  const std::map<std::string, std::string>& deviceBadgeNumDictinary() const { return badges_; }
  std::vector<std::shared_ptr<DeviceExtrInfo>>& deviceExtraInfoArray() { return extra_; }
  const std::vector<std::shared_ptr<DeviceExtrInfo>>& deviceExtraInfoArray() const { return extra_; }

  // Empties every list, the infrared codes and the badge counts included.
  void clear();

  // --- look-ups ------------------------------------------------------------------------------
  // The first device of the list with that uid. A state report looks its device up here, so
  // the look-up goes through an index of the list's places by uid rather than along the list;
  // the list can be changed in place through allTheDevicesArray(), so a place is checked
  // against the list before it is trusted, and the index is made again when the list shows a
  // device the index does not (a uid that no device has costs one pass along the list).
  std::shared_ptr<DeviceInfo> deviceByUid(std::uint32_t uid) const;
  std::shared_ptr<GroupInfo> groupById(std::uint16_t groupID) const;
  // A gateway scene with that id (the two built-in scenes are not gateway scenes).
  std::shared_ptr<SenceInfo> sceneById(std::uint16_t senceID) const;
  // True for the built-in all-on and all-off scenes (entries 0 and 1 of the scene list).
  bool isBuiltInScene(const SenceInfo* scene) const;

  // --- the rules of the reports -------------------------------------------------------------
  struct DeviceUpdate {
    std::shared_ptr<DeviceInfo> device;  // the one model object of the device
    bool isNew = false;
    bool zoneTypeChanged = false;
    bool lowEnergy = false;  // bit 0x80 of a known device's new state
    bool shownChanged = false;  // a known device's status (online) or state changed
  };
  // A device report: updates a known device in place (status, state, zone type) or adds a new
  // one to the lists, named by `typeName` (called once the multi-way switch count is set).
  DeviceUpdate addOrUpdateDevice(std::shared_ptr<DeviceInfo> reported,
                                 const std::function<std::string(const DeviceInfo&)>& typeName);
  // A scene report; the first report fills in the two built-in scenes with these names. True
  // when the scene was added.
  bool addScene(std::shared_ptr<SenceInfo> scene, const std::string& allOnName, const std::string& allOffName);
  // Members of a scene: the first `count`, one per uid except for infrared steps (0x0161).
  // False when no scene has the id.
  bool setSceneMembers(std::int32_t count, std::uint16_t senceID, const std::vector<std::shared_ptr<SenceData>>& members);
  // A group report: a new id is inserted in id order; a known id takes the new name in place.
  // True when the list changed.
  bool addGroup(std::shared_ptr<GroupInfo> group);
  // Members of a group: the known devices among the first `count` uids, each once. False
  // when no group has the id.
  bool setGroupMembers(std::uint16_t groupID, const std::vector<std::uint32_t>& uids, std::int32_t count);
  // A timer of a group (address mode 1) or a device (mode 2). False when it was not stored.
  bool storeTimer(const std::shared_ptr<TimerInfo>& timer);
  void addTask(std::shared_ptr<TaskInfo> task);
  // False when no scene or device matches.
  bool storeTimerTaskDetail(const std::shared_ptr<TaskTimerAction>& detail);
  std::shared_ptr<DeviceInfo> storeDeviceTaskDetail(const std::shared_ptr<TaskDeviceAction>& detail);
  // An infrared code stored in the gateway, kept in ascending id.
  void storeIRData(std::shared_ptr<IRDataInfo> entry);
  // Adds 1 to a device's badge count.
  void addBadge(std::uint32_t uid);

 private:
  Devices devices_;
  std::array<Devices, kDeviceCategoryCount> typed_;
  std::vector<std::shared_ptr<GroupInfo>> groups_;
  std::vector<std::shared_ptr<SenceInfo>> scenes_;
  std::shared_ptr<SenceInfo> allOn_, allOff_;
  std::vector<std::shared_ptr<TaskInfo>> tasks_;
  std::vector<std::shared_ptr<IRDataInfo>> irData_;
  std::map<std::string, std::string> badges_;
  std::vector<std::shared_ptr<DeviceExtrInfo>> extra_;
  mutable std::unordered_map<std::uint32_t, std::size_t> placeByUid_;  // of devices_, see deviceByUid
};
