/*
 * Builds the cloud's address text and TLS settings from user defaults on each call, keeping no
 * copy here.
 */
#include "viewer/WebSocket/OstraCloudConfig.h"

#include "platform/qt/ssl_trust.h"
#include "platform/user_defaults.h"

namespace lintel::viewer {

using platform::UserDefaults;

QString distributionServer() {
  auto& defaults = UserDefaults::standardUserDefaults();
  QString host = QString::fromStdString(defaults.stringForKey(kDistributionHostKey));
  if (host.isEmpty()) host = QString::fromLatin1(kDefaultDistributionHost);
  std::int64_t port = defaults.integerForKey(kDistributionPortKey);
  // A port outside 1 to 65535, say 70000, is replaced by 8443 while a configured host is kept.
  if (port <= 0 || port > 65535) port = kDefaultDistributionPort;
  return QStringLiteral("%1:%2").arg(host).arg(port);
}

QSslConfiguration kitSslConfiguration() {
  return platform::sslConfigurationTrusting(kCloudCAFileKey, "ostra", "kit cloud");
}

}  // namespace lintel::viewer
