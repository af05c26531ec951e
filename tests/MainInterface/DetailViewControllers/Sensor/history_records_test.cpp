// Reading the cloud's column-wise history answers into records.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "MainInterface/DetailViewControllers/Sensor/ZqHistoryRecord.h"
#include "history_fixture.h"

using lintel::testing::LogCatcher;

namespace {

[[maybe_unused]] auto* const kChinaTime = ::testing::AddGlobalTestEnvironment(new lintel::testing::ChinaTime);

QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

struct Row {
  std::int64_t allSecond;
  std::int64_t value;
  std::optional<QString> userID;
  std::uint64_t operation;
};

std::vector<Row> rows(const std::vector<ZqHistoryRecord>& records) {
  std::vector<Row> out;
  for (const auto& r : records) out.push_back({r.date().allSecond(), r.value(), r.userID(), r.operation()});
  return out;
}

bool operator==(const Row& a, const Row& b) {
  return a.allSecond == b.allSecond && a.value == b.value && a.userID == b.userID && a.operation == b.operation;
}

void PrintTo(const Row& r, std::ostream* os) {
  *os << "{" << r.allSecond << ", " << r.value << ", " << (r.userID ? r.userID->toStdString() : "nil") << ", "
      << r.operation << "}";
}

}  // namespace

TEST(HistoryRecords, DateFieldsAreLocalAndTheTextIsZeroPadded) {
  const auto record = ZqHistoryRecord::initWithTime(QJsonValue(QStringLiteral("1704067199")), QJsonValue(7), "ok");
  ASSERT_TRUE(record);
  // 2023-12-31 23:59:59 UTC is 2024-01-01 07:59:59 in UTC+8.
  const QRDate& d = record->date();
  EXPECT_EQ(d.year(), 2024u);
  EXPECT_EQ(d.month(), 1u);
  EXPECT_EQ(d.day(), 1u);
  EXPECT_EQ(d.hour(), 7u);
  EXPECT_EQ(d.minute(), 59u);
  EXPECT_EQ(d.second(), 59u);
  EXPECT_EQ(d.allSecond(), 1704067199);
  EXPECT_EQ(d.description(), "2024-01-01 07:59:59");
  EXPECT_EQ(record->description(), "time:2024-01-01 07:59:59 value:7 errorMsg:ok userID:(null) operation:0");
  // The same fields as the calendar of QDateTime gives.
  const QRDate fromQt(QDateTime::fromSecsSinceEpoch(1704067199, Qt::UTC));
  EXPECT_EQ(fromQt.description(), d.description());
  // Before year 1 there are no fields to give; the seconds stay.
  const auto ancient = ZqHistoryRecord::initWithTime(QJsonValue(-62200000000.0), QJsonValue(1), QString());
  ASSERT_TRUE(ancient);
  EXPECT_EQ(ancient->date().description(), "0000-00-00 00:00:00");
  EXPECT_EQ(ancient->date().allSecond(), -62200000000);
  const ZqHistoryRecord lock(d, 3, "%1", QStringLiteral("12"), 4);
  EXPECT_EQ(lock.description(), "time:2024-01-01 07:59:59 value:3 errorMsg:%1 userID:12 operation:4");
}

TEST(HistoryRecords, ColumnsBecomeRecordsInOrder) {
  struct Case {
    const char* answer;
    std::vector<Row> expected;
  };
  const Case cases[] = {
      // Time as text or as a number reads alike.
      {R"({"Time":["100",200,"300"],"Value":[1,"2",3],"ErrorMsg":""})",
       {{100, 1, std::nullopt, 0}, {200, 2, std::nullopt, 0}, {300, 3, std::nullopt, 0}}},
      // Four members or fewer: user columns are not read even when present.
      {R"({"Time":[1],"Value":[5],"UserID":["9"],"Operation":[2]})", {{1, 5, std::nullopt, 0}}},
      // Lock answers: user and operation per row.
      {R"({"Time":[1,2],"Value":[0,1],"ErrorMsg":"","UserID":["7",8],"Operation":[0,3]})",
       {{1, 0, QStringLiteral("7"), 0}, {2, 1, QStringLiteral("8"), 3}}},
      // Six members with an empty user column: records without user.
      {R"({"Time":[1],"Value":[5],"ErrorMsg":"","UserID":[],"Operation":[],"ClusterID":[]})",
       {{1, 5, std::nullopt, 0}}},
      // No time column, or an empty one: no records.
      {R"({"Value":[1,2],"ErrorMsg":"none"})", {}},
      {R"({"Time":[],"Value":[1]})", {}},
      // A column that is not an array reads as empty.
      {R"({"Time":"100","Value":[1]})", {}},
      // A fractional time is cut toward zero; large values keep every digit.
      {R"({"Time":[1.9],"Value":["9223372036854775807"]})", {{1, 9223372036854775807ll, std::nullopt, 0}}},
      // Values below zero (a winter night outdoors) are read with their sign.
      {R"({"Time":[1,2,3],"Value":[-500,"-1",-9223372036854775808]})",
       {{1, -500, std::nullopt, 0}, {2, -1, std::nullopt, 0}, {3, std::numeric_limits<std::int64_t>::min(), std::nullopt, 0}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rows(ZqHistoryRecord::recordFromDictionary(json(c.answer))), c.expected) << c.answer;
}

TEST(HistoryRecords, MissingOrMalformedEntriesSkipTheirRowWithALogLine) {
  struct Case {
    const char* answer;
    std::vector<Row> expected;
  };
  const Case cases[] = {
      // Value column shorter than Time: the rows without a value are skipped.
      {R"({"Time":[1,2,3],"Value":[10]})", {{1, 10, std::nullopt, 0}}},
      // A value beyond 64 signed bits is refused, never wrapped.
      {R"({"Time":[1,2,3],"Value":["18446744073709551615","-9223372036854775809",6]})", {{3, 6, std::nullopt, 0}}},
      // Entries of the wrong kind.
      {R"({"Time":["x",null,true,4],"Value":[1,2,3,{"a":1}]})", {}},
      {R"({"Time":[1,2],"Value":["12abc",2.5]})", {{2, 2, std::nullopt, 0}}},
      // User and operation columns shorter than Time, a negative operation, an odd user id.
      {R"({"Time":[1,2,3,4],"Value":[1,1,1,1],"ErrorMsg":"","UserID":["a","b",["c"]],"Operation":[1,-2,3,4]})",
       {{1, 1, QStringLiteral("a"), 1}}},
  };
  for (const Case& c : cases) {
    LogCatcher log;
    EXPECT_EQ(rows(ZqHistoryRecord::recordFromDictionary(json(c.answer))), c.expected) << c.answer;
    EXPECT_TRUE(log.logged("history: answer: skipped")) << c.answer;
  }
}

TEST(HistoryRecords, RecordDataKeepsTheColumnsAndTheErrorText) {
  const RecordData data(json(R"({"Time":[1,2],"Value":[3],"ErrorMsg":"limit","UserID":["u"],"Operation":[0]})"));
  EXPECT_EQ(data.timeArray().size(), 2);
  EXPECT_EQ(data.valueArray().size(), 1);
  EXPECT_EQ(data.userIDArray().size(), 1);
  EXPECT_EQ(data.operationArray().size(), 1);
  EXPECT_EQ(data.errorMsg(), "limit");
  const RecordData empty{QJsonObject{}};
  EXPECT_TRUE(empty.timeArray().isEmpty());
  EXPECT_TRUE(empty.userIDArray().isEmpty());
  EXPECT_EQ(empty.errorMsg(), "");
}
