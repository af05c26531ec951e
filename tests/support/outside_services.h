// Points every outside service the application knows (gateway relay, gateway maker's cloud,
// door-viewer kit cloud) at a closed loopback port in the test process's user defaults, so
// that a code path a test does not script can never reach a host outside this machine.
// Tests that talk to a fake set the keys again to the fake's address.
#pragma once

#include "platform/user_defaults.h"

namespace lintel::testing {

inline void isolateOutsideServices() {
  using lintel::platform::UserDefaults;
  using lintel::platform::Value;
  auto& d = UserDefaults::standardUserDefaults();
  const char* kClosedHost = "127.0.0.1";
  const int kClosedPort = 9;  // discard: nothing listens there in a test
  for (const char* key : {"gatewayRelayHost", "gatewayRelayAlternateHost", "GatewayCloudHost",
                          "ViewerCloudDistributionHost"})
    d.registerDefaults({{key, Value(kClosedHost)}});
  for (const char* key : {"gatewayRelayPort", "gatewayRelayAlternatePort", "GatewayCloudPort",
                          "ViewerCloudDistributionPort"})
    d.registerDefaults({{key, Value(kClosedPort)}});
}

}  // namespace lintel::testing
