/*
 * Plays the demo gateway's end of a byte stream: it cuts what arrives into length-prefixed frames,
 * hands command frames to the household and keeps firmware pieces until a checksum message judges
 * them. onBytes() is the way in and passes 0xFA frames to firmwareMessage(); both send replies, a
 * command's delayed records with their delay. The pieces, the checksum and the switch-off
 * countdown are shared with the public accessors, so they are touched under mutex_, while logging,
 * sending and closing happen after it is released.
 */
#include "DemoHomeNetworkGateway.h"

#include <cstdio>

namespace lintel::demo {

namespace {

constexpr std::uint8_t kFrameMarker = 0xFE;
constexpr std::uint8_t kFirmware = 0xFA;
constexpr std::size_t kHead = 6;  // total length, SNID
constexpr std::uint32_t kChecksumAddress = 0x100000;
constexpr std::size_t kPieceSize = 256;
// Firmware status records: 0xFA, length, status (0x0A: not taken), four bytes.
constexpr std::uint8_t kTaken = 0x00;
constexpr std::uint8_t kNotTaken = 0x0A;

// Low byte first, without a bounds check, so callers test the length beforehand. Each byte is
// widened before its shift, since 0x80 << 24 would not fit an int.
std::uint32_t le32At(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

Bytes firmwareStatus(std::uint8_t status) { return Bytes{kFirmware, 5, status, 0, 0, 0, 0}; }

std::string hex(std::uint32_t value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, value);
  return buf;
}

}  // namespace

DemoHomeNetworkGateway::DemoHomeNetworkGateway(DemoGateway& household, LogSink log)
    : household_(household), log_(std::move(log)) {}

void DemoHomeNetworkGateway::log(const std::string& line) {
  if (log_) log_("home network: " + line);
}

std::vector<DemoHomeNetworkGateway::FirmwarePiece> DemoHomeNetworkGateway::firmwarePieces() const {
  std::lock_guard lock(mutex_);
  return pieces_;
}

std::optional<std::uint32_t> DemoHomeNetworkGateway::firmwareChecksum() const {
  std::lock_guard lock(mutex_);
  return checksum_;
}

void DemoHomeNetworkGateway::goAwayAfterFirmwarePieces(std::size_t pieces) {
  std::lock_guard lock(mutex_);
  piecesUntilGone_ = pieces;
}

void DemoHomeNetworkGateway::onAccepted(int connection) {
  log("connection " + std::to_string(connection) + " (firmware " + household_.firmwareVersion() + ")");
}

void DemoHomeNetworkGateway::firmwareMessage(const std::uint8_t* frame, std::size_t total) {
  // Eleven bytes are the least: length 2, SNID 4, marker 1, address 4. onBytes() passes on frames
  // longer than kHead, so total - kHead cannot wrap below zero here.
  if (total < kHead + 5) {
    log("firmware message of " + std::to_string(total - kHead) + " bytes: too short, dropped");
    return;
  }
  const std::uint32_t address = le32At(frame + kHead + 1);
  const std::uint8_t* body = frame + kHead + 5;
  const std::size_t length = total - kHead - 5;
  if (address == kChecksumAddress) {
    if (length != 4) {
      log("firmware checksum message of " + std::to_string(length) + " bytes: dropped");
      send(firmwareStatus(kNotTaken));
      return;
    }
    const std::uint32_t checksum = le32At(body);
    std::uint32_t sum = 0;
    std::size_t received = 0;
    bool whole = true;
    {
      std::lock_guard lock(mutex_);
      checksum_ = checksum;
      for (std::size_t i = 0; i < pieces_.size(); ++i) {
        // Piece i must start at i * 256 (0, 0x100, 0x200 and so on), so a gap, a repeat or a swap
        // spoils the match even where the byte sum happens to agree.
        whole = whole && pieces_[i].address == i * kPieceSize;
        for (std::uint8_t b : pieces_[i].bytes) sum += b;
        received += pieces_[i].bytes.size();
      }
    }
    // The test on received keeps a checksum of 0 with no pieces from passing as an upgrade.
    const bool matches = whole && received > 0 && sum == checksum;
    if (matches) household_.setFirmwareVersion(DemoHousehold::kVersion);
    log("firmware checksum " + hex(checksum, 8) + (matches ? " matches" : " does not match") + " the " +
        std::to_string(received) + " bytes received (sum " + hex(sum, 8) + (whole ? "" : ", pieces missing") + ")" +
        (matches ? std::string(": the gateway now runs ") + DemoHousehold::kVersion : std::string()));
    send(firmwareStatus(matches ? kTaken : kNotTaken));
    return;
  }
  bool gone = false;
  std::size_t count;
  {
    std::lock_guard lock(mutex_);
    if (address == 0) pieces_.clear();
    FirmwarePiece piece;
    piece.address = address;
    piece.bytes.assign(body, body + length);
    std::copy(frame + 2, frame + 6, piece.snid.begin());
    pieces_.push_back(std::move(piece));
    count = pieces_.size();
    if (piecesUntilGone_) {
      // With 3 set, two pieces count it down to 1 and the third goes unanswered; 0 acts like 1.
      // The reset makes this happen once per request.
      if (*piecesUntilGone_ <= 1) {
        gone = true;
        piecesUntilGone_.reset();
      } else {
        --*piecesUntilGone_;
      }
    }
  }
  log("firmware piece " + std::to_string(count) + " at " + hex(address, 6) + ", " + std::to_string(length) +
      " bytes" + (gone ? ": the gateway goes away (switched off)" : ""));
  if (gone) {
    // Every later connection is hung up at once, as by a gateway that does not come back.
    setCloseOnAccept(true);
    // Hanging up comes after setCloseOnAccept() so that a client reconnecting at once already
    // finds the gateway gone.
    closeConnection();
    return;
  }
  send(firmwareStatus(kTaken));
}

std::size_t DemoHomeNetworkGateway::onBytes(int, const std::uint8_t* data, std::size_t len) {
  std::size_t used = 0;
  while (len - used >= 2) {
    const std::uint8_t* at = data + used;
    const std::size_t total = std::size_t(at[0]) | std::size_t(at[1]) << 8;
    // A length that leaves no byte after the SNID gives no hint where the next frame starts, so
    // the whole buffer is reported as used.
    if (total <= kHead) {
      log("not a gateway frame (length " + std::to_string(total) + "): dropping " + std::to_string(len - used) +
          " bytes");
      return len;
    }
    // An incomplete frame is left out of the returned count; its first bytes must be passed in
    // again together with the rest.
    if (len - used < total) break;
    count();
    // A command needs two bytes of its own, so the shortest frame accepted here is 9 bytes long.
    if (at[kHead] == kFrameMarker && total > kHead + 2) {
      const Bytes command(at + kHead + 1, at + total);
      std::string line;
      std::vector<DemoDelayed> later;
      const std::vector<Bytes> records = household_.answer(command, line, later);
      log(line + (records.empty() ? "" : " -> " + std::to_string(records.size()) + " record(s)"));
      for (const Bytes& r : records) send(r);
      for (auto& d : later) {
        log(d.log + " (in " + std::to_string(d.delayMs) + " ms)");
        for (Bytes& r : d.records) send(std::move(r), fakes::Millis(d.delayMs));
      }
    } else if (at[kHead] == kFirmware) {
      firmwareMessage(at, total);
    } else {
      log("frame of " + std::to_string(total) + " bytes with neither a command nor firmware: ignored");
    }
    used += total;
  }
  return used;
}

}  // namespace lintel::demo
