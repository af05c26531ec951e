// A fake TCP relay server of the viewer kit: each side opens with 36 bytes (its 12-byte
// identification three times); after that the server relays interleaved frames between its
// two sides (FakeFrameServer). It sends nothing of its own unless a test tells it to.
#pragma once

#include <string>

#include "fakes/FakeFrameServer.h"

namespace lintel::fakes {

class FakeRelayServer : public FakeFrameServer {
 public:
  static constexpr int kOpeningBytes = 36;

  FakeRelayServer() = default;
  ~FakeRelayServer() override;

  // The 36 opening bytes of a side, once they are in (empty before).
  std::string opening(int side) const;

 protected:
  void onAccepted(int) override {}
  int openingLength(int, const std::string& sofar) const override {
    return sofar.size() >= kOpeningBytes ? kOpeningBytes : -1;
  }
};

}  // namespace lintel::fakes
