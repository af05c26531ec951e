/*
 * Builds the server-side TLS configuration of the fakes from PEM files in the
 * LINTEL_KIT_CLOUD_CERTS directory and applies it to a QSslServer.
 */
#include "fakes/qt/FakeTls.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

#include "support/patience.h"

namespace lintel::testing {
namespace {

QByteArray readFile(const QString& path) {
  QFile f(path);
  // A missing file ends the test process here, with its path, instead of showing up later as a
  // failed handshake.
  if (!f.open(QIODevice::ReadOnly)) qFatal("fake cloud: cannot read %s", qPrintable(path));
  return f.readAll();
}

}  // namespace

QString testCaCertificatePath() { return QStringLiteral(LINTEL_KIT_CLOUD_CERTS "/test_ca.pem"); }

QSslConfiguration fakeServerSslConfiguration(bool untrustedCertificate) {
  const QString prefix =
      QStringLiteral(LINTEL_KIT_CLOUD_CERTS "/") + (untrustedCertificate ? QStringLiteral("rogue") : QStringLiteral("test"));
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  config.setLocalCertificate(QSslCertificate(readFile(prefix + "_server.pem"), QSsl::Pem));
  // The algorithm must match the key file: a key of another kind would load as a null key.
  config.setPrivateKey(QSslKey(readFile(prefix + "_server.key"), QSsl::Ec, QSsl::Pem));
  // The server asks the client for no certificate.
  config.setPeerVerifyMode(QSslSocket::VerifyNone);
  return config;
}

void setUpFakeServer(QSslServer& server, bool untrustedCertificate) {
  server.setSslConfiguration(fakeServerSslConfiguration(untrustedCertificate));
  server.setHandshakeTimeout(kPatienceMs);
}

}  // namespace lintel::testing
