// The activation windows of the door locks: after a lock reports activation, remote opening
// is offered for about 50 s; then follows a closing phase of about 20 s during which the
// lock screens do not ask the lock for its remote-control state, and every second of it the
// notification "DEVICENOTACTIVITY" {"uid": the lock's uid text} is posted.
//
// One entry per lock (its uid as "%d" text), all counted by one 1 s repeating timer on the
// main queue, which stops at the first tick that finds no entry. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/notification_center.h"
#include "platform/queues.h"

// One lock's counters.
struct TimeCount {
  std::string uid;
  std::int64_t delayTime = 0;   // seconds while active; -1 once the window has ended
  std::int64_t wDelayTime = 0;  // ticks since the window began
};

class LockStateModel {
 public:
  static constexpr char kDeviceNotActivity[] = "DEVICENOTACTIVITY";
  static constexpr lintel::platform::Millis kTick{1000};

  static LockStateModel& sharedInstanced();

  // Starts a window (or a fresh one after it has ended); a window that runs keeps running and
  // its count is returned. Nothing for a nil, empty or "(null)" uid.
  std::int64_t lockBeginActivityWithDeviceUid(const std::string& uid);
  // Ends the lock's window early.
  void removeDeviceActivationTimeWithUid(const std::string& uid);
  bool lockIsActivityWithDeviceUid(const std::string& uid) const;
  // NO during the closing phase's first 20 s (wDelayTime 50 to 69).
  bool isCanSearchWithUid(const std::string& uid) const;
  // Starts the timer when there is none.
  void getCurrentTimer();
  // One tick.
  void timeAdd();
  void postNotificationWithUid(const std::string& uid);
  // Whether a "DEVICENOTACTIVITY" notification is about lock `uid` (its "uid" text, read as
  // a signed decimal integer, is the uid).
  static bool isNotificationForLock(const lintel::platform::Notification& note, std::uint32_t uid);

  const std::vector<TimeCount>& timeArray() const { return timeArray_; }
  // The timer's current pending tick (nothing while it is stopped).
  std::optional<lintel::platform::TaskId> timer() const { return timer_; }
  const std::string& lockuId() const { return lockuId_; }

  // Back to no entries and no timer (tests).
  void resetForTests();

 private:
  LockStateModel() = default;
  TimeCount* entry(const std::string& uid);
  const TimeCount* entry(const std::string& uid) const;
  void scheduleTick();

  std::vector<TimeCount> timeArray_;
  std::optional<lintel::platform::TaskId> timer_;
  std::string lockuId_;
  // Ticks of a timer that was stopped find this changed and do nothing.
  std::uint64_t generation_ = 0;
};
