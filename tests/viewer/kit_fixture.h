// What the kit tests share: a fake kit cloud trusted through its test authority (and nothing
// else), a fresh signalling client, the "OSTRAONMESSAGERESULT" notifications caught in order,
// and waits on conditions with a deadline on Qt's event loop.
#pragma once

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QList>
#include <QTest>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fakes/qt/FakeKitCloud.h"
#include "platform/log.h"
#include "platform/notification_center.h"
#include "platform/user_defaults.h"
#include "viewer/WebSocket/OstraCloudConfig.h"
#include "viewer/WebSocket/Tools.h"
#include "viewer/WebSocket/WebSocketClient.h"
#include "support/patience.h"

namespace lintel::testing {

// Waits on the event loop until `done` holds; false at the deadline.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = lintel::testing::kPatienceMs) {
  return QTest::qWaitFor(done, timeoutMs);
}

class KitFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    for (const char* key : {viewer::kOstraLoginIpAddressKey, viewer::kOstraSrvflxKey, viewer::kOstraStunipKey,
                            viewer::kOstraStunportKey, viewer::kOstraUidKey, viewer::kOstraTokenKey, "AppleLanguages"})
      defaults.removeObjectForKey(key);
    defaults.setObject(platform::Value(FakeKitCloud::caCertificatePath().toStdString()), viewer::kCloudCAFileKey);
    client().closeWebsocket();
    client().setPingInterval(platform::Millis(120000));
    client().setCallMessageHandler(nullptr);
    observer_ = platform::ScopedObserver(viewer::kOstraOnMessageResult, [this](const platform::Notification& n) {
      posted_.push_back(viewer::ostraMessage(n));
    });
    platform::setLogSink([this](platform::LogLevel, const std::string& tag, const std::string& text) {
      std::lock_guard<std::mutex> lock(logMutex_);
      logs_.push_back(tag + ": " + text);
    });
  }

  void TearDown() override {
    client().closeWebsocket();
    client().setCallMessageHandler(nullptr);
    platform::setLogSink(nullptr);
    observer_.reset();
  }

  static WebSocketClient& client() { return WebSocketClient::sharedInstance(); }

  // Logs in at the fake's signalling server directly (no lookup) and waits for the token.
  void loginDirect(FakeKitCloud& cloud, const QString& user = QStringLiteral("alice"),
                   const QString& key = QStringLiteral("Qx8rTn2LwVb5HkJd7MzPy3GcEa9UsRfW")) {
    cloud.setAppKey(key);
    client().accountLogin(QStringLiteral("https://%1/ostra/qelto/thirdparty?AppKey=%2").arg(cloud.address(), key), user,
                          key, std::nullopt);
    ASSERT_TRUE(waitFor([&] { return !postedWithMethod("getok").empty(); }));
  }

  std::vector<QJsonObject> postedWithMethod(const QString& method) const {
    std::vector<QJsonObject> out;
    for (const auto& p : posted_)
      if (p && p->value(QStringLiteral("method")).toString() == method) out.push_back(*p);
    return out;
  }

  bool logged(const std::string& fragment) { return loggedCount(fragment) > 0; }

  // How many lines logged since SetUp hold `fragment`.
  int loggedCount(const std::string& fragment) {
    std::lock_guard<std::mutex> lock(logMutex_);
    int n = 0;
    for (const auto& line : logs_)
      if (line.find(fragment) != std::string::npos) ++n;
    return n;
  }

  std::vector<std::optional<QJsonObject>> posted_;

 private:
  platform::ScopedObserver observer_;
  std::mutex logMutex_;
  std::vector<std::string> logs_;
};

}  // namespace lintel::testing
