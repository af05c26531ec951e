// A program that runs the application's main loop with a delegate opening a window: while it
// launches, Qt's drawing helpers have one thread; once the window has painted they have
// their usual number again. It prints both and quits.
#include <QApplication>
#include <QThread>
#include <QThreadPool>
#include <QWidget>
#include <cstdio>
#include <memory>

#include "platform/ui/application_lifecycle.h"

namespace {

using namespace lintel::platform;

class Delegate : public ApplicationDelegate {
 public:
  bool didFinishLaunchingWithOptions(const Dictionary&) override {
    const int launching = QThreadPool::globalInstance()->maxThreadCount();
    window_ = std::make_unique<QWidget>();
    window_->resize(375, 667);
    window_->show();
    afterFirstPaint([launching] {
      std::printf("drawing threads while launching: %d, after the first paint: %s\n", launching,
                  QThreadPool::globalInstance()->maxThreadCount() == QThread::idealThreadCount() ? "all" : "fewer");
      std::fflush(stdout);
      QApplication::quit();
    });
    return true;
  }

 private:
  std::unique_ptr<QWidget> window_;
};

}  // namespace

int main(int argc, char** argv) {
  return applicationMain(argc, argv, [] { return std::make_shared<Delegate>(); });
}
