// The command operations that take model objects: scene members, timers, tasks, bindings,
// scene switches, infrared codes and the defence-area binding. They read the models through
// their properties and follow the same path as the other commands.
#include "gateway/GatewayModels.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/log.h"

using namespace lintel::gateway;

namespace {

constexpr const char* kTag = "gateway";
// Result the bind, unbind and send-by-name operations hand to sendCommand, where most other
// operations hand over their command byte.
constexpr int kQueued = 41;

// The command byte opens each Payload built here. Several operations also pass it to sendCommand
// as their result, so changing a value changes what their callers get back as well as what is
// sent.
enum : std::uint8_t {
  kAddToScene = 0x91,
  kBind = 0x89,
  kUnbind = 0x96,
  kRawCluster = 0x8D,
  kAddTimer = 0x9A,
  kDeleteTimer = 0x9B,
  kAddTask = 0xA3,
  kInfrared = 0xA7,
  kDefence = 0xAC,
};
constexpr int kInfraredResult = kInfrared;  // 167

// Infrared operations.
enum : std::uint8_t { kIrLearn = 2, kIrSend = 3, kIrSave = 4, kIrSendByName = 6, kIrRemove = 7 };

// A code up to this length goes in one payload, up to kMaxIrCode in two.
constexpr std::size_t kIrPart = 64;
// 64 bytes in the first part and 48 in the second.
constexpr std::size_t kMaxIrCode = 112;
constexpr std::uint8_t kIrPartLength = 0x47;  // both parts of a two-part code say 71
// Fixed sizes of the two parts: 8 bytes stand before the code (2 of head, 3 of device id,
// operation, code length, part number), so a full first part needs 72 bytes and a full second part
// 56. Each size leaves one byte over.
constexpr std::size_t kIrFirstPart = 73;
constexpr std::size_t kIrSecondPart = 57;

// A uid packs the short address in bits 0 to 15 and the endpoint in bits 16 to 23: 0x000B1234 is
// address 0x1234, endpoint 0x0B. The top byte is dropped by both helpers.
std::uint16_t shortAddressOf(std::uint32_t uid) { return static_cast<std::uint16_t>(uid); }
std::uint8_t endpointOf(std::uint32_t uid) { return static_cast<std::uint8_t>(uid >> 16); }

using Condition = std::array<std::uint8_t, 19>;  // bytes 4 ... 22 of the task head

// The task head: 50 bytes and the name; the condition by kind, the scene it runs, the flags.
Payload taskPayload(std::uint8_t kind, const Condition& condition, std::uint16_t executeScene, bool alarm, bool enable,
                    const Text& name) {
  // With the condition at bytes 4 to 22, the constant 2 falls on byte 23, the scene on 24 and 25,
  // the alarm flag on 43 and the enable flag on 44. The zero runs hold these places, so a field
  // added to the head has to come out of them.
  Payload p(kAddTask);
  p.put(2).put(kind).bytes(condition).put(2).le16(executeScene).zeros(17);
  p.put(alarm ? 1 : 0).put(enable ? 1 : 0).zeros(4).name(name).finish();
  return p;
}

// Condition of a kind 3 task: address at 0, device id at 2, endpoint at 4, then two comparisons of
// one condition byte and four data bytes each, at 5 and 10. Bytes 15 to 18 stay zero.
Condition deviceCondition(const TaskDeviceAction& a) {
  Condition c{};
  putLe16(&c[0], shortAddressOf(a.uID()));
  putLe16(&c[2], a.deviceID());
  c[4] = endpointOf(a.uID());
  c[5] = a.condition1();
  // Low byte first, whatever the host's byte order: 0x1234 goes out as 34 12 00 00.
  for (int i = 0; i < 4; ++i) c[6 + i] = static_cast<std::uint8_t>(a.data1() >> (8 * i));
  c[10] = a.condition2();
  for (int i = 0; i < 4; ++i) c[11 + i] = static_cast<std::uint8_t>(a.data2() >> (8 * i));
  return c;
}

// The binding payload: 31 bytes whose length byte says 22; the target's short address does not
// travel.
Payload bindingPayload(std::uint8_t command, const DeviceInfo& source, const DeviceInfo& target) {
  Payload p(command);
  p.le16(shortAddressOf(source.uId())).put(endpointOf(source.uId())).bytes(source.IEEE());
  // The 31 bytes are 2 of head, 11 for the source, 9 for the target, 2 constants and 7 zeros.
  // Since 29 bytes follow the head, the 22 cannot come from counting and is given by hand.
  p.put(endpointOf(target.uId())).bytes(target.IEEE()).put(0x00).put(0x06).zeros(7).finishWithLength(22);
  return p;
}

// Shared by adding and deleting, so a delete carries the same time, task type and data as the add.
// Address and endpoint are parameters because each caller adjusts them in its own way first.
Payload timerPayload(std::uint8_t command, std::uint8_t mode, std::uint16_t address, std::uint8_t endpoint,
                     const TimerInfo& t) {
  Payload p(command);
  p.addressBlock(mode, address, endpoint).put(t.workMode()).put(t.h()).put(t.m()).put(t.s());
  p.put(t.taskType()).put(t.data1()).put(t.data2()).finish();
  return p;
}

// A null text gives the empty span, so callers need no check of their own. The span only points
// into the text and is valid no longer than the text's characters.
std::span<const std::uint8_t> textBytes(const Text& text) {
  if (!text) return {};
  return std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size());
}

}  // namespace

// --- scenes ----------------------------------------------------------------------------------

// The infrared code id (its low byte) and the delay follow the name.
int JNI_iOS_SDK::addDeviceToSceneBySceneName(const Text& sceneName, const SenceData& info) {
  Payload p(kAddToScene);
  p.deviceBlock(info.uID()).le16(info.deviceID()).put(info.state()).put(info.level()).put(info.color());
  p.put(info.huesat()).name(sceneName).put(static_cast<std::uint8_t>(info.IRID())).put(info.delayTime()).finish();
  // This pipe type makes the writer wait for the scene reply before it takes the next record, at
  // most 19 x 30 = 570 ms, so members added in a row go out one by one.
  return sendCommand(p, kPipeSceneCreate, kAddToScene);
}

// --- timers ----------------------------------------------------------------------------------

int JNI_iOS_SDK::addATimerByTimerInfo(const TimerInfo& info) {
  const std::uint32_t device = info.device();
  std::uint8_t mode = info.addrMode();
  std::uint16_t address = shortAddressOf(device);
  std::uint8_t endpoint = endpointOf(device);
  // Two modes override part of the device's uid. For device 0x000B1234, mode 0x0F sends address
  // 0xFFFF with endpoint 0x0B, mode 1 sends address 0x1234 with endpoint 0xFF, and other modes
  // send both parts unchanged.
  if (mode == 0x0F) {
    address = 0xFFFF;
  } else if (mode == 1) {
    endpoint = 0xFF;
  }
  return sendCommand(timerPayload(kAddTimer, mode, address, endpoint, info), kPipeCommand, kAddTimer);
}

int JNI_iOS_SDK::deleteATimerByTimerInfo(const TimerInfo& info) {
  const std::uint32_t device = info.device();
  // Here the endpoint depends on the uid and not on the mode: a uid without an endpoint (bits 16
  // to 23 zero) sends 0xFF. The short address goes as it is.
  const std::uint8_t endpoint = endpointOf(device) != 0 ? endpointOf(device) : 0xFF;
  return sendCommand(timerPayload(kDeleteTimer, info.addrMode(), shortAddressOf(device), endpoint, info), kPipeCommand, 1);
}

// --- tasks -----------------------------------------------------------------------------------

int JNI_iOS_SDK::addTimerTaskByTaskTimerAction(const TaskTimerAction& action) {
  // Kind 1 uses the first four condition bytes for mode and time; the other fifteen stay zero. The
  // alarm flag is fixed to off.
  Condition c{};
  c[0] = action.workMode();
  c[1] = action.hour();
  c[2] = action.minute();
  c[3] = action.second();
  return sendCommand(taskPayload(1, c, action.executeSceneID(), false, action.taskenable(), action.taskName()),
                     kPipeCommand, kAddTask);
}

int JNI_iOS_SDK::addSceneLinkTask(const TaskSceneLinkInfo& info) {
  // Kind 2 needs just the id of the triggering scene, in the first two condition bytes; the scene
  // to run travels in the task head.
  Condition c{};
  putLe16(&c[0], info.conditionSceneID());
  return sendCommand(taskPayload(2, c, info.execteSceneID(), false, info.taskenable(), info.taskName()), kPipeCommand,
                     kAddTask);
}

int JNI_iOS_SDK::addDeviceTaskByTaskDeviceAction(const TaskDeviceAction& action) {
  return sendCommand(taskPayload(3, deviceCondition(action), action.executeSceneID(), action.isAlarm(),
                                 action.taskenable(), action.taskName()),
                     kPipeCommand, kAddTask);
}

// The same kind 3 task as addDeviceTaskByTaskDeviceAction, except that it runs no scene (id 0),
// has the alarm flag always on and takes its name from the parameter, not from the action.
int JNI_iOS_SDK::addDeviceAlarmTaskByTaskName(const Text& taskName, const TaskDeviceAction& taskDeviceAction) {
  return sendCommand(taskPayload(3, deviceCondition(taskDeviceAction), 0, true, taskDeviceAction.taskenable(), taskName),
                     kPipeCommand, kAddTask);
}

// --- bindings and scene switches -------------------------------------------------------------

int JNI_iOS_SDK::bindDevicesWithSourceDevice(const DeviceInfo& source, const DeviceInfo& targetDevice) {
  return sendCommand(bindingPayload(kBind, source, targetDevice), kPipeCommand, kQueued);
}

int JNI_iOS_SDK::unbindDeviceWithSourceDevice(const DeviceInfo& source, const DeviceInfo& targetDevice) {
  return sendCommand(bindingPayload(kUnbind, source, targetDevice), kPipeCommand, kQueued);
}

// Addresses the scene switch by short address and endpoint. The 4 matches the number of bytes put
// after it: the command, two 0xF0 and the scene id, of which just the low byte travels.
int JNI_iOS_SDK::modifyScene(const SenceInfo& scene, const DeviceInfo& toSceneSwith, std::uint8_t command) {
  const std::uint32_t uid = toSceneSwith.uId();
  Payload p(kRawCluster);
  p.put(2).le16(shortAddressOf(uid)).put(endpointOf(uid)).le16(0x0005).put(0x01).put(0x00).put(0x10).put(4);
  p.put(command).put(0xF0).put(0xF0).put(static_cast<std::uint8_t>(scene.senceID())).finish();
  return sendCommand(p, kPipeCommand, kRawCluster);
}

// --- infrared --------------------------------------------------------------------------------

int JNI_iOS_SDK::IRStudyWithInfo(const DeviceInfo& info) {
  Payload p(kInfrared);
  // Operation, length and part number come in the same order as when a code is sent; the 3 matches
  // the three constants after the 0.
  p.uid3(info.uId()).put(kIrLearn).put(3).put(0).put(0x30).put(0x10).put(0x40).finish();
  return sendCommand(p, kPipeCommand, kInfraredResult);
}

// The link is tested first, so an empty code gives -1 on a dead link and success on a live one.
// Bytes of andData beyond dataLen are ignored.
int JNI_iOS_SDK::IRTransmitWithInfo(const DeviceInfo& info, Bytes andData, std::uint16_t dataLen) {
  if (linkIsDown()) return -1;
  if (dataLen == 0) return kInfraredResult;  // nothing to send
  // The second test is what makes first(dataLen) below valid, as a span must not be asked for more
  // than it holds. The first keeps the length within the one byte it is sent in.
  if (dataLen > kMaxIrCode || dataLen > andData.size()) {
    LINTEL_LOGW(kTag, "infrared code of %u bytes (%zu given) refused; at most %zu", dataLen, andData.size(), kMaxIrCode);
    return -1;
  }
  const auto code = andData.first(dataLen);
  // Both parts state the length of the whole code, not of their own piece; the part number tells
  // them apart.
  const auto head = [&](std::uint8_t part) {
    Payload p(kInfrared);
    p.uid3(info.uId()).put(kIrSend).put(static_cast<std::uint8_t>(dataLen)).put(part);
    return p;
  };
  if (dataLen <= kIrPart) {
    Payload p = head(0);
    p.bytes(code).finish();
    return sendCommand(p, kPipeCommand, kInfraredResult);
  }
  // A 100-byte code sends 64 bytes in part 0 and 36 in part 1. Padding brings the payloads to 73
  // and 57 bytes whatever the code's length.
  Payload first = head(0);
  first.bytes(code.first(kIrPart)).padTo(kIrFirstPart).finishWithLength(kIrPartLength);
  Payload second = head(1);
  second.bytes(code.subspan(kIrPart)).padTo(kIrSecondPart).finishWithLength(kIrPartLength);
  const int sent = sendCommand(first, kPipeCommand, kInfraredResult);
  // Part 1 is of no use without part 0, so a failed first send ends the operation and its result
  // goes to the caller.
  if (sent != kInfraredResult) return sent;
  return sendCommand(second, kPipeCommand, kInfraredResult);
}

int JNI_iOS_SDK::saveIRDataToGatewayByIRDataInfo(const IRDataInfo& info, Bytes data) {
  const auto name = textBytes(info.IRDataName());
  LINTEL_LOGI(kTag, "saveIRDataToGatewayByIRDataInfo: name:%s  id:%d dataLength:%d",
              info.IRDataName() ? info.IRDataName()->c_str() : "(null)", info.IRDataID(), static_cast<int>(data.size()));
  if (linkIsDown()) return -1;
  // One byte counts code and name together.
  if (data.size() + name.size() + 2 > 0xFF) {
    LINTEL_LOGW(kTag, "infrared code of %zu bytes named with %zu bytes does not fit its length field", data.size(),
                name.size());
    return -1;
  }
  Payload p(kInfrared);
  // The 2 stands for the count bytes in front of code and name: 100 bytes of code with a 10-byte
  // name say 112. Code and name may therefore total 253 bytes at most. The id that follows is not
  // part of this length.
  p.uid3(info.deviceUID()).put(kIrSave).put(static_cast<std::uint8_t>(data.size() + name.size() + 2)).put(0);
  p.counted(data).counted(name).le16(info.IRDataID()).finish();
  return sendCommand(p, kPipeCommand, kInfraredResult);
}

int JNI_iOS_SDK::sendIRDataByName(const Text& name, const DeviceInfo& andInfo) {
  const auto bytes = textBytes(name);
  Payload p(kInfrared);
  // The 1 stands for the name's count byte, so a null name sends length 1 and count 0.
  p.uid3(andInfo.uId()).put(kIrSendByName).put(static_cast<std::uint8_t>(bytes.size() + 1)).put(0).counted(bytes).finish();
  return sendCommand(p, kPipeCommand, kQueued);
}

// Ten bytes whose length byte says 7.
int JNI_iOS_SDK::removeIRDataByIRDataInfo(const IRDataInfo& info) {
  Payload p(kInfrared);
  // Eight bytes follow the two of the head, so the 7 has to be set by hand.
  p.uid3(info.deviceUID()).put(kIrRemove).put(3).put(0).le16(info.IRDataID()).finishWithLength(7);
  return sendCommand(p, kPipeCommand, kInfraredResult);
}

// --- defence areas ---------------------------------------------------------------------------

int JNI_iOS_SDK::bindDeviceToGateway(const DeviceInfo& device) {
  // The device is identified by cluster id and IEEE address; neither its short address nor its
  // endpoint is sent.
  Payload p(kDefence);
  p.put(0x02).zeros(3).put(1).le16(device.clusterId()).bytes(device.IEEE()).finish();
  return sendCommand(p, kPipeCommand, kDefence);
}
