/*
 * Holds the process-wide notification centre behind one mutex, and falls back to a centre that
 * only logs when none was installed.
 */
#include "platform/local_notifications.h"

#include <mutex>

#include "platform/log.h"

namespace lintel::platform {
namespace {

std::mutex& centerMutex() {
  // Built on first use, so the centre can be reached even while other files' statics are being
  // initialised.
  static std::mutex m;
  return m;
}
std::shared_ptr<LocalNotificationCenter>& installed() {
  static std::shared_ptr<LocalNotificationCenter> c;
  return c;
}

}  // namespace

void LoggingNotificationCenter::scheduleLocalNotification(const LocalNotification& notification) {
  LINTEL_LOGI("notice", "local notification: %s (sound %s)", notification.alertBody.c_str(),
              notification.soundName.c_str());
}

void LoggingNotificationCenter::cancelAllLocalNotifications() { LINTEL_LOGD("notice", "local notifications cancelled"); }

LocalNotificationCenter& localNotificationCenter() {
  // The lock covers the lookup only; the reference returned stays good while that centre remains
  // installed or is owned elsewhere.
  std::lock_guard<std::mutex> lock(centerMutex());
  auto& c = installed();
  if (!c) c = std::make_shared<LoggingNotificationCenter>();
  return *c;
}

void setLocalNotificationCenter(std::shared_ptr<LocalNotificationCenter> center) {
  std::lock_guard<std::mutex> lock(centerMutex());
  installed() = center ? std::move(center) : std::make_shared<LoggingNotificationCenter>();
}

}  // namespace lintel::platform
