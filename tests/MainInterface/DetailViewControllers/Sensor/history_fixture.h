// What the history tests share: the local time zone fixed to China Standard Time (UTC+8, no
// daylight saving) so that record times have known calendar fields, a fake gateway cloud
// trusted through its test authority only, and the log lines caught.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MainInterface/DetailViewControllers/Sensor/GatewayCloud.h"
#include "fakes/qt/FakeGatewayCloud.h"
#include "platform/log.h"
#include "platform/user_defaults.h"
#include "support/patience.h"

namespace lintel::testing {

inline bool waitFor(const std::function<bool()>& done, int timeoutMs = lintel::testing::kPatienceMs) { return QTest::qWaitFor(done, timeoutMs); }

class ChinaTime : public ::testing::Environment {
 public:
  void SetUp() override {
    ::setenv("TZ", "Asia/Shanghai", 1);
    ::tzset();
  }
};

class LogCatcher {
 public:
  LogCatcher() {
    platform::setLogSink([this](platform::LogLevel, const std::string& tag, const std::string& text) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(tag + ": " + text);
    });
  }
  ~LogCatcher() { platform::setLogSink(nullptr); }
  bool logged(const std::string& fragment) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& line : lines_)
      if (line.find(fragment) != std::string::npos) return true;
    return false;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Points the gateway cloud's settings at `cloud` and trusts only the test authority.
inline void useCloud(const FakeGatewayCloud& cloud) {
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  defaults.setObject(platform::Value(cloud.host().toStdString()), sensor::kGatewayCloudHostKey);
  defaults.setInteger(cloud.port(), sensor::kGatewayCloudPortKey);
  defaults.setObject(platform::Value(FakeGatewayCloud::caCertificatePath().toStdString()),
                     sensor::kGatewayCloudCAFileKey);
}

}  // namespace lintel::testing
