#include "viewer/WebSocket/OstraCloudConfig.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslSocket>

#include "platform/log.h"
#include "platform/user_defaults.h"

namespace lintel::viewer {

using platform::UserDefaults;

QString distributionServer() {
  auto& defaults = UserDefaults::standardUserDefaults();
  QString host = QString::fromStdString(defaults.stringForKey(kDistributionHostKey));
  if (host.isEmpty()) host = QString::fromLatin1(kDefaultDistributionHost);
  std::int64_t port = defaults.integerForKey(kDistributionPortKey);
  if (port <= 0 || port > 65535) port = kDefaultDistributionPort;
  return QStringLiteral("%1:%2").arg(host).arg(port);
}

QSslConfiguration kitSslConfiguration() {
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  config.setPeerVerifyMode(QSslSocket::VerifyPeer);
  const std::string caFile = UserDefaults::standardUserDefaults().stringForKey(kCloudCAFileKey);
  if (caFile.empty()) return config;
  QList<QSslCertificate> authorities = QSslCertificate::fromPath(QString::fromStdString(caFile), QSsl::Pem);
  if (authorities.isEmpty())
    LINTEL_LOGE("ostra", "no certificate authority in %s: the kit cloud will not be trusted", caFile.c_str());
  config.setCaCertificates(authorities);
  return config;
}

}  // namespace lintel::viewer
