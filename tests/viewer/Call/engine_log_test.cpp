// The engine's lines and those of the FFmpeg libraries under it, in a program that sends them
// to its log (the application, the demo): at the default level only what went wrong shows,
// nothing goes straight to the terminal, and the debug level shows the rest.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/log.h"
#include "viewer/Call/CallEngineMedia.h"
#include "viewer/utils/log.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

using lintel::platform::LogLevel;

// Collects in lines_ what reaches the program's log. The threshold, the log sink, the engine's
// sink and FFmpeg's callback are all shared by the whole process, so TearDown has to put each of
// them back for the tests that follow.
class EngineLines : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ = lintel::platform::logThreshold();
    // The sink holds this fixture's address and may be called from any thread that logs, hence the
    // lock around lines_.
    lintel::platform::setLogSink([this](LogLevel level, const std::string& tag, const std::string& text) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(level, tag + ": " + text);
    });
    lintel::viewer::sendEngineLinesToLog();
  }
  void TearDown() override {
    log_set_sink(nullptr, nullptr);
    av_log_set_callback(av_log_default_callback);
    // The sink must go before the fixture does, or a later line would be written into a destroyed
    // object.
    lintel::platform::setLogSink(nullptr);
    lintel::platform::setLogThreshold(before_);
  }
  // Writes one line of each kind; returns what reached the log.
  std::vector<std::pair<LogLevel, std::string>> writeEach() {
    lines_.clear();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Seven lines in a fixed order, which the tests index: four engine levels, a failed assertion,
    // two from FFmpeg. Some end in a newline and some do not, so that its removal shows.
    ELOG_D("retransmit transaction %d", 1);
    ELOG_I("get local ip: %s\n", "127.0.0.1");
    ELOG_W("this transaction timeout\n");
    ELOG_E("gather servflx failed");
    // The condition is false on purpose. The lines after it still have to run, so a failed
    // assertion may log but not end the program.
    ENGINE_ASSERT(1 == 2);
    av_log(nullptr, AV_LOG_ERROR, "no frame!\n");
    av_log(nullptr, AV_LOG_FATAL, "out of memory\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    std::lock_guard lock(mutex_);
    return lines_;
  }
  static std::vector<std::pair<LogLevel, std::string>> only(const std::vector<std::pair<LogLevel, std::string>>& all,
                                                           bool (*keep)(const std::string&)) {
    std::vector<std::pair<LogLevel, std::string>> out;
    for (const auto& l : all)
      if (keep(l.second)) out.push_back(l);
    return out;
  }

  LogLevel before_ = LogLevel::Info;
  std::mutex mutex_;
  std::vector<std::pair<LogLevel, std::string>> lines_;
};

bool endsWith(const std::string& s, const std::string& tail) {
  // The length check comes first because the subtraction is unsigned and would wrap for a text
  // shorter than the tail.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(EngineLines, AtTheDefaultLevelOnlyWarningsAndFailuresShow) {
  lintel::platform::setLogThreshold(LogLevel::Info);
  const auto got = writeEach();
  // Of the seven, the debug and info lines of the engine and FFmpeg's "no frame!" are held back;
  // the warning, the error, the assertion and the fatal line remain, in that order.
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].first, LogLevel::Warning);
  EXPECT_TRUE(got[0].second.rfind("engine: ", 0) == 0 && endsWith(got[0].second, "this transaction timeout")) << got[0].second;
  EXPECT_EQ(got[1].first, LogLevel::Error);
  EXPECT_TRUE(endsWith(got[1].second, "gather servflx failed")) << got[1].second;
  EXPECT_EQ(got[2].first, LogLevel::Error);
  EXPECT_TRUE(endsWith(got[2].second, "assert 1 == 2 failed")) << got[2].second;
  // FFmpeg's lines are compared whole. The engine's are checked only at their ends, which leaves
  // room for whatever stands between the tag and the message.
  EXPECT_EQ(got[3], std::make_pair(LogLevel::Error, std::string("ffmpeg: out of memory")));
}

TEST_F(EngineLines, AtTheDebugLevelEveryLineShowsOnceWithoutItsNewline) {
  lintel::platform::setLogThreshold(LogLevel::Debug);
  const auto got = writeEach();
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(got[0].first, LogLevel::Debug);
  EXPECT_TRUE(endsWith(got[0].second, "retransmit transaction 1")) << got[0].second;
  EXPECT_EQ(got[1].first, LogLevel::Debug);
  EXPECT_TRUE(endsWith(got[1].second, "get local ip: 127.0.0.1")) << got[1].second;
  // Index 5 is the AV_LOG_ERROR line: it counts as debug here, while AV_LOG_FATAL is an error.
  EXPECT_EQ(got[5], std::make_pair(LogLevel::Debug, std::string("ffmpeg: no frame!")));
  for (const auto& l : got) EXPECT_EQ(l.second.find('\n'), std::string::npos) << l.second;
}

}  // namespace
