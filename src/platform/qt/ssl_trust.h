// TLS trust for our clouds: the peer's certificate is always verified, against the authority
// in the PEM file that a user-defaults key names when that key is set (and only against it),
// else against the system's authorities. Tests point the key at a fake's test authority.
#pragma once

#include <QSslConfiguration>

namespace lintel::platform {

// When the named file cannot be read or holds no certificate nothing is trusted and a line
// "no certificate authority in <file>: the <service> will not be trusted" is logged under
// `logTag`: the connection fails rather than falling back to a wider trust.
QSslConfiguration sslConfigurationTrusting(const char* caFileKey, const char* logTag, const char* service);

}  // namespace lintel::platform
