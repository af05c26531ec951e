// A fake TCP TURN server of the viewer kit: on each connection it speaks first with a STUN
// indication carrying USERNAME (the channel id), then relays interleaved frames between its
// two sides (FakeFrameServer). The opening can be scripted: another STUN message, raw bytes,
// or nothing at all (a silent server).
#pragma once

#include <string>

#include "fakes/FakeFrameServer.h"

namespace lintel::fakes {

class FakeTurnServer : public FakeFrameServer {
 public:
  FakeTurnServer() = default;
  ~FakeTurnServer() override;

  // The STUN indication the server sends first (a Send indication, method 0x006, class
  // indication) with one USERNAME attribute.
  static std::string indication(const std::string& username);
  // A binding success response (type 0x0101) with no attributes.
  static std::string bindingSuccess();

  // What the server sends on accepting a connection; the default is indication("...") with a
  // 20-character channel id. An empty opening makes a server that accepts and stays silent.
  void setOpening(const std::string& bytes);
  const std::string& defaultChannelId() const { return channel_id_; }

 protected:
  void onAccepted(int side) override;
  int openingLength(int, const std::string&) const override { return 0; }

 private:
  std::string channel_id_ = "tch0123456789abcdefg";
  std::string opening_ = indication(channel_id_);
};

}  // namespace lintel::fakes
