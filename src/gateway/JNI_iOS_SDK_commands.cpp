// The gateway command set: one operation per command, each building its payload and handing it
// to the send pipe (see the command block of JNI_iOS_SDK.h).
#include <cstring>
#include <iterator>

#include "gateway/JNI_iOS_SDK.h"
#include "platform/log.h"

using namespace lintel::gateway;

namespace {

constexpr const char* kTag = "gateway";

// Results of the operations that answer with a constant once the record is queued.
constexpr int kQueued = 41;
constexpr int kPassOn = 1;  // the send result itself

// Command bytes.
enum : std::uint8_t {
  // Many operations return their own command byte once the record is queued, so a value here is
  // both what goes on the wire and what callers get back. getDeviceStateByShortAddr, for one,
  // returns 0x85, that is 133. Changing a value changes both.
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
  kRawCluster = 0x8D,
  kGetGroups = 0x8E,
  kAddToGroup = 0x8F,
  kGetScenes = 0x90,
  kAddToScene = 0x91,
  kRunScene = 0x92,
  kDeviceInformation = 0x93,
  kRenameDevice = 0x94,
  kDeleteDevice = 0x95,
  kDeleteFromGroup = 0x97,
  kGetGroupMembers = 0x98,
  kGetTimers = 0x99,
  kPermitJoin = 0x9F,
  kGatewayInfo = 0x9D,
  kReset = 0xA1,
  kRssi = 0xA2,
  kDeleteTask = 0xA4,
  kGetTask = 0xA5,
  kGetTasks = 0xA6,
  kInfrared = 0xA7,
  kSetColorTemperature = 0xA8,
  kGetColorTemperature = 0xA9,
  kUserString = 0xAB,
  kDefence = 0xAC,
  kDoorLock = 0xAD,
  kZigBee = 0xAE,
  kRenameGroup = 0xAF,
};

// Passed as delayTime by the overloads that take none, so the short and the long form of an
// operation send records of the same layout.
constexpr std::uint16_t kDefaultTransition = 1;
// Compared with the size in bytes: 60 passes, 61 is refused.
constexpr std::size_t kMaxUserString = 60;

// A device uid packs the short address into bits 0 to 15 and the endpoint into bits 16 to 23. Uid
// 0x000B1234 gives address 0x1234 here and endpoint 0x0B below; the top byte is dropped by both
// casts.
std::uint16_t shortAddressOf(std::uint32_t uid) { return static_cast<std::uint16_t>(uid); }
std::uint8_t endpointOf(std::uint32_t uid) { return static_cast<std::uint8_t>(uid >> 16); }

// Starts a defence record: command byte, 0x02, three zeros, then the operation number. The payload
// comes back unfinished, so the caller appends its own fields and must call finish() before
// sending.
Payload defenceHead(std::uint8_t operation) {
  Payload p(kDefence);
  p.put(0x02).zeros(3).put(operation);
  return p;
}

// Starts a door lock record and leaves it unfinished, as defenceHead does. For the lock time and
// the controlable state, the read operation is the write operation with the high bit set: 1 and
// 0x81, 2 and 0x82.
Payload lockHead(std::uint32_t uid, std::uint8_t operation) {
  Payload p(kDoorLock);
  p.uid3(uid).put(operation);
  return p;
}

// Puts a group block where the device commands put a device block; the value bytes that follow are
// the caller's to add. The records built on it go out through kPipeGroupControl instead of
// kPipeCommand.
Payload groupControl(std::uint8_t command, std::uint16_t groupID) {
  Payload p(command);
  p.groupBlock(groupID);
  return p;
}

}  // namespace

// --- the command path ------------------------------------------------------------------------

bool JNI_iOS_SDK::linkIsDown() {
  // More than a query: when the link is not up, this also runs lostConnect(), so each failing call
  // reports the loss again. Callers return at once on true, which keeps it to one report per
  // operation.
  if (linkState_.load() == kLinkUp) return false;
  lostConnect();
  return true;
}

// Common exit of the operations. It returns -1 when the link is down or the payload is refused,
// the caller's result when queueCommand answers 1, and otherwise queueCommand's own answer. A
// positive result means the record was queued, not that the gateway has carried it out. The void
// operations pass 0 and ignore what comes back.
int JNI_iOS_SDK::sendCommand(const Payload& payload, std::uint8_t pipeType, int result) {
  // Tested before the payload, so a lost link is reported even when the record would have been
  // refused anyway.
  if (linkIsDown()) return -1;
  // The limit follows the connection type at the moment of sending, so the same record may pass on
  // one kind of link and be refused on the other. Any type but kConnectCloud gets the LAN limit.
  const std::size_t limit = connectType_.load() == kConnectCloud ? kMaxCloudPayload : kMaxLanPayload;
  // The operations chain their put calls without testing them, so this is where a payload that
  // failed to build is stopped. A size equal to the limit still passes.
  if (!payload.ok() || payload.size() > limit) {
    LINTEL_LOGW(kTag, "command 0x%02X: payload too long for one frame; not sent", payload.data()[0]);
    return -1;
  }
  const int sent = queueCommand(payload.data(), payload.size(), pipeType);
  // With result 0x85, an answer of 1 becomes 133, while any other answer goes back unchanged.
  // kPassOn is 1, so with it the caller sees the queue's answer in both cases.
  return sent == 1 ? result : sent;
}

// --- devices ---------------------------------------------------------------------------------

void JNI_iOS_SDK::getAllTheDevicesInCurrentGateway() { sendCommand(Payload(kGetDevices), kPipeCommand, 0); }

int JNI_iOS_SDK::setDeviceStateByShortAddr(std::uint16_t shortAddr, std::uint8_t endPoint, std::uint8_t state) {
  // Short address 255 goes out as a broadcast; every other address (0xFFFF too) to one device.
  Payload p(kSetState);
  // Address 255 (0x00FF) gives mode 0x0F; 0xFFFF gives mode 2 like an ordinary address. The state
  // byte goes out as given, whereas setGroupStateByGroupID reduces it to 0 or 1.
  p.addressBlock(shortAddr == 255 ? 0x0F : 2, shortAddr, endPoint).put(state).finish();
  return sendCommand(p, kPipeCommand, kQueued);
}

// The return value is never the device's state: on success it is the command byte, which only says
// that the question was queued. The other queries of this set work the same way.
int JNI_iOS_SDK::getDeviceStateByShortAddr(std::uint16_t shortAddr, std::uint8_t endPoint) {
  Payload p(kGetState);
  p.addressBlock(2, shortAddr, endPoint).finish();
  return sendCommand(p, kPipeCommand, kGetState);
}

int JNI_iOS_SDK::setDeviceLevelByDeviceUID(std::uint32_t uid, std::uint8_t value) {
  return setDeviceLevelByDeviceUID(uid, value, kDefaultTransition);
}

int JNI_iOS_SDK::setDeviceLevelByDeviceUID(std::uint32_t uid, std::uint8_t value, std::uint16_t delayTime) {
  Payload p(kSetLevel);
  p.deviceBlock(uid).put(value).le16(delayTime).finish();
  return sendCommand(p, kPipeCommand, kQueued);
}

// The level, hue and saturation queries carry 13 as their length byte: 12 bytes follow.
int JNI_iOS_SDK::getDeviceLevelByDeviceUID(std::uint32_t uid) {
  // finishWithLength writes the given number in place of the counted length, so it has to be kept
  // by hand if the fields change.
  Payload p(kGetLevel);
  p.deviceBlock(uid).finishWithLength(13);
  return sendCommand(p, kPipeCommand, kGetLevel);
}

int JNI_iOS_SDK::setDeviceHueSatByUid(std::uint32_t uid, std::uint8_t hue, std::uint8_t sat) {
  return setDeviceHueSatByUid(uid, hue, sat, kDefaultTransition);
}

// Hue and saturation share one record, so both bytes are sent even when the caller means to change
// one of them.
int JNI_iOS_SDK::setDeviceHueSatByUid(std::uint32_t uid, std::uint8_t hue, std::uint8_t sat, std::uint16_t delayTime) {
  Payload p(kSetHueSat);
  p.deviceBlock(uid).put(hue).put(sat).le16(delayTime).finish();
  return sendCommand(p, kPipeCommand, kQueued);
}

int JNI_iOS_SDK::getDeviceHueByUID(std::uint32_t uid) {
  Payload p(kGetHue);
  p.deviceBlock(uid).finishWithLength(13);
  return sendCommand(p, kPipeCommand, kGetHue);
}

int JNI_iOS_SDK::getDeviceSatByUID(std::uint32_t uid) {
  Payload p(kGetSat);
  p.deviceBlock(uid).finishWithLength(13);
  return sendCommand(p, kPipeCommand, kGetSat);
}

int JNI_iOS_SDK::setDeviceColorTemperatureByDeviceUID(std::uint32_t uid, std::uint16_t value) {
  return setDeviceColorTemperatureByDeviceUID(uid, value, kDefaultTransition);
}

int JNI_iOS_SDK::setDeviceColorTemperatureByDeviceUID(std::uint32_t uid, std::uint16_t value, std::uint16_t delayTime) {
  Payload p(kSetColorTemperature);
  p.deviceBlock(uid).le16(value).le16(delayTime).finish();
  return sendCommand(p, kPipeCommand, kQueued);
}

// Unlike the level, hue and saturation queries, this one uses the counted length and answers
// kQueued (41), not its command byte.
int JNI_iOS_SDK::getDeviceColorTemperatureByDeviceUID(std::uint32_t uid) {
  Payload p(kGetColorTemperature);
  p.deviceBlock(uid).finish();
  return sendCommand(p, kPipeCommand, kQueued);
}

int JNI_iOS_SDK::ChangeDeviceNameByShortAddr(std::uint16_t shortAddr, std::uint8_t endPoint, const Text& newName) {
  Payload p(kRenameDevice);
  p.le16(shortAddr).put(endPoint).name(newName).finish();
  return sendCommand(p, kPipeCommand, kQueued);
}

// Twenty bytes whose length byte says 12; the last six are zero.
int JNI_iOS_SDK::deleteDeviceByIEEE(const IEEEAddress& IEEE, std::uint16_t nwdAddr, std::uint8_t endPoint) {
  // The 12 covers the leading 2, the two address bytes, the eight IEEE bytes and the endpoint: 1 +
  // 2 + 8 + 1. The six zeros lie outside it; with them, the command byte and the length byte the
  // record comes to 20.
  Payload p(kDeleteDevice);
  p.put(2).le16(nwdAddr).bytes(IEEE).put(endPoint).zeros(6).finishWithLength(12);
  return sendCommand(p, kPipeCommand, kQueued);
}

int JNI_iOS_SDK::getDeviceInformation(std::uint32_t uid, std::uint8_t type) {
  Payload p(kDeviceInformation);
  p.uid3(uid).zeros(8).put(type).finish();
  return sendCommand(p, kPipeCommand, kQueued);
}

// A result of 41 means the request was queued; it says nothing about whether a device has joined.
int JNI_iOS_SDK::permitDeviceJoinTheGateway() { return sendCommand(Payload(kPermitJoin), kPipeCommand, kQueued); }

// --- groups ----------------------------------------------------------------------------------

void JNI_iOS_SDK::getAllTheGroupsInCurrentGateway() { sendCommand(Payload(kGetGroups), kPipeCommand, 0); }

void JNI_iOS_SDK::getGroupMemberByGroupID(std::uint16_t groupID) {
  Payload p(kGetGroupMembers);
  p.le16(groupID).finish();
  sendCommand(p, kPipeCommand, 0);
}

// Creating a group and adding a device to one share a command byte. Here the address block holds
// 0xFFFF and endpoint 0xFF, naming no single device. Success returns 1, where
// addDevicetoGroupByGrouopName returns 0x8F.
int JNI_iOS_SDK::addANewGroupByName(const Text& name) {
  Payload p(kAddToGroup);
  p.addressBlock(2, 0xFFFF, 0xFF).name(name).finish();
  return sendCommand(p, kPipeCommand, kPassOn);
}

int JNI_iOS_SDK::addDevicetoGroupByGrouopName(const Text& groupName, std::uint32_t andDeviceUID) {
  Payload p(kAddToGroup);
  p.deviceBlock(andDeviceUID).name(groupName).finish();
  return sendCommand(p, kPipeCommand, kAddToGroup);
}

// Uses the same command as deleteAGroupByGroupName; only the block ahead of the name separates
// removing one member from deleting the whole group, so the two must not be mixed up.
int JNI_iOS_SDK::deleteDeviceFromGroupByGroupName(const Text& groupName, std::uint32_t andDeviceUID) {
  Payload p(kDeleteFromGroup);
  p.deviceBlock(andDeviceUID).name(groupName).finish();
  return sendCommand(p, kPipeCommand, kDeleteFromGroup);
}

int JNI_iOS_SDK::deleteAGroupByGroupName(const Text& groupName) {
  Payload p(kDeleteFromGroup);
  p.addressBlock(2, 0xFFFF, 0xFF).name(groupName).finish();
  return sendCommand(p, kPipeCommand, kDeleteFromGroup);
}

int JNI_iOS_SDK::renameGroup(std::uint16_t groupID, const Text& name) {
  Payload p(kRenameGroup);
  p.le16(groupID).name(name).finish();
  return sendCommand(p, kPipeCommand, kPassOn);
}

int JNI_iOS_SDK::setGroupStateByGroupID(std::uint16_t groupID, std::uint8_t state) {
  Payload p = groupControl(kSetState, groupID);
  // Any nonzero state becomes 1, so 255 is sent as 1. A zero byte fills the place after it.
  p.put(state != 0 ? 1 : 0).put(0).finish();
  return sendCommand(p, kPipeGroupControl, kQueued);
}

int JNI_iOS_SDK::setGroupLevelByGroupID(std::uint16_t groupID, std::uint8_t level) {
  return setGroupLevelByGroupID(groupID, level, kDefaultTransition);
}

int JNI_iOS_SDK::setGroupLevelByGroupID(std::uint16_t groupID, std::uint8_t level, std::uint16_t delayTime) {
  Payload p = groupControl(kSetLevel, groupID);
  p.put(level).le16(delayTime).finish();
  return sendCommand(p, kPipeGroupControl, kQueued);
}

// The record has a byte for hue and one for saturation, and this form sends saturation as 0.
// Callers that have both values should use setGroupHueSatByGroupID.
int JNI_iOS_SDK::setGroupHueByGroupID(std::uint16_t groupID, std::uint8_t hue) {
  return setGroupHueSatByGroupID(groupID, hue, 0, kDefaultTransition);
}

int JNI_iOS_SDK::setGroupHueByGroupID(std::uint16_t groupID, std::uint8_t hue, std::uint16_t delayTime) {
  return setGroupHueSatByGroupID(groupID, hue, 0, delayTime);
}

// The mirror of the hue form: the hue byte is sent as 0.
int JNI_iOS_SDK::setGroupSatByGroupID(std::uint16_t groupID, std::uint8_t sat) {
  return setGroupHueSatByGroupID(groupID, 0, sat, kDefaultTransition);
}

int JNI_iOS_SDK::setGroupSatByGroupID(std::uint16_t groupID, std::uint8_t sat, std::uint16_t delayTime) {
  return setGroupHueSatByGroupID(groupID, 0, sat, delayTime);
}

int JNI_iOS_SDK::setGroupHueSatByGroupID(std::uint16_t groupID, std::uint8_t hue, std::uint8_t sat) {
  return setGroupHueSatByGroupID(groupID, hue, sat, kDefaultTransition);
}

// The other group hue and saturation forms all end here, so a change to the record layout is made
// once.
int JNI_iOS_SDK::setGroupHueSatByGroupID(std::uint16_t groupID, std::uint8_t hue, std::uint8_t sat,
                                         std::uint16_t delayTime) {
  Payload p = groupControl(kSetHueSat, groupID);
  p.put(hue).put(sat).le16(delayTime).finish();
  return sendCommand(p, kPipeGroupControl, kQueued);
}

int JNI_iOS_SDK::setGroupColorTemperatureByGroupID(std::uint16_t groupID, std::uint16_t value) {
  return setGroupColorTemperatureByGroupID(groupID, value, kDefaultTransition);
}

int JNI_iOS_SDK::setGroupColorTemperatureByGroupID(std::uint16_t groupID, std::uint16_t value,
                                                   std::uint16_t delayTime) {
  Payload p = groupControl(kSetColorTemperature, groupID);
  p.le16(value).le16(delayTime).finish();
  return sendCommand(p, kPipeGroupControl, kQueued);
}

// --- scenes ----------------------------------------------------------------------------------

void JNI_iOS_SDK::getAllTheSencesInCurrentGateway() { sendCommand(Payload(kGetScenes), kPipeCommand, 0); }

// A scene record: the writer holds the next record back until the gateway's scene reply (or
// 570 ms) so that the gateway has made the scene before more members arrive.
int JNI_iOS_SDK::addANewSceneByName(const Text& name) {
  Payload p(kAddToScene);
  // As with a new group, 0xFFFF and 0xFF stand where a member's address and endpoint would be, so
  // the record carries a name but no device.
  p.addressBlock(2, 0xFFFF, 0xFF).le16(0xFFFF).zeros(4).name(name).put(0).put(0).finish();
  // The pipe type is what marks this as a scene record. Sent through kPipeCommand it would be
  // queued as an ordinary command.
  return sendCommand(p, kPipeSceneCreate, kAddToScene);
}

int JNI_iOS_SDK::sendCMDToSenceBySenceID(std::uint16_t senceID) {
  Payload p(kRunScene);
  p.le16(senceID).finish();
  return sendCommand(p, kPipeCommand, kRunScene);
}

int JNI_iOS_SDK::getSenceMembersBySenceID(std::uint16_t senceID, const Text& sceneName) {
  // The link is tested before the name, so a lost connection gives -1 whatever the arguments are.
  // sendCommand tests it again, as the link may drop in between.
  if (linkIsDown()) return -1;
  // Without a name nothing is sent and the answer is 0, which callers can tell from the -1 of a
  // failure. A name that is present but empty goes through.
  if (!sceneName) return 0;
  Payload p(kGetSceneMembers);
  p.le16(senceID).name(sceneName).finish();
  return sendCommand(p, kPipeCommand, kGetSceneMembers);
}

int JNI_iOS_SDK::deleteSenceMemberFromSenceBySceneName(const Text& sceneName, std::uint32_t ByDeviceUID) {
  if (linkIsDown()) return -1;
  if (!sceneName) return 0;
  Payload p(kDeleteFromScene);
  p.deviceBlock(ByDeviceUID).name(sceneName).finish();
  return sendCommand(p, kPipeCommand, kDeleteFromScene);
}

// The infrared code id travels in the last two bytes of the address block.
int JNI_iOS_SDK::deleteASceneIRInformationWithSceneName(const Text& sceneName, std::uint32_t deviceUid,
                                                        std::uint16_t inforedID) {
  if (linkIsDown()) return -1;
  // Stricter than the other scene operations: an empty name also ends here with 0, and nothing is
  // sent.
  if (!sceneName || sceneName->empty()) return 0;
  Payload p(kDeleteFromScene);
  p.deviceBlock(deviceUid, inforedID).name(sceneName).finish();
  return sendCommand(p, kPipeCommand, kDeleteFromScene);
}

// Shares its command byte with the removal of a single member. The address 0xFFFF with endpoint
// 0xFF in place of a device block makes it the whole scene.
int JNI_iOS_SDK::deleteSceneBySceneName(const Text& sceneName) {
  if (linkIsDown()) return -1;
  if (!sceneName) return 0;
  Payload p(kDeleteFromScene);
  p.addressBlock(2, 0xFFFF, 0xFF).name(sceneName).finish();
  return sendCommand(p, kPipeCommand, kDeleteFromScene);
}

int JNI_iOS_SDK::changeSceneNameBySenceID(std::uint16_t senceID, const Text& withNewName) {
  if (linkIsDown()) return -1;
  if (!withNewName) return 0;
  Payload p(kRenameScene);
  p.le16(senceID).name(withNewName).finish();
  return sendCommand(p, kPipeCommand, kQueued);
}

// --- timers and tasks ------------------------------------------------------------------------

void JNI_iOS_SDK::getTimers() { sendCommand(Payload(kGetTimers), kPipeCommand, 0); }

void JNI_iOS_SDK::getAllTheTasks() { sendCommand(Payload(kGetTasks), kPipeCommand, 0); }

// Tasks are addressed by name alone; no id goes into the record. Success returns 0xA4, that is
// 164.
int JNI_iOS_SDK::deleteATaskByTaskName(const Text& taskName) {
  Payload p(kDeleteTask);
  p.name(taskName).finish();
  return sendCommand(p, kPipeCommand, kDeleteTask);
}

void JNI_iOS_SDK::getATaskInfoByTaskName(const Text& taskName) {
  Payload p(kGetTask);
  p.name(taskName).finish();
  sendCommand(p, kPipeCommand, 0);
}

// --- raw cluster frames ----------------------------------------------------------------------

int JNI_iOS_SDK::setDeviceAutoColorByDeviceUID(std::uint32_t uid, std::uint8_t command, std::uint8_t colorLoop,
                                               std::uint8_t direction, std::uint16_t times, std::uint16_t srartHue) {
  Payload p(kRawCluster);
  // The fields are written one by one, with the uid split by the two helpers: 0x000B1234 gives
  // address 0x1234 and endpoint 0x0B.
  p.put(2).le16(shortAddressOf(uid)).put(endpointOf(uid)).le16(0x0300).put(0x01).put(0x00).put(0x10).put(8);
  // Eight bytes follow, matching the 8 just written: four single bytes, then two each for times
  // and srartHue. Adding or removing a field here means changing that 8 too.
  p.put(command).put(0x07).put(colorLoop).put(direction).le16(times).le16(srartHue).finish();
  return sendCommand(p, kPipeCommand, kRawCluster);
}

// Shares its command byte, and so its success result, with setDeviceAutoColorByDeviceUID; the
// return value alone does not tell the two apart.
int JNI_iOS_SDK::getBindRecord() {
  Payload p(kRawCluster);
  p.put(0x08).finish();
  return sendCommand(p, kPipeCommand, kRawCluster);
}

// --- infrared --------------------------------------------------------------------------------

int JNI_iOS_SDK::getAllIRDataName() {
  Payload p(kInfrared);
  p.zeros(3).put(5).finish();
  return sendCommand(p, kPipeCommand, kPassOn);
}

// --- door lock -------------------------------------------------------------------------------

int JNI_iOS_SDK::setDoorLockState(std::uint32_t uid, std::uint8_t state, Bytes password) {
  // The ordinary set-state record with the password, preceded by its count, after the state byte.
  // The password is sent exactly as handed in; masking is the work of the overload below, which
  // ends here on both of its paths.
  Payload p(kSetState);
  p.deviceBlock(uid).put(state).counted(password).finish();
  return sendCommand(p, kPipeCommand, kPassOn);
}

// Chooses by lock model. The one model named in the configuration gets the password as it is, and
// every other snid gets it masked. A password shorter than the mask is refused with -1.
int JNI_iOS_SDK::setDoorLockState(std::uint32_t uid, std::uint8_t state, Bytes password, const std::string& snid) {
  if (linkIsDown()) return -1;
  if (snid == config_.unmaskedLockModel) return setDoorLockState(uid, state, password);
  const auto masked = encrypt(password);
  if (!masked) {
    // Only the length is logged, which keeps the password itself out of the log.
    LINTEL_LOGW(kTag, "lock password of %zu bytes refused", password.size());
    return -1;
  }
  return setDoorLockState(uid, state, *masked);
}

int JNI_iOS_SDK::getDoorLockStateWithUid(std::uint32_t uid, std::uint8_t state) {
  Payload p = lockHead(uid, 3);
  p.put(state).finish();
  return sendCommand(p, kPipeCommand, kDoorLock);
}

int JNI_iOS_SDK::setDoorLockTimeWithUid(std::uint32_t uid, std::uint32_t time) {
  Payload p = lockHead(uid, 1);
  p.le32(time).finish();
  return sendCommand(p, kPipeCommand, kQueued);
}

int JNI_iOS_SDK::getDoorLockTimeWithUid(std::uint32_t uid) {
  // A read carries no fields of its own, but finish() is still needed to complete the record that
  // lockHead leaves open.
  Payload p = lockHead(uid, 0x81);
  p.finish();
  return sendCommand(p, kPipeCommand, kDoorLock);
}

int JNI_iOS_SDK::setControlableStateWithUid(std::uint32_t uid, bool controlable) {
  Payload p = lockHead(uid, 2);
  p.put(controlable ? 1 : 0).finish();
  return sendCommand(p, kPipeCommand, kQueued);
}

int JNI_iOS_SDK::getControlableStateWithUid(std::uint32_t uid) {
  Payload p = lockHead(uid, 0x82);
  p.finish();
  return sendCommand(p, kPipeCommand, kDoorLock);
}

// XORs the data with the configured mask, byte by byte: 0x31 under a mask byte of 0x0F gives 0x3E,
// and the same mask applied again gives 0x31 back. The output is as long as the mask, so with a
// 6-byte mask only the first 6 bytes of 8 are used.
std::optional<std::vector<std::uint8_t>> JNI_iOS_SDK::encrypt(Bytes data) const {
  const auto& mask = config_.lockPasswordMask;
  // The loop runs over the mask's length, so shorter data would be read past its end.
  if (data.size() < mask.size()) return std::nullopt;
  std::vector<std::uint8_t> out(mask.size());
  for (std::size_t i = 0; i < mask.size(); ++i) out[i] = static_cast<std::uint8_t>(data[i] ^ mask[i]);
  return out;
}

// --- defence areas ---------------------------------------------------------------------------

int JNI_iOS_SDK::accessToMatchDescriptionTheGateway30Seconds() {
  // The temporary payload lives until the full expression ends, so the chained result can be
  // handed straight to sendCommand.
  return sendCommand(defenceHead(0).finish(), kPipeCommand, kDefence);
}

int JNI_iOS_SDK::modifyIAS_CIE_Address_ToGateway() { return sendCommand(defenceHead(2).finish(), kPipeCommand, kDefence); }

// Builds the record in a fixed order: count, one id and enable pair per task, the effective flag,
// then the name. Two tasks therefore put four bytes between the count and the flag.
int JNI_iOS_SDK::addDefenseAreaNamed(const Text& name, bool effective, std::uint8_t taskCount,
                                     const lintel::platform::Array& tasks) {
  if (linkIsDown()) return -1;
  // The count is written ahead of the pairs, so it must agree with the number of pairs that
  // follow. As it is one byte, a list of more than 255 tasks can never match.
  if (tasks.size() != taskCount) {
    LINTEL_LOGW(kTag, "defence area: %u tasks announced, %zu given", taskCount, tasks.size());
    return -1;
  }
  Payload p = defenceHead(3);
  p.zeros(2).put(taskCount);
  for (const auto& task : tasks) {
    const auto& id = task["taskid"];
    const auto& enable = task["enable"];
    // One incomplete entry drops the whole area: the payload built so far is discarded and nothing
    // is sent.
    if (id.isNull() || enable.isNull()) {
      LINTEL_LOGW(kTag, "defence area: a task entry lacks \"taskid\" or \"enable\"");
      return -1;
    }
    // Only the low byte of the id is kept, so ids must fit 0 to 255; 300 would go out as 44.
    p.put(static_cast<std::uint8_t>(id.toInteger())).put(enable.toBool() ? 1 : 0);
  }
  p.put(effective ? 1 : 0).name(name).finish();
  return sendCommand(p, kPipeCommand, kDefence);
}

int JNI_iOS_SDK::deleteDefenseArea(std::uint8_t area, std::uint8_t taskCount, const lintel::platform::Array& taskIDs) {
  if (linkIsDown()) return -1;
  if (taskIDs.size() != taskCount) {
    LINTEL_LOGW(kTag, "defence area: %u task ids announced, %zu given", taskCount, taskIDs.size());
    return -1;
  }
  Payload p = defenceHead(4);
  p.zeros(2).put(area).put(taskCount);
  for (const auto& id : taskIDs) {
    // Booleans pass as numbers, while text, null and other kinds are refused. As in
    // addDefenseAreaNamed, one bad entry means that nothing is sent.
    if (!id.isInteger() && !id.isReal() && !id.isBoolean()) {
      LINTEL_LOGW(kTag, "defence area: a task id is no number");
      return -1;
    }
    p.put(static_cast<std::uint8_t>(id.toInteger()));
  }
  p.finish();
  return sendCommand(p, kPipeCommand, kDefence);
}

int JNI_iOS_SDK::makeDefense(std::uint8_t area, bool effective) {
  Payload p = defenceHead(5);
  p.zeros(2).put(area).put(effective ? 1 : 0).finish();
  return sendCommand(p, kPipeCommand, kDefence);
}

int JNI_iOS_SDK::getTheBriefInformationAboutDefenseArea() {
  return sendCommand(defenceHead(6).finish(), kPipeCommand, kDefence);
}

int JNI_iOS_SDK::getTheDetailInformationAboutDefenseArea(std::uint8_t area) {
  // The area follows the operation number directly here. Operations 4, 5 and 8 put two zero bytes
  // before it, so the layouts are not interchangeable.
  Payload p = defenceHead(7);
  p.put(area).finish();
  return sendCommand(p, kPipeCommand, kDefence);
}

int JNI_iOS_SDK::changeDefenseName(const Text& name, std::uint8_t defenseArea) {
  Payload p = defenceHead(8);
  p.zeros(2).put(defenseArea).name(name).finish();
  return sendCommand(p, kPipeCommand, kDefence);
}

int JNI_iOS_SDK::getEffectiveDefense() { return sendCommand(defenceHead(9).finish(), kPipeCommand, kDefence); }

// --- system ----------------------------------------------------------------------------------

void JNI_iOS_SDK::getGateWayInfo() { sendCommand(Payload(kGatewayInfo), kPipeCommand, 0); }

// The ZigBee queries carry 4 as their length byte even where three bytes follow.
void JNI_iOS_SDK::getZigBeeInfo() {
  Payload p(kZigBee);
  p.put(0x55).put(0xAA).put(0x81).finishWithLength(4);
  sendCommand(p, kPipeCommand, 0);
}

void JNI_iOS_SDK::setZigBeeChannel(std::uint8_t channel) {
  Payload p(kZigBee);
  // Four bytes follow in this record, so the counted length serves and no fixed one is given.
  p.put(0x55).put(0xAA).put(0x05).put(channel).finish();
  sendCommand(p, kPipeCommand, 0);
}

void JNI_iOS_SDK::resetGatewayWityMode(std::uint8_t mode) {
  static constexpr std::uint8_t kModeBytes[] = {0x0A, 0x50, 0x05};
  Payload p(kReset);
  // Modes 0, 1 and 2 index the table, so mode 1 sends 0x50. A larger mode does not stop the
  // command: the record still goes out, with 0x00 in that place.
  p.put(0x55).put(0xAA).put(mode < std::size(kModeBytes) ? kModeBytes[mode] : 0x00).finish();
  sendCommand(p, kPipeCommand, 0);
}

// Returns 41 once queued; the signal strength itself is not in the return value.
int JNI_iOS_SDK::getDeviceRSSIByUID(std::uint32_t uid) {
  Payload p(kRssi);
  p.deviceBlock(uid).finish();
  return sendCommand(p, kPipeCommand, kQueued);
}

int JNI_iOS_SDK::setUserString(const Text& text) {
  if (linkIsDown()) return -1;
  // Absent text skips the length test and is still sent, unlike an absent scene name, which ends
  // the operation with 0.
  if (text && text->size() > kMaxUserString) {
    LINTEL_LOGW(kTag, "user string of %zu bytes refused (at most %zu)", text->size(), kMaxUserString);
    return -1;
  }
  Payload p(kUserString);
  p.put(1).zeros(7).name(text).finish();
  return sendCommand(p, kPipeCommand, kQueued);
}

int JNI_iOS_SDK::getUserString() {
  Payload p(kUserString);
  // The first byte tells the two user string operations apart: 1 writes, 2 reads.
  p.put(2).zeros(8).finish();
  return sendCommand(p, kPipeCommand, kUserString);
}
