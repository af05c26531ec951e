// The remote-notification (push) service client as the application sees it: registration
// for the notification types, set-up with the application key and channel, the device
// token, tags, the badge and the hand-off of received payloads.
//
// No push service reaches a desktop, so the process's service (pushService()) is a
// LoggingPushService that logs what it is asked and never signs in. Tests install a recorder
// (tests/fakes/fake_push_service.h) that keeps the calls and injects payloads.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "platform/value.h"

namespace lintel::platform {

// Posted (default centre, main thread) when the client has signed in with the service, when
// signing in failed, and for each custom message the service sends; the user info carries
// what the service said.
inline constexpr char kPushNetworkDidLoginNotification[] = "lintel.push.networkDidLogin";
inline constexpr char kPushNetworkDidLoginErrorNotification[] = "lintel.push.networkDidLoginError";
inline constexpr char kPushNetworkDidReceiveMessageNotification[] = "lintel.push.networkDidReceiveMessage";

// What a delivered notification's user acted on (the notification-response callback).
class PushRegisterDelegate {
 public:
  virtual ~PushRegisterDelegate() = default;
  // `userInfo` is the notification content's payload; `triggeredByPush` is true when a remote
  // push (not a local notice) delivered it. The delegate calls `completionHandler` when done.
  virtual void pushDidReceiveNotificationResponse(const Dictionary& userInfo, bool triggeredByPush,
                                                  std::function<void()> completionHandler) {
    (void)userInfo;
    (void)triggeredByPush;
    if (completionHandler) completionHandler();
  }
};

class PushService {
 public:
  // Notification types (a mask).
  enum Types : int { TypeBadge = 1, TypeSound = 2, TypeAlert = 4 };

  virtual ~PushService() = default;
  // Registers for remote notifications of `types`; the delegate (not owned, may be null)
  // hears notification responses.
  virtual void registerForRemoteNotificationConfig(int types, PushRegisterDelegate* delegate) = 0;
  virtual void setupWithOption(const Dictionary& launchOptions, const std::string& appKey,
                               const std::string& channel, bool apsForProduction,
                               const std::string& advertisingIdentifier) = 0;
  virtual void registerDeviceToken(const Data& deviceToken) = 0;
  virtual void handleRemoteNotification(const Dictionary& payload) = 0;
  virtual void setBadge(int value) = 0;
  // Replaces the tags of this device; `done` (optional) gets 0 on success, else an error code.
  virtual void setTags(const std::set<std::string>& tags, std::function<void(int)> done) = 0;
  // Whether the client has signed in with the service (a registration id is known).
  virtual bool isSignedIn() const = 0;
};

// Logs every request; never signs in.
class LoggingPushService : public PushService {
 public:
  void registerForRemoteNotificationConfig(int types, PushRegisterDelegate* delegate) override;
  void setupWithOption(const Dictionary& launchOptions, const std::string& appKey, const std::string& channel,
                       bool apsForProduction, const std::string& advertisingIdentifier) override;
  void registerDeviceToken(const Data& deviceToken) override;
  void handleRemoteNotification(const Dictionary& payload) override;
  void setBadge(int value) override;
  void setTags(const std::set<std::string>& tags, std::function<void(int)> done) override;
  bool isSignedIn() const override { return false; }
};

// The process's push service (a LoggingPushService until one is installed).
PushService& pushService();
// Installs `service` (null puts the logging one back).
void setPushService(std::shared_ptr<PushService> service);

}  // namespace lintel::platform
