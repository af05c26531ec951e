// The gateway maker's cloud: where it is, which authority vouches for it, and its one kind of
// request, a multipart/form-data POST over HTTPS whose answer is JSON sent as "text/html".
//
// The host and port are user-defaults settings with built-in defaults. The server's
// certificate is always verified: against the authority in the PEM file named by
// "GatewayCloudCAFile" when that key is set (and only against it), else against the system's.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "platform/qt/network_manager.h"

class QNetworkAccessManager;

namespace lintel::sensor {

inline constexpr const char* kGatewayCloudHostKey = "GatewayCloudHost";
inline constexpr const char* kGatewayCloudPortKey = "GatewayCloudPort";
inline constexpr const char* kGatewayCloudCAFileKey = "GatewayCloudCAFile";

inline constexpr const char* kDefaultGatewayCloudHost = "cloud.torvim.example";
inline constexpr int kDefaultGatewayCloudPort = 443;

// "https://<host>:<port><path>".
QUrl gatewayCloudUrl(const QString& path);
QSslConfiguration gatewayCloudSslConfiguration();

// Why a request failed: the transport (httpStatus 0), a status outside 200 to 299, or a
// non-empty answer whose content type is not "text/html".
struct GatewayCloudError {
  int httpStatus = 0;
  QString message;
};

using FormFields = QList<QPair<QString, QString>>;
// Runs on the main thread: no error and the answer's bytes, or the error and no bytes.
using GatewayCloudCompletion = std::function<void(const std::optional<GatewayCloudError>& error, const QByteArray& body)>;

// The one request manager of the process for the gateway maker's cloud. Main thread only.
class GatewayCloudClient {
 public:
  static GatewayCloudClient& shared();

  // POSTs one form part per field (named by the field, the value as UTF-8 text, in the given
  // order) to `path`. `done` runs exactly once, on the main thread.
  void postForm(const QString& path, const FormFields& fields, GatewayCloudCompletion done);

  // A request with no progress for this long ends as a transport failure (30 s by default).
  void setTransferTimeout(int milliseconds) { transferTimeoutMs_ = milliseconds; }
  int transferTimeout() const { return transferTimeoutMs_; }

  // Requests posted whose `done` has not yet run: 0 once every answer has been handled.
  int requestsInFlight() const { return inFlight_; }

  // Whether an answer with this status and Content-Type header value is taken.
  static std::optional<GatewayCloudError> checkAnswer(int httpStatus, const QByteArray& contentType,
                                                      const QByteArray& body);

 private:
  GatewayCloudClient() = default;
  // A change of trust (another authority file) opens new connections.
  platform::TlsBoundNetworkManager network_;
  int transferTimeoutMs_ = 30000;
  int inFlight_ = 0;
};

}  // namespace lintel::sensor
