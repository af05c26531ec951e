// TLS of the fake clouds: the server certificate for 127.0.0.1 signed by the committed test
// authority (tests/data/viewer_cloud, made by make_certs.sh), or by a second "rogue"
// authority that no client trusts.
#pragma once

#include <QSslConfiguration>
#include <QString>

class QSslServer;

namespace lintel::testing {

// The test authority that a client under test is told to trust (and nothing else).
QString testCaCertificatePath();
// The server side of a fake: the test authority's certificate, or the rogue one.
QSslConfiguration fakeServerSslConfiguration(bool untrustedCertificate);
// Sets a fake's server up with that configuration. A handshake may take seconds on a loaded
// machine (the client's half runs in the process under test): the server waits for it up to
// the tests' patience, not for QSslServer's five seconds, after which it would drop the
// connection and a request of the case would fail as if the network had.
void setUpFakeServer(QSslServer& server, bool untrustedCertificate);

}  // namespace lintel::testing
