// The gateway link's delegate: one optional operation per kind of gateway reply. Every
// operation has an empty default body; a delegate overrides what it takes and says so through
// implements(): the link builds and delivers nothing for an operation that is not implemented.
//
// Threads: every operation is called on the main queue, except iOSSDK_ZigBeeInfo,
// iOSSDK_GetDeviceColorTemperature, iOSSDK_GetDeviceReceiveRSSI and iOSSDK_GetEffectiveDefense,
// which the link's reader thread calls directly (see operationRunsOnReaderThread).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "gateway/GatewayModels.h"
#include "platform/value.h"

class JNIOperatingDelegate {
 public:
  // The operations, in declaration order.
  enum class Operation : std::uint8_t {
    GatewayInfo,
    ZigBeeInfo,
    NormalResponseType,
    GetUserString,
    GetASence,
    GetSenceMembers,  // iOSSDK_Get
    GetAGroup,
    RenameGroup,
    GetGroupMembersForGroup,
    GetANewDevice,
    GetDeviceState,
    GetDeviceLevel,
    GetDeviceHue,
    GetDeviceSat,
    GetDeviceColorTemperature,
    GetDeviceReceiveRSSI,
    GetBindRecordID,
    GetDeviceInformation,
    GetIRDataWithInfo,
    GetIRstudyData,
    GetATimerInfo,
    GetTheSensorUpdatedDataByUid,
    GetNewTask,
    GetTimerTasksDetails,
    GetDeviceTaskDetails,
    GetSceneTaskDetails,
    LostConnect,
    AddDefense,
    DeleteDefense,
    MakeDefense,
    GetBriefInfoOfDefense,
    GetDefenseDetailInfoForDefense,
    ChangeDefenseName,
    GetEffectiveDefense,
  };
  static constexpr int kOperationCount = 34;

  // A set of operations, for delegates that keep their answer to implements() in one place.
  class Operations {
   public:
    constexpr Operations() = default;
    constexpr Operations(std::initializer_list<Operation> ops) {
      for (Operation op : ops) bits_ |= bit(op);
    }
    static constexpr Operations all() {
      Operations o;
      o.bits_ = (std::uint64_t{1} << kOperationCount) - 1;
      return o;
    }
    constexpr bool contains(Operation op) const { return (bits_ & bit(op)) != 0; }

   private:
    static constexpr std::uint64_t bit(Operation op) { return std::uint64_t{1} << static_cast<unsigned>(op); }
    std::uint64_t bits_ = 0;
  };

  virtual ~JNIOperatingDelegate() = default;

  // Whether this delegate takes `op`. The default takes nothing; a delegate that overrides an
  // operation names it here.
  virtual bool implements(Operation op) const {
    (void)op;
    return false;
  }

  // 1. Gateway information (also the answer to the heartbeat).
  virtual void iOSSDK_GatewayInfo(std::shared_ptr<GatewayInfo> info) { (void)info; }
  // 2. The ZigBee network. Reader thread.
  virtual void iOSSDK_ZigBeeInfo(std::shared_ptr<ZigBeeInfo> info) { (void)info; }
  // 3. A generic reply: type 3 with {"uid", "name"}, or a status byte as the type and no data.
  virtual void iOSSDK_NormalResponseType(std::uint8_t type, const std::optional<lintel::platform::Dictionary>& data) {
    (void)type, (void)data;
  }
  // 4. A user string.
  virtual void iOSSDK_GetUserString(const lintel::gateway::Text& text) { (void)text; }
  // 5. A scene.
  virtual void iOSSDK_GetASence(std::shared_ptr<SenceInfo> sence) { (void)sence; }
  // 6. The members of a scene: their count, the scene id, one SenceData per member.
  virtual void iOSSDK_Get(std::int32_t count, std::uint16_t SenceMembersForSenceBySenceID,
                          const std::vector<std::shared_ptr<SenceData>>& andDevices) {
    (void)count, (void)SenceMembersForSenceBySenceID, (void)andDevices;
  }
  // 7. A group.
  virtual void iOSSDK_GetAGroup(std::shared_ptr<GroupInfo> group) { (void)group; }
  // 8. A group was renamed.
  virtual void iOSSDK_RenameGroup(std::uint16_t groupID, const lintel::gateway::Text& name) { (void)groupID, (void)name; }
  // 9. The member uids of a group.
  virtual void iOSSDK_GetGroupMembersForGroup(std::uint16_t groupID, const std::vector<std::uint32_t>& byDeviceUIDs,
                                              std::int32_t count) {
    (void)groupID, (void)byDeviceUIDs, (void)count;
  }
  // 10. A device.
  virtual void iOSSDK_GetANewDevice(std::shared_ptr<DeviceInfo> device) { (void)device; }
  // 11-14. A device's state, level, hue or saturation.
  virtual void iOSSDK_GetDeviceState(std::uint8_t state, std::uint32_t byDeviceUid) { (void)state, (void)byDeviceUid; }
  virtual void iOSSDK_GetDeviceLevel(std::uint8_t level, std::uint32_t byDeviceUid) { (void)level, (void)byDeviceUid; }
  virtual void iOSSDK_GetDeviceHue(std::uint8_t hue, std::uint32_t byDeviceUid) { (void)hue, (void)byDeviceUid; }
  virtual void iOSSDK_GetDeviceSat(std::uint8_t sat, std::uint32_t byDeviceUid) { (void)sat, (void)byDeviceUid; }
  // 15. A device's colour temperature. Reader thread.
  virtual void iOSSDK_GetDeviceColorTemperature(std::uint16_t temperature, std::uint32_t byDeviceUid) {
    (void)temperature, (void)byDeviceUid;
  }
  // 16. A device's signal strengths and parent route address. Reader thread.
  virtual void iOSSDK_GetDeviceReceiveRSSI(std::int64_t receive, std::int64_t sendRSSI, std::uint16_t superRouteAddr,
                                           std::uint32_t byDeviceUid) {
    (void)receive, (void)sendRSSI, (void)superRouteAddr, (void)byDeviceUid;
  }
  // 17. A binding record: {"type": 1, "data": scene id} or {"type": 2, "data": [target uids]}.
  virtual void iOSSDK_GetBindRecordID(std::uint8_t recordID, std::uint32_t sourceUID,
                                      const lintel::platform::Dictionary& recordInfo) {
    (void)recordID, (void)sourceUID, (void)recordInfo;
  }
  // 18. One piece of device information.
  virtual void iOSSDK_GetDeviceInformation(std::uint32_t uid, std::uint8_t type, std::uint32_t data) {
    (void)uid, (void)type, (void)data;
  }
  // 19. An infrared code stored in the gateway.
  virtual void iOSSDK_GetIRDataWithInfo(std::shared_ptr<IRDataInfo> info) { (void)info; }
  // 20. A piece of a learned infrared code.
  virtual void iOSSDK_GetIRstudyData(std::int32_t totalLength, std::int32_t IRCurLen, const lintel::platform::Data& IRData) {
    (void)totalLength, (void)IRCurLen, (void)IRData;
  }
  // 21. A gateway timer.
  virtual void iOSSDK_GetATimerInfo(std::shared_ptr<TimerInfo> timer) { (void)timer; }
  // 22. One sensor attribute: {"number": signed value} or {"data": length byte and characters}.
  virtual void iOSSDK_GetTheSensorUpdatedDataByUid(std::uint32_t uid, const lintel::platform::Dictionary& andTheSensorData,
                                                   std::uint16_t clusterID, std::uint16_t attribID) {
    (void)uid, (void)andTheSensorData, (void)clusterID, (void)attribID;
  }
  // 23. A task summary.
  virtual void iOSSDK_GetNewTask(std::shared_ptr<TaskInfo> task) { (void)task; }
  // 24-26. Task details by kind.
  virtual void iOSSDK_GetTimerTasksDetails(std::shared_ptr<TaskTimerAction> task) { (void)task; }
  virtual void iOSSDK_GetDeviceTaskDetails(std::shared_ptr<TaskDeviceAction> task) { (void)task; }
  virtual void iOSSDK_GetSceneTaskDetails(std::shared_ptr<TaskSceneLinkInfo> task) { (void)task; }
  // 27. The link was lost and the reconnect attempts gave up. Nothing is built for it: the
  // link sends it to any delegate, whether implements() names it or not.
  virtual void iOSSDK_LostConnect() {}
  // 28-34. Defence areas.
  virtual void iOSSDK_AddDefense(std::uint8_t area, bool success, bool effective, const std::vector<std::uint8_t>& taskIDs,
                                 const lintel::gateway::Text& name) {
    (void)area, (void)success, (void)effective, (void)taskIDs, (void)name;
  }
  virtual void iOSSDK_DeleteDefense(std::uint8_t area, std::uint8_t taskCount, const std::vector<std::uint8_t>& taskIDs,
                                    bool success) {
    (void)area, (void)taskCount, (void)taskIDs, (void)success;
  }
  virtual void iOSSDK_MakeDefense(std::uint8_t area, bool effective, bool success) {
    (void)area, (void)effective, (void)success;
  }
  virtual void iOSSDK_GetBriefInfoOfDefense(std::uint8_t area, bool effective, const lintel::gateway::Text& name) {
    (void)area, (void)effective, (void)name;
  }
  // `tasks`: one {"taskid": id, "enable": bool} per task of the area.
  virtual void iOSSDK_GetDefenseDetailInfoForDefense(std::uint8_t area, bool effective, const lintel::gateway::Text& name,
                                                     const lintel::platform::Array& tasks) {
    (void)area, (void)effective, (void)name, (void)tasks;
  }
  virtual void iOSSDK_ChangeDefenseName(std::uint8_t area, const lintel::gateway::Text& newName, bool success) {
    (void)area, (void)newName, (void)success;
  }
  // 34. The effective defence area. Reader thread.
  virtual void iOSSDK_GetEffectiveDefense(std::uint8_t area, bool effective, const lintel::gateway::Text& name) {
    (void)area, (void)effective, (void)name;
  }
};

// True for the four operations that the reader thread calls directly.
constexpr bool operationRunsOnReaderThread(JNIOperatingDelegate::Operation op) {
  using Op = JNIOperatingDelegate::Operation;
  return op == Op::ZigBeeInfo || op == Op::GetDeviceColorTemperature || op == Op::GetDeviceReceiveRSSI ||
         op == Op::GetEffectiveDefense;
}
