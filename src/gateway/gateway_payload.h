// Building a command payload for the gateway: command byte, length byte, then the fields,
// little-endian, in a fixed buffer on the caller's stack. Every byte that no field sets is
// zero. A payload that would outgrow the largest frame (or a name or data field whose length
// does not fit its one-byte count) marks the payload as failed instead of writing past it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "gateway/gateway_frames.h"

namespace lintel::gateway {

class Payload {
 public:
  // The largest payload any link can carry (one LAN frame).
  static constexpr std::size_t kCapacity = kMaxLanPayload;

  explicit Payload(std::uint8_t command) { put(command).put(0); }

  Payload& put(std::uint8_t value) {
    if (size_ >= kCapacity) {
      ok_ = false;
    } else {
      bytes_[size_++] = value;
    }
    return *this;
  }
  Payload& le16(std::uint16_t value) { return put(static_cast<std::uint8_t>(value)).put(static_cast<std::uint8_t>(value >> 8)); }
  Payload& le32(std::uint32_t value) { return le16(static_cast<std::uint16_t>(value)).le16(static_cast<std::uint16_t>(value >> 16)); }
  Payload& zeros(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) put(0);
    return *this;
  }
  Payload& bytes(std::span<const std::uint8_t> data) {
    for (std::uint8_t b : data) put(b);
    return *this;
  }
  // A count byte and the bytes; fails for more than 255 bytes.
  Payload& counted(std::span<const std::uint8_t> data) {
    if (data.size() > 0xFF) ok_ = false;
    return put(static_cast<std::uint8_t>(data.size())).bytes(data);
  }
  // A name field: its UTF-8 byte count and the bytes (an absent name counts 0 bytes).
  Payload& name(const std::optional<std::string>& text) {
    if (!text) return put(0);
    return counted(std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()));
  }
  // The device address block: mode, address, six zeros, endpoint, two bytes of `tail`.
  Payload& addressBlock(std::uint8_t mode, std::uint16_t address, std::uint8_t endpoint, std::uint16_t tail = 0) {
    return put(mode).le16(address).zeros(6).put(endpoint).le16(tail);
  }
  // The address block of one device endpoint by its uid (endpoint << 16 | short address).
  Payload& deviceBlock(std::uint32_t uid, std::uint16_t tail = 0) {
    return addressBlock(2, static_cast<std::uint16_t>(uid), static_cast<std::uint8_t>(uid >> 16), tail);
  }
  // The address block of a group.
  Payload& groupBlock(std::uint16_t groupID) { return addressBlock(1, groupID, 0xFF); }
  // The three-byte uid: short address low, high, endpoint.
  Payload& uid3(std::uint32_t uid) {
    return put(static_cast<std::uint8_t>(uid)).put(static_cast<std::uint8_t>(uid >> 8)).put(static_cast<std::uint8_t>(uid >> 16));
  }
  // Pads with zeros up to `n` bytes in all.
  Payload& padTo(std::size_t n) {
    while (size_ < n && ok_) put(0);
    return *this;
  }
  // Sets byte `index`, which must already be written.
  Payload& set(std::size_t index, std::uint8_t value) {
    if (index < size_) bytes_[index] = value;
    return *this;
  }

  // The length byte: n - 2, the usual value.
  Payload& finish() { return set(1, static_cast<std::uint8_t>(size_ - 2)); }
  // The length byte where the gateway expects a value other than n - 2.
  Payload& finishWithLength(std::uint8_t length) { return set(1, length); }

  bool ok() const { return ok_; }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::size_t size() const { return size_; }

 private:
  std::array<std::uint8_t, kCapacity> bytes_{};
  std::size_t size_ = 0;
  bool ok_ = true;
};

}  // namespace lintel::gateway
