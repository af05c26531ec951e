// The lintel executable: hands control to the application's main loop with the application
// delegate, which opens the phone-shaped window with the login screen in its place.
#include <unistd.h>

#include <memory>

#include "MainInterface/ViewController.h"
#include "app/AppDelegate.h"
#include "platform/local_notifications.h"
#include "platform/log.h"
#include "platform/qt/dbus_notifications.h"
#include "platform/ui/application_lifecycle.h"
#include "viewer/utils/log.h"

namespace {

// The media engine writes every line, its debug lines too; the application's log threshold
// (LINTEL_LOG_LEVEL, info by default) decides which of them reach the terminal.
void engineLine(int level, const char* line, std::size_t len, void*) {
  using lintel::platform::LogLevel;
  const LogLevel l = level <= LOG_LEVEL_DEBG   ? LogLevel::Debug
                     : level == LOG_LEVEL_INFO ? LogLevel::Info
                     : level == LOG_LEVEL_WARN ? LogLevel::Warning
                                               : LogLevel::Error;
  if (static_cast<int>(l) < static_cast<int>(lintel::platform::logThreshold())) return;
  const ssize_t written = ::write(STDOUT_FILENO, line, len);
  (void)written;
}

}  // namespace

int main(int argc, char** argv) {
  log_set_sink(&engineLine, nullptr);
  return lintel::platform::applicationMain(argc, argv, [] {
    using namespace lintel::platform;
    // Local notifications go to the desktop's notification service where a session bus
    // offers one; the notice list inside the application works either way.
    if (DBusNotificationCenter::serviceAvailable()) {
      auto center = std::make_shared<DBusNotificationCenter>();
      center->setFireHook([](const LocalNotification& n) { ApplicationLifecycle::shared().deliverLocalNotification(n); });
      setLocalNotificationCenter(center);
    }
    auto delegate = std::make_shared<AppDelegate>();
    ::ViewController::connectToApplication(*delegate);
    return delegate;
  });
}
