/*
 * Keeps each scheduled notification in a pending list under its own key and gives the main queue a
 * delayed task that carries that key. When the task runs, fire() looks the key up, schedules it
 * again or drops the entry, then sends the D-Bus call without waiting for the answer. The ids in
 * the service's replies are collected so that cancelling can ask for those notifications to be
 * closed.
 */
#include "platform/qt/dbus_notifications.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>
#include <chrono>

#include "platform/folders.h"
#include "platform/log.h"

namespace lintel::platform {
namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";

}  // namespace

DBusNotificationCenter::DBusNotificationCenter(QDBusConnection connection) : connection_(std::move(connection)) {}

// The tasks capture a plain this, so the flag is lowered and the tasks are cancelled before the
// members go. A task that still runs finds the weak pointer expired or the flag false and does
// nothing.
DBusNotificationCenter::~DBusNotificationCenter() {
  *alive_ = false;
  for (const auto& p : pending_) mainQueue().cancel(p.task);
}

bool DBusNotificationCenter::serviceAvailable(const QDBusConnection& connection) {
  if (!connection.isConnected() || !connection.interface()) return false;
  return connection.interface()->isServiceRegistered(kService).value();
}

void DBusNotificationCenter::scheduleLocalNotification(const LocalNotification& notification) {
  std::uint64_t key = nextKey_++;
  // The entry goes in before schedule() is called, because schedule() finds it by key to store the
  // task id.
  pending_.push_back(Pending{key, notification, 0});
  auto delay = std::chrono::duration_cast<Millis>(notification.fireDate - std::chrono::system_clock::now());
  // A fire date already past gives a negative delay, say -5000 ms, which is raised to 0.
  schedule(key, std::max(delay, Millis(0)));
}

void DBusNotificationCenter::schedule(std::uint64_t key, Millis delay) {
  std::weak_ptr<bool> alive = alive_;
  TaskId task = mainQueue().postAfter(delay, [this, alive, key] {
    if (auto a = alive.lock(); a && *a) fire(key);
  });
  for (auto& p : pending_)
    if (p.key == key) p.task = task;
}

void DBusNotificationCenter::fire(std::uint64_t key) {
  auto it = std::find_if(pending_.begin(), pending_.end(), [key](const Pending& p) { return p.key == key; });
  if (it == pending_.end()) return;
  // Copied, because the erase below destroys the entry while the call and the hook still need its
  // contents.
  LocalNotification n = it->notification;
  if (n.repeatIntervalSeconds > 0) {
    // The entry stays and takes the new task's id, so cancelling reaches the next round: an
    // interval of 30 posts 30000 ms from now.
    schedule(key, Millis(n.repeatIntervalSeconds * 1000));
  } else {
    pending_.erase(it);
  }

  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
  QStringList actions;
  // The list alternates identifier and label, so one action takes two strings.
  if (!n.alertAction.empty()) actions << "default" << QString::fromStdString(n.alertAction);
  QVariantMap hints;
  if (!n.soundName.empty()) {
    hints.insert("sound-name", QString::fromStdString(n.soundName));
    // Our sounds are WAV files of the same name among the resources.
    QString stem = QFileInfo(QString::fromStdString(n.soundName)).completeBaseName();
    QString file = QString::fromStdString(resourcePath("sounds/" + stem.toStdString() + ".wav"));
    if (QFileInfo::exists(file)) hints.insert("sound-file", file);
  }
  hints.insert("urgency", QVariant::fromValue<uchar>(1));
  // Order and types must match the service's Notify signature: 0u replaces no earlier
  // notification, and -1 leaves the time on screen to the service.
  call << QString("lintel") << 0u << QString() << QString::fromStdString(n.alertTitle)
       << QString::fromStdString(n.alertBody) << actions << hints << -1;
  QDBusPendingCall pendingCall = connection_.asyncCall(call);
  auto* watcher = new QDBusPendingCallWatcher(pendingCall, this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    QDBusPendingReply<uint> reply = *w;
    if (reply.isError()) {
      LINTEL_LOGW("notice", "desktop notification failed: %s", reply.error().message().toUtf8().constData());
    } else {
      shownIds_.push_back(reply.value());
    }
    w->deleteLater();
  });
  if (fireHook_) fireHook_(n);
}

void DBusNotificationCenter::cancelAllLocalNotifications() {
  for (const auto& p : pending_) mainQueue().cancel(p.task);
  pending_.clear();
  for (std::uint32_t id : shownIds_) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "CloseNotification");
    call << id;
    connection_.asyncCall(call);
  }
  shownIds_.clear();
}

}  // namespace lintel::platform
