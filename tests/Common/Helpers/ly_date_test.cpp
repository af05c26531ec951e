/*
 * Checks how moments split into local calendar fields and how texts of time and value pairs are
 * parsed. The fixture fixes the process's time zone before each test, because the expected texts
 * are local times. Moments are built in UTC by a helper that does not depend on that zone, then
 * read back through LYDate. LYTimeValue is fed texts of growing structure, from two numbers to one
 * entry to a whole marked list, and is mostly compared through its description, which includes the
 * date.
 */
#include "Common/Helpers/ly_date.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <random>
#include <string>

namespace {

// Runs each test in China Standard Time (UTC+8, no summer time), whatever the machine's zone.
class LYDateTest : public ::testing::Test {
 protected:
  // In a POSIX zone text the sign counts westwards, so CST-8 is eight hours ahead of UTC. tzset
  // makes the C library take up the change.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    if (tz) saved_ = tz;
    ::setenv("TZ", "CST-8", 1);
    ::tzset();
  }
  // An unset TZ and an empty one mean different things to the C library, so a variable that was
  // not set is removed again.
  void TearDown() override {
    if (saved_) ::setenv("TZ", saved_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> saved_;
};

// tm counts years from 1900 and months from 0, so March 2016 is stored as 116 and 2. timegm reads
// the fields as UTC whatever TZ says; mktime would apply the fixture's zone.
std::time_t utc(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return ::timegm(&t);
}

}  // namespace

TEST_F(LYDateTest, SplitsAMomentIntoLocalFields) {
  std::time_t moment = utc(2016, 3, 4, 23, 8, 9);  // 2016-03-05 07:08:09 at UTC+8
  // The extra 999 milliseconds must be dropped: rounding would show second 10.
  LYDate date(std::chrono::system_clock::from_time_t(moment) + std::chrono::milliseconds(999));
  EXPECT_EQ(date.description(), "2016-03-05 07:08:09");
  EXPECT_EQ(date.year(), 2016u);
  EXPECT_EQ(date.month(), 3u);
  EXPECT_EQ(date.day(), 5u);
  EXPECT_EQ(date.hour(), 7u);
  EXPECT_EQ(date.minute(), 8u);
  EXPECT_EQ(date.second(), 9u);
  EXPECT_EQ(LYDate(moment).description(), "2016-03-05 07:08:09");
  // A date made from nothing is all zeros, which keeps it apart from moment 0, shown as 1970-01-01
  // 08:00:00 in this zone.
  EXPECT_EQ(LYDate().description(), "0000-00-00 00:00:00");
}

TEST_F(LYDateTest, TimeValueFromTexts) {
  LYTimeValue value("1457132889", "42");
  EXPECT_EQ(value.description(), "time:2016-03-05 07:08:09 value:42");
  EXPECT_EQ(LYTimeValue(" 12abc", "-1").sensorDataRecord(), UINT64_MAX);  // wraps like the record type
  // The constructor is lenient: it skips leading blanks, stops at the first character that is no
  // digit, and reads a text without digits as 0.
  EXPECT_EQ(LYTimeValue(" 12abc", "x").description(), "time:1970-01-01 08:00:12 value:0");
  // A time beyond the calendar saturates and leaves the date empty instead of garbage.
  EXPECT_EQ(LYTimeValue("99999999999999999999", "1").date().description(), "0000-00-00 00:00:00");
}

TEST_F(LYDateTest, OneEntryNeedsTwoIntegers) {
  // Entries are stricter than the constructor: there must be exactly two fields, each a whole
  // integer with an optional sign and blanks around it.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"1,2", true}, {" 7 , 8 ", true}, {"-3,+4", true}, {"1,2,3", false},
      {"1", false},  {"a,1", false},    {"5,x", false},  {",", false}};
  for (const auto& [entry, ok] : cases) {
    EXPECT_EQ(LYTimeValue::timevalueFromString(entry).has_value(), ok) << entry;
  }
  EXPECT_TRUE(LYTimeValue::isPureInt(" -12 "));
  EXPECT_FALSE(LYTimeValue::isPureInt("1.5"));
}

TEST_F(LYDateTest, ListTextsBetweenTheMarkers) {
  struct Case {
    std::string text;
    std::vector<std::string> values;  // empty: no list
  };
  // An entry that does not parse is dropped and its neighbours are kept. If nothing remains there
  // is no list at all, so callers need not handle an empty one.
  const std::vector<Case> cases = {
      {"([[1,2],[3,4],])", {"time:1970-01-01 08:00:01 value:2", "time:1970-01-01 08:00:03 value:4"}},
      {"([[1,2],[3,4]", {}},                                    // no closing marker
      {"([[1,2],[5,x],[3,4],])", {"time:1970-01-01 08:00:01 value:2", "time:1970-01-01 08:00:03 value:4"}},
      {"([[5,x],])", {}},                                       // nothing parses
      {"([[1,2],])([[3,4],])", {}},                             // two opening markers
      {"([[],[],])", {}},
      {"", {}},
      {"noise([[9,1],])tail", {"time:1970-01-01 08:00:09 value:1"}},
  };
  for (const Case& c : cases) {
    auto list = LYTimeValue().timevalueArrayFromString(c.text);
    if (c.values.empty()) {
      EXPECT_FALSE(list) << c.text;
      continue;
    }
    ASSERT_TRUE(list) << c.text;
    std::vector<std::string> got;
    for (const LYTimeValue& v : *list) got.push_back(v.description());
    EXPECT_EQ(got, c.values) << c.text;
  }
}

TEST_F(LYDateTest, PairsTimesWithValuesUpToTheShorterList) {
  // The third time has no partner and is left out; with no values at all the result is absent.
  auto list = LYTimeValue::timevalueArrayFromTimeStringArray({"1", "2", "3"}, {"10", "20"});
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[1].sensorDataRecord(), 20u);
  EXPECT_FALSE(LYTimeValue::timevalueArrayFromTimeStringArray({"1"}, {}));
}

TEST_F(LYDateTest, RandomListTextsNeverBreakTheParser) {
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 random(11);
  const std::string pool = "([],)0123456789x- ";
  for (int round = 0; round < 2000; ++round) {
    // Odd rounds begin with the opening marker and every third ends with the closing one. Rounds
    // such as 3 and 9 have both, so the random middle reaches the entry parser.
    std::string text = round % 2 ? "([[" : "";
    for (size_t n = random() % 24; n > 0; --n) text.push_back(pool[random() % pool.size()]);
    if (round % 3 == 0) text += "],])";
    auto list = LYTimeValue::timevalueArrayFromString(text);
    if (list) {
      EXPECT_FALSE(list->empty());
    }
  }
}
