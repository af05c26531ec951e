// Local notifications through the desktop's notification service (org.freedesktop.Notifications
// on the session bus). A notification is sent when its fire date comes (a delayed post on
// the main queue); a repeating one is sent again after each interval. Cancelling forgets the
// pending ones and closes those still on screen.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

#include "platform/local_notifications.h"
#include "platform/queues.h"

namespace lintel::platform {

class DBusNotificationCenter : public QObject, public LocalNotificationCenter {
  Q_OBJECT
 public:
  // Called on the main thread with each notification as it fires.
  using FireHook = std::function<void(const LocalNotification&)>;

  explicit DBusNotificationCenter(QDBusConnection connection = QDBusConnection::sessionBus());
  ~DBusNotificationCenter() override;

  // True when the session bus is connected and a notification service is registered on it.
  static bool serviceAvailable(const QDBusConnection& connection = QDBusConnection::sessionBus());

  void scheduleLocalNotification(const LocalNotification& notification) override;
  void cancelAllLocalNotifications() override;
  void setFireHook(FireHook hook) { fireHook_ = std::move(hook); }
  // Notifications scheduled and not yet fired (or repeating).
  std::size_t pendingCount() const { return pending_.size(); }
  // Notifications the service has shown (and not been asked to close).
  std::size_t shownCount() const { return shownIds_.size(); }

 private:
  void fire(std::uint64_t key);
  void schedule(std::uint64_t key, Millis delay);

  struct Pending {
    std::uint64_t key;
    LocalNotification notification;
    TaskId task = 0;
  };
  QDBusConnection connection_;
  std::vector<Pending> pending_;
  std::vector<std::uint32_t> shownIds_;
  std::uint64_t nextKey_ = 1;
  FireHook fireHook_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace lintel::platform
