// The demo household's gateway as the application reaches it on the home network: LAN frames
// (total length, SNID, 0xFE, command) on 127.0.0.1 (a port the kernel picks), answered by the
// same household as the relay's (DemoGateway), with the reply records as they are. It also
// takes a firmware image: each piece (a direct frame: total length, SNID, 0xFA, 32-bit file
// address, the bytes) is kept and answered with a firmware status record, and the checksum
// message (address 0x100000) is compared with the byte sum of the pieces received; when it
// matches, the gateway reports the new firmware version from then on. Every frame gives one
// log line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DemoGateway.h"
#include "fakes/fake_tcp_peer.h"

namespace lintel::demo {

class DemoHomeNetworkGateway : public fakes::FakeTcpPeer {
 public:
  using LogSink = std::function<void(const std::string& line)>;

  struct FirmwarePiece {
    std::uint32_t address = 0;
    Bytes bytes;
    std::array<std::uint8_t, 4> snid{};  // the SNID of the piece's frame
  };

  // Answers with `household`'s gateway, which must outlive this one.
  DemoHomeNetworkGateway(DemoGateway& household, LogSink log);
  ~DemoHomeNetworkGateway() override { stop(); }

  // The pieces of the image being written, in the order they came (a piece at address 0
  // starts a new image).
  std::vector<FirmwarePiece> firmwarePieces() const;
  // The checksum of the last checksum message, if one came.
  std::optional<std::uint32_t> firmwareChecksum() const;
  // After `pieces` more pieces the gateway goes away as one switched off in the middle of an
  // upgrade: that piece gets no answer, its connection is closed and so is every later one.
  void goAwayAfterFirmwarePieces(std::size_t pieces);

 protected:
  void onAccepted(int connection) override;
  std::size_t onBytes(int connection, const std::uint8_t* data, std::size_t len) override;

 private:
  void firmwareMessage(const std::uint8_t* frame, std::size_t total);
  void log(const std::string& line);

  DemoGateway& household_;
  LogSink log_;
  std::vector<FirmwarePiece> pieces_;  // guarded by mutex_
  std::optional<std::uint32_t> checksum_;
  std::optional<std::size_t> piecesUntilGone_;
};

}  // namespace lintel::demo
