/*
 * Holds the process-wide push service and the fallback that turns each request into a log line.
 * The current service sits in a function-local static behind one mutex; pushService creates the
 * logging one on first use, and setPushService swaps it. The lock covers only finding or replacing
 * the service, not the calls made on it.
 */
#include "platform/push_service.h"

#include <mutex>
#include <sstream>

#include "platform/log.h"

namespace lintel::platform {
namespace {

constexpr char kTag[] = "push";

std::mutex& serviceMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<PushService>& installed() {
  static std::shared_ptr<PushService> s;
  return s;
}

}  // namespace

void LoggingPushService::registerForRemoteNotificationConfig(int types, PushRegisterDelegate* delegate) {
  // The delegate is only tested for null, not kept, so it never hears a response from this
  // service.
  LINTEL_LOGI(kTag, "register for remote notifications, types %d%s (no push service on this platform)", types,
              delegate ? ", with a delegate" : "");
}

void LoggingPushService::setupWithOption(const Dictionary& launchOptions, const std::string& appKey,
                                         const std::string& channel, bool apsForProduction,
                                         const std::string& advertisingIdentifier) {
  LINTEL_LOGI(kTag, "set up: key %s, channel \"%s\", production %d, %zu launch options%s", appKey.c_str(),
              channel.c_str(), apsForProduction ? 1 : 0, launchOptions.size(),
              advertisingIdentifier.empty() ? "" : ", with an advertising identifier");
}

void LoggingPushService::registerDeviceToken(const Data& deviceToken) {
  // Only the size is logged, not the token itself.
  LINTEL_LOGI(kTag, "device token of %zu bytes", deviceToken.size());
}

void LoggingPushService::handleRemoteNotification(const Dictionary& payload) {
  LINTEL_LOGI(kTag, "payload handed over (%zu keys)", payload.size());
}

void LoggingPushService::setBadge(int value) { LINTEL_LOGI(kTag, "badge %d", value); }

void LoggingPushService::setTags(const std::set<std::string>& tags, std::function<void(int)> done) {
  std::ostringstream list;
  // The separator depends on what has been written so far: tags a and b give "a, b".
  for (const auto& t : tags) list << (list.tellp() > 0 ? ", " : "") << t;
  LINTEL_LOGI(kTag, "tags: %s", list.str().c_str());
  // Runs before setTags returns, so the caller must be ready for the callback at once.
  if (done) done(0);
}

PushService& pushService() {
  std::lock_guard<std::mutex> lock(serviceMutex());
  auto& s = installed();
  if (!s) s = std::make_shared<LoggingPushService>();
  // The reference does not share ownership, so fetch it anew rather than keep it across
  // setPushService, which may destroy the service.
  return *s;
}

void setPushService(std::shared_ptr<PushService> service) {
  std::lock_guard<std::mutex> lock(serviceMutex());
  installed() = service ? std::move(service) : std::make_shared<LoggingPushService>();
}

}  // namespace lintel::platform
