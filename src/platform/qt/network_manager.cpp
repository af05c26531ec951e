#include "platform/qt/network_manager.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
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
  const auto list = std::exchange(managers(), {});
  for (const auto& manager : list) {
    if (!manager) continue;
    if (abortReplies) {
      // An aborted reply finishes at once, and its caller's handler may touch other replies.
      std::vector<QPointer<QNetworkReply>> replies;
      for (QNetworkReply* reply : manager->findChildren<QNetworkReply*>()) replies.emplace_back(reply);
      for (const auto& reply : replies)
        if (reply && manager && reply->isRunning()) reply->abort();
    }
    if (!manager) continue;
    delete manager.data();  // deletes its replies and stops its thread
  }
}

void closeManagersAtExit() { closeManagers(false); }

}  // namespace

QNetworkAccessManager* newApplicationNetworkManager() {
  QCoreApplication* app = QCoreApplication::instance();
  auto* manager = new QNetworkAccessManager(app);
  if (!app) return manager;
  managers().emplace_back(manager);
  static QPointer<QCoreApplication> hooked;  // once per application
  if (hooked != app) {
    hooked = app;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { closeManagers(true); });
    qAddPostRoutine(closeManagersAtExit);
  }
  return manager;
}

}  // namespace lintel::platform
