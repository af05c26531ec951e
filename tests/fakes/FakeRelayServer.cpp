/*
 * Stops the server thread before its overrides go away, and cuts a side's opening from its
 * received bytes.
 */
#include "fakes/FakeRelayServer.h"

namespace lintel::fakes {

FakeRelayServer::~FakeRelayServer() { stop(); }

std::string FakeRelayServer::opening(int side) const {
  std::string raw = received(side);
  return raw.size() >= static_cast<size_t>(kOpeningBytes) ? raw.substr(0, kOpeningBytes) : std::string();
}

}  // namespace lintel::fakes
