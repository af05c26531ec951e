// Upgrading the gateway's firmware over the LAN link: which image serves a gateway, whether
// its firmware is older than that image, and the transfer that writes the image in 256-byte
// packets and then sends the byte sum of the whole image.
//
// Images are bundle resources (resources/firmware/<name>.<type>):
//
//   gateway version's first part | type | target version | image
//   1                            | 1    | "1.5.0"        | "LM3S_1.5.0.bin"
//   2                            | 2    | "2.1.1"        | "GD2.1.1.bin"
//   6                            | 6    | "6.0.0"        | none
//
// The transfer runs from the main queue: a tick every 10 ms sends the next packet while no
// packet is outstanding. Each packet's send waits for the gateway's answer on a worker thread
// (the link's firmware message bounds the wait); a packet without an answer, an empty image
// or a checksum that cannot be sent ends the transfer as failed. No Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/queues.h"

class JNI_iOS_SDK;

namespace lintel::gateway {

struct FirmwareImage {
  std::uint64_t type = 0;
  std::string targetVersion;
  // Resource name and type; empty when no image exists for the type.
  std::string resourceName;
  std::string resourceType;
};

inline constexpr std::size_t kFirmwarePacketSize = 256;

// The image of a type (1, 2, 6), or none.
std::optional<FirmwareImage> firmwareImageForType(std::uint64_t type);
// The image for a gateway version, picked by the integer value of its first part.
std::optional<FirmwareImage> firmwareImageForVersion(const std::string& gatewayVersion);
// The integer value of a version part: leading blanks, an optional sign and the digits that
// follow; 0 when there are none.
long long versionPartValue(const std::string& part);
// Whether `gatewayVersion` is older than `targetVersion`: the "."-separated parts compared as
// integers from the first; the first difference decides. A version that runs out of parts,
// or that has more parts than the target with all of the target's equal, is not older.
bool isGatewayVersionOlder(const std::string& gatewayVersion, const std::string& targetVersion);
// The image to offer a gateway of this version: its type's image when the version is older
// than the target (type 6 is never offered since it has no image to write).
std::optional<FirmwareImage> firmwareUpgradeOffer(const std::string& gatewayVersion);

// ceiling(length / 256).
std::uint64_t firmwarePacketCount(std::size_t imageLength);
// `sum` plus every byte as an unsigned value, modulo 2^32.
std::uint32_t addFirmwareBytes(std::uint32_t sum, const std::uint8_t* data, std::size_t length);
// The bytes of the type's image from the bundle resources; empty when the type has no image
// or the file is missing or unreadable.
std::vector<std::uint8_t> loadFirmwareImage(std::uint64_t type);

class GatewayUpgradeTransfer {
 public:
  struct Hooks {
    // The hub's isUpdatingGateway.
    std::function<void(bool)> setIsUpdatingGateway;
    // After each packet the gateway answered: packet count, packets sent.
    std::function<void(std::uint64_t count, std::uint64_t sent)> progress;
    // 1.5 s after the checksum went out.
    std::function<void()> succeeded;
    // The transfer ended without writing the whole image.
    std::function<void()> failed;
  };
  static constexpr platform::Millis kTick{10};
  static constexpr platform::Millis kSuccessDelay{1500};

  // The transfer's ticks and hooks run on `queue` (the process's main queue when null).
  GatewayUpgradeTransfer(JNI_iOS_SDK& link, Hooks hooks, platform::MainQueue* queue = nullptr);
  ~GatewayUpgradeTransfer();
  GatewayUpgradeTransfer(const GatewayUpgradeTransfer&) = delete;
  GatewayUpgradeTransfer& operator=(const GatewayUpgradeTransfer&) = delete;

  // Starts writing `image` (a running transfer is dropped first). An empty image ends at once
  // as failed. Main queue.
  void start(std::vector<std::uint8_t> image);
  // One tick: the next packet, or the checksum once every packet was answered.
  void sendOnePackage();
  // Sends the byte sum and reports success 1.5 s later (failure when it cannot be sent).
  void checkCRC();
  // Cancels between packets: nothing more is sent; an answer still awaited is ignored.
  void stop();

  bool isRunning() const { return running_; }
  std::uint64_t packageCount() const { return packageCount_; }
  std::uint64_t packageSended() const { return packageSended_; }
  std::uint32_t gatewaySendCRC() const { return gatewaySendCRC_; }
  std::uint32_t fileAddress() const { return fileAddress_; }

 private:
  platform::MainQueue& queue() const;
  void schedule();
  void packetAnswered(std::uint64_t generation, int result);
  void finish(bool succeeded);

  JNI_iOS_SDK& link_;
  Hooks hooks_;
  platform::MainQueue* queue_;
  std::vector<std::uint8_t> packageData_;
  std::uint64_t packageCount_ = 0;
  std::uint64_t packageSended_ = 0;
  std::uint32_t gatewaySendCRC_ = 0;
  std::uint32_t fileAddress_ = 0;
  bool running_ = false;
  bool awaiting_ = false;
  platform::TaskId tick_ = 0;
  platform::TaskId success_ = 0;
  // Answers and ticks of a stopped transfer carry an older generation and are ignored.
  std::uint64_t generation_ = 0;
  // Work posted back from the worker checks that the transfer still exists.
  std::shared_ptr<GatewayUpgradeTransfer*> self_;
};

}  // namespace lintel::gateway
