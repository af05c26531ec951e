// The engine's log line format, levels, assertions and the system-error line.
#include <errno.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/engine_log.h"
#include "viewer/utils/log.h"

using lintel::testing::EngineLogCapture;

namespace {

// The name, the signature and the unnamed namespace are part of the expected text, so changing any
// of them breaks the pattern in the test below. The result is what the log macro returns.
int logged_function(int level) {
  switch (level) {
    case 0: return ELOG_D("value %d", 7);
    case 1: return ELOG_I("value %d", 7);
    case 2: return ELOG_W("value %d", 7);
    case 3: return ELOG_E("value %d", 7);
    default: return ELOG_F("value %d", 7);
  }
}

}  // namespace

TEST(EngineLog, LineHasTimeFunctionLevelFileLineAndSignature) {
  const char* names[] = {"DEBG", "INFO", "WARN", "ERRO", "FATL"};
  for (int level = 0; level < 5; ++level) {
    // A new capture for each level, so that exactly one line is expected each time.
    EngineLogCapture log;
    int n = logged_function(level);
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    // The macro returns the length of the whole line, prefix and newline included.
    EXPECT_EQ(n, static_cast<int>(lines[0].size()));
    std::regex form(std::string(R"(^\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{6}\]\[           Function\]\[)") +
                    names[level] + R"(\]\[log_test\.cpp:\d+ int \{anonymous\}::logged_function\(int\)\]: value 7\n$)");
    EXPECT_TRUE(std::regex_match(lines[0], form)) << lines[0];
  }
}

TEST(EngineLog, NewlineAddedOnlyWhenMissingAndLongLinesCut) {
  EngineLogCapture log;
  ELOG_I("ends with newline\n");
  ELOG_I("%s", std::string(3000, 'x').c_str());
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with("]: ends with newline\n"));
  EXPECT_EQ(lines[0].find('\n'), lines[0].size() - 1);
  // The limit of 1023 covers prefix, text and newline together; the cut takes the text and keeps
  // the newline.
  EXPECT_EQ(lines[1].size(), 1023u);
  EXPECT_EQ(lines[1].back(), '\n');
}

TEST(EngineLog, SysErrorEndsWithColonAndErrorText) {
  EngineLogCapture log;
  // Set right before the macro, which turns errno into text. The message keeps its own newline, so
  // the error text lands on a second row of the same entry.
  errno = ECONNREFUSED;
  ELOG_SYSERR("connect failed\n");
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[ERRO]"), std::string::npos);
  EXPECT_TRUE(lines[0].ends_with("]: connect failed\n:Connection refused\n")) << lines[0];
}

TEST(EngineLog, AssertionWritesFatalLineAndCarriesOn) {
  EngineLogCapture log;
  int* q = nullptr;
  // Written with NULL because the log repeats the expression as it stands in the source. The
  // passing assertion below adds no line.
  bool held = ENGINE_ASSERT(q != NULL);
  EXPECT_FALSE(held);
  EXPECT_TRUE(ENGINE_ASSERT(1 + 1 == 2));
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[FATL]"), std::string::npos);
  EXPECT_TRUE(lines[0].ends_with("]: assert q != NULL failed\n")) << lines[0];
}

TEST(EngineLog, LinesOfThreadsNeverMix) {
  EngineLogCapture log;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) ELOG_I("thread %d line %d", t, i);
    });
  for (auto& th : threads) th.join();
  auto lines = log.lines();
  // 4 threads with 200 lines each. The pattern is anchored at both ends, so a line broken into by
  // another would fail it.
  ASSERT_EQ(lines.size(), 800u);
  std::regex form(R"(^\[[^\]]+\]\[           Function\]\[INFO\]\[log_test\.cpp:\d+ .*\]: thread \d line \d+\n$)");
  for (auto& l : lines) EXPECT_TRUE(std::regex_match(l, form)) << l;
}
