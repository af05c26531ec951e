/*
 * Turns one parsed reply into one call on the delegate, on whichever thread the caller is using.
 * The reply is a variant, and the alternative it holds selects a lambda that unpacks the fields
 * into the argument order of the matching delegate operation. Nothing is kept between calls.
 * Whether the delegate wants the operation and which thread it belongs on must be settled before
 * this point, as LinkReplySink does.
 */
#include "gateway/reply_delivery.h"

#include "platform/log.h"

namespace lintel::gateway {
namespace {

// Merges several lambdas into one callable whose overloads are told apart by parameter type, which
// is the form std::visit needs. The using declaration brings all the call operators into one
// scope; without it the call would be ambiguous.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Lets Overloaded{...} take its base types from the lambdas, whose types cannot be written out.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

void deliverReply(JNIOperatingDelegate& d, const Reply& reply) {
  // There is no catch-all lambda, so an alternative added to Reply without a handler here stops
  // the build instead of being dropped at run time.
  std::visit(
      Overloaded{
          [&](const GatewayInfoReply& r) { d.iOSSDK_GatewayInfo(r.info); },
          [&](const ZigBeeInfoReply& r) { d.iOSSDK_ZigBeeInfo(r.info); },
          [&](const NormalResponseReply& r) { d.iOSSDK_NormalResponseType(r.type, r.data); },
          [&](const UserStringReply& r) { d.iOSSDK_GetUserString(r.text); },
          [&](const SenceReply& r) { d.iOSSDK_GetASence(r.sence); },
          [&](const SenceMembersReply& r) { d.iOSSDK_Get(r.count, r.senceID, r.devices); },
          [&](const GroupReply& r) { d.iOSSDK_GetAGroup(r.group); },
          [&](const RenameGroupReply& r) { d.iOSSDK_RenameGroup(r.groupID, r.name); },
          [&](const GroupMembersReply& r) { d.iOSSDK_GetGroupMembersForGroup(r.groupID, r.uids, r.count); },
          [&](const DeviceReply& r) { d.iOSSDK_GetANewDevice(r.device); },
          [&](const DeviceValueReply& r) {
            // One reply type serves four operations, and `op` picks between them. The parser sets
            // it from record codes 7 to 10, and the state operation takes the default branch.
            switch (r.op) {
              case Operation::GetDeviceLevel: d.iOSSDK_GetDeviceLevel(r.value, r.uid); break;
              case Operation::GetDeviceHue: d.iOSSDK_GetDeviceHue(r.value, r.uid); break;
              case Operation::GetDeviceSat: d.iOSSDK_GetDeviceSat(r.value, r.uid); break;
              default: d.iOSSDK_GetDeviceState(r.value, r.uid); break;
            }
          },
          [&](const ColorTemperatureReply& r) { d.iOSSDK_GetDeviceColorTemperature(r.temperature, r.uid); },
          [&](const RSSIReply& r) { d.iOSSDK_GetDeviceReceiveRSSI(r.receive, r.send, r.parentAddress, r.uid); },
          [&](const BindRecordReply& r) { d.iOSSDK_GetBindRecordID(r.recordID, r.sourceUID, r.recordInfo); },
          [&](const DeviceInformationReply& r) { d.iOSSDK_GetDeviceInformation(r.uid, r.type, r.data); },
          [&](const IRDataReply& r) { d.iOSSDK_GetIRDataWithInfo(r.info); },
          [&](const IRStudyReply& r) { d.iOSSDK_GetIRstudyData(r.totalLength, r.pieceLength, r.data); },
          [&](const TimerReply& r) {
            d.iOSSDK_GetATimerInfo(r.timer);
            const TimerInfo& t = *r.timer;
            // Logged after the delegate has returned; the reply still holds the timer, so the
            // reference stays valid.
            LINTEL_LOGI("gateway", "定时回调:timerID:%d uid:%d workmode:0x%02x hms:%d %d %d", t.timerID(),
                        static_cast<int>(t.device()), t.workMode(), t.h(), t.m(), t.s());
          },
          [&](const SensorDataReply& r) {
            d.iOSSDK_GetTheSensorUpdatedDataByUid(r.uid, r.data, r.clusterID, r.attribID);
          },
          [&](const TaskReply& r) { d.iOSSDK_GetNewTask(r.task); },
          [&](const TimerTaskReply& r) { d.iOSSDK_GetTimerTasksDetails(r.task); },
          [&](const DeviceTaskReply& r) { d.iOSSDK_GetDeviceTaskDetails(r.task); },
          [&](const SceneTaskReply& r) { d.iOSSDK_GetSceneTaskDetails(r.task); },
          [&](const AddDefenseReply& r) { d.iOSSDK_AddDefense(r.area, r.success, r.effective, r.taskIDs, r.name); },
          [&](const DeleteDefenseReply& r) { d.iOSSDK_DeleteDefense(r.area, r.taskCount, r.taskIDs, r.success); },
          [&](const MakeDefenseReply& r) { d.iOSSDK_MakeDefense(r.area, r.effective, r.success); },
          [&](const DefenseBriefReply& r) { d.iOSSDK_GetBriefInfoOfDefense(r.area, r.effective, r.name); },
          [&](const DefenseDetailReply& r) {
            d.iOSSDK_GetDefenseDetailInfoForDefense(r.area, r.effective, r.name, r.tasks);
          },
          [&](const DefenseNameReply& r) { d.iOSSDK_ChangeDefenseName(r.area, r.name, r.success); },
          [&](const EffectiveDefenseReply& r) { d.iOSSDK_GetEffectiveDefense(r.area, r.effective, r.name); },
      },
      reply);
}

}  // namespace lintel::gateway
