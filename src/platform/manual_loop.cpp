/*
 * Keeps posted tasks in a queue and delayed ones in a map ordered by deadline, and runs both on
 * whichever thread calls runUntilIdle, advance or runUntil. Those three go through runOne, which
 * takes a task out under mutex_ and calls it with the lock released, so a task may itself post,
 * cancel or read the time. After construction only advance changes now_. delayed_ and deadlines_
 * hold the same ids and must change together.
 */
#include "platform/manual_loop.h"

namespace lintel::platform {

ManualLoop::ManualLoop() : now_(TimePoint{} + std::chrono::hours(1)), owner_(std::this_thread::get_id()) {}

ManualLoop::~ManualLoop() {
  // A loop that was never installed leaves the current main queue alone.
  if (installed_) setMainQueue(nullptr);
}

void ManualLoop::install() {
  setMainQueue(this);
  installed_ = true;
}

void ManualLoop::post(Task task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ready_.push_back(std::move(task));
  }
  wake_.notify_all();
}

TaskId ManualLoop::postAfter(Millis delay, Task task) {
  if (delay.count() < 0) delay = Millis(0);
  TaskId id;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    id = nextId_++;
    TimePoint at = now_ + delay;
    // The id in the key breaks ties: ids grow, so two tasks due at the same time run in the order
    // they were added.
    delayed_.emplace(std::make_pair(at, id), std::move(task));
    deadlines_.emplace(id, at);
  }
  wake_.notify_all();
  return id;
}

bool ManualLoop::cancel(TaskId id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = deadlines_.find(id);
  // An id that has already run or been cancelled is no longer here, and that includes the task
  // running now, since runOne removes it before the call.
  if (it == deadlines_.end()) return false;
  delayed_.erase(std::make_pair(it->second, id));
  deadlines_.erase(it);
  return true;
}

TimePoint ManualLoop::now() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return now_;
}

bool ManualLoop::isMainThread() const { return std::this_thread::get_id() == owner_; }

// Takes the next runnable task (posted ones first, then due delayed ones) and runs it with
// the lock released. False when nothing is runnable.
bool ManualLoop::runOne(std::unique_lock<std::mutex>& lock) {
  Task task;
  if (!ready_.empty()) {
    task = std::move(ready_.front());
    ready_.pop_front();
  } else if (!delayed_.empty() && delayed_.begin()->first.first <= now_) {
    auto it = delayed_.begin();
    task = std::move(it->second);
    deadlines_.erase(it->first.second);
    delayed_.erase(it);
  } else {
    return false;
  }
  lock.unlock();
  task();
  lock.lock();
  return true;
}

int ManualLoop::runUntilIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  int n = 0;
  while (runOne(lock)) ++n;
  return n;
}

int ManualLoop::advance(Millis delta) {
  std::unique_lock<std::mutex> lock(mutex_);
  const TimePoint target = now_ + delta;
  int n = 0;
  for (;;) {
    while (runOne(lock)) ++n;
    if (delayed_.empty() || delayed_.begin()->first.first > target) break;
    // Time stops at each deadline, so follow-up delays count from there: in advance(100), a task
    // due at 30 that adds one with delay 50 sees it run at 80, within the same call.
    now_ = delayed_.begin()->first.first;
  }
  now_ = target;
  while (runOne(lock)) ++n;
  return n;
}

bool ManualLoop::runUntil(const std::function<bool()>& done, Millis timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    while (runOne(lock)) {
    }
    lock.unlock();
    bool ok = done();
    lock.lock();
    if (ok) return true;
    // Tested after the condition, so even a zero timeout drains the loop and asks done() once.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Wake for new posts; poll the condition now and then for work done on other threads.
    wake_.wait_for(lock, Millis(5), [this] {
      return !ready_.empty() || (!delayed_.empty() && delayed_.begin()->first.first <= now_);
    });
  }
}

}  // namespace lintel::platform
