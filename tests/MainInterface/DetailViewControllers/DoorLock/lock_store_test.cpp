// The record and users files of a lock, read back through Python's plistlib.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

#include "lock_fixture.h"
#include "platform/plist_file.h"
#include "platform/queues.h"
#include "support/ui_test.h"

using lintel::platform::Array;
using lintel::platform::Dictionary;
using lintel::platform::Value;
using namespace locktest;

namespace {

class LockStoreTest : public lintel::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    removeLockFiles(*lock);
  }
  void TearDown() override {
    lintel::platform::drainGlobalQueues();
    removeLockFiles(*lock);
    UiTest::TearDown();
  }
  QJsonValue records() const { return readByPython(tools.getHistoryFilePathWithDeviceInfo(*lock)); }
  QJsonValue users() const { return readByPython(tools.getLocalUsersFilePathWithDeviceInfo(*lock)); }
  // Records with times start, start - step, ... (newest first).
  static Array history(std::size_t n, std::int64_t start, std::int64_t step = 10) {
    Array a;
    for (std::size_t i = 0; i < n; ++i) a.push_back(opRecord("1", "op" + std::to_string(i), start - step * std::int64_t(i)));
    return a;
  }

  std::shared_ptr<DeviceInfo> lock = lockDevice(0xFFFF0001u);  // prints negative: "-65535"
  DoorLockTools& tools = DoorLockTools::defaultTools();
};

TEST_F(LockStoreTest, FilesAreNamedByTheSignedUid) {
  EXPECT_EQ(std::filesystem::path(tools.getHistoryFilePathWithDeviceInfo(*lock)).filename(), "-65535History.data");
  EXPECT_EQ(std::filesystem::path(tools.getLocalUsersFilePathWithDeviceInfo(*lock)).filename(), "-65535.data");
}

TEST_F(LockStoreTest, AddedRecordsGoFirstAndTheNewestThousandStay) {
  // The first record of a lock makes the file, stamped with the time of the save.
  const std::int64_t before = std::time(nullptr);
  tools.saveDoorLockAlarmReportWithDevice(*lock, "报警");
  const std::int64_t after = std::time(nullptr);
  QJsonArray one = records().toArray();
  ASSERT_EQ(one.size(), 1);
  const QJsonObject alarm = one[0].toObject();
  EXPECT_EQ(alarm.value("alarmType"), "报警");
  EXPECT_EQ(alarm.value("type"), "1");
  EXPECT_EQ(alarm.value("userID"), "-1");
  const std::int64_t stamped = alarm.value("time").toString().toLongLong();
  EXPECT_GE(stamped, before);
  EXPECT_LE(stamped, after);

  // A full file: the new record first, the oldest gone.
  tools.saveDoorLockHistoryArray(history(1000, 5000000), *lock);
  tools.saveDoorLockOpenReportWithDevice(*lock, "7", "按键开锁", true);
  QJsonArray full = records().toArray();
  ASSERT_EQ(full.size(), 1000);
  EXPECT_EQ(full[0].toObject(), (QJsonObject{{"userID", "7"}, {"operation", "按键开锁"}, {"type", "1"},
                                             {"time", full[0].toObject().value("time")}}));
  EXPECT_EQ(full[1].toObject().value("operation"), "op0");
  EXPECT_EQ(full[999].toObject().value("operation"), "op998");

  // A whole array is stored as it is; the next record trims it.
  tools.saveDoorLockHistoryArray(history(1500, 5000000), *lock);
  EXPECT_EQ(records().toArray().size(), 1500);
  tools.saveDoorLockAlarmReportWithDevice(*lock, "");  // an empty alarm text is an empty record
  full = records().toArray();
  ASSERT_EQ(full.size(), 1000);
  EXPECT_EQ(full[0].toObject(), QJsonObject{});
  EXPECT_EQ(full[999].toObject().value("operation"), "op998");
  tools.saveDoorLockHistoryArray(std::nullopt, *lock);
  EXPECT_EQ(records().toArray().size(), 1000);
}

TEST_F(LockStoreTest, FetchedRecordsMergeByTime) {
  const Array stored{opRecord("1", "a", 1000), opRecord("2", "b", 990, "1"), opRecord("3", "c", 980)};
  struct Case {
    const char* name;
    bool withFile;
    Array fetched;
    std::vector<std::int64_t> times;
  };
  const Case cases[] = {
      {"100 s newer goes first", true, {opRecord("4", "n", 1100)}, {1100, 1000, 990, 980}},
      {"3 s newer goes below the newest", true, {opRecord("4", "n", 1003)}, {1000, 1003, 990, 980}},
      {"older than all is dropped", true, {opRecord("4", "n", 900)}, {1000, 990, 980}},
      {"same time and type is known", true, {opRecord("9", "other", 990, "1")}, {1000, 990, 980}},
      {"same time, other type is new", true, {opRecord("9", "other", 990, "0")}, {1000, 990, 990, 980}},
      {"several keep their order", true, {opRecord("4", "x", 2000), opRecord("5", "y", 1995)}, {2000, 1995, 1000, 990, 980}},
      {"into a missing file all in order", false, {opRecord("4", "n", 5), opRecord("5", "m", 700)}, {5, 700}},
  };
  for (const Case& c : cases) {
    removeLockFiles(*lock);
    if (c.withFile) tools.saveDoorLockHistoryArray(stored, *lock);
    tools.saveDoorLockHistoryFromRemoteData(c.fetched, *lock);
    EXPECT_EQ(times(records()), c.times) << c.name;
  }
  // The known record kept the stored text.
  removeLockFiles(*lock);
  tools.saveDoorLockHistoryArray(stored, *lock);
  tools.saveDoorLockHistoryFromRemoteData({opRecord("9", "other", 990, "1")}, *lock);
  EXPECT_EQ(records().toArray()[1].toObject().value("operation"), "b");
}

TEST_F(LockStoreTest, UsersAreKeptByNumber) {
  EXPECT_EQ(tools.getLocalUsersDataWithDeviceInfo(*lock), std::nullopt);
  tools.saveUserTolocalFileWithDeviceInfo(*lock, "3", "Grandma");
  EXPECT_EQ(users(), (QJsonObject{{"3", "Grandma"}}));

  for (const char* id : {"10", "2", "1"}) tools.saveUserTolocalFileWithDeviceInfo(*lock, id, "u");
  EXPECT_EQ(tools.getLocalUsersDataWithDeviceInfo(*lock), (std::vector<std::string>{"1", "2", "3", "10"}));

  // Missing users get the default nickname; known ones and "-1" are left.
  tools.saveUserID("-1", *lock);
  tools.saveUserID("3", *lock);
  EXPECT_EQ(tools.addMissingUsers(*lock, {"12", "-1", "2", "12"}), std::vector<std::string>{"12"});
  EXPECT_EQ(users(), (QJsonObject{{"1", "u"}, {"2", "u"}, {"3", "Grandma"}, {"10", "u"}, {"12", "12号用户"}}));
}

TEST_F(LockStoreTest, AddingMissingUsersHandsBackTheStoredUsers) {
  // Without a file, with a file, and with nothing to add: the users handed back are the
  // users a fresh read finds.
  lintel::platform::Dictionary stored;
  EXPECT_EQ(tools.addMissingUsers(*lock, {"5"}, &stored), std::vector<std::string>{"5"});
  EXPECT_EQ(stored, tools.localUsersWithDeviceInfo(*lock));
  tools.saveUserTolocalFileWithDeviceInfo(*lock, "7", "Ann");
  EXPECT_EQ(tools.addMissingUsers(*lock, {"7", "8"}, &stored), std::vector<std::string>{"8"});
  EXPECT_EQ(stored, tools.localUsersWithDeviceInfo(*lock));
  EXPECT_TRUE(tools.addMissingUsers(*lock, {"7"}, &stored).empty());
  EXPECT_EQ(stored, tools.localUsersWithDeviceInfo(*lock));
  EXPECT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored.at("7").toString(), "Ann");
  EXPECT_EQ(DoorLockTools::sortedUserIDs(stored), (std::vector<std::string>{"5", "7", "8"}));
}

TEST_F(LockStoreTest, UnreadableFilesAreMovedAsideNeverOverwrittenUnseen) {
  const std::string recordsPath = tools.getHistoryFilePathWithDeviceInfo(*lock);
  const std::string usersPath = tools.getLocalUsersFilePathWithDeviceInfo(*lock);
  for (const std::string& path : {recordsPath, usersPath}) std::ofstream(path) << "not a property list \x01";

  EXPECT_EQ(tools.getLocalHistoryDataWithDeviceInfo(*lock), std::nullopt);
  tools.saveDoorLockOpenReportWithDevice(*lock, "4", "x", false);
  tools.saveUserTolocalFileWithDeviceInfo(*lock, "4", "Ann");
  EXPECT_EQ(records().toArray().size(), 1);
  EXPECT_EQ(users(), (QJsonObject{{"4", "Ann"}}));
  for (const std::string& path : {recordsPath, usersPath})
    EXPECT_EQ(lintel::platform::readWholeFile(path + ".corrupt"), "not a property list \x01") << path;

  // A record file holding a dictionary reads as no records and is replaced by the next one;
  // a users file holding an array is left alone.
  lintel::platform::writePlistFile(recordsPath, Value(Dictionary{{"Time", Value(Array{})}}));
  lintel::platform::writePlistFile(usersPath, Value(Array{Value("x")}));
  EXPECT_EQ(tools.getLocalHistoryDataWithDeviceInfo(*lock), std::nullopt);
  tools.saveDoorLockAlarmReportWithDevice(*lock, "A");
  tools.saveUserTolocalFileWithDeviceInfo(*lock, "5", "Bo");
  EXPECT_EQ(records().toArray().size(), 1);
  EXPECT_EQ(users(), QJsonArray{"x"});
}

TEST_F(LockStoreTest, AddsRacingABackgroundMergeLoseNothing) {
  tools.saveDoorLockHistoryArray(Array{opRecord("1", "stored", 1000)}, *lock);
  Array fetched;
  for (int i = 0; i < 300; ++i) fetched.push_back(opRecord("2", "fetched" + std::to_string(i), 300000 - i));
  lintel::platform::dispatchGlobal([this, fetched] { tools.saveDoorLockHistoryFromRemoteData(fetched, *lock); });
  for (int i = 0; i < 200; ++i) tools.saveDoorLockOpenReportWithDevice(*lock, "3", "added" + std::to_string(i), false);
  lintel::platform::drainGlobalQueues();

  std::set<QString> ops;
  for (const QJsonValue& r : records().toArray()) ops.insert(r.toObject().value("operation").toString());
  EXPECT_EQ(ops.size(), 501u);
  for (int i = 0; i < 200; ++i) EXPECT_TRUE(ops.count("added" + QString::number(i))) << i;
  for (int i = 0; i < 300; ++i) EXPECT_TRUE(ops.count("fetched" + QString::number(i))) << i;
  EXPECT_TRUE(ops.count("stored"));
}

}  // namespace
