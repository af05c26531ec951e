// Recording stand-ins for the push service and the local notification centre: every call is
// kept (as a line of text in a shared call log, and in detail), and payloads can be injected
// as if the service had delivered them.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/local_notifications.h"
#include "platform/notification_center.h"
#include "platform/push_service.h"

namespace lintel::fakes {

using CallLog = std::shared_ptr<std::vector<std::string>>;

// Stands in for the push service: calls become lines in the shared log, and signIn() and
// injectResponse() play the service's part towards the program. It takes no locks, so calls and
// checks belong on one thread.
class RecordingPushService : public platform::PushService {
 public:
  // Pass the same log to both fakes to check the order of calls across them; by default each gets
  // its own.
  explicit RecordingPushService(CallLog log = std::make_shared<std::vector<std::string>>()) : log_(std::move(log)) {}

  void registerForRemoteNotificationConfig(int types, platform::PushRegisterDelegate* delegate) override {
    // Kept but not owned: the delegate must outlive any later injectResponse(). A new registration
    // replaces it, and null removes it.
    delegate_ = delegate;
    log_->push_back("push.register " + std::to_string(types) + (delegate ? " delegate" : ""));
  }
  void setupWithOption(const platform::Dictionary&, const std::string& appKey, const std::string& channel,
                       bool production, const std::string& advertisingIdentifier) override {
    // Reads like "push.setup key store development idfa"; the last word shows only that an
    // identifier was given, not its value.
    log_->push_back("push.setup " + appKey + " " + channel + (production ? " production" : " development") +
                    (advertisingIdentifier.empty() ? "" : " idfa"));
  }
  void registerDeviceToken(const platform::Data& token) override {
    log_->push_back("push.token " + std::to_string(token.size()));
  }
  void handleRemoteNotification(const platform::Dictionary& payload) override {
    handled.push_back(payload);
    log_->push_back("push.handle");
  }
  void setBadge(int value) override { log_->push_back("push.badge " + std::to_string(value)); }
  void setTags(const std::set<std::string>& t, std::function<void(int)> done) override {
    tags.push_back(t);
    log_->push_back("push.tags " + std::to_string(t.size()));
    // Reports 0 before setTags() returns, so the callback runs inside the caller's own call, after
    // the tags are recorded.
    if (done) done(0);
  }
  bool isSignedIn() const override { return signedIn; }

  // The client signs in: it says so with the did-log-in notification.
  void signIn(const std::string& registrationId = "reg-1") {
    // Set before posting, so that an observer asking isSignedIn() from the notification already
    // gets true.
    signedIn = true;
    platform::NotificationCenter::defaultCenter().post(platform::kPushNetworkDidLoginNotification,
                                                       {{"RegistrationID", registrationId}});
  }

  // The user acting on a delivered notification.
  void injectResponse(const platform::Dictionary& payload, bool triggeredByPush, std::function<void()> done) {
    // Without a delegate nothing happens and `done` is not called, so a test must not wait for it.
    if (delegate_) delegate_->pushDidReceiveNotificationResponse(payload, triggeredByPush, std::move(done));
  }

  std::vector<platform::Dictionary> handled;
  std::vector<std::set<std::string>> tags;
  bool signedIn = false;

 private:
  CallLog log_;
  platform::PushRegisterDelegate* delegate_ = nullptr;
};

// Keeps scheduled notifications in order of arrival and delivers none of them.
class RecordingNotificationCenter : public platform::LocalNotificationCenter {
 public:
  explicit RecordingNotificationCenter(CallLog log = std::make_shared<std::vector<std::string>>())
      : log_(std::move(log)) {}
  void scheduleLocalNotification(const platform::LocalNotification& n) override {
    scheduled.push_back(n);
    log_->push_back("notices.schedule");
  }
  void cancelAllLocalNotifications() override {
    // Only counts the call: `scheduled` keeps its entries, so it is a history and not the list of
    // pending notifications.
    ++cancels;
    log_->push_back("notices.cancelAll");
  }

  std::vector<platform::LocalNotification> scheduled;
  int cancels = 0;

 private:
  CallLog log_;
};

}  // namespace lintel::fakes
