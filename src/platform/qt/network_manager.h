// A request manager that belongs to the application and goes in order before it does.
//
// When the application is about to quit, the manager's open replies are aborted (they
// finish with OperationCanceledError, so their callers hear of it while the application is
// whole) and the manager is deleted, which stops its thread. An application that ends
// without running its event loop deletes the manager (its replies without signals) first
// thing in its destructor, still before Qt's TLS backend goes. Main thread only.
#pragma once

#include <QPointer>
#include <QSslConfiguration>

class QNetworkAccessManager;
class QNetworkRequest;

namespace lintel::platform {

// A new manager owned by the application (without one, by nobody: the caller keeps it).
QNetworkAccessManager* newApplicationNetworkManager();

// The application's manager for requests under one TLS configuration at a time.
//
// A manager keeps each connection it opened, with the TLS settings of the request that opened
// it, for later requests to the same host and port, and serves those under the old settings
// whatever settings they carry: a request that trusts nothing (or another authority) would
// still be answered by a server that only the earlier trust accepts, and a corrected trust
// would go unused. So a request whose configuration differs from the current manager's gets
// a new manager, and the old one is deleted once its open replies have finished (they end
// as they began). Main thread only.
class TlsBoundNetworkManager {
 public:
  TlsBoundNetworkManager() = default;
  TlsBoundNetworkManager(const TlsBoundNetworkManager&) = delete;
  TlsBoundNetworkManager& operator=(const TlsBoundNetworkManager&) = delete;

  // The manager to send `request` through, by the TLS configuration set on it.
  QNetworkAccessManager& forRequest(const QNetworkRequest& request);

 private:
  QPointer<QNetworkAccessManager> manager_;
  QSslConfiguration configuration_;
};

}  // namespace lintel::platform
