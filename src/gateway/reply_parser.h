// The gateway's reply records and their parser.
//
// A reply record is a code byte, a length byte L and L data bytes; multi-byte fields are
// little-endian. The parser turns whole records into replies (one value type per delegate
// operation) and hands them to a ReplySink; it never reads outside the bytes it is given nor
// outside a record's own L + 2 bytes. A record whose fields do not fit its length is dropped
// with a log line; parsing goes on at the next record. The parser asks the sink first and builds
// nothing for an operation the sink does not take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "gateway/GatewayModels.h"
#include "gateway/JNIOperatingDelegate.h"
#include "platform/value.h"

namespace lintel::gateway {

using Operation = JNIOperatingDelegate::Operation;

// One reply per delegate operation (iOSSDK_LostConnect has none: no record causes it).
struct GatewayInfoReply {
  std::shared_ptr<GatewayInfo> info;
  static Operation operation() { return Operation::GatewayInfo; }
};
struct ZigBeeInfoReply {
  std::shared_ptr<ZigBeeInfo> info;
  static Operation operation() { return Operation::ZigBeeInfo; }
};
struct NormalResponseReply {
  std::uint8_t type = 0;
  std::optional<platform::Dictionary> data;
  static Operation operation() { return Operation::NormalResponseType; }
};
struct UserStringReply {
  Text text;
  static Operation operation() { return Operation::GetUserString; }
};
struct SenceReply {
  std::shared_ptr<SenceInfo> sence;
  static Operation operation() { return Operation::GetASence; }
};
struct SenceMembersReply {
  std::int32_t count = 0;
  std::uint16_t senceID = 0;
  std::vector<std::shared_ptr<SenceData>> devices;
  static Operation operation() { return Operation::GetSenceMembers; }
};
struct GroupReply {
  std::shared_ptr<GroupInfo> group;
  static Operation operation() { return Operation::GetAGroup; }
};
struct RenameGroupReply {
  std::uint16_t groupID = 0;
  Text name;
  static Operation operation() { return Operation::RenameGroup; }
};
struct GroupMembersReply {
  std::uint16_t groupID = 0;
  std::vector<std::uint32_t> uids;
  std::int32_t count = 0;
  static Operation operation() { return Operation::GetGroupMembersForGroup; }
};
struct DeviceReply {
  std::shared_ptr<DeviceInfo> device;
  static Operation operation() { return Operation::GetANewDevice; }
};
// State, level, hue or saturation of a device (the operation tells which).
struct DeviceValueReply {
  Operation op = Operation::GetDeviceState;
  std::uint8_t value = 0;
  std::uint32_t uid = 0;
  Operation operation() const { return op; }
};
struct ColorTemperatureReply {
  std::uint16_t temperature = 0;
  std::uint32_t uid = 0;
  static Operation operation() { return Operation::GetDeviceColorTemperature; }
};
struct RSSIReply {
  std::int64_t receive = 0;
  std::int64_t send = 0;
  std::uint16_t parentAddress = 0;
  std::uint32_t uid = 0;
  static Operation operation() { return Operation::GetDeviceReceiveRSSI; }
};
struct BindRecordReply {
  std::uint8_t recordID = 0;
  std::uint32_t sourceUID = 0;
  platform::Dictionary recordInfo;
  static Operation operation() { return Operation::GetBindRecordID; }
};
struct DeviceInformationReply {
  std::uint32_t uid = 0;
  std::uint8_t type = 0;
  std::uint32_t data = 0;
  static Operation operation() { return Operation::GetDeviceInformation; }
};
struct IRDataReply {
  std::shared_ptr<IRDataInfo> info;
  static Operation operation() { return Operation::GetIRDataWithInfo; }
};
struct IRStudyReply {
  std::int32_t totalLength = 0;
  std::int32_t pieceLength = 0;
  platform::Data data;
  static Operation operation() { return Operation::GetIRstudyData; }
};
struct TimerReply {
  std::shared_ptr<TimerInfo> timer;
  static Operation operation() { return Operation::GetATimerInfo; }
};
struct SensorDataReply {
  std::uint32_t uid = 0;
  platform::Dictionary data;
  std::uint16_t clusterID = 0;
  std::uint16_t attribID = 0;
  static Operation operation() { return Operation::GetTheSensorUpdatedDataByUid; }
};
struct TaskReply {
  std::shared_ptr<TaskInfo> task;
  static Operation operation() { return Operation::GetNewTask; }
};
struct TimerTaskReply {
  std::shared_ptr<TaskTimerAction> task;
  static Operation operation() { return Operation::GetTimerTasksDetails; }
};
struct DeviceTaskReply {
  std::shared_ptr<TaskDeviceAction> task;
  static Operation operation() { return Operation::GetDeviceTaskDetails; }
};
struct SceneTaskReply {
  std::shared_ptr<TaskSceneLinkInfo> task;
  static Operation operation() { return Operation::GetSceneTaskDetails; }
};
struct AddDefenseReply {
  std::uint8_t area = 0;
  bool success = false;
  bool effective = false;
  std::vector<std::uint8_t> taskIDs;
  Text name;
  static Operation operation() { return Operation::AddDefense; }
};
struct DeleteDefenseReply {
  std::uint8_t area = 0;
  std::uint8_t taskCount = 0;
  std::vector<std::uint8_t> taskIDs;
  bool success = false;
  static Operation operation() { return Operation::DeleteDefense; }
};
struct MakeDefenseReply {
  std::uint8_t area = 0;
  bool effective = false;
  bool success = false;
  static Operation operation() { return Operation::MakeDefense; }
};
struct DefenseBriefReply {
  std::uint8_t area = 0;
  bool effective = false;
  Text name;
  static Operation operation() { return Operation::GetBriefInfoOfDefense; }
};
struct DefenseDetailReply {
  std::uint8_t area = 0;
  bool effective = false;
  Text name;
  platform::Array tasks;  // {"taskid": number, "enable": bool}
  static Operation operation() { return Operation::GetDefenseDetailInfoForDefense; }
};
struct DefenseNameReply {
  std::uint8_t area = 0;
  Text name;
  bool success = false;
  static Operation operation() { return Operation::ChangeDefenseName; }
};
struct EffectiveDefenseReply {
  std::uint8_t area = 0;
  bool effective = false;
  Text name;
  static Operation operation() { return Operation::GetEffectiveDefense; }
};

using Reply = std::variant<GatewayInfoReply, ZigBeeInfoReply, NormalResponseReply, UserStringReply, SenceReply,
                           SenceMembersReply, GroupReply, RenameGroupReply, GroupMembersReply, DeviceReply,
                           DeviceValueReply, ColorTemperatureReply, RSSIReply, BindRecordReply,
                           DeviceInformationReply, IRDataReply, IRStudyReply, TimerReply, SensorDataReply,
                           TaskReply, TimerTaskReply, DeviceTaskReply, SceneTaskReply, AddDefenseReply,
                           DeleteDefenseReply, MakeDefenseReply, DefenseBriefReply, DefenseDetailReply,
                           DefenseNameReply, EffectiveDefenseReply>;

Operation operationOf(const Reply& reply);

// Where parsed replies go.
class ReplySink {
 public:
  virtual ~ReplySink() = default;
  // Whether `op` is taken; the parser builds nothing for an operation that is not.
  virtual bool wants(Operation op) const = 0;
  virtual void deliver(Reply&& reply) = 0;
  // A scene reply of code 13 arrived (the link's scene wait may end).
  virtual void sceneCreated() {}
  // A firmware status reply set the flash result: 1, or -1 when the gateway refused the piece.
  virtual void flashResult(std::int32_t value) { (void)value; }
  // Non-zero: English device type names; 0: Chinese.
  virtual std::uint8_t languageType() const { return 0; }
};

// Parses the one record at the front of `data` if it is whole: returns the bytes it occupies
// (L + 2; 7 for a firmware status record), or 0 when `len` does not hold the whole record yet.
std::size_t parseReplyRecord(const std::uint8_t* data, std::size_t len, ReplySink& sink);

// Parses every whole record from the front of `data`; returns the bytes consumed. A record cut
// by the end of `data` is left for the caller to complete.
std::size_t parseReplyRecords(const std::uint8_t* data, std::size_t len, ReplySink& sink);

// True for the codes of the records the gateway sends.
bool isReplyCode(std::uint8_t code);
// The size of the whole record at the front of `data` when it has a known code and all its
// fields fit; 0 otherwise (also when `len` does not hold it whole). Delivers and logs nothing.
std::size_t soundReplyRecordSize(const std::uint8_t* data, std::size_t len);
// True when `data` is one or more whole, sound records and nothing else.
bool areWholeSoundRecords(const std::uint8_t* data, std::size_t len);

// The value length of a ZigBee cluster library data type; 0 for the types it does not know.
std::uint8_t zclGetDataTypeLength(std::uint8_t dataType);

// A decoded attribute value (data type 0x29 is a true signed 16-bit value; 0x8000, the
// "invalid" value, gives 0).
std::int32_t zclAttributeValue(std::uint8_t dataType, const std::uint8_t* value);

// Text of UTF-8 bytes; no text when they are not valid UTF-8.
Text textFromUtf8(const std::uint8_t* bytes, std::size_t count);

}  // namespace lintel::gateway
