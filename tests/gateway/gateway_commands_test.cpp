// The gateway command set: every operation's payload, pipe type and result, read from the send
// pipe of a link that is marked up; a representative set at the fake LAN gateway; refusals.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <thread>

#include "fakes/fake_gateway_peers.h"
#include "gateway/GatewayModels.h"
#include "gateway/JNI_iOS_SDK.h"
#include "link_test_access.h"
#include "platform/log.h"
#include "platform/manual_loop.h"

using namespace lintel::gateway;
using lintel::fakes::Bytes;
using lintel::platform::Array;
using lintel::platform::Dictionary;
using lintel::platform::ManualLoop;
using lintel::platform::Value;
using Access = JNI_iOS_SDKTestAccess;

namespace {

// INT_MIN lies outside the results expected in this file (-1, 0, 1, 41 and 133 to 173), so a call
// without a result can't pass for a refusal or a success.
constexpr int kNone = INT_MIN;  // an operation without a result
constexpr std::uint32_t kUid = 0x000B1234;  // short address 0x1234, endpoint 11
constexpr std::uint16_t kGroup = 0x0102;
constexpr const char* kUnmaskedModel = "0123456789abcdef0123456789abcd";
// The mask is applied by exclusive or, byte by byte: password byte 1 with 0xFF gives 0xFE, 2 with
// 0x00 stays 0x02, 3 with 0x0F gives 0x0C. The masked row of the command table and the mask test
// both rest on these six values.
constexpr std::array<std::uint8_t, 6> kMask{0xFF, 0x00, 0x0F, 0xF0, 0xAA, 0x55};
const Bytes kPassword{1, 2, 3, 4, 5, 6};

// Joins the parts in the order given, so an expected payload can be written as command and length
// bytes, a shared address block and the operation's own tail.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// The round brackets choose the count-and-value constructor; braces would be read as a list of
// elements.
Bytes zeros(std::size_t n) { return Bytes(n, 0); }

// Address blocks: one device endpoint (the uid above), a group, every device.
const Bytes kDev{0x02, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0x0B, 0, 0};
// An address block is 12 bytes: mode, address with its low byte first, six zeros, endpoint, two
// zeros. Group 0x0102 therefore goes as mode 1, then 02 01, with endpoint 0xFF.
const Bytes kGrp{0x01, 0x02, 0x01, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0};
// Every device is mode 2 with address 0xFFFF and endpoint 0xFF.
const Bytes kAll{0x02, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0};
// The short form of the uid, used by commands without an address block: short address low byte
// first, then the endpoint.
const Bytes kUid3{0x34, 0x12, 0x0B};

// One operation with what it must put in the pipe and return. The call takes the link as an
// argument, so the same rows serve the payload test on a link that is up and the refusal test on
// one that is not.
struct Case {
  const char* name;
  std::function<int(JNI_iOS_SDK&)> call;
  std::vector<Bytes> payloads;  // in the order they reach the pipe
  // The second byte of the pipe record. The rows expect 0x91 for the two commands that add to a
  // scene, 1 for a group's state, level and colour, and 2 for the rest.
  std::uint8_t pipeType;
  // Many operations return their command byte as a number, such as 0x8F giving 143; others return
  // 41 or 1 whatever the command.
  int result;  // with the link up and the pipe taking the records
};

// Lets an operation without a result stand in the table: the wrapper runs it and returns kNone. It
// does so on a link that is down as well, which is why the refusal test can't ask for -1 from
// these rows.
template <typename F>
std::function<int(JNI_iOS_SDK&)> none(F f) {
  return [f](JNI_iOS_SDK& l) {
    f(l);
    return kNone;
  };
}

// The first id is wider than a byte on purpose: 0x105 goes out as 05, its low byte. The enable
// values come once as a number and once as a bool, and both must be understood, giving the pairs
// 05 01 and 07 00.
Array defenceTasks() {
  return Array{Value(Dictionary{{"taskid", Value(0x105)}, {"enable", Value(1)}}),
               Value(Dictionary{{"taskid", Value(7)}, {"enable", Value(false)}})};
}

std::vector<Case> commandCases() {
  using L = JNI_iOS_SDK;
  // The row that uses this address captures it by value, because the cases are called after this
  // function has returned.
  const DeviceInfo::IEEEAddress ieee{1, 2, 3, 4, 5, 6, 7, 8};
  // A payload is the command byte, a length byte and the body; the length is normally the payload
  // size less 2. Numbers wider than a byte go low byte first: level 200 with delay 0x0203 ends in
  // C8 03 02, and without a delay argument the delay is sent as 1, so the same level ends in C8 01
  // 00. Where a row's name says a count, the bytes are written out so that the odd length is
  // pinned too.
  return {
      // devices
      {"getAllTheDevicesInCurrentGateway", none([](L& l) { l.getAllTheDevicesInCurrentGateway(); }), {{0x81, 0x00}}, 2, kNone},
      {"setDeviceState", [](L& l) { return l.setDeviceStateByShortAddr(0x1234, 1, 1); },
       {{0x82, 0x0D, 0x02, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0x01}}, 2, 41},
      {"setDeviceState short address 255 broadcasts", [](L& l) { return l.setDeviceStateByShortAddr(255, 3, 0); },
       {{0x82, 0x0D, 0x0F, 0xFF, 0x00, 0, 0, 0, 0, 0, 0, 0x03, 0, 0, 0x00}}, 2, 41},
      {"setDeviceState 0xFFFF stays mode 2", [](L& l) { return l.setDeviceStateByShortAddr(0xFFFF, 255, 1); },
       {{0x82, 0x0D, 0x02, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0x01}}, 2, 41},
      {"getDeviceState", [](L& l) { return l.getDeviceStateByShortAddr(0x1234, 0x0B); }, {cat({{0x85, 0x0C}, kDev})}, 2, 133},
      {"setDeviceLevel", [](L& l) { return l.setDeviceLevelByDeviceUID(kUid, 200); },
       {{0x83, 0x0F, 0x02, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0x0B, 0, 0, 0xC8, 0x01, 0x00}}, 2, 41},
      {"setDeviceLevel with delay", [](L& l) { return l.setDeviceLevelByDeviceUID(kUid, 200, 0x0203); },
       {cat({{0x83, 0x0F}, kDev, {0xC8, 0x03, 0x02}})}, 2, 41},
      {"getDeviceLevel says 13", [](L& l) { return l.getDeviceLevelByDeviceUID(kUid); }, {cat({{0x86, 0x0D}, kDev})}, 2, 134},
      {"setDeviceHueSat", [](L& l) { return l.setDeviceHueSatByUid(kUid, 0x10, 0x20); },
       {cat({{0x84, 0x10}, kDev, {0x10, 0x20, 0x01, 0x00}})}, 2, 41},
      {"setDeviceHueSat with delay", [](L& l) { return l.setDeviceHueSatByUid(kUid, 0x10, 0x20, 30); },
       {cat({{0x84, 0x10}, kDev, {0x10, 0x20, 0x1E, 0x00}})}, 2, 41},
      {"getDeviceHue says 13", [](L& l) { return l.getDeviceHueByUID(kUid); }, {cat({{0x87, 0x0D}, kDev})}, 2, 135},
      {"getDeviceSat says 13", [](L& l) { return l.getDeviceSatByUID(kUid); }, {cat({{0x88, 0x0D}, kDev})}, 2, 136},
      {"setDeviceColorTemperature", [](L& l) { return l.setDeviceColorTemperatureByDeviceUID(kUid, 0x0172); },
       {cat({{0xA8, 0x10}, kDev, {0x72, 0x01, 0x01, 0x00}})}, 2, 41},
      {"setDeviceColorTemperature with delay", [](L& l) { return l.setDeviceColorTemperatureByDeviceUID(kUid, 0x0172, 5); },
       {cat({{0xA8, 0x10}, kDev, {0x72, 0x01, 0x05, 0x00}})}, 2, 41},
      {"getDeviceColorTemperature", [](L& l) { return l.getDeviceColorTemperatureByDeviceUID(kUid); },
       {cat({{0xA9, 0x0C}, kDev})}, 2, 41},
      {"ChangeDeviceName counts UTF-8 bytes", [](L& l) { return l.ChangeDeviceNameByShortAddr(0x1234, 0x0B, "\xE7\x81\xAF"); },
       {{0x94, 0x07, 0x34, 0x12, 0x0B, 0x03, 0xE7, 0x81, 0xAF}}, 2, 41},
      {"ChangeDeviceName empty", [](L& l) { return l.ChangeDeviceNameByShortAddr(0x1234, 0x0B, ""); },
       {{0x94, 0x04, 0x34, 0x12, 0x0B, 0x00}}, 2, 41},
      {"deleteDeviceByIEEE: 20 bytes saying 12", [ieee](L& l) { return l.deleteDeviceByIEEE(ieee, 0x1234, 0x0B); },
       {cat({{0x95, 0x0C, 0x02, 0x34, 0x12, 1, 2, 3, 4, 5, 6, 7, 8, 0x0B}, zeros(6)})}, 2, 41},
      {"getDeviceInformation", [](L& l) { return l.getDeviceInformation(kUid, 7); },
       {cat({{0x93, 0x0C}, kUid3, zeros(8), {0x07}})}, 2, 41},
      {"permitDeviceJoinTheGateway", [](L& l) { return l.permitDeviceJoinTheGateway(); }, {{0x9F, 0x00}}, 2, 41},
      // groups
      {"getAllTheGroupsInCurrentGateway", none([](L& l) { l.getAllTheGroupsInCurrentGateway(); }), {{0x8E, 0x00}}, 2, kNone},
      {"getGroupMemberByGroupID", none([](L& l) { l.getGroupMemberByGroupID(kGroup); }), {{0x98, 0x02, 0x02, 0x01}}, 2, kNone},
      {"addANewGroupByName", [](L& l) { return l.addANewGroupByName("A"); }, {cat({{0x8F, 0x0E}, kAll, {0x01, 0x41}})}, 2, 1},
      {"addDevicetoGroupByGrouopName", [](L& l) { return l.addDevicetoGroupByGrouopName("A", kUid); },
       {cat({{0x8F, 0x0E}, kDev, {0x01, 0x41}})}, 2, 143},
      {"deleteDeviceFromGroupByGroupName", [](L& l) { return l.deleteDeviceFromGroupByGroupName("A", kUid); },
       {cat({{0x97, 0x0E}, kDev, {0x01, 0x41}})}, 2, 151},
      {"deleteAGroupByGroupName", [](L& l) { return l.deleteAGroupByGroupName("A"); }, {cat({{0x97, 0x0E}, kAll, {0x01, 0x41}})}, 2, 151},
      {"renameGroup", [](L& l) { return l.renameGroup(kGroup, "AB"); }, {{0xAF, 0x05, 0x02, 0x01, 0x02, 0x41, 0x42}}, 2, 1},
      {"setGroupState 5 goes as 1", [](L& l) { return l.setGroupStateByGroupID(kGroup, 5); }, {cat({{0x82, 0x0E}, kGrp, {0x01, 0x00}})}, 1, 41},
      {"setGroupState 0", [](L& l) { return l.setGroupStateByGroupID(kGroup, 0); }, {cat({{0x82, 0x0E}, kGrp, {0x00, 0x00}})}, 1, 41},
      {"setGroupLevel", [](L& l) { return l.setGroupLevelByGroupID(kGroup, 0x80); }, {cat({{0x83, 0x0F}, kGrp, {0x80, 0x01, 0x00}})}, 1, 41},
      {"setGroupLevel with delay", [](L& l) { return l.setGroupLevelByGroupID(kGroup, 0x80, 10); },
       {cat({{0x83, 0x0F}, kGrp, {0x80, 0x0A, 0x00}})}, 1, 41},
      {"setGroupHue sends saturation 0", [](L& l) { return l.setGroupHueByGroupID(kGroup, 0x40); },
       {cat({{0x84, 0x10}, kGrp, {0x40, 0x00, 0x01, 0x00}})}, 1, 41},
      {"setGroupHue with delay", [](L& l) { return l.setGroupHueByGroupID(kGroup, 0x40, 7); },
       {cat({{0x84, 0x10}, kGrp, {0x40, 0x00, 0x07, 0x00}})}, 1, 41},
      {"setGroupSat sends hue 0", [](L& l) { return l.setGroupSatByGroupID(kGroup, 0x50); },
       {cat({{0x84, 0x10}, kGrp, {0x00, 0x50, 0x01, 0x00}})}, 1, 41},
      {"setGroupSat with delay", [](L& l) { return l.setGroupSatByGroupID(kGroup, 0x50, 7); },
       {cat({{0x84, 0x10}, kGrp, {0x00, 0x50, 0x07, 0x00}})}, 1, 41},
      {"setGroupHueSat", [](L& l) { return l.setGroupHueSatByGroupID(kGroup, 0x40, 0x50); },
       {cat({{0x84, 0x10}, kGrp, {0x40, 0x50, 0x01, 0x00}})}, 1, 41},
      {"setGroupHueSat with delay", [](L& l) { return l.setGroupHueSatByGroupID(kGroup, 0x40, 0x50, 9); },
       {cat({{0x84, 0x10}, kGrp, {0x40, 0x50, 0x09, 0x00}})}, 1, 41},
      {"setGroupColorTemperature", [](L& l) { return l.setGroupColorTemperatureByGroupID(kGroup, 0x0172); },
       {cat({{0xA8, 0x10}, kGrp, {0x72, 0x01, 0x01, 0x00}})}, 1, 41},
      {"setGroupColorTemperature with delay", [](L& l) { return l.setGroupColorTemperatureByGroupID(kGroup, 0x0172, 0x100); },
       {cat({{0xA8, 0x10}, kGrp, {0x72, 0x01, 0x00, 0x01}})}, 1, 41},
      // scenes
      {"getAllTheSencesInCurrentGateway", none([](L& l) { l.getAllTheSencesInCurrentGateway(); }), {{0x90, 0x00}}, 2, kNone},
      {"addANewSceneByName", [](L& l) { return l.addANewSceneByName("A"); },
       {{0x91, 0x16, 0x02, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0x01, 0x41, 0, 0}}, 0x91, 145},
      {"sendCMDToSence", [](L& l) { return l.sendCMDToSenceBySenceID(0x0203); }, {{0x92, 0x02, 0x03, 0x02}}, 2, 146},
      {"getSenceMembers", [](L& l) { return l.getSenceMembersBySenceID(0x0203, "A"); },
       {{0x8A, 0x04, 0x03, 0x02, 0x01, 0x41}}, 2, 138},
      {"deleteSenceMember", [](L& l) { return l.deleteSenceMemberFromSenceBySceneName("A", kUid); },
       {cat({{0x8B, 0x0E}, kDev, {0x01, 0x41}})}, 2, 139},
      {"deleteASceneIRInformation: code id in the block", [](L& l) { return l.deleteASceneIRInformationWithSceneName("A", kUid, 0x0506); },
       {{0x8B, 0x0E, 0x02, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0x0B, 0x06, 0x05, 0x01, 0x41}}, 2, 139},
      {"deleteSceneBySceneName", [](L& l) { return l.deleteSceneBySceneName("A"); }, {cat({{0x8B, 0x0E}, kAll, {0x01, 0x41}})}, 2, 139},
      {"changeSceneName", [](L& l) { return l.changeSceneNameBySenceID(0x0203, "B"); }, {{0x8C, 0x04, 0x03, 0x02, 0x01, 0x42}}, 2, 41},
      // timers and tasks
      {"getTimers", none([](L& l) { l.getTimers(); }), {{0x99, 0x00}}, 2, kNone},
      {"getAllTheTasks", none([](L& l) { l.getAllTheTasks(); }), {{0xA6, 0x00}}, 2, kNone},
      {"deleteATaskByTaskName", [](L& l) { return l.deleteATaskByTaskName("T1"); }, {{0xA4, 0x03, 0x02, 0x54, 0x31}}, 2, 164},
      {"getATaskInfoByTaskName", none([](L& l) { l.getATaskInfoByTaskName("T1"); }), {{0xA5, 0x03, 0x02, 0x54, 0x31}}, 2, kNone},
      // raw cluster frames
      {"setDeviceAutoColor", [](L& l) { return l.setDeviceAutoColorByDeviceUID(kUid, 1, 2, 0, 10, 200); },
       {{0x8D, 0x12, 0x02, 0x34, 0x12, 0x0B, 0x00, 0x03, 0x01, 0x00, 0x10, 0x08, 0x01, 0x07, 0x02, 0x00, 0x0A, 0x00, 0xC8, 0x00}},
       2, 141},
      {"getBindRecord", [](L& l) { return l.getBindRecord(); }, {{0x8D, 0x01, 0x08}}, 2, 141},
      // infrared
      {"getAllIRDataName", [](L& l) { return l.getAllIRDataName(); }, {{0xA7, 0x04, 0x00, 0x00, 0x00, 0x05}}, 2, 1},
      // door lock
      {"setDoorLockState: 22 bytes saying 20", [](L& l) { return l.setDoorLockState(kUid, 1, kPassword); },
       {cat({{0x82, 0x14}, kDev, {0x01, 0x06}, kPassword})}, 2, 1},
      {"setDoorLockState, unmasked model", [](L& l) { return l.setDoorLockState(kUid, 1, kPassword, kUnmaskedModel); },
       {cat({{0x82, 0x14}, kDev, {0x01, 0x06}, kPassword})}, 2, 1},
      {"setDoorLockState, other model masks", [](L& l) { return l.setDoorLockState(kUid, 1, kPassword, "ffffffff"); },
       {cat({{0x82, 0x14}, kDev, {0x01, 0x06, 0xFE, 0x02, 0x0C, 0xF4, 0xAF, 0x53}})}, 2, 1},
      {"getDoorLockState", [](L& l) { return l.getDoorLockStateWithUid(kUid, 1); }, {cat({{0xAD, 0x05}, kUid3, {0x03, 0x01}})}, 2, 173},
      {"setDoorLockTime", [](L& l) { return l.setDoorLockTimeWithUid(kUid, 0x01020304); },
       {cat({{0xAD, 0x08}, kUid3, {0x01, 0x04, 0x03, 0x02, 0x01}})}, 2, 41},
      {"getDoorLockTime", [](L& l) { return l.getDoorLockTimeWithUid(kUid); }, {cat({{0xAD, 0x04}, kUid3, {0x81}})}, 2, 173},
      {"setControlableState", [](L& l) { return l.setControlableStateWithUid(kUid, true); },
       {cat({{0xAD, 0x05}, kUid3, {0x02, 0x01}})}, 2, 41},
      {"getControlableState", [](L& l) { return l.getControlableStateWithUid(kUid); }, {cat({{0xAD, 0x04}, kUid3, {0x82}})}, 2, 173},
      // defence areas
      {"accessToMatchDescription", [](L& l) { return l.accessToMatchDescriptionTheGateway30Seconds(); },
       {{0xAC, 0x05, 0x02, 0, 0, 0, 0x00}}, 2, 172},
      {"modifyIAS_CIE_Address", [](L& l) { return l.modifyIAS_CIE_Address_ToGateway(); }, {{0xAC, 0x05, 0x02, 0, 0, 0, 0x02}}, 2, 172},
      {"addDefenseAreaNamed", [](L& l) { return l.addDefenseAreaNamed("Z", true, 2, defenceTasks()); },
       {{0xAC, 0x0F, 0x02, 0, 0, 0, 0x03, 0, 0, 0x02, 0x05, 0x01, 0x07, 0x00, 0x01, 0x01, 0x5A}}, 2, 172},
      {"deleteDefenseArea", [](L& l) { return l.deleteDefenseArea(3, 2, Array{Value(9), Value(0x10A)}); },
       {{0xAC, 0x0B, 0x02, 0, 0, 0, 0x04, 0, 0, 0x03, 0x02, 0x09, 0x0A}}, 2, 172},
      {"makeDefense", [](L& l) { return l.makeDefense(3, true); }, {{0xAC, 0x09, 0x02, 0, 0, 0, 0x05, 0, 0, 0x03, 0x01}}, 2, 172},
      {"getTheBriefInformation", [](L& l) { return l.getTheBriefInformationAboutDefenseArea(); },
       {{0xAC, 0x05, 0x02, 0, 0, 0, 0x06}}, 2, 172},
      {"getTheDetailInformation", [](L& l) { return l.getTheDetailInformationAboutDefenseArea(3); },
       {{0xAC, 0x06, 0x02, 0, 0, 0, 0x07, 0x03}}, 2, 172},
      {"changeDefenseName", [](L& l) { return l.changeDefenseName("Z", 3); },
       {{0xAC, 0x0A, 0x02, 0, 0, 0, 0x08, 0, 0, 0x03, 0x01, 0x5A}}, 2, 172},
      {"getEffectiveDefense", [](L& l) { return l.getEffectiveDefense(); }, {{0xAC, 0x05, 0x02, 0, 0, 0, 0x09}}, 2, 172},
      // system
      {"getGateWayInfo", none([](L& l) { l.getGateWayInfo(); }), {{0x9D, 0x00}}, 2, kNone},
      {"getZigBeeInfo says 4", none([](L& l) { l.getZigBeeInfo(); }), {{0xAE, 0x04, 0x55, 0xAA, 0x81}}, 2, kNone},
      {"setZigBeeChannel", none([](L& l) { l.setZigBeeChannel(11); }), {{0xAE, 0x04, 0x55, 0xAA, 0x05, 0x0B}}, 2, kNone},
      {"resetGateway mode 0", none([](L& l) { l.resetGatewayWityMode(0); }), {{0xA1, 0x03, 0x55, 0xAA, 0x0A}}, 2, kNone},
      {"resetGateway mode 1", none([](L& l) { l.resetGatewayWityMode(1); }), {{0xA1, 0x03, 0x55, 0xAA, 0x50}}, 2, kNone},
      {"resetGateway mode 2", none([](L& l) { l.resetGatewayWityMode(2); }), {{0xA1, 0x03, 0x55, 0xAA, 0x05}}, 2, kNone},
      {"resetGateway mode 3", none([](L& l) { l.resetGatewayWityMode(3); }), {{0xA1, 0x03, 0x55, 0xAA, 0x00}}, 2, kNone},
      {"getDeviceRSSI", [](L& l) { return l.getDeviceRSSIByUID(kUid); }, {cat({{0xA2, 0x0C}, kDev})}, 2, 41},
      {"setUserString", [](L& l) { return l.setUserString("hi"); }, {cat({{0xAB, 0x0B, 0x01}, zeros(7), {0x02, 0x68, 0x69}})}, 2, 41},
      {"getUserString", [](L& l) { return l.getUserString(); }, {cat({{0xAB, 0x09, 0x02}, zeros(8)})}, 2, 171},
  };
}

// The operations that take model objects.
struct Models {
  // This device acts as source of a binding, as the infrared transponder and as the scene's
  // device, so its uid, IEEE address and cluster each show up in some row.
  DeviceInfo device;
  DeviceInfo target;
  SenceData member;
  SenceInfo scene;
  // The second value is the address mode that opens the block, here 2 for one device. The values
  // 0x7F, 6, 30, 0 follow the block as 7F 06 1E 00.
  TimerInfo deviceTimer{1, 2, kUid, 0x7F, 6, 30, 0, 1, 0};
  // Mode 1 makes the uid a group number: 3 goes as 03 00 and the endpoint becomes 0xFF, though the
  // uid itself has none.
  TimerInfo groupTimer{1, 1, 0x0003, 0x01, 7, 0, 0, 0, 0};
  // Mode 0x0F replaces the short address by 0xFFFF but keeps the endpoint of the uid, so kUid
  // gives FF FF and, after six zeros, 0B.
  TimerInfo everyDeviceTimer{1, 0x0F, kUid, 0x01, 7, 0, 0, 0, 0};
  TaskTimerAction timerTask;
  // The two scene numbers differ so that a swap would show: 0x0101 belongs in the condition at the
  // start of the payload, 0x0202 in the action after it.
  TaskSceneLinkInfo sceneTask{std::string("L"), 0x0101, 0x0202, true};
  // The name and the scene 0x0207 are sent by the plain device task. The alarm variant takes the
  // same object but sends the name it is given, scene 0 and a set alarm flag.
  TaskDeviceAction deviceTask{kUid, 0x0402, 1, 0x01020304, 2, 0x0A0B0C0D, 0x0207, std::string("D"), false};
  // Saved, this code yields the name as a count and text, 02 't' 'v', and then the code id 0x0506
  // as 06 05.
  IRDataInfo code{kUid, 0x0506, std::string("tv")};

  Models() {
    device.setUId(kUid);
    device.setIEEE({1, 2, 3, 4, 5, 6, 7, 8});
    device.setClusterId(0x0500);
    // A binding carries the target's endpoint, 2, and its IEEE address; its short address 0x5678
    // must not appear in the payload.
    target.setUId(0x00025678);
    target.setIEEE({0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18});
    // Of the 16-bit value 0x0305 the payload has room for the low byte alone: after the name come
    // 05 and then 09. The earlier 0x0102 is sent whole, as 02 01.
    member.setSenceDataByUID(kUid, 0x0102, 1, 0x80, 3, 0x40, 0x0305, 9);
    // The scene change ends with 07, the low byte of this id.
    scene.setSenceID(0x0207);
    timerTask.setTaskName(std::string("T"));
    timerTask.setWorkMode(0x1F);
    timerTask.setHour(7);
    timerTask.setMinute(15);
    timerTask.setSecond(30);
    timerTask.setTaskenable(true);
    // A task's action carries the full scene id, low byte first, so 0x0207 goes as 07 02.
    timerTask.setExecuteSceneID(0x0207);
  }
};

// Unlike the numbers, an IEEE address is sent in the order in which it is stored.
const Bytes kIeee{1, 2, 3, 4, 5, 6, 7, 8};
// The condition of a device task: short address, 0x0402, endpoint, then twice a one-byte value
// followed by a four-byte one. The wide values go low byte first, 0x01020304 as 04 03 02 01.
const Bytes kDeviceCondition{0x34, 0x12, 0x02, 0x04, 0x0B, 0x01, 0x04, 0x03, 0x02, 0x01, 0x02, 0x0D, 0x0C, 0x0B, 0x0A};

std::vector<Case> modelCommandCases() {
  using L = JNI_iOS_SDK;
  // The rows capture the shared pointer by value, so the model objects live as long as some case
  // that refers to them, also after the cases are copied into the joint list.
  auto m = std::make_shared<Models>();
  // A task payload has a fixed part of 50 bytes, ending in the name's byte count, and then the
  // name. With a one-letter name that makes 51 bytes, hence the length 0x31 (49) in the task rows.
  return {
      {"addDeviceToSceneBySceneName", [m](L& l) { return l.addDeviceToSceneBySceneName("A", m->member); },
       {cat({{0x91, 0x16}, kDev, {0x02, 0x01, 0x01, 0x80, 0x03, 0x40, 0x01, 0x41, 0x05, 0x09}})}, 0x91, 145},
      {"addATimer, one device", [m](L& l) { return l.addATimerByTimerInfo(m->deviceTimer); },
       {cat({{0x9A, 0x13}, kDev, {0x7F, 0x06, 0x1E, 0x00, 0x01, 0x01, 0x00}})}, 2, 154},
      {"addATimer, group", [m](L& l) { return l.addATimerByTimerInfo(m->groupTimer); },
       {cat({{0x9A, 0x13, 0x01, 0x03, 0x00}, zeros(6), {0xFF, 0, 0, 0x01, 0x07, 0, 0, 0x01, 0, 0}})}, 2, 154},
      {"addATimer, every device", [m](L& l) { return l.addATimerByTimerInfo(m->everyDeviceTimer); },
       {cat({{0x9A, 0x13, 0x0F, 0xFF, 0xFF}, zeros(6), {0x0B, 0, 0, 0x01, 0x07, 0, 0, 0x01, 0, 0}})}, 2, 154},
      {"deleteATimer, group: endpoint 0xFF", [m](L& l) { return l.deleteATimerByTimerInfo(m->groupTimer); },
       {cat({{0x9B, 0x13, 0x01, 0x03, 0x00}, zeros(6), {0xFF, 0, 0, 0x01, 0x07, 0, 0, 0x01, 0, 0}})}, 2, 1},
      {"deleteATimer, one device", [m](L& l) { return l.deleteATimerByTimerInfo(m->deviceTimer); },
       {cat({{0x9B, 0x13}, kDev, {0x7F, 0x06, 0x1E, 0x00, 0x01, 0x01, 0x00}})}, 2, 1},
      {"addTimerTask", [m](L& l) { return l.addTimerTaskByTaskTimerAction(m->timerTask); },
       {cat({{0xA3, 0x31, 0x02, 0x01, 0x1F, 0x07, 0x0F, 0x1E}, zeros(15), {0x02, 0x07, 0x02}, zeros(17), {0x00, 0x01},
             zeros(4), {0x01, 'T'}})},
       2, 163},
      {"addSceneLinkTask", [m](L& l) { return l.addSceneLinkTask(m->sceneTask); },
       {cat({{0xA3, 0x31, 0x02, 0x02, 0x01, 0x01}, zeros(17), {0x02, 0x02, 0x02}, zeros(17), {0x00, 0x01}, zeros(4),
             {0x01, 'L'}})},
       2, 163},
      {"addDeviceTask", [m](L& l) { return l.addDeviceTaskByTaskDeviceAction(m->deviceTask); },
       {cat({{0xA3, 0x31, 0x02, 0x03}, kDeviceCondition, zeros(4), {0x02, 0x07, 0x02}, zeros(17), {0x00, 0x01}, zeros(4),
             {0x01, 'D'}})},
       2, 163},
      {"addDeviceAlarmTask: no scene, alarm flag", [m](L& l) { return l.addDeviceAlarmTaskByTaskName("W", m->deviceTask); },
       {cat({{0xA3, 0x31, 0x02, 0x03}, kDeviceCondition, zeros(4), {0x02, 0x00, 0x00}, zeros(17), {0x01, 0x01}, zeros(4),
             {0x01, 'W'}})},
       2, 163},
      {"bindDevices: 31 bytes saying 22", [m](L& l) { return l.bindDevicesWithSourceDevice(m->device, m->target); },
       {cat({{0x89, 0x16, 0x34, 0x12, 0x0B}, kIeee, {0x02, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x00, 0x06},
             zeros(7)})},
       2, 41},
      {"unbindDevice", [m](L& l) { return l.unbindDeviceWithSourceDevice(m->device, m->target); },
       {cat({{0x96, 0x16, 0x34, 0x12, 0x0B}, kIeee, {0x02, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x00, 0x06},
             zeros(7)})},
       2, 41},
      {"modifyScene", [m](L& l) { return l.modifyScene(m->scene, m->device, 4); },
       {{0x8D, 0x0E, 0x02, 0x34, 0x12, 0x0B, 0x05, 0x00, 0x01, 0x00, 0x10, 0x04, 0x04, 0xF0, 0xF0, 0x07}}, 2, 141},
      {"IRStudy", [m](L& l) { return l.IRStudyWithInfo(m->device); },
       {cat({{0xA7, 0x09}, kUid3, {0x02, 0x03, 0x00, 0x30, 0x10, 0x40}})}, 2, 167},
      {"IRTransmit, short code", [m](L& l) { return l.IRTransmitWithInfo(m->device, Bytes{0xAA, 0xBB, 0xCC, 0xDD}, 3); },
       {cat({{0xA7, 0x09}, kUid3, {0x03, 0x03, 0x00, 0xAA, 0xBB, 0xCC}})}, 2, 167},
      {"saveIRData", [m](L& l) { return l.saveIRDataToGatewayByIRDataInfo(m->code, Bytes{0xAA, 0xBB}); },
       {cat({{0xA7, 0x0E}, kUid3, {0x04, 0x06, 0x00, 0x02, 0xAA, 0xBB, 0x02, 't', 'v', 0x06, 0x05}})}, 2, 167},
      {"sendIRDataByName", [m](L& l) { return l.sendIRDataByName("tv", m->device); },
       {cat({{0xA7, 0x09}, kUid3, {0x06, 0x03, 0x00, 0x02, 't', 'v'}})}, 2, 41},
      {"removeIRData: 10 bytes saying 7", [m](L& l) { return l.removeIRDataByIRDataInfo(m->code); },
       {cat({{0xA7, 0x07}, kUid3, {0x07, 0x03, 0x00, 0x06, 0x05}})}, 2, 167},
      {"bindDeviceToGateway", [m](L& l) { return l.bindDeviceToGateway(m->device); },
       {cat({{0xAC, 0x0F, 0x02, 0, 0, 0, 0x01, 0x00, 0x05}, kIeee})}, 2, 172},
  };
}

// Joins both tables, so that a row added to either is covered by the payload test and by the
// refusal test.
std::vector<Case> allCases() {
  auto cases = commandCases();
  auto more = modelCommandCases();
  cases.insert(cases.end(), more.begin(), more.end());
  return cases;
}

// A link marked up with a send pipe and no threads: the test reads the records.
class CommandTest : public testing::Test {
 protected:
  void SetUp() override {
    // The lock settings must be in the config before the link is built from it; the door lock rows
    // depend on both the mask and the model that goes without it.
    config.lockPasswordMask = kMask;
    config.unmaskedLockModel = kUnmaskedModel;
    link = std::make_unique<JNI_iOS_SDK>(config, loop);
    // With no writer thread nothing drains the pipe, so the records stay there until the test
    // reads them, and a pipe can be filled on purpose.
    pipe = Access::connectWithoutThreads(*link, kConnectLan);
    ASSERT_GE(pipe, 0);
  }
  // The payloads of the records in the pipe, with their pipe types; checks each LAN frame's head.
  std::vector<std::pair<Bytes, std::uint8_t>> records() {
    std::vector<std::pair<Bytes, std::uint8_t>> out;
    // Reading consumes: the loop ends when the pipe has no further record, so a second call
    // returns just what was sent in between.
    while (auto r = Access::readRecord(pipe)) {
      // A pipe record opens with the frame length in one byte and the pipe type; the frame starts
      // after the record head. The single byte caps a whole frame at 255 bytes, from which the
      // payload limits in the tests below follow.
      const std::size_t frameLength = (*r)[0];
      const std::uint8_t* frame = r->data() + kPipeRecordHead;
      // A payload has at least its command and length bytes, so a shorter frame would leave the
      // slice below without them.
      EXPECT_GE(frameLength, kLanFrameHead + 2);
      // The frame repeats its own total length in its first two bytes, low byte first.
      EXPECT_EQ(getLe16(frame), frameLength);
      // Four bytes of SNID, the value 0x0123ABCD with its low byte first, and then the marker
      // 0xFE.
      EXPECT_EQ(Bytes(frame + 2, frame + 7), (Bytes{0xCD, 0xAB, 0x23, 0x01, 0xFE}));
      out.emplace_back(Bytes(frame + kLanFrameHead, frame + frameLength), (*r)[1]);
    }
    return out;
  }
  // This empties the pipe as it looks, so records left by one case are not blamed on the next.
  bool pipeEmpty() { return records().empty(); }

  // Declared before the link, which is built on it, so that it is destroyed after the link.
  ManualLoop loop;
  JNI_iOS_SDK::Config config;
  std::unique_ptr<JNI_iOS_SDK> link;
  int pipe = -1;
};

TEST_F(CommandTest, EveryCommandBuildsItsPayload) {
  for (const auto& c : allCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(*link), c.result);
    // The pipe is read after each command, so it stays far from full and the records can be
    // matched to the command that wrote them.
    const auto got = records();
    // This must stop the test on a mismatch, because the loop below indexes the expected payloads
    // by the records found.
    ASSERT_EQ(got.size(), c.payloads.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, c.payloads[i]);
      EXPECT_EQ(got[i].second, c.pipeType);
      // The length byte is n - 2 except where the gateway expects otherwise (checked above).
    }
  }
}

TEST_F(CommandTest, LengthBytesThatAreNotNMinusTwo) {
  struct Quirk {
    const char* name;
    std::function<int(JNI_iOS_SDK&)> call;
    // The whole payload size, against the length byte it must carry. The level, hue and saturation
    // queries are 14 bytes and say 13, while the state query of the same size says 12; removing a
    // device sends 20 bytes that say 12.
    std::size_t n;
    std::uint8_t length;
  };
  const Quirk quirks[] = {
      {"getDeviceState", [](JNI_iOS_SDK& l) { return l.getDeviceStateByShortAddr(1, 1); }, 14, 12},
      {"getDeviceLevel", [](JNI_iOS_SDK& l) { return l.getDeviceLevelByDeviceUID(kUid); }, 14, 13},
      {"getDeviceHue", [](JNI_iOS_SDK& l) { return l.getDeviceHueByUID(kUid); }, 14, 13},
      {"getDeviceSat", [](JNI_iOS_SDK& l) { return l.getDeviceSatByUID(kUid); }, 14, 13},
      {"deleteDeviceByIEEE", [](JNI_iOS_SDK& l) { return l.deleteDeviceByIEEE({}, 1, 1); }, 20, 12},
      {"getZigBeeInfo", none([](JNI_iOS_SDK& l) { l.getZigBeeInfo(); }), 5, 4},
  };
  for (const auto& q : quirks) {
    SCOPED_TRACE(q.name);
    q.call(*link);
    const auto got = records();
    // The size is checked before the first record is used below.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first.size(), q.n);
    EXPECT_EQ(got[0].first[1], q.length);
  }
}

TEST_F(CommandTest, LinkNotUpRefusesEveryCommandAndSendsNothing) {
  // A link that was not started, one that was lost and one whose writing failed must all refuse in
  // the same way.
  for (int state : {kLinkIdle, kLinkLost, kLinkWriteFailed}) {
    Access::setLinkState(*link, state);
    for (const auto& c : allCases()) {
      SCOPED_TRACE(std::string(c.name) + " in state " + std::to_string(state));
      // The operations with a result answer -1; those without one still give kNone, so for them
      // the empty pipe is the proof of refusal.
      EXPECT_EQ(c.call(*link), c.result == kNone ? kNone : -1);
      EXPECT_TRUE(pipeEmpty());
    }
  }
}

TEST_F(CommandTest, FullPipeIsReportedAsNotSent) {
  // Fill the pipe: each further record is refused and the operation says 0, not 41.
  int queued = 0;
  while (link->setDeviceStateByShortAddr(1, 1, 1) == 41) ++queued;
  // At least one record must have gone in. Otherwise the loop would have ended on a refusal that
  // has nothing to do with a full pipe, and the checks below would prove little.
  ASSERT_GT(queued, 0);
  EXPECT_EQ(link->setDeviceStateByShortAddr(1, 1, 1), 0);
  // These two return 1 and 171 when they succeed; a full pipe turns both into 0, which a caller
  // can tell from the -1 of a link that is down.
  EXPECT_EQ(link->addANewGroupByName("A"), 0);
  EXPECT_EQ(link->getUserString(), 0);
}

TEST_F(CommandTest, SceneNamesThatAreAbsentSendNothing) {
  // A default Text holds no name at all, which these operations treat differently from an empty
  // one.
  const Text absent;
  EXPECT_EQ(link->getSenceMembersBySenceID(1, absent), 0);
  EXPECT_EQ(link->deleteSenceMemberFromSenceBySceneName(absent, kUid), 0);
  EXPECT_EQ(link->deleteSceneBySceneName(absent), 0);
  EXPECT_EQ(link->changeSceneNameBySenceID(1, absent), 0);
  EXPECT_EQ(link->deleteASceneIRInformationWithSceneName(absent, kUid, 1), 0);
  // Removing an infrared entry from a scene is the exception: it takes an empty name as absent and
  // sends nothing.
  EXPECT_EQ(link->deleteASceneIRInformationWithSceneName("", kUid, 1), 0);
  EXPECT_TRUE(pipeEmpty());
  // An empty name is a name for the others.
  EXPECT_EQ(link->deleteSceneBySceneName(""), 139);
  // The record shows that the empty name was really sent and not just reported as sent.
  EXPECT_EQ(records().size(), 1u);
  // With the link down the answer is -1 first.
  Access::setLinkState(*link, kLinkLost);
  // The same call gave 0 above, so the link's state is tested before the name.
  EXPECT_EQ(link->deleteSceneBySceneName(absent), -1);
}

// The limit is 60 bytes of text, not 60 characters. Twenty characters of three bytes reach it
// exactly and are taken; a twenty-first makes 63 bytes and is refused.
TEST_F(CommandTest, UserStringLimitCountsUtf8Bytes) {
  const std::string han = "\xE5\xAE\xB6";  // one character, three bytes
  std::string twenty, twentyOne;
  for (int i = 0; i < 20; ++i) twenty += han;
  twentyOne = twenty + han;
  EXPECT_EQ(link->setUserString(std::string(60, 'x')), 41);
  EXPECT_EQ(link->setUserString(twenty), 41);
  const auto got = records();
  ASSERT_EQ(got.size(), 2u);
  // Eleven bytes come before the text, so 60 bytes of text make 71, the length byte says 69, and
  // byte 10 holds the text's own count, 60.
  EXPECT_EQ(got[0].first.size(), 71u);
  EXPECT_EQ(got[0].first[1], 69);
  EXPECT_EQ(got[0].first[10], 60);
  EXPECT_EQ(got[1].first.size(), 71u);
  EXPECT_EQ(Bytes(got[1].first.begin() + 11, got[1].first.end()), Bytes(twenty.begin(), twenty.end()));
  EXPECT_EQ(link->setUserString(std::string(61, 'x')), -1);
  EXPECT_EQ(link->setUserString(twentyOne), -1);  // 21 characters, 63 bytes
  EXPECT_TRUE(pipeEmpty());
}

// A name that would make the payload longer than one frame of the current link is refused.
TEST_F(CommandTest, NamesBeyondTheFrameLimitAreRefused) {
  // LAN: 248 payload bytes at most. The device rename carries L + 6 bytes.
  EXPECT_EQ(link->ChangeDeviceNameByShortAddr(1, 1, std::string(242, 'n')), 41);
  auto got = records();
  ASSERT_EQ(got.size(), 1u);
  // A frame is at most 255 bytes and a LAN head takes 7 of them, which leaves 248. The rename adds
  // 6 bytes to the name: 242 + 6 just fits, 243 + 6 does not.
  EXPECT_EQ(got[0].first.size(), 248u);
  EXPECT_EQ(link->ChangeDeviceNameByShortAddr(1, 1, std::string(243, 'n')), -1);
  // Multi-byte names count their bytes: 81 characters of three bytes are 243 bytes.
  std::string han;
  for (int i = 0; i < 81; ++i) han += "\xE5\xAE\xB6";
  EXPECT_EQ(link->ChangeDeviceNameByShortAddr(1, 1, han), -1);
  // A name longer than its one-byte count can say.
  EXPECT_EQ(link->deleteATaskByTaskName(std::string(300, 't')), -1);
  EXPECT_EQ(link->addANewSceneByName(std::string(226, 's')), -1);  // L + 23 = 249
  // With no tasks this payload is the name plus 12 bytes, so 240 gives 252 and passes the limit
  // although the count byte could still hold 240.
  EXPECT_EQ(link->addDefenseAreaNamed(std::string(240, 'z'), true, 0, {}), -1);
  EXPECT_TRUE(pipeEmpty());
  // One letter less than the refused scene name gives 225 + 23 = 248, the largest payload that
  // fits.
  EXPECT_EQ(link->addANewSceneByName(std::string(225, 's')), 145);
  EXPECT_EQ(records().size(), 1u);
}

// A cloud head is 13 bytes, 6 more than a LAN head, so 242 payload bytes remain and the longest
// device name shrinks from 242 to 236 bytes.
TEST_F(CommandTest, CloudLinkHasTheSmallerLimit) {
  auto cloud = std::make_unique<JNI_iOS_SDK>(config, loop);
  const int fd = Access::connectWithoutThreads(*cloud, kConnectCloud);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(cloud->ChangeDeviceNameByShortAddr(1, 1, std::string(237, 'n')), -1);
  // The cloud link has its own pipe and is read directly, since records() expects the LAN frame
  // head and reads the fixture's pipe.
  EXPECT_FALSE(Access::readRecord(fd).has_value());
  EXPECT_EQ(cloud->ChangeDeviceNameByShortAddr(1, 1, std::string(236, 'n')), 41);
  const auto r = Access::readRecord(fd);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ((*r)[0], 255);  // 242 payload bytes in a 13-byte cloud head
}

TEST_F(CommandTest, DefenceAreaListsMustMatchTheirCounts) {
  // The list holds two tasks, so a count of 3 and a count of 1 are both refused: the count may
  // neither exceed the list nor cut it short.
  EXPECT_EQ(link->addDefenseAreaNamed("Z", true, 3, defenceTasks()), -1);
  EXPECT_EQ(link->addDefenseAreaNamed("Z", true, 1, defenceTasks()), -1);
  // A task without its enable entry makes the list unusable, even though the count of 1 is right.
  const Array incomplete{Value(Dictionary{{"taskid", Value(1)}})};
  EXPECT_EQ(link->addDefenseAreaNamed("Z", true, 1, incomplete), -1);
  EXPECT_EQ(link->deleteDefenseArea(1, 3, Array{Value(1), Value(2)}), -1);
  // The count is right here too; the refusal comes from an id that is text and not a number.
  EXPECT_EQ(link->deleteDefenseArea(1, 1, Array{Value("one")}), -1);
  EXPECT_TRUE(pipeEmpty());
  EXPECT_EQ(link->addDefenseAreaNamed("Z", false, 0, {}), 172);
  const auto got = records();
  ASSERT_EQ(got.size(), 1u);
  // No tasks is a valid area: the count 00 is followed at once by the enable flag 00, the name's
  // count 01 and the letter. The length 0x0B is 13 bytes less 2.
  EXPECT_EQ(got[0].first, (Bytes{0xAC, 0x0B, 0x02, 0, 0, 0, 0x03, 0, 0, 0x00, 0x00, 0x01, 0x5A}));
}

TEST_F(CommandTest, LockPasswordMask) {
  // Bytes 4, 5 and 6 complete the example: with 0xF0, 0xAA and 0x55 they become F4, AF and 53.
  EXPECT_EQ(link->encrypt(kPassword), (std::vector<std::uint8_t>{0xFE, 0x02, 0x0C, 0xF4, 0xAF, 0x53}));
  // Only the first six bytes are read and returned.
  EXPECT_EQ(link->encrypt(Bytes{1, 2, 3, 4, 5, 6, 7, 8})->size(), 6u);
  // Masking needs six bytes, so five give no result instead of a partly masked password.
  EXPECT_FALSE(link->encrypt(Bytes{1, 2, 3, 4, 5}).has_value());
  // For a model that masks, the failed masking must stop the command before it reaches the pipe.
  EXPECT_EQ(link->setDoorLockState(kUid, 1, Bytes{1, 2, 3}, "ffffffff"), -1);
  EXPECT_TRUE(pipeEmpty());
  // The unmasked model takes a short password as it is.
  EXPECT_EQ(link->setDoorLockState(kUid, 1, Bytes{1, 2, 3}, kUnmaskedModel), 1);
  // The count byte and the length follow the real password: three bytes make a payload of 19,
  // saying 0x11 (17).
  EXPECT_EQ(records().at(0).first, cat({{0x82, 0x11}, kDev, {0x01, 0x03, 1, 2, 3}}));
}

TEST_F(CommandTest, InfraredCodeLengths) {
  DeviceInfo transponder;
  transponder.setUId(kUid);
  Bytes code(200);
  // Distinct values, 1 to 200, so that a slice taken from the wrong place would not compare equal.
  for (std::size_t i = 0; i < code.size(); ++i) code[i] = static_cast<std::uint8_t>(i + 1);
  // 64 bytes: one payload of 72 bytes saying 70.
  EXPECT_EQ(link->IRTransmitWithInfo(transponder, code, 64), 167);
  auto got = records();
  ASSERT_EQ(got.size(), 1u);
  // The 64 code bytes follow 8 bytes of head, and a code sent whole has no closing zero byte,
  // unlike the parts of a long one.
  EXPECT_EQ(got[0].first.size(), 72u);
  EXPECT_EQ(got[0].first[1], 70);
  EXPECT_EQ(Bytes(got[0].first.begin() + 8, got[0].first.end()), Bytes(code.begin(), code.begin() + 64));
  // No code: nothing is sent, and callers take it as done.
  EXPECT_EQ(link->IRTransmitWithInfo(transponder, code, 0), 167);
  // Too long for the two parts, or longer than the data given: refused.
  EXPECT_EQ(link->IRTransmitWithInfo(transponder, code, 113), -1);
  // The length argument is checked against the data handed in, so 11 from 10 bytes is refused
  // although 11 is a normal code length.
  EXPECT_EQ(link->IRTransmitWithInfo(transponder, Bytes(10, 1), 11), -1);
  EXPECT_TRUE(pipeEmpty());
}

TEST_F(CommandTest, InfraredSaveMustFitItsLengthField) {
  const IRDataInfo named(kUid, 1, std::string(60, 'n'));
  EXPECT_EQ(link->saveIRDataToGatewayByIRDataInfo(named, Bytes(200, 1)), -1);  // 262 in one byte
  const IRDataInfo unnamed(kUid, 1, std::nullopt);
  EXPECT_EQ(link->saveIRDataToGatewayByIRDataInfo(unnamed, Bytes(237, 1)), -1);  // 249 bytes: over one frame
  EXPECT_TRUE(pipeEmpty());
  // The payload is code plus name plus 12 bytes. Without a name 236 + 12 = 248 fills the LAN frame
  // exactly, and 237 above was one too many.
  EXPECT_EQ(link->saveIRDataToGatewayByIRDataInfo(unnamed, Bytes(236, 1)), 167);
  const auto got = records();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first.size(), 248u);
  EXPECT_EQ(got[0].first[1], 246);
  EXPECT_EQ(got[0].first[6], 238);  // E + N + 2
}

TEST_F(CommandTest, TaskNamesCountUtf8Bytes) {
  TaskSceneLinkInfo task(std::string("\xE5\xAE\xB6\xE5\xAE\xB6"), 1, 2, false);  // two characters, six bytes
  EXPECT_EQ(link->addSceneLinkTask(task), 163);
  const auto got = records();
  ASSERT_EQ(got.size(), 1u);
  // The name starts at byte 50, after its count at byte 49, so six bytes of text make 56 in all
  // and the length byte says 54.
  EXPECT_EQ(got[0].first.size(), 56u);
  EXPECT_EQ(got[0].first[1], 54);
  EXPECT_EQ(got[0].first[49], 6);
  EXPECT_EQ(got[0].first[44], 0);  // not enabled
}

// --- at the fake LAN gateway -----------------------------------------------------------------

class CommandsAtGatewayTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gateway.listening());
    config.lanPort = gateway.port();
    // Set so high that the link's idle heartbeats stay out of the way, as the tests compare exact
    // frame counts and contents.
    config.heartbeatIdleWaits = 1000000;
    config.lanTimeout = std::chrono::milliseconds(2000);
    // Short, because one test waits for this deadline to pass and measures that at least this much
    // time went by.
    config.flashReplyTimeout = std::chrono::milliseconds(200);
    // Stands in for the reply parser: a scene reply (code 13) releases the writer's scene
    // wait, a firmware status record (0xFA) sets the flash result.
    config.replyDispatcher = [](JNI_iOS_SDK& l, const std::uint8_t* data, std::size_t len) {
      std::size_t used = 0;
      // Walks over whole records: a code, a length and that many bytes. The first condition
      // protects the reading of the length byte, and a record that has not fully arrived is left
      // alone. The reply 13, 3, 1, 0, 0 counts 2 + 3 = 5 bytes.
      while (len - used >= 2 && len - used >= 2u + data[used + 1]) {
        if (data[used] == 13) l.sceneReplyArrived();
        // A status of 0x0A sets -1, which keeps the firmware call waiting; another status sets 1
        // and ends the wait.
        if (data[used] == 0xFA) l.setBFlashRET(data[used + 2] == 0x0A ? -1 : 1);
        used += 2u + data[used + 1];
      }
      // Tells the link how many bytes were used up, so that the start of an incomplete record is
      // not counted as read.
      return used;
    };
    link = std::make_unique<JNI_iOS_SDK>(config, loop);
    ASSERT_EQ(link->connectLANZllByIp("127.0.0.1", "0123abcd"), 1);
    // The connection must have been accepted by the gateway before a test starts to count frames.
    ASSERT_TRUE(gateway.waitForConnections(1));
  }
  // Ends the link while the gateway and the loop it uses still exist.
  void TearDown() override { link.reset(); }
  // Takes the frames without their heads, in the order of arrival.
  std::vector<Bytes> payloads() {
    std::vector<Bytes> out;
    for (const auto& f : gateway.frames()) out.push_back(f.payload);
    return out;
  }

  ManualLoop loop;
  lintel::fakes::FakeLanGateway gateway;
  JNI_iOS_SDK::Config config;
  std::unique_ptr<JNI_iOS_SDK> link;
};

TEST_F(CommandsAtGatewayTest, RepresentativeCommandsArriveAsSent) {
  // Answers the scene command with a scene reply, which the dispatcher passes on as the release of
  // the writer's wait. Without it the commands behind the scene would have to sit out that wait.
  gateway.replyTo(0x91, Bytes{13, 3, 0x01, 0x00, 0x00});
  EXPECT_EQ(link->setDeviceStateByShortAddr(0x1234, 1, 1), 41);
  EXPECT_EQ(link->setDeviceLevelByDeviceUID(kUid, 200), 41);
  EXPECT_EQ(link->addANewSceneByName("A"), 145);
  EXPECT_EQ(link->setGroupStateByGroupID(kGroup, 5), 41);
  EXPECT_EQ(link->setDoorLockState(kUid, 1, kPassword), 1);
  EXPECT_EQ(link->getAllIRDataName(), 1);
  ASSERT_TRUE(gateway.waitForFrames(6));
  const auto frames = gateway.frames();
  // The LAN frame: length, the SNID of serial 0123abcd, the marker, the payload.
  EXPECT_EQ(frames[0].bytes, (Bytes{0x16, 0x00, 0xCD, 0xAB, 0x23, 0x01, 0xFE, 0x82, 0x0D, 0x02, 0x34, 0x12, 0, 0, 0, 0, 0,
                                    0, 0x01, 0, 0, 0x01}));
  // The comparison covers order as well as content: a command sent after the scene may not
  // overtake it.
  EXPECT_EQ(payloads(), (std::vector<Bytes>{
                            {0x82, 0x0D, 0x02, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0x01},
                            {0x83, 0x0F, 0x02, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0x0B, 0, 0, 0xC8, 0x01, 0x00},
                            {0x91, 0x16, 0x02, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0x01, 0x41, 0, 0},
                            cat({{0x82, 0x0E}, kGrp, {0x01, 0x00}}),
                            cat({{0x82, 0x14}, kDev, {0x01, 0x06}, kPassword}),
                            {0xA7, 0x04, 0x00, 0x00, 0x00, 0x05},
                        }));
}

TEST_F(CommandsAtGatewayTest, LongInfraredCodeGoesInTwoParts) {
  DeviceInfo transponder;
  transponder.setUId(kUid);
  Bytes code(112);
  // Values from 0x80 to 0xEF, different at each position, show where the code was split.
  for (std::size_t i = 0; i < code.size(); ++i) code[i] = static_cast<std::uint8_t>(0x80 + i);
  EXPECT_EQ(link->IRTransmitWithInfo(transponder, code, 112), 167);
  ASSERT_TRUE(gateway.waitForFrames(2));
  const auto p = payloads();
  ASSERT_EQ(p.size(), 2u);
  // Byte 6 carries the full code length, 0x70 (112), and byte 7 the part number, 0 here. The part
  // is 8 head bytes, 64 of code and a closing zero: 73 bytes, saying 0x47 (71).
  EXPECT_EQ(p[0], cat({{0xA7, 0x47}, kUid3, {0x03, 0x70, 0x00}, Bytes(code.begin(), code.begin() + 64), {0x00}}));
  EXPECT_EQ(p[0].size(), 73u);
  // The second part repeats the full length and says part 1. It carries the remaining 48 bytes, so
  // it is 8 + 48 + 1 = 57 bytes long, yet its length byte is still 0x47.
  EXPECT_EQ(p[1], cat({{0xA7, 0x47}, kUid3, {0x03, 0x70, 0x01}, Bytes(code.begin() + 64, code.end()), {0x00}}));
  EXPECT_EQ(p[1].size(), 57u);
}

TEST_F(CommandsAtGatewayTest, CommandsFromManyThreadsAllArrive) {
  constexpr int kThreads = 4;
  constexpr int kEach = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // The thread number serves as the short address and the round as the endpoint, so each frame
      // tells where it came from.
      for (int i = 0; i < kEach; ++i)
        EXPECT_EQ(link->setDeviceStateByShortAddr(static_cast<std::uint16_t>(t), static_cast<std::uint8_t>(i), 1), 41);
    });
  for (auto& t : threads) t.join();
  ASSERT_TRUE(gateway.waitForFrames(kThreads * kEach));
  std::vector<int> perThread(kThreads, 0);
  for (const auto& p : payloads()) {
    // Commands mixed into one another would show as payloads of another size. The check also
    // guards the access to byte 3, the low byte of the short address.
    ASSERT_EQ(p.size(), 15u);
    ++perThread.at(p[3]);
  }
  // The total alone could hide a lost frame behind a doubled one; 25 for each thread does not.
  EXPECT_EQ(perThread, std::vector<int>(kThreads, kEach));
}

// --- firmware update messages ----------------------------------------------------------------

TEST_F(CommandsAtGatewayTest, FirmwareChecksumMessage) {
  // Here 0 means sent. The checksum goes low byte first, as B0 B1 B2 B3, and the frame length 0x0F
  // counts its own 2 bytes, 4 of SNID and 9 of message.
  EXPECT_EQ(link->updateStartWithCRC(0xB3B2B1B0), 0);
  ASSERT_TRUE(gateway.waitForFrames(1));
  // A direct frame: length, SNID, message; no marker.
  EXPECT_EQ(gateway.frames()[0].bytes,
            (Bytes{0x0F, 0x00, 0xCD, 0xAB, 0x23, 0x01, 0xFA, 0x00, 0x00, 0x10, 0x00, 0xB0, 0xB1, 0xB2, 0xB3}));
}

TEST_F(CommandsAtGatewayTest, FirmwarePieceWaitsForTheAnswer) {
  // The delay lets the call reach its waiting state before the answer comes, and status 1 ends
  // that wait with a good result.
  gateway.replyTo(0xFA, Bytes{0xFA, 0x05, 0x01, 0, 0, 0, 0}, std::chrono::milliseconds(20));
  Bytes piece(256);
  for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(link->updateGatewayByData(piece.data(), 256, 0x200), 1);
  EXPECT_EQ(link->bFlashRET(), 1);
  // There is no need to wait for the frame: the call returned on the gateway's answer, which was
  // given because the piece had arrived.
  const auto frames = gateway.frames();
  ASSERT_EQ(frames.size(), 1u);
  // Five head bytes precede the 256 of the piece: 0xFA and the offset in four bytes, low byte
  // first, so 0x200 goes as 00 02 00 00.
  EXPECT_EQ(frames[0].payload.size(), 261u);
  EXPECT_EQ(Bytes(frames[0].payload.begin(), frames[0].payload.begin() + 5), (Bytes{0xFA, 0x00, 0x02, 0x00, 0x00}));
  EXPECT_EQ(Bytes(frames[0].payload.begin() + 5, frames[0].payload.end()), piece);
  // A piece of length 0 is the five head bytes alone.
  EXPECT_EQ(link->updateGatewayByData(nullptr, 0, 0x300), 1);
  ASSERT_TRUE(gateway.waitForFrames(2));
  EXPECT_EQ(gateway.frames()[1].payload, (Bytes{0xFA, 0x00, 0x03, 0x00, 0x00}));
}

TEST_F(CommandsAtGatewayTest, FirmwarePieceWithoutAnswerFailsInTime) {
  // A status of 0x0A leaves the result negative: the wait goes on until its deadline.
  gateway.replyTo(0xFA, Bytes{0xFA, 0x05, 0x0A, 0, 0, 0, 0});
  const Bytes piece(16, 0xEE);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(link->updateGatewayByData(piece.data(), 16, 0), -1);
  const auto waited = std::chrono::steady_clock::now() - start;
  // The lower bound proves that the negative status did not end the call early. The upper one is
  // generous, to allow for a slow machine.
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  EXPECT_LT(waited, std::chrono::milliseconds(3000));
  // A failed piece is not sent again by the link itself.
  EXPECT_EQ(gateway.frameCount(), 1u);
}

// The application quits (or connects anew) while a piece waits for an answer that does not
// come: the release ends the wait at once, not at its deadline.
TEST_F(CommandsAtGatewayTest, FirmwarePieceWaitEndsWhenTheLinkIsReleased) {
  std::vector<std::string> lines;
  std::mutex linesMutex;
  // The sink takes a lock because lines can come from the sending thread while the test thread is
  // running.
  lintel::platform::setLogSink([&](lintel::platform::LogLevel, const std::string&, const std::string& line) {
    std::lock_guard lock(linesMutex);
    lines.push_back(line);
  });
  // Declared after the lines and their mutex, so it is destroyed first and the sink stops
  // referring to them before they go. It also runs when an assertion leaves the test early.
  struct Restore {
    ~Restore() { lintel::platform::setLogSink(nullptr); }
  } restore;
  link->ReleaseResource();
  // Replaces the 200 ms of the fixture, so that a quick end of the wait can be put down to the
  // release. The link has to be built anew to take the changed config.
  config.flashReplyTimeout = lintel::testing::kPatience;
  link = std::make_unique<JNI_iOS_SDK>(config, loop);
  ASSERT_EQ(link->connectLANZllByIp("127.0.0.1", "0123abcd"), 1);
  // The gateway's count includes the connection made in SetUp, so the new link is the second.
  ASSERT_TRUE(gateway.waitForConnections(2));
  const Bytes piece(16, 0xEE);
  int result = 0;
  std::thread sender([&] { result = link->updateGatewayByData(piece.data(), 16, 0x100); });
  // Once the frame has arrived the piece is on its way and unanswered, so the release below meets
  // a call in progress.
  ASSERT_TRUE(gateway.waitForFrames(1));
  link->ReleaseResource();
  // The result is a plain int written by the other thread; joining it first makes the reading
  // below well defined.
  sender.join();
  EXPECT_EQ(result, -1);
  std::lock_guard lock(linesMutex);
  // A passed deadline would return -1 as well, so the log line is what shows that the release
  // ended the wait.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("released while the firmware piece at 0x100 waited") != std::string::npos;
  }));
}

TEST_F(CommandsAtGatewayTest, FirmwareMessagesNeedAnUpLanLink) {
  // After the release the link is no longer up, and both firmware calls must refuse before
  // writing.
  link->ReleaseResource();
  EXPECT_EQ(link->updateStartWithCRC(1), -1);
  const Bytes piece(4, 1);
  EXPECT_EQ(link->updateGatewayByData(piece.data(), 4, 0), -1);
  // A cloud link does not carry them either.
  auto cloud = std::make_unique<JNI_iOS_SDK>(config, loop);
  const int fd = Access::connectWithoutThreads(*cloud, kConnectCloud);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(cloud->updateStartWithCRC(1), -1);
  EXPECT_EQ(cloud->updateGatewayByData(piece.data(), 4, 0), -1);
  // Neither the released link nor the cloud link may have let a frame through to the gateway.
  EXPECT_EQ(gateway.frameCount(), 0u);
}

}  // namespace

namespace {

// The firmware answer read by the link's own reply parser.
TEST(FirmwareWithReplyParser, PieceIsAnsweredThroughTheParser) {
  lintel::platform::setLogSink([](lintel::platform::LogLevel, const std::string&, const std::string&) {});
  ManualLoop loop;
  lintel::fakes::FakeLanGateway gateway;
  // No reply dispatcher is set here, unlike in the fixture above, so the answers go through the
  // link's own parser.
  JNI_iOS_SDK::Config config;
  config.lanPort = gateway.port();
  config.heartbeatIdleWaits = 1000000;
  config.flashReplyTimeout = std::chrono::milliseconds(2000);
  auto link = std::make_unique<JNI_iOS_SDK>(config, loop);
  ASSERT_EQ(link->connectLANZllByIp("127.0.0.1", "0123abcd"), 1);
  // The status record counts 7 bytes whatever its length byte says.
  gateway.replyTo(0xFA, Bytes{0xFA, 0x01, 0x00, 0, 0, 0, 0});
  const Bytes piece(256, 0x42);
  EXPECT_EQ(link->updateGatewayByData(piece.data(), 256, 0), 1);
  // The second piece depends on the first answer having been used up whole: bytes left over from
  // it would stand in front of the next status record.
  EXPECT_EQ(link->updateGatewayByData(piece.data(), 256, 0x100), 1);
  EXPECT_EQ(gateway.frameCount(), 2u);
  // The link goes first, so that lines it logs while closing still meet the silent sink.
  link.reset();
  lintel::platform::setLogSink(nullptr);
}

}  // namespace
