/*
 * Builds a TLS configuration from Qt's default one, reading the user-defaults key anew on each
 * call, so a changed setting reaches only configurations built afterwards.
 */
#include "platform/qt/ssl_trust.h"

#include <QSslCertificate>
#include <QSslSocket>
#include <string>

#include "platform/log.h"
#include "platform/user_defaults.h"

namespace lintel::platform {

QSslConfiguration sslConfigurationTrusting(const char* caFileKey, const char* logTag, const char* service) {
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  config.setPeerVerifyMode(QSslSocket::VerifyPeer);
  const std::string caFile = UserDefaults::standardUserDefaults().stringForKey(caFileKey);
  if (caFile.empty()) return config;
  const QList<QSslCertificate> authorities = QSslCertificate::fromPath(QString::fromStdString(caFile), QSsl::Pem);
  if (authorities.isEmpty())
    LINTEL_LOGE(logTag, "no certificate authority in %s: the %s will not be trusted", caFile.c_str(), service);
  // Set even when the list is empty: skipping it would leave the default authorities in force.
  config.setCaCertificates(authorities);
  return config;
}

}  // namespace lintel::platform
