/*
 * Counts seconds per lock in a list that one repeating main-queue tick walks. Starting a window
 * also starts the tick; timeAdd() then advances the counters, turns an active entry into a closing
 * one, posts for it and finally erases it. The pending task id and the generation number together
 * keep a single chain of ticks alive.
 */
#include "MainInterface/DetailViewControllers/DoorLock/LockStateModel.h"

#include <algorithm>
#include <any>
#include <charconv>

#include "platform/notification_center.h"

LockStateModel& LockStateModel::sharedInstanced() {
  static LockStateModel model;
  return model;
}

TimeCount* LockStateModel::entry(const std::string& uid) {
  auto it = std::find_if(timeArray_.begin(), timeArray_.end(), [&](const TimeCount& t) { return t.uid == uid; });
  return it == timeArray_.end() ? nullptr : &*it;
}
const TimeCount* LockStateModel::entry(const std::string& uid) const {
  return const_cast<LockStateModel*>(this)->entry(uid);
}

std::int64_t LockStateModel::lockBeginActivityWithDeviceUid(const std::string& uid) {
  if (uid.empty() || uid == "(null)") return 0;
  getCurrentTimer();
  if (TimeCount* t = entry(uid)) {
    if (t->delayTime != -1) return t->delayTime;
    t->delayTime = 0;
    t->wDelayTime = 0;
    return 0;
  }
  timeArray_.push_back(TimeCount{uid, 0, 0});
  return 0;
}

void LockStateModel::removeDeviceActivationTimeWithUid(const std::string& uid) {
  // wDelayTime is left to the next tick: timeAdd() moves it to 50, and the posts start one tick
  // later, at 51.
  if (TimeCount* t = entry(uid)) t->delayTime = -1;
}

bool LockStateModel::lockIsActivityWithDeviceUid(const std::string& uid) const {
  const TimeCount* t = entry(uid);
  return t && t->delayTime != -1;
}

bool LockStateModel::isCanSearchWithUid(const std::string& uid) const {
  const TimeCount* t = entry(uid);
  return !(t && t->wDelayTime >= 50 && t->wDelayTime <= 69);
}

void LockStateModel::getCurrentTimer() {
  if (!timer_) scheduleTick();
}

void LockStateModel::scheduleTick() {
  const std::uint64_t generation = generation_;
  timer_ = lintel::platform::mainQueue().postAfter(kTick, [this, generation] {
    if (generation != generation_) return;
    // Cleared before timeAdd() because this task has already fired; an observer's
    // getCurrentTimer() can then start a new chain, which the check below notices.
    timer_.reset();
    // Read before the tick, so the tick that erases the last entry still schedules one more, and
    // that one stops.
    const bool stops = timeArray_.empty();
    timeAdd();
    // The timer repeats until a tick finds no entry (an observer may have restarted it).
    if (!stops && generation == generation_ && !timer_) scheduleTick();
  });
}

void LockStateModel::timeAdd() {
  if (timeArray_.empty()) {
    if (timer_) lintel::platform::mainQueue().cancel(*timer_);
    timer_.reset();
    return;
  }
  for (std::size_t i = 0; i < timeArray_.size();) {
    TimeCount& t = timeArray_[i];
    t.wDelayTime += 1;
    if (t.wDelayTime < 50) {
      if (t.delayTime != -1) {
        t.delayTime += 1;
      } else {
        t.wDelayTime = 50;
      }
      ++i;
      continue;
    }
    lockuId_ = t.uid;
    t.delayTime = -1;
    // An undisturbed entry posts at ticks 50 to 71 and is erased at 71.
    const bool drop = t.wDelayTime > 70;
    // Copied because erase() invalidates t; the post comes last since observers may change the
    // array.
    const std::string uid = t.uid;
    if (drop) {
      timeArray_.erase(timeArray_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
    postNotificationWithUid(uid);
  }
}

void LockStateModel::postNotificationWithUid(const std::string& uid) {
  if (uid.empty()) return;
  lintel::platform::NotificationCenter::defaultCenter().post(kDeviceNotActivity,
                                                             lintel::platform::UserInfo{{"uid", uid}});
}

void LockStateModel::resetForTests() {
  if (timer_) lintel::platform::mainQueue().cancel(*timer_);
  timer_.reset();
  timeArray_.clear();
  lockuId_.clear();
  // When an observer calls this inside a tick, there is no pending task to cancel; the new number
  // stops that tick from rescheduling.
  ++generation_;
}

bool LockStateModel::isNotificationForLock(const lintel::platform::Notification& note, std::uint32_t uid) {
  const auto it = note.userInfo.find("uid");
  if (it == note.userInfo.end()) return false;
  const std::string* text = std::any_cast<std::string>(&it->second);
  if (!text || text->empty()) return false;
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  // The whole text must parse: "12a" fails, while "-1" matches uid 4294967295 through the cast.
  return error == std::errc() && end == text->data() + text->size() && value == static_cast<std::int32_t>(uid);
}
