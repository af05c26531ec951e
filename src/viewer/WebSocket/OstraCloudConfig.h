// Where the viewer kit's cloud is and which certificate authority vouches for it.
//
// The distribution server's host and port are user-defaults settings with built-in defaults;
// the signalling and file servers are named by the distribution server's answer. Every TLS
// connection to the kit's cloud verifies the server's certificate: against the authority in
// the PEM file named by "ViewerCloudCAFile" when that key is set (and only against it), else
// against the system's authorities.
#pragma once

#include <QSslConfiguration>
#include <QString>

namespace lintel::viewer {

inline constexpr const char* kDistributionHostKey = "ViewerCloudDistributionHost";
inline constexpr const char* kDistributionPortKey = "ViewerCloudDistributionPort";
inline constexpr const char* kCloudCAFileKey = "ViewerCloudCAFile";

inline constexpr const char* kDefaultDistributionHost = "distribute.ostra-cloud.example";
inline constexpr int kDefaultDistributionPort = 8443;

// "host:port" of the distribution server.
QString distributionServer();

// The TLS settings of every connection to the kit's cloud. When the configured authority
// file cannot be read or holds no certificate, nothing is trusted (and a line is logged):
// the connection fails rather than falling back to a wider trust.
QSslConfiguration kitSslConfiguration();

}  // namespace lintel::viewer
