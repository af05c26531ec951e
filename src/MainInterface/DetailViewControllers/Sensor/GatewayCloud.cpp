/*
 * Builds the cloud's HTTPS address from user defaults and posts multipart forms to it, ending each
 * request in one call of its completion. Address and trust settings are read again for every
 * request, so a changed setting applies from the next post. When a reply finishes, transport
 * failures are sorted out first and whole answers go through checkAnswer; the body reaches the
 * caller only when both find nothing wrong.
 */
#include "MainInterface/DetailViewControllers/Sensor/GatewayCloud.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

#include "platform/log.h"
#include "platform/qt/network_manager.h"
#include "platform/qt/ssl_trust.h"
#include "platform/user_defaults.h"

namespace lintel::sensor {

using platform::UserDefaults;

QUrl gatewayCloudUrl(const QString& path) {
  auto& defaults = UserDefaults::standardUserDefaults();
  QString host = QString::fromStdString(defaults.stringForKey(kGatewayCloudHostKey));
  if (host.isEmpty()) host = QString::fromLatin1(kDefaultGatewayCloudHost);
  std::int64_t port = defaults.integerForKey(kGatewayCloudPortKey);
  // The range is checked on the 64-bit value, before the narrowing to int: 0 or 70000 falls back
  // to 443.
  if (port <= 0 || port > 65535) port = kDefaultGatewayCloudPort;
  QUrl url;
  url.setScheme(QStringLiteral("https"));
  url.setHost(host);
  url.setPort(static_cast<int>(port));
  url.setPath(path);
  return url;
}

QSslConfiguration gatewayCloudSslConfiguration() {
  return platform::sslConfigurationTrusting(kGatewayCloudCAFileKey, "cloud", "gateway cloud");
}

GatewayCloudClient& GatewayCloudClient::shared() {
  static GatewayCloudClient client;
  return client;
}


std::optional<GatewayCloudError> GatewayCloudClient::checkAnswer(int httpStatus, const QByteArray& contentType,
                                                                 const QByteArray& body) {
  if (httpStatus < 200 || httpStatus > 299)
    return GatewayCloudError{httpStatus, QStringLiteral("status %1").arg(httpStatus)};
  // An empty body passes whatever its content type. Otherwise parameters and case are ignored:
  // "Text/HTML; charset=utf-8" is compared as "text/html".
  if (!body.isEmpty()) {
    const QByteArray mediaType = contentType.split(';').value(0).trimmed().toLower();
    if (mediaType != "text/html")
      return GatewayCloudError{httpStatus,
                               QStringLiteral("unacceptable content type \"%1\"").arg(QString::fromLatin1(contentType))};
  }
  return std::nullopt;
}

void GatewayCloudClient::postForm(const QString& path, const FormFields& fields, GatewayCloudCompletion done) {
  auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  for (const auto& [name, value] : fields) {
    QHttpPart part;
    QString quoted = name;
    // A bare quote would end the quoted name early in the part's header: a"b is sent as a%22b.
    quoted.replace(QLatin1Char('"'), QLatin1String("%22"));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"").arg(quoted).toUtf8());
    part.setBody(value.toUtf8());
    form->append(part);
  }
  QNetworkRequest request(gatewayCloudUrl(path));
  request.setSslConfiguration(gatewayCloudSslConfiguration());
  request.setTransferTimeout(transferTimeoutMs_);
  QNetworkReply* reply = network_.forRequest(request).post(request, form);
  // The form must live until the upload has ended, so the reply owns it and deletes it along with
  // itself.
  form->setParent(reply);
  ++inFlight_;
  // The errors are only logged, not ignored, so the connection still fails and the finished
  // handler reports it.
  QObject::connect(reply, &QNetworkReply::sslErrors, reply, [path](const QList<QSslError>& errors) {
    for (const QSslError& e : errors)
      LINTEL_LOGE("cloud", "%s: certificate refused: %s", qPrintable(path), qPrintable(e.errorString()));
  });
  QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, path, done = std::move(done)] {
    reply->deleteLater();
    // Counted as handled once `done` has returned (it may post the next request).
    const std::unique_ptr<int, void (*)(int*)> handled(&inFlight_, [](int* n) { --*n; });
    // Without an HTTP answer the attribute is unset and reads as 0, which marks a transport
    // failure below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();  // closed when aborted
    std::optional<GatewayCloudError> error;
    // No answer at all (no connection, TLS refused, time-out) or an answer cut short is a
    // transport failure; a whole answer is judged by its status and content type.
    const bool taken = status >= 200 && status <= 299;
    // Qt also sets an error for a status such as 404; that one goes to checkAnswer and keeps its
    // status, while a 200 cut short is reported with status 0.
    if (status == 0 || (taken && reply->error() != QNetworkReply::NoError))
      error = GatewayCloudError{0, reply->errorString()};
    else
      error = checkAnswer(status, reply->rawHeader("Content-Type"), body);
    if (error) {
      LINTEL_LOGW("cloud", "%s failed: %s", qPrintable(path), qPrintable(error->message));
      done(error, QByteArray());
      return;
    }
    done(std::nullopt, body);
  });
}

}  // namespace lintel::sensor
