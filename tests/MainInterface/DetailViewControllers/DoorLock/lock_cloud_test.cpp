// The cloud records of a lock against the fake gateway cloud on loopback (TLS, the test
// authority), in virtual time for the model's own delays; the account request against the
// fake cloud relay.
#include <gtest/gtest.h>

#include <QTest>
#include <any>

#include "MainInterface/DetailViewControllers/DoorLock/DoorLockModel.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockAnswerFields.h"
#include "MainInterface/DetailViewControllers/Sensor/GatewayCloud.h"
#include "fakes/fake_gateway_peers.h"
#include "fakes/qt/FakeGatewayCloud.h"
#include "gateway/JNI_iOS_SDK.h"
#include "lock_fixture.h"
#include "platform/notification_center.h"
#include "platform/strings.h"
#include "platform/user_defaults.h"
#include "support/ui_test.h"
#include "support/cloud_answers.h"
#include "support/patience.h"

using lintel::platform::Array;
using lintel::testing::FakeGatewayCloud;
using Record = FakeGatewayCloud::Record;
using namespace locktest;

namespace {

constexpr char kHistoryPath[] = "/c2/datahistory.php";
constexpr std::int64_t kBase = 1700000000;

class LockCloudTest : public lintel::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    cloud = std::make_unique<FakeGatewayCloud>();
    auto& defaults = lintel::platform::UserDefaults::standardUserDefaults();
    defaults.setObject(lintel::platform::Value(cloud->host().toStdString()), lintel::sensor::kGatewayCloudHostKey);
    defaults.setInteger(cloud->port(), lintel::sensor::kGatewayCloudPortKey);
    defaults.setObject(lintel::platform::Value(FakeGatewayCloud::caCertificatePath().toStdString()),
                       lintel::sensor::kGatewayCloudCAFileKey);
    configureModel();
    battery = lintel::platform::ScopedObserver(DoorLockModel::kBatteryPowerValue, [this](const auto& n) {
      batteries.push_back(std::any_cast<std::string>(n.object));
    });
  }
  // A model at its start with this test's hooks, and no files for the lock.
  void configureModel() {
    removeLockFiles(*lock);
    model.resetForTests();
    model.setHubAccountHook([this] { return account; });
    model.setToastHook([this](const QString& t) { toasts.push_back(t); });
    model.setCurrentDeviceInfo(lock);
    model.setReturnBlock([this](const std::optional<Array>& records, bool failure) {
      calls.push_back({records, failure});
    });
  }
  void TearDown() override {
    // The cloud gone, every request to it ends (an answer held or in flight as a transport
    // failure) and is handled now, within this case, not by the next case's models.
    cloud.reset();
    EXPECT_TRUE(lintel::testing::everyCloudAnswerHandled([&] { settle(); }));
    lintel::platform::drainGlobalQueues();
    battery.reset();
    model.resetForTests();
    removeLockFiles(*lock);
    UiTest::TearDown();
  }
  QList<FakeGatewayCloud::Request> requests() const { return cloud->requestsTo(kHistoryPath); }
  bool waitRequests(int n) {
    return QTest::qWaitFor([&] { settle(); return requests().size() >= n; }, lintel::testing::kPatienceMs);
  }
  bool waitCalls(std::size_t n) {
    return QTest::qWaitFor([&] { settle(); return calls.size() >= n; }, lintel::testing::kPatienceMs);
  }
  // The three lists asked in their order: the lock list now, the others 0.2 s apart.
  void loadAll() {
    model.loadDataFirst();
    ASSERT_TRUE(waitRequests(1));
    advance(200);
    ASSERT_TRUE(waitRequests(2));
    advance(200);
    ASSERT_TRUE(waitRequests(3));
  }
  static QJsonValue plainRecords(const Array& records) {
    QJsonArray out;
    for (const auto& r : records) {
      QJsonObject o;
      for (const auto& [k, v] : r.dictionary()) o.insert(QString::fromStdString(k), QString::fromStdString(v.toString()));
      out.append(o);
    }
    return out;
  }
  static QJsonObject alarm(const std::string& text, std::int64_t time) {
    return {{"alarmType", QString::fromStdString(text)}, {"time", QString::number(time)}, {"type", "1"}, {"userID", "-1"}};
  }
  static QJsonObject op(const char* user, const QString& text, std::int64_t time, const char* type = "0") {
    return {{"userID", user}, {"operation", text}, {"time", QString::number(time)}, {"type", type}};
  }
  static std::string key(const char* k) { return lintel::platform::localizedString(k); }

  std::shared_ptr<DeviceInfo> lock = lockDevice(0x10005);
  DoorLockModel& model = DoorLockModel::sharedInstanced();
  std::unique_ptr<FakeGatewayCloud> cloud;
  std::pair<QString, QString> account{"alice", "pw"};
  std::vector<QString> toasts;
  std::vector<std::pair<std::optional<Array>, bool>> calls;
  lintel::platform::ScopedObserver battery;
  std::vector<std::string> batteries;
};

TEST_F(LockCloudTest, AHeadRefreshAsksTheThreeListsAndPagesTheNewestTwenty) {
  QList<Record> lockRows;
  for (int i = 0; i < 25; ++i) lockRows.append(Record(kBase + i * 100, 2, QString("1"), 0).withAttData(0));
  cloud->addRecords(lock->uId(), 8, lockRows);
  cloud->addRecords(lock->uId(), 9, {Record(kBase + 2450, 0x85, std::nullopt, 0).withClusterID(257),
                                     Record(kBase + 2250, 0x87, std::nullopt, 0).withClusterID(257),
                                     Record(kBase + 50, 0x85, std::nullopt, 0).withClusterID(257)});
  // Two stored records older than anything in the cloud.
  DoorLockTools::defaultTools().saveDoorLockHistoryArray(Array{opRecord("2", "old", kBase - 1000), opRecord("2", "older", kBase - 1010)}, *lock);

  const std::int64_t before = std::time(nullptr);
  model.loadDataFirst();
  ASSERT_TRUE(waitRequests(1));
  advance(199);
  EXPECT_EQ(requests().size(), 1);
  advance(1);
  ASSERT_TRUE(waitRequests(2));
  advance(200);
  ASSERT_TRUE(waitRequests(3));
  const std::int64_t after = std::time(nullptr);
  const auto r = requests();
  EXPECT_EQ(r[0].fieldNames(), (QStringList{"userNo", "userPass", "type", "uid", "start", "end", "limit"}));
  EXPECT_EQ(r[0].field("type"), "8");
  EXPECT_EQ(r[0].field("limit"), "20");
  EXPECT_EQ(r[0].field("uid"), QString::number(lock->uId()));
  EXPECT_EQ(r[0].field("userNo"), "alice");
  EXPECT_EQ(r[1].field("type"), "9");
  EXPECT_EQ(r[1].field("limit"), "200");
  EXPECT_EQ(r[2].field("type"), "6");
  EXPECT_FALSE(r[2].fieldNames().contains("limit"));
  for (const auto& q : r) EXPECT_EQ(q.field("start"), "100");
  EXPECT_GE(r[0].field("end").toLongLong(), before);
  EXPECT_LE(r[0].field("end").toLongLong(), after);

  ASSERT_TRUE(waitCalls(1));
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_TRUE(calls[0].first.has_value());
  EXPECT_FALSE(calls[0].second);
  // The 20 newest of 20 lock records (the cloud's limit) and 3 alarms.
  std::vector<std::int64_t> expected{kBase + 2450, kBase + 2400, kBase + 2300, kBase + 2250};
  for (int i = 22; i >= 7; --i) expected.push_back(kBase + i * 100);
  const QJsonValue page = plainRecords(*calls[0].first);
  EXPECT_EQ(times(page), expected);
  EXPECT_EQ(page.toArray()[0].toObject(), alarm(key("Thedoorclosed"), kBase + 2450));
  EXPECT_EQ(page.toArray()[1].toObject(), op("1", QString::fromStdString(key("keyPadEvent")), kBase + 2400));
  EXPECT_TRUE(batteries == std::vector<std::string>{"0"});

  // The page stands above what the record file held.
  lintel::platform::drainGlobalQueues();
  std::vector<std::int64_t> file = expected;
  file.push_back(kBase - 1000);
  file.push_back(kBase - 1010);
  EXPECT_EQ(times(readByPython(DoorLockTools::historyFilePath(lock->uId()))), file);
}

TEST_F(LockCloudTest, RowsBecomeRecordsAndUsers) {
  saveLockUser(*lock, "7", "Grandpa");
  cloud->addRecords(lock->uId(), 8,
                    {Record(1000, 2, QString("7"), 0).withAttData(0x09), Record(1010, 2, QString("8"), 0).withAttData(0x89),
                     Record(1020, 5, QString("-1"), 0).withAttData(0), Record(1030, 2, QString("9"), 1).withAttData(0),
                     Record(1040, 2, QString("-1"), 4).withAttData(0), Record(1050, 3, QString("11"), 0).withAttData(0)});
  cloud->addRecords(lock->uId(), 9,
                    {Record(1005, 0, std::nullopt, 0).withClusterID(1), Record(1015, 5, std::nullopt, 0).withClusterID(257),
                     Record(1025, 5, std::nullopt, 0).withClusterID(3), Record(1035, 1, std::nullopt, 0).withClusterID(257)});
  cloud->addRecords(lock->uId(), 6, {Record(1040, 50), Record(1060, 51), Record(1001, 50)});
  loadAll();
  ASSERT_TRUE(waitCalls(1));
  ASSERT_TRUE(calls[0].first.has_value());
  const QJsonArray expected{
      alarm(key("illigalDoorOpenAlarm"), 1050),
      op("-1", QString::fromStdString(key("remoteControl")), 1040),
      alarm("低电压报警", 1040),  // equal times: the lock record first
      alarm(key("illigalCard"), 1020),
      alarm(key("UnlockAlarm"), 1015),
      op("8", "胁迫报警启用常开(菜单)", 1010, "1"),
      alarm(key("LowVoltageAlarm"), 1005),
      alarm("低电压报警", 1001),
      op("7", "启用常开(菜单)", 1000),
  };
  EXPECT_EQ(plainRecords(*calls[0].first), expected);
  // The newest low-battery value, 51, is 25 percent.
  EXPECT_EQ(batteries, std::vector<std::string>{"25"});
  // Users of menu and operation rows that the file lacked; "-1" is nobody.
  EXPECT_EQ(readByPython(DoorLockTools::usersFilePath(lock->uId())),
            (QJsonObject{{"7", "Grandpa"}, {"8", "8号用户"}, {"9", "9号用户"}}));
  // The file had no records: it holds the page at once.
  EXPECT_EQ(readByPython(DoorLockTools::historyFilePath(lock->uId())), expected);
}

// Columns of unequal length: a lock row that the time column does not reach gives no record
// and names no user; the rows before it are decoded as usual.
TEST_F(LockCloudTest, ALockRowWithoutATimeIsDropped) {
  struct Case {
    const char* name;
    QJsonValue times;
    std::vector<std::string> recordTimes;
    QJsonObject users;
  };
  const Case cases[] = {
      {"one time for two rows", QJsonArray{"1000"}, {"1000"}, QJsonObject{{"7", "7号用户"}}},
      {"no time column", QJsonValue(), {}, QJsonObject{}},
      {"a time column that is no list", QJsonValue("1000"), {}, QJsonObject{}},
  };
  for (const Case& c : cases) {
    removeLockFiles(*lock);
    QJsonObject answer{{"UserID", QJsonArray{"7", "8"}}, {"Operation", QJsonArray{0, 0}}, {"Value", QJsonArray{2, 2}},
                       {"AttData", QJsonArray{0, 0}}};
    if (!c.times.isUndefined()) answer.insert("Time", c.times);
    const Array records = model.decodeLockRows(answer, lock.get());
    std::vector<std::string> times;
    for (const auto& r : records) times.push_back(r["time"].toString());
    EXPECT_EQ(times, c.recordTimes) << c.name;
    if (c.users.isEmpty())
      EXPECT_FALSE(std::filesystem::exists(DoorLockTools::usersFilePath(lock->uId()))) << c.name;
    else
      EXPECT_EQ(readByPython(DoorLockTools::usersFilePath(lock->uId())), c.users) << c.name;
  }
}

TEST_F(LockCloudTest, AFailedLockListCallsBackAtOnceAndTheMergeStillRuns) {
  struct Case {
    const char* name;
    FakeGatewayCloud::Reply reply;
  };
  const Case cases[] = {
      {"HTTP 500", {500, "text/html", R"({"ErrorMsg":"down"})", false}},
      {"not JSON", {200, "text/html; charset=UTF-8", "<html>busy</html>", false}},
      {"JSON but no dictionary", {200, "text/html; charset=UTF-8", "[1,2]", false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    cloud->clearRecords();
    configureModel();
    cloud->setHistoryReply(8, c.reply);
    cloud->addRecords(lock->uId(), 9, {Record(3000, 0x33, std::nullopt, 0).withClusterID(257)});
    model.loadDataFirst();
    ASSERT_TRUE(waitCalls(1));
    EXPECT_FALSE(calls[0].first.has_value());
    EXPECT_TRUE(calls[0].second);
    advance(200);
    advance(200);
    ASSERT_TRUE(waitCalls(2));
    ASSERT_TRUE(calls[1].first.has_value());
    EXPECT_FALSE(calls[1].second);
    EXPECT_EQ(plainRecords(*calls[1].first), QJsonArray{alarm(key("illigalDoorOpenAlarm"), 3000)});
    cloud->setHistoryReply(8, std::nullopt);
  }
}

// The user opens lock A, goes back and opens lock B before A's answers are in: A's late
// answers change nothing, B's callbacks and files hold only B's rows and users.
TEST_F(LockCloudTest, LateAnswersOfAnotherLockChangeNothing) {
  const auto other = lockDevice(0x10006, "Back");
  removeLockFiles(*other);
  cloud->addRecords(lock->uId(), 8, {Record(kBase + 100, 2, QString("7"), 0).withAttData(0x09)});
  cloud->addRecords(lock->uId(), 9, {Record(kBase + 200, 0x85, std::nullopt, 0).withClusterID(257)});
  cloud->addRecords(lock->uId(), 6, {Record(kBase + 300, 50)});
  cloud->addRecords(other->uId(), 8, {Record(kBase + 10, 2, QString("3"), 0).withAttData(0)});

  cloud->holdAnswers(true);
  loadAll();  // lock A, its three answers held back
  ASSERT_TRUE(QTest::qWaitFor([&] { settle(); return cloud->heldAnswers() == 3; }, lintel::testing::kPatienceMs));
  model.setCurrentDeviceInfo(other);
  model.loadDataFirst();
  ASSERT_TRUE(waitRequests(4));
  ASSERT_TRUE(QTest::qWaitFor([&] { settle(); return cloud->heldAnswers() == 4; }, lintel::testing::kPatienceMs));
  cloud->holdAnswers(false);
  cloud->releaseHeldAnswers();  // A's three late answers, then B's lock list
  advance(200);
  ASSERT_TRUE(waitRequests(5));
  advance(200);
  ASSERT_TRUE(waitRequests(6));
  ASSERT_TRUE(waitCalls(1));
  lintel::platform::drainGlobalQueues();
  settle();

  const QJsonArray bRows{op("3", QString::fromStdString(key("keyPadEvent")), kBase + 10)};
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_TRUE(calls[0].first.has_value());
  EXPECT_EQ(plainRecords(*calls[0].first), bRows);
  EXPECT_EQ(readByPython(DoorLockTools::historyFilePath(other->uId())), bRows);
  EXPECT_EQ(readByPython(DoorLockTools::usersFilePath(other->uId())), (QJsonObject{{"3", "3号用户"}}));
  // Nor did A's answers reach A's files: they came for a lock no longer shown.
  EXPECT_FALSE(std::filesystem::exists(DoorLockTools::historyFilePath(lock->uId())));
  EXPECT_FALSE(std::filesystem::exists(DoorLockTools::usersFilePath(lock->uId())));
  EXPECT_EQ(batteries, std::vector<std::string>{"0"});  // B's answer (A's would say "25")
  removeLockFiles(*other);
}

// Lock A was viewed (its alarm list brought more than a page, the rest stayed in the model);
// then every list of lock B fails: nothing of A reaches B's callbacks or B's record file.
TEST_F(LockCloudTest, AFailedListOfTheNextLockTakesNothingOfTheLastOne) {
  struct Case {
    const char* name;
    FakeGatewayCloud::Reply reply;
  };
  const Case cases[] = {
      {"network error", {200, {}, {}, false, true}},
      {"HTTP 500", {500, "text/html", R"({"ErrorMsg":"down"})", false}},
      {"not JSON", {200, "text/html; charset=UTF-8", "<html>busy</html>", false}},
  };
  const auto other = lockDevice(0x10006, "Back");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    configureModel();
    removeLockFiles(*other);
    cloud->clearRecords();
    QList<Record> alarms;
    for (int i = 0; i < 25; ++i) alarms.append(Record(kBase + i, 0x85, std::nullopt, 0).withClusterID(257));
    cloud->addRecords(lock->uId(), 9, alarms);
    loadAll();
    ASSERT_TRUE(waitCalls(1));
    ASSERT_EQ(calls.back().first->size(), 20u);
    lintel::platform::drainGlobalQueues();

    const Array bStored{opRecord("4", "opened", kBase - 500)};
    DoorLockTools::defaultTools().saveDoorLockHistoryArray(bStored, *other);
    const QJsonValue bFile = readByPython(DoorLockTools::historyFilePath(other->uId()));
    calls.clear();
    cloud->setHistoryReply(c.reply);
    model.setCurrentDeviceInfo(other);
    const int before = int(requests().size());
    model.loadDataFirst();
    ASSERT_TRUE(waitRequests(before + 1));
    advance(200);
    ASSERT_TRUE(waitRequests(before + 2));
    advance(200);
    ASSERT_TRUE(waitRequests(before + 3));
    ASSERT_TRUE(waitCalls(2));
    lintel::platform::drainGlobalQueues();
    settle();
    EXPECT_FALSE(calls[0].first.has_value());
    EXPECT_TRUE(calls[0].second);
    for (const auto& call : calls) EXPECT_TRUE(!call.first || call.first->empty());
    EXPECT_EQ(readByPython(DoorLockTools::historyFilePath(other->uId())), bFile);
    cloud->setHistoryReply(std::nullopt);
  }
  removeLockFiles(*other);
}

// The lock screen and the record list each start a head refresh on appearing; when the second
// starts before the first is answered, the first round's answers are dropped: every record is
// listed once.
TEST_F(LockCloudTest, OverlappingRefreshesListEachRecordOnce) {
  QList<Record> lockRows;
  for (int i = 0; i < 5; ++i) lockRows.append(Record(kBase + i * 100, 2, QString("1"), 0).withAttData(0));
  cloud->addRecords(lock->uId(), 8, lockRows);
  cloud->addRecords(lock->uId(), 9, {Record(kBase + 50, 0x85, std::nullopt, 0).withClusterID(257)});
  struct Case {
    const char* name;
    int heldOfTheFirst;  // answers of the first round still on their way when the second starts
  };
  for (const Case& c : {Case{"the lock list on its way", 1}, Case{"all three on their way", 3}}) {
    SCOPED_TRACE(c.name);
    configureModel();
    const int before = int(requests().size());
    cloud->holdAnswers(true);
    model.loadDataFirst();
    ASSERT_TRUE(waitRequests(before + 1));
    for (int i = 1; i < c.heldOfTheFirst; ++i) {
      advance(200);
      ASSERT_TRUE(waitRequests(before + 1 + i));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { settle(); return cloud->heldAnswers() == c.heldOfTheFirst; }, lintel::testing::kPatienceMs));
    model.loadDataFirst();
    ASSERT_TRUE(waitRequests(before + c.heldOfTheFirst + 1));
    cloud->holdAnswers(false);
    cloud->releaseHeldAnswers();
    advance(200);
    advance(200);
    ASSERT_TRUE(waitCalls(1));
    // Late answers of the first round would come now; give them the time of a round trip.
    ASSERT_TRUE(waitRequests(before + c.heldOfTheFirst + 3));
    lintel::platform::drainGlobalQueues();
    settle();
    ASSERT_FALSE(calls.empty());
    ASSERT_TRUE(calls.back().first.has_value());
    const std::vector<std::int64_t> expected{kBase + 400, kBase + 300, kBase + 200, kBase + 100, kBase + 50, kBase};
    EXPECT_EQ(times(plainRecords(*calls.back().first)), expected);
    for (const auto& call : calls) ASSERT_TRUE(call.first && call.first->size() <= expected.size());
    calls.clear();
  }
  // The newest page asked once more within the round (two pulls that overlap) adds nothing.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  model.loadLockHistorDataWithEndDate(now);
  model.loadAlarmHistoryDataWithEndDate(now);
  model.loadLowPowerHistoryDataWithEndDate(now);
  ASSERT_TRUE(waitCalls(1));
  ASSERT_TRUE(calls.back().first.has_value());
  EXPECT_EQ(times(plainRecords(*calls.back().first)),
            (std::vector<std::int64_t>{kBase + 400, kBase + 300, kBase + 200, kBase + 100, kBase + 50, kBase}));
}

TEST_F(LockCloudTest, WithoutAnAccountTheGatewayIsAskedForIt) {
  lintel::fakes::FakeCloudRelay relay;
  ASSERT_TRUE(relay.listening());
  JNI_iOS_SDK::Config config;
  config.cloudHost = "127.0.0.1";
  config.cloudPort = relay.port();
  config.heartbeatIdleWaits = 1000000;
  auto link = std::make_unique<JNI_iOS_SDK>(config, loop);
  ASSERT_EQ(link->connectRemoteZllByUserName("alice", "secret"), 1);
  model.setGatewayInfoHook([&link] { link->getGateWayInfo(); });
  account = {};

  model.loadDataFirst();
  settle();
  EXPECT_EQ(toasts, std::vector<QString>{QString::fromStdString(key("nouserpassCallback"))});
  // Nothing was sent to the cloud: the lock list counts as failed at once.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FALSE(calls[0].first.has_value());
  EXPECT_TRUE(calls[0].second);
  const auto gatewayInfoAsked = [&] {
    for (const auto& f : relay.frames())
      if (f.type == 12 && f.payload.size() >= 2 && f.payload[0] == 0x9D && f.payload[1] == 0x00) return true;
    return false;
  };
  EXPECT_TRUE(relay.waitFor(gatewayInfoAsked));
  advance(400);
  EXPECT_TRUE(requests().isEmpty());
  lintel::platform::drainGlobalQueues();
  link->ReleaseResource();
  lintel::platform::drainGlobalQueues();
  settle();
}

// Column entries come as numbers or texts; a number beyond the 64-bit range reads as 0 (and as
// Qt's writing of it), never as an undefined conversion.
TEST(LockAnswerFields, EntriesAsIntegersAndTexts) {
  struct Case {
    QJsonValue entry;
    std::int64_t integer;
    std::string text;
  };
  const Case cases[] = {
      {QJsonValue(1700000000.0), 1700000000, "1700000000"},
      {QJsonValue(QStringLiteral(" 257 ")), 257, " 257 "},
      {QJsonValue(3.75), 3, "3.75"},
      {QJsonValue(-2.0), -2, "-2"},
      {QJsonValue(true), 1, ""},
      {QJsonValue(QStringLiteral("abc")), 0, "abc"},
      {QJsonValue(), 0, ""},
      {QJsonValue(1e300), 0, "1e+300"},
      {QJsonValue(-1e300), 0, "-1e+300"},
      {QJsonValue(9223372036854775808.0), 0, "9.22337e+18"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lintel::doorlock::answerInteger(c.entry), c.integer) << c.text;
    EXPECT_EQ(lintel::doorlock::answerText(c.entry), c.text) << c.integer;
  }
}

// An alarm code beyond the 64-bit range reads as code 0, as the text "0" does.
TEST(LockAnswerFields, AnAlarmCodeBeyondRangeReadsAsCodeZero) {
  const QJsonObject answer{{"Time", QJsonArray{"1000", "1001"}},
                           {"Value", QJsonArray{1e300, QStringLiteral("0")}},
                           {"ClusterID", QJsonArray{257, 257}}};
  const Array records = DoorLockModel::decodeAlarmRows(answer);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["alarmType"].toString(), records[1]["alarmType"].toString());
  EXPECT_FALSE(records[0]["alarmType"].toString().empty());
}

}  // namespace
