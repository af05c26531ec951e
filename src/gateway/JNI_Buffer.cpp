/*
 * Packs integers and byte runs low byte first into new vectors, and reads them back through an
 * index the caller keeps. The object has no fields, so calls do not affect one another. The array
 * reader builds on the 16-bit reader, whose 0 stands both for a stored zero and for a failed read.
 */
#include "gateway/JNI_Buffer.h"

#include "gateway/gateway_frames.h"

using lintel::gateway::getLe16;
using lintel::gateway::putLe16;

JNI_Buffer& JNI_Buffer::defaultJNI_Buffer() {
  static JNI_Buffer buffer;
  return buffer;
}

JNI_Buffer::Bytes JNI_Buffer::getShortSocketBytes(std::uint16_t value) const {
  Bytes out(2);
  putLe16(out.data(), value);
  return out;
}

JNI_Buffer::Bytes JNI_Buffer::getIntSockerBytes(std::uint32_t value) const {
  // 0x12345678 becomes 78 56 34 12.
  return Bytes{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
               static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

JNI_Buffer::Bytes JNI_Buffer::getBytesSocketBytes(std::uint8_t value) const { return Bytes{value}; }

JNI_Buffer::Bytes JNI_Buffer::getByteArraySocketBytes(const std::uint8_t* bytes, std::size_t dataLen) const {
  // Up to 65535 bytes fit the prefix. AA BB CC gives 03 00 AA BB CC, while a length of 0 gives 00
  // 00, not an empty result.
  if (dataLen > 0xFFFF) return {};
  Bytes out(2 + dataLen);
  putLe16(out.data(), static_cast<std::uint16_t>(dataLen));
  if (dataLen > 0) std::copy(bytes, bytes + dataLen, out.begin() + 2);
  return out;
}

JNI_Buffer::Bytes JNI_Buffer::mergeBytesByPerimeter(const std::uint8_t* a, const std::uint8_t* b,
                                                    std::size_t lengthA, std::size_t lengthB) const {
  Bytes out;
  out.reserve(lengthA + lengthB);
  if (lengthA > 0) out.insert(out.end(), a, a + lengthA);
  if (lengthB > 0) out.insert(out.end(), b, b + lengthB);
  return out;
}

std::uint8_t JNI_Buffer::readByte(std::span<const std::uint8_t> buffer, std::uint16_t index) const {
  return index < buffer.size() ? buffer[index] : 0;
}

std::int16_t JNI_Buffer::readInt16(std::span<const std::uint8_t> buffer, std::uint16_t& index,
                                   std::size_t msgLen) const {
  const std::size_t limit = std::min(msgLen, buffer.size());
  // The sum is taken in size_t, so index 65535 gives 65537 and fails here instead of wrapping to
  // 1.
  if (static_cast<std::size_t>(index) + 2 > limit) return 0;
  const auto value = static_cast<std::int16_t>(getLe16(buffer.data() + index));
  index = static_cast<std::uint16_t>(index + 2);
  return value;
}

std::optional<JNI_Buffer::Bytes> JNI_Buffer::readByteArray(std::span<const std::uint8_t> buffer,
                                                           std::uint16_t& index) const {
  // The cast undoes the signed read: a stored 0x8001 is length 32769, not a negative number. A
  // failed read yields 0 and so ends as none too.
  const auto length = static_cast<std::uint16_t>(readInt16(buffer, index, buffer.size()));
  if (length == 0) return std::nullopt;
  if (static_cast<std::size_t>(index) + length > buffer.size()) return std::nullopt;
  Bytes out(buffer.begin() + index, buffer.begin() + index + length);
  index = static_cast<std::uint16_t>(index + length);
  return out;
}
