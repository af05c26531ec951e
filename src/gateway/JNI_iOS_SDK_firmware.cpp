// Firmware update messages: direct frames on the LAN link, outside the send pipe.
//
// A data message is 0xFA, the 32-bit file address of the piece and the piece's bytes; the
// checksum message is 0xFA, the address 0x100000 and the 32-bit checksum. The gateway answers
// each data message with a firmware status record, which the reply parser turns into
// setBFlashRET on the reader thread.
#include <cstring>
#include <vector>

#include "gateway/JNI_iOS_SDK.h"
#include "platform/log.h"

using namespace lintel::gateway;

namespace {
constexpr const char* kTag = "gateway";
constexpr std::uint8_t kFirmware = 0xFA;
constexpr std::uint32_t kChecksumAddress = 0x100000;
constexpr std::size_t kFirmwareHead = 5;

void putLe32(std::uint8_t* p, std::uint32_t v) {
  putLe16(p, static_cast<std::uint16_t>(v));
  putLe16(p + 2, static_cast<std::uint16_t>(v >> 16));
}
}  // namespace

void JNI_iOS_SDK::setBFlashRET(int value) {
  {
    std::lock_guard lock(flashMutex_);
    flashRet_.store(value);
  }
  flashChanged_.notify_all();
}

bool JNI_iOS_SDK::sendFirmwareMessage(const std::uint8_t* msg, std::size_t n) {
  if (connectType_.load() != kConnectLan || linkState_.load() != kLinkUp) {
    LINTEL_LOGW(kTag, "firmware message not sent: no LAN link to the gateway");
    return false;
  }
  if (!sendSrpc2WithMSG(msg, n)) {
    LINTEL_LOGW(kTag, "firmware message of %zu bytes could not be written", n);
    return false;
  }
  return true;
}

int JNI_iOS_SDK::updateStartWithCRC(std::uint32_t crc) {
  std::uint8_t msg[kFirmwareHead + 4];
  msg[0] = kFirmware;
  putLe32(msg + 1, kChecksumAddress);
  putLe32(msg + kFirmwareHead, crc);
  setBFlashRET(-1);
  return sendFirmwareMessage(msg, sizeof msg) ? 0 : -1;
}

int JNI_iOS_SDK::updateGatewayByData(const std::uint8_t* data, std::uint16_t length, std::uint32_t fileAddr) {
  if (length > 0 && data == nullptr) return -1;
  std::vector<std::uint8_t> msg(kFirmwareHead + length);
  msg[0] = kFirmware;
  putLe32(msg.data() + 1, fileAddr);
  if (length > 0) std::memcpy(msg.data() + kFirmwareHead, data, length);
  // Cleared before the message goes, so that an earlier answer cannot end this wait.
  setBFlashRET(-1);
  if (!sendFirmwareMessage(msg.data(), msg.size())) return -1;
  std::unique_lock lock(flashMutex_);
  // A release of the link (the application quits, a new connect) ends the wait at once: no
  // answer comes on a closed connection.
  const bool ended = flashChanged_.wait_for(lock, config_.flashReplyTimeout, [this] {
    return flashRet_.load() >= 0 || connectType_.load() == kConnectNone;
  });
  if (flashRet_.load() >= 0) return flashRet_.load();
  if (ended) {
    LINTEL_LOGW(kTag, "the link was released while the firmware piece at 0x%X waited for its answer", fileAddr);
  } else {
    LINTEL_LOGW(kTag, "no answer from the gateway to the firmware piece at 0x%X", fileAddr);
  }
  return -1;
}
