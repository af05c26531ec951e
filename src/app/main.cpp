// The lintel executable: starts Qt, binds the platform's main queue to the event loop and
// opens the phone-shaped window with the root screen.
#include <QApplication>
#include <QTimer>
#include <cstdlib>

#include "platform/log.h"
#include "platform/qt/qt_main_queue.h"
#include "platform/ui/window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("lintel");
  lintel::platform::QtMainQueue mainQueue;

  lintel::platform::Window window;
  window.makeKeyAndVisible();

  // $LINTEL_QUIT_AFTER_MS ends the run once the event loop has turned (start-up checks).
  if (const char* q = std::getenv("LINTEL_QUIT_AFTER_MS")) {
    int ms = std::atoi(q);
    mainQueue.postAfter(lintel::platform::Millis(ms), [] { QApplication::quit(); });
  }
  LINTEL_LOGI("app", "started");
  int rc = QApplication::exec();
  LINTEL_LOGI("app", "quit with %d", rc);
  return rc;
}
