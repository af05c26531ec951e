// The main queue bound to Qt's event loop: posts run on the thread of the QCoreApplication,
// delayed posts through QTimer, on the steady clock.
#pragma once

#include <QObject>
#include <QThread>
#include <mutex>
#include <set>

#include "platform/queues.h"

namespace lintel::platform {

class QtMainQueue : public MainQueue {
 public:
  // Needs a QCoreApplication; installs itself as the process's main queue. It may outlive
  // the application object: tasks posted once that has gone never run (there is no loop left
  // to run them), and cancelling still works.
  QtMainQueue();
  ~QtMainQueue() override;

  void post(Task task) override;
  TaskId postAfter(Millis delay, Task task) override;
  bool cancel(TaskId id) override;
  TimePoint now() const override;
  bool isMainThread() const override;

 private:
  QObject context_;  // lives on the main thread; owns pending timers
  QThread* mainThread_;  // kept: the application object may go first
  std::mutex mutex_;
  std::set<TaskId> pending_;
  TaskId next_ = 1;
};

}  // namespace lintel::platform
