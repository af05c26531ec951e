/*
 * Registers each manager made for the application in a list of weak pointers and empties that list
 * when the application quits or is destroyed. TlsBoundNetworkManager takes its managers from the
 * same factory and swaps them when the TLS configuration changes. A manager swapped out stays in
 * the list while its replies run, so quitting still closes it.
 */
#include "platform/qt/network_manager.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <utility>
#include <vector>

namespace lintel::platform {
namespace {

std::vector<QPointer<QNetworkAccessManager>>& managers() {
  static std::vector<QPointer<QNetworkAccessManager>> list;
  return list;
}

void closeManagers(bool abortReplies) {
  // The list is emptied first, so the exit routine does not meet managers already handled at
  // aboutToQuit.
  const auto list = std::exchange(managers(), {});
  for (const auto& manager : list) {
    if (!manager) continue;
    if (abortReplies) {
      // An aborted reply finishes at once, and its caller's handler may touch other replies.
      std::vector<QPointer<QNetworkReply>> replies;
      for (QNetworkReply* reply : manager->findChildren<QNetworkReply*>()) replies.emplace_back(reply);
      // Both pointers are tested each time round, since a handler run by the previous abort may
      // have deleted the reply or the manager.
      for (const auto& reply : replies)
        if (reply && manager && reply->isRunning()) reply->abort();
    }
    if (!manager) continue;
    delete manager.data();  // deletes its replies and stops its thread
  }
}

void closeManagersAtExit() { closeManagers(false); }

bool hasRunningReplies(const QNetworkAccessManager& manager) {
  for (const QNetworkReply* reply : manager.findChildren<QNetworkReply*>())
    if (reply->isRunning()) return true;
  return false;
}

// Deletes the manager once none of its replies runs any more.
void retire(QNetworkAccessManager* manager) {
  if (!hasRunningReplies(*manager)) {
    manager->deleteLater();
    return;
  }
  for (QNetworkReply* reply : manager->findChildren<QNetworkReply*>()) {
    if (!reply->isRunning()) continue;
    // Queued: the reply's own handlers have run (and deleted it later, perhaps) first.
    QObject::connect(reply, &QNetworkReply::finished, manager, [manager] {
      // With two replies open, the first to finish still sees the other running and leaves the
      // manager; the last one deletes it.
      if (!hasRunningReplies(*manager)) manager->deleteLater();
    }, Qt::QueuedConnection);
  }
}

}  // namespace

QNetworkAccessManager* newApplicationNetworkManager() {
  QCoreApplication* app = QCoreApplication::instance();
  auto* manager = new QNetworkAccessManager(app);
  if (!app) return manager;
  auto& list = managers();
  std::erase_if(list, [](const QPointer<QNetworkAccessManager>& m) { return m.isNull(); });
  list.emplace_back(manager);
  static QPointer<QCoreApplication> hooked;  // once per application
  // The weak pointer goes null with its application, so a later application gets its own hooks
  // even at the same address.
  if (hooked != app) {
    hooked = app;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { closeManagers(true); });
    qAddPostRoutine(closeManagersAtExit);
  }
  return manager;
}

QNetworkAccessManager& TlsBoundNetworkManager::forRequest(const QNetworkRequest& request) {
  const QSslConfiguration configuration = request.sslConfiguration();
  if (manager_ && configuration_ != configuration) {
    retire(manager_.data());
    manager_.clear();
  }
  // Null on first use, after a change of configuration, and when the application has already
  // deleted the manager.
  if (!manager_) {
    manager_ = newApplicationNetworkManager();
    configuration_ = configuration;
  }
  return *manager_;
}

}  // namespace lintel::platform
