// A delegate for the reply tests: records every call with its thread and implements the
// operations it is given.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gateway/JNIOperatingDelegate.h"

namespace lintel::gateway::testing {

using Op = JNIOperatingDelegate::Operation;
using Ops = JNIOperatingDelegate::Operations;
using lintel::gateway::Text;

// One recorded callback. The thread is the one that made the call, and the detail is a short text
// of the arguments, left empty by callbacks that don't record any.
struct Call {
  Op op;
  std::thread::id thread;
  std::string detail;
};

// Callbacks may come from the link's reader thread and from the main loop while a test reads the
// list, so the list is guarded by a mutex. What the delegate claims to implement is fixed at
// construction, which lets a test choose the replies it takes.
class RecordingDelegate : public JNIOperatingDelegate {
 public:
  explicit RecordingDelegate(Ops ops) : ops_(ops) {}
  // The callbacks below record whatever reaches them without asking this; holding back the other
  // operations is the caller's part.
  bool implements(Operation op) const override { return ops_.contains(op); }

  // Returns a copy made under the lock, so a test can walk it while further calls are being added.
  std::vector<Call> calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  std::vector<Op> ops() const {
    std::vector<Op> out;
    // Goes through calls() and takes no lock here; the mutex is not recursive, so holding it
    // around that call would deadlock.
    for (const Call& c : calls()) out.push_back(c.op);
    return out;
  }

  // The SNID must be present, because it is dereferenced without a check.
  void iOSSDK_GatewayInfo(std::shared_ptr<GatewayInfo> i) override { add(Op::GatewayInfo, *i->gatewaySnid()); }
  void iOSSDK_ZigBeeInfo(std::shared_ptr<ZigBeeInfo>) override { add(Op::ZigBeeInfo); }
  void iOSSDK_NormalResponseType(std::uint8_t type, const std::optional<lintel::platform::Dictionary>&) override {
    // The byte is promoted to int, so type 13 is recorded as the text "13" and not as a character.
    add(Op::NormalResponseType, std::to_string(type));
  }
  // A missing text and an empty one both end up as an empty detail.
  void iOSSDK_GetUserString(const Text& t) override { add(Op::GetUserString, t.value_or("")); }
  void iOSSDK_GetASence(std::shared_ptr<SenceInfo>) override { add(Op::GetASence); }
  // Records the count argument, not the size of the member list.
  void iOSSDK_Get(std::int32_t count, std::uint16_t, const std::vector<std::shared_ptr<SenceData>>&) override {
    add(Op::GetSenceMembers, std::to_string(count));
  }
  void iOSSDK_GetAGroup(std::shared_ptr<GroupInfo>) override { add(Op::GetAGroup); }
  void iOSSDK_RenameGroup(std::uint16_t, const Text&) override { add(Op::RenameGroup); }
  void iOSSDK_GetGroupMembersForGroup(std::uint16_t, const std::vector<std::uint32_t>&, std::int32_t) override {
    add(Op::GetGroupMembersForGroup);
  }
  void iOSSDK_GetANewDevice(std::shared_ptr<DeviceInfo> d) override {
    add(Op::GetANewDevice, std::to_string(d->uId()));
  }
  // The arguments come as value, then UID, but the detail is written UID first: value 1 for device
  // 0x21234 gives "135732:1".
  void iOSSDK_GetDeviceState(std::uint8_t v, std::uint32_t uid) override {
    add(Op::GetDeviceState, std::to_string(uid) + ":" + std::to_string(v));
  }
  // Same form as for states, so one expected string covers the device and its level.
  void iOSSDK_GetDeviceLevel(std::uint8_t v, std::uint32_t uid) override {
    add(Op::GetDeviceLevel, std::to_string(uid) + ":" + std::to_string(v));
  }
  // From here on the arguments are dropped, and a test can check just that the call came, in which
  // order and on which thread.
  void iOSSDK_GetDeviceHue(std::uint8_t, std::uint32_t) override { add(Op::GetDeviceHue); }
  void iOSSDK_GetDeviceSat(std::uint8_t, std::uint32_t) override { add(Op::GetDeviceSat); }
  void iOSSDK_GetDeviceColorTemperature(std::uint16_t, std::uint32_t) override { add(Op::GetDeviceColorTemperature); }
  void iOSSDK_GetDeviceReceiveRSSI(std::int64_t, std::int64_t, std::uint16_t, std::uint32_t) override {
    add(Op::GetDeviceReceiveRSSI);
  }
  void iOSSDK_GetBindRecordID(std::uint8_t, std::uint32_t, const lintel::platform::Dictionary&) override {
    add(Op::GetBindRecordID);
  }
  void iOSSDK_GetDeviceInformation(std::uint32_t, std::uint8_t, std::uint32_t) override {
    add(Op::GetDeviceInformation);
  }
  void iOSSDK_GetIRDataWithInfo(std::shared_ptr<IRDataInfo>) override { add(Op::GetIRDataWithInfo); }
  void iOSSDK_GetIRstudyData(std::int32_t, std::int32_t, const lintel::platform::Data&) override { add(Op::GetIRstudyData); }
  void iOSSDK_GetATimerInfo(std::shared_ptr<TimerInfo>) override { add(Op::GetATimerInfo); }
  void iOSSDK_GetTheSensorUpdatedDataByUid(std::uint32_t, const lintel::platform::Dictionary&, std::uint16_t,
                                           std::uint16_t) override {
    add(Op::GetTheSensorUpdatedDataByUid);
  }
  void iOSSDK_GetNewTask(std::shared_ptr<TaskInfo>) override { add(Op::GetNewTask); }
  void iOSSDK_GetTimerTasksDetails(std::shared_ptr<TaskTimerAction>) override { add(Op::GetTimerTasksDetails); }
  void iOSSDK_GetDeviceTaskDetails(std::shared_ptr<TaskDeviceAction>) override { add(Op::GetDeviceTaskDetails); }
  void iOSSDK_GetSceneTaskDetails(std::shared_ptr<TaskSceneLinkInfo>) override { add(Op::GetSceneTaskDetails); }
  void iOSSDK_LostConnect() override { add(Op::LostConnect); }
  void iOSSDK_AddDefense(std::uint8_t, bool, bool, const std::vector<std::uint8_t>&, const Text&) override {
    add(Op::AddDefense);
  }
  void iOSSDK_DeleteDefense(std::uint8_t, std::uint8_t, const std::vector<std::uint8_t>&, bool) override {
    add(Op::DeleteDefense);
  }
  void iOSSDK_MakeDefense(std::uint8_t, bool, bool) override { add(Op::MakeDefense); }
  void iOSSDK_GetBriefInfoOfDefense(std::uint8_t, bool, const Text&) override { add(Op::GetBriefInfoOfDefense); }
  void iOSSDK_GetDefenseDetailInfoForDefense(std::uint8_t, bool, const Text&, const lintel::platform::Array&) override {
    add(Op::GetDefenseDetailInfoForDefense);
  }
  void iOSSDK_ChangeDefenseName(std::uint8_t, const Text&, bool) override { add(Op::ChangeDefenseName); }
  void iOSSDK_GetEffectiveDefense(std::uint8_t, bool, const Text&) override { add(Op::GetEffectiveDefense); }

 private:
  // The thread ID is taken inside the callback, so it names the thread that delivered the reply.
  // Details are built by the callers before the lock is taken, which keeps the locked part short.
  void add(Op op, std::string detail = {}) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({op, std::this_thread::get_id(), std::move(detail)});
  }

  // Not changed after construction, so implements() can read it from either thread without the
  // lock.
  Ops ops_;
  // Mutable so that the const calls() can lock it.
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
};

}  // namespace lintel::gateway::testing
