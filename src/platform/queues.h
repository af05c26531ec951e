// Queues and the clock, as the rest of the code sees them (no Qt here).
//
// - The main queue runs tasks one at a time on the main thread: post, post after a delay,
//   cancel a pending delayed post. The application binds it to Qt's event loop
//   (platform/qt), tests bind it to ManualLoop, which runs in virtual time.
// - Global queues of three priorities run tasks on a shared pool of worker threads.
// - Every delay in application code goes through the main queue's clock, so a test runs a
//   15 s time-out by advancing virtual time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace lintel::platform {

using Task = std::function<void()>;
using TaskId = std::uint64_t;
using Millis = std::chrono::milliseconds;
using TimePoint = std::chrono::steady_clock::time_point;

class MainQueue {
 public:
  virtual ~MainQueue() = default;

  // All of these may be called from any thread.
  virtual void post(Task task) = 0;
  // Runs `task` on the main thread once `delay` has passed on this queue's clock.
  virtual TaskId postAfter(Millis delay, Task task) = 0;
  // Cancels a delayed post that has not started; true when it was still pending.
  virtual bool cancel(TaskId id) = 0;
  // The queue's monotonic clock (virtual in tests).
  virtual TimePoint now() const = 0;
  virtual bool isMainThread() const = 0;
};

// The process's main queue. The application and each test install theirs at start-up.
MainQueue& mainQueue();
void setMainQueue(MainQueue* queue);

enum class QueuePriority { High, Default, Low };

// Runs `task` on a worker thread; higher priorities are taken first.
void dispatchGlobal(QueuePriority priority, Task task);
inline void dispatchGlobal(Task task) { dispatchGlobal(QueuePriority::Default, std::move(task)); }
// Runs `task` on a worker thread once `delay` has passed on the main queue's clock.
TaskId dispatchGlobalAfter(Millis delay, QueuePriority priority, Task task);

// Waits until every task handed to the global queues so far has finished (for tests and
// orderly shut-down).
void drainGlobalQueues();

}  // namespace lintel::platform
