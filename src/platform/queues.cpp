/*
 * Holds the pointer to the installed main queue and runs the shared worker pool. Global tasks go
 * straight into a lane of the pool, while delayed ones first wait on the main queue and are then
 * pushed from there. The main queue must therefore be installed before any delayed dispatch.
 */
#include "platform/queues.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/log.h"

namespace lintel::platform {
namespace {

std::atomic<MainQueue*> g_main{nullptr};

// One pool of workers serving three priority lanes. Threads start on first use and are
// joined at process exit.
class GlobalPool {
 public:
  GlobalPool() {
    unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency() may return 0 when the count is unknown; that, like a two-core
    // machine, gives four workers.
    if (n < 4) n = 4;
    for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this] { work(); });
  }
  ~GlobalPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
  }

  void push(QueuePriority priority, Task task) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lanes_[static_cast<int>(priority)].push_back(std::move(task));
      ++pending_;
    }
    wake_.notify_one();
  }

  void drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    // pending_ counts running tasks as well as waiting ones, so a task on the pool must not call
    // this: it would wait for itself.
    idle_.wait(lock, [this] { return pending_ == 0; });
  }

 private:
  void work() {
    for (;;) {
      Task task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || hasWork(); });
        // Checked after stopping_ wakes the workers, so tasks still in the lanes are run before
        // the destructor's joins return.
        if (!hasWork()) return;  // stopping and nothing left
        // Scanned from index 0, so a Low task is taken only when the High and Default lanes are
        // empty; within a lane the oldest goes first.
        for (auto& lane : lanes_) {
          if (!lane.empty()) {
            task = std::move(lane.front());
            lane.pop_front();
            break;
          }
        }
      }
      try {
        task();
      } catch (const std::exception& e) {
        LINTEL_LOGE("queue", "task on a global queue threw: %s", e.what());
      }
      std::lock_guard<std::mutex> lock(mutex_);
      if (--pending_ == 0) idle_.notify_all();
    }
  }
  bool hasWork() const {
    for (auto& lane : lanes_)
      if (!lane.empty()) return true;
    return false;
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  // Indexed by the value of QueuePriority, so a new priority needs another lane here.
  std::deque<Task> lanes_[3];
  size_t pending_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

GlobalPool& pool() {
  static GlobalPool p;
  return p;
}

}  // namespace

MainQueue& mainQueue() {
  MainQueue* q = g_main.load();
  if (!q) {
    LINTEL_LOGE("queue", "no main queue installed");
    std::abort();
  }
  return *q;
}

void setMainQueue(MainQueue* queue) { g_main.store(queue); }

void dispatchGlobal(QueuePriority priority, Task task) { pool().push(priority, std::move(task)); }

TaskId dispatchGlobalAfter(Millis delay, QueuePriority priority, Task task) {
  // The returned id cancels the task only until the delay ends; once handed to the pool it can no
  // longer be withdrawn.
  return mainQueue().postAfter(delay, [priority, task = std::move(task)]() mutable {
    dispatchGlobal(priority, std::move(task));
  });
}

void drainGlobalQueues() { pool().drain(); }

}  // namespace lintel::platform
