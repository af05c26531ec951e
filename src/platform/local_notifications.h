// Local notifications: notices the application schedules for itself, shown by the desktop's
// notification service when their fire date comes.
//
// The process's centre (localNotificationCenter()) is installed by the application: the
// D-Bus one (platform/qt/dbus_notifications.h, org.freedesktop.Notifications) where a
// session bus exists, else a LoggingNotificationCenter. Tests install a recorder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/value.h"

namespace lintel::platform {

struct LocalNotification {
  std::string alertTitle;
  std::string alertBody;
  std::string alertAction;
  std::string alertLaunchImage;
  // A sound file name of the application's resources ("" for none).
  std::string soundName;
  Date fireDate{};
  std::string timeZone;
  // 0: fires once; otherwise the repeat interval in seconds.
  long repeatIntervalSeconds = 0;
  Dictionary userInfo;
};

class LocalNotificationCenter {
 public:
  virtual ~LocalNotificationCenter() = default;
  virtual void scheduleLocalNotification(const LocalNotification& notification) = 0;
  // Cancels every scheduled notification (and withdraws those on screen, where possible).
  virtual void cancelAllLocalNotifications() = 0;
};

// Logs what it is asked; shows nothing.
class LoggingNotificationCenter : public LocalNotificationCenter {
 public:
  void scheduleLocalNotification(const LocalNotification& notification) override;
  void cancelAllLocalNotifications() override;
};

LocalNotificationCenter& localNotificationCenter();
// Installs `center` (null puts the logging one back).
void setLocalNotificationCenter(std::shared_ptr<LocalNotificationCenter> center);

}  // namespace lintel::platform
