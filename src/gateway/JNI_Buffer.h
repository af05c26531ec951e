// Little-endian byte packing for the gateway wire, one object per process.
// The packers return new buffers (empty when there is nothing to return); the readers stay
// inside the buffer they are given and advance a 16-bit index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class JNI_Buffer {
 public:
  using Bytes = std::vector<std::uint8_t>;

  static JNI_Buffer& defaultJNI_Buffer();

  // 2 bytes, little-endian.
  Bytes getShortSocketBytes(std::uint16_t value) const;
  // 4 bytes, little-endian.
  Bytes getIntSockerBytes(std::uint32_t value) const;
  // 1 byte.
  Bytes getBytesSocketBytes(std::uint8_t value) const;
  // The 2-byte length `dataLen` followed by the bytes; empty when `dataLen` does not fit 16 bits.
  Bytes getByteArraySocketBytes(const std::uint8_t* bytes, std::size_t dataLen) const;
  // `a` followed by `b`.
  Bytes mergeBytesByPerimeter(const std::uint8_t* a, const std::uint8_t* b, std::size_t lengthA,
                              std::size_t lengthB) const;

  // The byte at `index` (the index is left unchanged); 0 when the index is past the buffer.
  std::uint8_t readByte(std::span<const std::uint8_t> buffer, std::uint16_t index) const;
  // The signed 16-bit value at `index`, moving the index on by 2; 0 with the index unchanged
  // when the value does not lie below `msgLen` and inside the buffer.
  std::int16_t readInt16(std::span<const std::uint8_t> buffer, std::uint16_t& index, std::size_t msgLen) const;
  // A 16-bit length read as above, then that many bytes, the index moved past them. None when the
  // length is 0 or the bytes do not lie inside the buffer (the index then stays after the length).
  std::optional<Bytes> readByteArray(std::span<const std::uint8_t> buffer, std::uint16_t& index) const;
};
