// A program that runs the application's main loop with an object living as long as the
// application (as the hub does) that still has a delayed task pending when the loop quits:
// its destructor cancels the task on the main queue, as the application object goes.
// The application must quit normally (exit code 0), not abort for a main queue already gone.
#include <QCoreApplication>
#include <QObject>
#include <memory>

#include "platform/queues.h"
#include "platform/ui/application_lifecycle.h"

namespace {

using namespace lintel::platform;

class PendingReload : public QObject {
 public:
  explicit PendingReload(QObject* parent) : QObject(parent) {
    id_ = mainQueue().postAfter(Millis(60000), [] {});
  }
  ~PendingReload() override { mainQueue().cancel(id_); }

 private:
  TaskId id_ = 0;
};

class Delegate : public ApplicationDelegate {
 public:
  bool didFinishLaunchingWithOptions(const Dictionary&) override {
    new PendingReload(QCoreApplication::instance());
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  return applicationMain(argc, argv, [] { return std::make_shared<Delegate>(); });
}
