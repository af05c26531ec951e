// A request manager that belongs to the application and goes in order before it does.
//
// When the application is about to quit, the manager's open replies are aborted (they
// finish with OperationCanceledError, so their callers hear of it while the application is
// whole) and the manager is deleted, which stops its thread. An application that ends
// without running its event loop deletes the manager (its replies without signals) first
// thing in its destructor, still before Qt's TLS backend goes. Main thread only.
#pragma once

class QNetworkAccessManager;

namespace lintel::platform {

// A new manager owned by the application (without one, by nobody: the caller keeps it).
QNetworkAccessManager* newApplicationNetworkManager();

}  // namespace lintel::platform
