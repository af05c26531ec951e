// TLS of the fake clouds: the server certificate for 127.0.0.1 signed by the committed test
// authority (tests/data/viewer_cloud, made by make_certs.sh), or by a second "rogue"
// authority that no client trusts.
#pragma once

#include <QSslConfiguration>
#include <QString>

namespace lintel::testing {

// The test authority that a client under test is told to trust (and nothing else).
QString testCaCertificatePath();
// The server side of a fake: the test authority's certificate, or the rogue one.
QSslConfiguration fakeServerSslConfiguration(bool untrustedCertificate);

}  // namespace lintel::testing
