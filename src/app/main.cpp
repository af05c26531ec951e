// The lintel executable: hands control to the application's main loop with the application
// delegate, which opens the phone-shaped window with the login screen in its place.
#include <unistd.h>

#include <memory>

#include "MainInterface/ViewController.h"
#include "app/AppDelegate.h"
#include "app/QtTranslations.h"
#include "platform/local_notifications.h"
#include "platform/qt/dbus_notifications.h"
#include "platform/ui/application_lifecycle.h"
#include "viewer/Call/CallEngineMedia.h"

int main(int argc, char** argv) {
  return lintel::platform::applicationMain(argc, argv, [] {
    using namespace lintel::platform;
    // The dialogs and menus that Qt draws (a file chooser, a text field's menu) speak the
    // application's language.
    loadQtTranslations();
    // The door viewer's media engine writes to the application's log, at its levels.
    lintel::viewer::sendEngineLinesToLog();
    // Local notifications go to the desktop's notification service where a session bus
    // offers one; the notice list inside the application works either way. Nothing is
    // notified before a login, so the bus is asked once the login window has painted.
    afterFirstPaint([] {
      if (!DBusNotificationCenter::serviceAvailable()) return;
      auto center = std::make_shared<DBusNotificationCenter>();
      center->setFireHook([](const LocalNotification& n) { ApplicationLifecycle::shared().deliverLocalNotification(n); });
      setLocalNotificationCenter(center);
    });
    auto delegate = std::make_shared<AppDelegate>();
    ::ViewController::connectToApplication(*delegate);
    return delegate;
  });
}
