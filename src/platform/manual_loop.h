// A main queue for tests: tasks run only when the test drains the loop, and delayed tasks
// run in virtual time, so a 30 s time-out costs nothing.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/queues.h"

namespace lintel::platform {

class ManualLoop : public MainQueue {
 public:
  // The thread that constructs the loop is its main thread.
  ManualLoop();
  ~ManualLoop() override;

  void post(Task task) override;
  TaskId postAfter(Millis delay, Task task) override;
  bool cancel(TaskId id) override;
  TimePoint now() const override;
  bool isMainThread() const override;

  // Runs posted tasks and delayed tasks that are due, until none is left. Returns the count.
  int runUntilIdle();
  // Moves virtual time forward by `delta`, running each delayed task at its deadline.
  int advance(Millis delta);
  // Drains the loop until `done()` holds, waiting in real time (at most `timeout`) for tasks
  // posted by other threads. Virtual time does not move. True when `done()` held. The
  // default ceiling is generous: a loaded machine may take seconds for what takes
  // milliseconds alone, and a wait that is met returns at once.
  bool runUntil(const std::function<bool()>& done, Millis timeout = Millis(60000));
  // Installs this loop as the process's main queue while it lives.
  void install();

 private:
  bool runOne(std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> ready_;
  std::map<std::pair<TimePoint, TaskId>, Task> delayed_;
  std::map<TaskId, TimePoint> deadlines_;
  TimePoint now_;
  TaskId nextId_ = 1;
  std::thread::id owner_;
  bool installed_ = false;
};

}  // namespace lintel::platform
