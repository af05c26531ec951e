/*
 * Picks a firmware image by the gateway's version and sends it packet by packet. In the transfer,
 * a timer on the queue calls sendOnePackage(), a worker sends one packet and waits, and the result
 * is posted back to packetAnswered(), which sets the next timer. After the last packet the byte
 * sum goes out and finish() reports the outcome. The transfer's state is touched on the queue
 * only, and start(), finish() and stop() each change the generation number, so timers and answers
 * of an earlier run are ignored.
 */
#include "gateway/GatewayUpgrade.h"

#include <cctype>
#include <climits>
#include <fstream>
#include <iterator>

#include "gateway/JNI_iOS_SDK.h"
#include "platform/folders.h"
#include "platform/log.h"

namespace lintel::gateway {

namespace {

constexpr const char* kTag = "upgrade";

// Gives at least one part, even for an empty text, so callers may use front(). Empty parts are
// kept: "2..1" gives "2", "" and "1".
std::vector<std::string> splitVersion(const std::string& version) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  while (true) {
    const auto dot = version.find('.', start);
    parts.push_back(version.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

}  // namespace

std::optional<FirmwareImage> firmwareImageForType(std::uint64_t type) {
  switch (type) {
    case 1: return FirmwareImage{1, "1.5.0", "LM3S_1.5.0", "bin"};
    case 2: return FirmwareImage{2, "2.1.1", "GD2.1.1", "bin"};
    // A known type without an image: the empty resource name keeps it from being offered or
    // loaded.
    case 6: return FirmwareImage{6, "6.0.0", "", ""};
    default: return std::nullopt;
  }
}

// Reads blanks, one sign, then digits up to the first other character: "10b" gives 10, and a part
// without digits gives 0.
long long versionPartValue(const std::string& part) {
  std::size_t i = 0;
  while (i < part.size() && std::isspace(static_cast<unsigned char>(part[i]))) ++i;
  bool negative = false;
  if (i < part.size() && (part[i] == '+' || part[i] == '-')) negative = part[i++] == '-';
  long long value = 0;
  for (; i < part.size() && std::isdigit(static_cast<unsigned char>(part[i])); ++i) {
    const int digit = part[i] - '0';
    // Tested before multiplying, since signed overflow is undefined; a number too large stops at
    // the limit.
    if (value > (LLONG_MAX - digit) / 10) return negative ? LLONG_MIN : LLONG_MAX;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

std::optional<FirmwareImage> firmwareImageForVersion(const std::string& gatewayVersion) {
  const long long first = versionPartValue(splitVersion(gatewayVersion).front());
  // Checked before the cast, which would turn a negative number into a huge type. A new type needs
  // adding here as well as in firmwareImageForType().
  if (first != 1 && first != 2 && first != 6) return std::nullopt;
  return firmwareImageForType(static_cast<std::uint64_t>(first));
}

// Compares numbers, not text, and the first differing part decides: "1.10.0" is not older than
// "1.5.0", as 10 is above 5.
bool isGatewayVersionOlder(const std::string& gatewayVersion, const std::string& targetVersion) {
  const auto gateway = splitVersion(gatewayVersion);
  const auto target = splitVersion(targetVersion);
  for (std::size_t i = 0; i < gateway.size(); ++i) {
    // More parts than the target, equal on all of the target's: not older.
    if (i >= target.size()) return false;
    const long long g = versionPartValue(gateway[i]);
    const long long t = versionPartValue(target[i]);
    if (g != t) return g < t;
  }
  return false;
}

// For "1.4.9" the target is 1.5.0, and 4 is below 5, so image 1 is offered.
std::optional<FirmwareImage> firmwareUpgradeOffer(const std::string& gatewayVersion) {
  auto image = firmwareImageForVersion(gatewayVersion);
  if (!image || image->resourceName.empty() || !isGatewayVersionOlder(gatewayVersion, image->targetVersion))
    return std::nullopt;
  return image;
}

std::uint64_t firmwarePacketCount(std::size_t imageLength) {
  // Rounds up, so a short remainder gets its own packet: with packets of 64 bytes, 130 bytes would
  // make 3. An empty image gives 0, which start() treats as a failure.
  return (static_cast<std::uint64_t>(imageLength) + kFirmwarePacketSize - 1) / kFirmwarePacketSize;
}

// Takes the running sum, so adding packet by packet equals one pass over the whole image; it wraps
// at 32 bits.
std::uint32_t addFirmwareBytes(std::uint32_t sum, const std::uint8_t* data, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) sum += data[i];
  return sum;
}

std::vector<std::uint8_t> loadFirmwareImage(std::uint64_t type) {
  const auto image = firmwareImageForType(type);
  if (!image || image->resourceName.empty()) return {};
  const std::string path = platform::resourcePath("firmware/" + image->resourceName + "." + image->resourceType);
  if (path.empty()) {
    LINTEL_LOGW(kTag, "firmware image %s.%s is missing", image->resourceName.c_str(), image->resourceType.c_str());
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    LINTEL_LOGW(kTag, "firmware image %s could not be read", path.c_str());
    return {};
  }
  return bytes;
}

// --- the transfer ---------------------------------------------------------------------------------

GatewayUpgradeTransfer::GatewayUpgradeTransfer(JNI_iOS_SDK& link, Hooks hooks, platform::MainQueue* queue)
    : link_(link), hooks_(std::move(hooks)), queue_(queue), self_(std::make_shared<GatewayUpgradeTransfer*>(this)) {}

// A worker may still be sending; its answer then finds self_ gone and does nothing.
GatewayUpgradeTransfer::~GatewayUpgradeTransfer() {
  if (tick_) queue().cancel(tick_);
  if (success_) queue().cancel(success_);
}

platform::MainQueue& GatewayUpgradeTransfer::queue() const { return queue_ ? *queue_ : platform::mainQueue(); }

void GatewayUpgradeTransfer::start(std::vector<std::uint8_t> image) {
  if (running_) stop();
  // A success report still waiting from the last run must not arrive during this one.
  if (success_) queue().cancel(success_);
  success_ = 0;
  ++generation_;
  running_ = true;
  if (hooks_.setIsUpdatingGateway) hooks_.setIsUpdatingGateway(true);
  packageData_ = std::move(image);
  packageCount_ = firmwarePacketCount(packageData_.size());
  packageSended_ = 0;
  gatewaySendCRC_ = 0;
  fileAddress_ = 0;
  awaiting_ = false;
  // Fails through finish() so that the updating flag, already raised above, is lowered again;
  // failed() is then called before start() returns.
  if (packageCount_ == 0) {
    LINTEL_LOGW(kTag, "no firmware image to send");
    finish(false);
    return;
  }
  LINTEL_LOGI(kTag, "firmware upgrade: %llu packets", static_cast<unsigned long long>(packageCount_));
  schedule();
}

void GatewayUpgradeTransfer::schedule() {
  const std::uint64_t generation = generation_;
  std::weak_ptr<GatewayUpgradeTransfer*> self = self_;
  tick_ = queue().postAfter(kTick, [self, generation] {
    auto alive = self.lock();
    if (!alive || (*alive)->generation_ != generation) return;
    (*alive)->tick_ = 0;
    (*alive)->sendOnePackage();
  });
}

void GatewayUpgradeTransfer::sendOnePackage() {
  // Lets only one packet be under way at a time.
  if (!running_ || awaiting_) return;
  if (packageSended_ >= packageCount_) {
    checkCRC();
    return;
  }
  const std::size_t offset = static_cast<std::size_t>(packageSended_) * kFirmwarePacketSize;
  // The last packet takes what is left: 130 bytes in packets of 64 would go as 64, 64 and 2.
  const std::size_t length =
      packageSended_ == packageCount_ - 1 ? packageData_.size() - offset : kFirmwarePacketSize;
  ++packageSended_;
  std::vector<std::uint8_t> packet(packageData_.begin() + static_cast<std::ptrdiff_t>(offset),
                                   packageData_.begin() + static_cast<std::ptrdiff_t>(offset + length));
  gatewaySendCRC_ = addFirmwareBytes(gatewaySendCRC_, packet.data(), packet.size());
  awaiting_ = true;
  // The send waits for the gateway's answer: on a worker, never on the main thread.
  JNI_iOS_SDK* link = &link_;
  // The worker holds the link and queue as plain pointers, so both must outlive a send, though the
  // transfer itself need not.
  platform::MainQueue* queue = &this->queue();
  const std::uint32_t address = fileAddress_;
  const std::uint64_t generation = generation_;
  std::weak_ptr<GatewayUpgradeTransfer*> self = self_;
  platform::dispatchGlobal(platform::QueuePriority::High, [link, queue, packet = std::move(packet), address,
                                                           generation, self] {
    const int result = link->updateGatewayByData(packet.data(), static_cast<std::uint16_t>(packet.size()), address);
    queue->post([self, generation, result] {
      if (auto alive = self.lock()) (*alive)->packetAnswered(generation, result);
    });
  });
}

void GatewayUpgradeTransfer::packetAnswered(std::uint64_t generation, int result) {
  if (generation != generation_ || !running_) return;  // cancelled meanwhile
  awaiting_ = false;
  if (result < 0) {
    LINTEL_LOGW(kTag, "packet %llu of %llu at 0x%X not answered: upgrade failed",
                static_cast<unsigned long long>(packageSended_), static_cast<unsigned long long>(packageCount_),
                fileAddress_);
    finish(false);
    return;
  }
  fileAddress_ += kFirmwarePacketSize;
  if (hooks_.progress) hooks_.progress(packageCount_, packageSended_);
  // The progress hook may have called stop() or start(), so both are checked again before going
  // on.
  if (running_ && generation == generation_) schedule();
}

// Unlike the packets, this call runs directly on the queue's thread.
void GatewayUpgradeTransfer::checkCRC() {
  const int sent = link_.updateStartWithCRC(gatewaySendCRC_);
  LINTEL_LOGI(kTag, "firmware checksum 0x%X %s", gatewaySendCRC_, sent < 0 ? "not sent" : "sent");
  if (sent < 0) {
    finish(false);
    return;
  }
  finish(true);
}

void GatewayUpgradeTransfer::finish(bool succeeded) {
  if (tick_) queue().cancel(tick_);
  tick_ = 0;
  // Moves on before the hooks run, so a hook that starts a new transfer is not mixed up with this
  // one.
  ++generation_;
  running_ = false;
  awaiting_ = false;
  packageData_.clear();
  packageData_.shrink_to_fit();
  if (hooks_.setIsUpdatingGateway) hooks_.setIsUpdatingGateway(false);
  if (!succeeded) {
    if (hooks_.failed) hooks_.failed();
    return;
  }
  std::weak_ptr<GatewayUpgradeTransfer*> self = self_;
  success_ = queue().postAfter(kSuccessDelay, [self] {
    auto alive = self.lock();
    if (!alive) return;
    (*alive)->success_ = 0;
    if ((*alive)->hooks_.succeeded) (*alive)->hooks_.succeeded();
  });
}

// Also withdraws a success report still waiting when nothing is running. It does not interrupt a
// packet already being sent, and it calls neither failed() nor succeeded().
void GatewayUpgradeTransfer::stop() {
  if (tick_) queue().cancel(tick_);
  tick_ = 0;
  if (success_) queue().cancel(success_);
  success_ = 0;
  ++generation_;
  const bool wasRunning = running_;
  running_ = false;
  awaiting_ = false;
  packageData_.clear();
  packageData_.shrink_to_fit();
  if (hooks_.setIsUpdatingGateway) hooks_.setIsUpdatingGateway(false);
  if (wasRunning) LINTEL_LOGI(kTag, "firmware upgrade cancelled after %llu packets",
                              static_cast<unsigned long long>(packageSended_));
}

}  // namespace lintel::gateway
