/*
 * Carries tasks to the main thread as queued calls on context_, an object that lives there. A
 * delayed task also has its id in pending_, and whoever erases the id first, the timer or
 * cancel(), decides whether it runs.
 */
#include "platform/qt/qt_main_queue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace lintel::platform {

QtMainQueue::QtMainQueue() {
  context_.moveToThread(QCoreApplication::instance()->thread());
  mainThread_ = QCoreApplication::instance()->thread();
  setMainQueue(this);
}

QtMainQueue::~QtMainQueue() { setMainQueue(nullptr); }

void QtMainQueue::post(Task task) {
  if (!QCoreApplication::instance()) return;  // the application has gone: no loop runs it
  QMetaObject::invokeMethod(&context_, [task = std::move(task)]() { task(); }, Qt::QueuedConnection);
}

TaskId QtMainQueue::postAfter(Millis delay, Task task) {
  TaskId id;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    id = next_++;
    pending_.insert(id);
  }
  auto fire = [this, id, task = std::move(task)]() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The lock ends before the task runs, so the task may itself call postAfter() or cancel() on
      // this non-recursive mutex.
      if (!pending_.erase(id)) return;  // cancelled
    }
    task();
  };
  if (!QCoreApplication::instance()) return id;  // never runs; cancelling it still works
  int ms = static_cast<int>(std::max<long long>(0, delay.count()));
  // The timer must be started on the main thread.
  QMetaObject::invokeMethod(
      &context_, [this, ms, fire = std::move(fire)]() mutable { QTimer::singleShot(ms, Qt::PreciseTimer, &context_, std::move(fire)); },
      Qt::QueuedConnection);
  return id;
}

bool QtMainQueue::cancel(TaskId id) {
  std::lock_guard<std::mutex> lock(mutex_);
  // False once the task has started or was cancelled before; the timer still fires, but finds no
  // id.
  return pending_.erase(id) > 0;
}

TimePoint QtMainQueue::now() const { return std::chrono::steady_clock::now(); }

bool QtMainQueue::isMainThread() const {
  return QThread::currentThread() == mainThread_;
}

}  // namespace lintel::platform
