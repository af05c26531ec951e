// The record and users files of a lock, read back through Python's plistlib.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <thread>
#include <tuple>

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

// Whether two records are alike but for their time, and the distance of their times.
bool alike(const Value& a, const Value& b) {
  Dictionary x = a.dictionary(), y = b.dictionary();
  x.erase("time");
  y.erase("time");
  return x == y;
}
std::int64_t apart(const Value& a, const Value& b) {
  const std::int64_t d = a["time"].toInteger(0) - b["time"].toInteger(0);
  return d < 0 ? -d : d;
}

// A pair of copies: fetched index, stored index.
using Copies = std::vector<std::pair<std::size_t, std::size_t>>;

// The copies by the rule read word for word: again and again, of all pairs of a fetched and a
// stored record not paired yet that tell one event (alike, less than 6 s apart), the nearest
// (then the fetched record first in its list, then the stored one first in the file) is paired.
Copies nearestPairsFirst(const Array& stored, const Array& fetched) {
  std::vector<std::pair<std::size_t, std::size_t>> candidates;
  for (std::size_t i = 0; i < fetched.size(); ++i)
    for (std::size_t j = 0; j < stored.size(); ++j)
      if (apart(fetched[i], stored[j]) < 6 && alike(fetched[i], stored[j])) candidates.emplace_back(i, j);
  std::vector<bool> fetchedPaired(fetched.size()), storedPaired(stored.size());
  Copies copies;
  for (;;) {
    const std::pair<std::size_t, std::size_t>* best = nullptr;
    for (const auto& c : candidates) {
      if (fetchedPaired[c.first] || storedPaired[c.second]) continue;
      if (!best || std::make_tuple(apart(fetched[c.first], stored[c.second]), c.first, c.second) <
                       std::make_tuple(apart(fetched[best->first], stored[best->second]), best->first, best->second))
        best = &c;
    }
    if (!best) return copies;
    fetchedPaired[best->first] = storedPaired[best->second] = true;
    copies.push_back(*best);
  }
}

// The same by an exhaustive search (small lists only): of every set of pairs in which no record
// is paired twice, the one whose pairs, nearest first, read first (a set that goes on where
// another ends reads first).
Copies exhaustiveNearest(const Array& stored, const Array& fetched) {
  using Key = std::tuple<std::int64_t, std::size_t, std::size_t>;
  const auto keys = [&](const Copies& c) {
    std::vector<Key> k;
    for (const auto& [i, j] : c) k.emplace_back(apart(fetched[i], stored[j]), i, j);
    std::sort(k.begin(), k.end());
    return k;
  };
  const auto readsFirst = [&](const Copies& a, const Copies& b) {
    const auto x = keys(a), y = keys(b);
    for (std::size_t n = 0; n < std::min(x.size(), y.size()); ++n)
      if (x[n] != y[n]) return x[n] < y[n];
    return x.size() > y.size();
  };
  Copies best, current;
  std::vector<bool> storedPaired(stored.size());
  std::function<void(std::size_t)> search = [&](std::size_t i) {
    if (i == fetched.size()) {
      if (readsFirst(current, best)) best = current;
      return;
    }
    search(i + 1);  // fetched record i is no copy
    for (std::size_t j = 0; j < stored.size(); ++j) {
      if (storedPaired[j] || !alike(fetched[i], stored[j]) || apart(fetched[i], stored[j]) >= 6) continue;
      storedPaired[j] = true;
      current.emplace_back(i, j);
      search(i + 1);
      current.pop_back();
      storedPaired[j] = false;
    }
  };
  search(0);
  return best;
}

// The merge rule read word for word: known records and copies of stored events (as `copiesOf`
// pairs them) out, then each new record in turn inserted by a walk from the top of the list,
// records inserted before it counting; then the cap. Times stay within a range where their
// difference cannot overflow.
Array mergedByTheRule(Array stored, const Array& fetched,
                      const std::function<Copies(const Array&, const Array&)>& copiesOf = nearestPairsFirst) {
  if (stored.empty()) {
    stored = fetched;
  } else {
    std::set<std::pair<std::string, std::string>> known;
    for (const Value& l : stored) known.emplace(l["time"].toString(), l["type"].toString());
    std::set<std::size_t> copies;
    for (const auto& [i, j] : copiesOf(stored, fetched)) copies.insert(i);
    std::vector<Value> fresh;
    for (std::size_t i = 0; i < fetched.size(); ++i)
      if (!known.count({fetched[i]["time"].toString(), fetched[i]["type"].toString()}) && !copies.count(i))
        fresh.push_back(fetched[i]);
    for (const Value& n : fresh) {
      const std::int64_t t = n["time"].toInteger(0);
      auto at = std::find_if(stored.begin(), stored.end(), [&](const Value& l) { return t - l["time"].toInteger(0) >= 6; });
      if (at != stored.end()) stored.insert(at, n);
    }
  }
  if (stored.size() > DoorLockTools::kMaxRecords) stored.resize(DoorLockTools::kMaxRecords);
  return stored;
}

// Records named by their operation text, "name@time" ("@time/type" for another type).
Array named(std::initializer_list<const char*> specs) {
  Array a;
  for (std::string spec : specs) {
    const std::size_t at = spec.find('@'), slash = spec.find('/');
    const std::string time = spec.substr(at + 1, slash == std::string::npos ? std::string::npos : slash - at - 1);
    Dictionary r{{"userID", "1"}, {"operation", spec.substr(0, at)}, {"time", time}, {"type", "0"}};
    if (slash != std::string::npos) r["type"] = spec.substr(slash + 1);
    a.push_back(std::move(r));
  }
  return a;
}
std::vector<std::string> names(const Array& records) {
  std::vector<std::string> out;
  for (const Value& r : records) out.push_back(r["operation"].toString());
  return out;
}

TEST(LockRecordMerge, MatchesTheRuleInOnePass) {
  struct Case {
    const char* name;
    Array stored, fetched;
    std::vector<std::string> merged;
  };
  const Case cases[] = {
      {"overlap: newer on top, known ones left, the rest between", named({"s1@1000", "s2@990", "s3@980", "s4@970"}),
       named({"f1@1010", "f2@1000", "f3@996", "f4@990", "f5@984", "f6@960"}),
       {"f1", "s1", "f3", "s2", "s3", "f5", "s4"}},
      {"less than 6 s newer goes below, below the oldest it is dropped", named({"s1@1000", "s2@990"}),
       named({"f1@1005", "f2@995"}), {"s1", "f1", "s2"}},
      {"same time, other type is new", named({"s1@1000", "s2@990/1", "s3@980"}), named({"f1@990/0", "f2@990/1"}),
       {"s1", "s2", "f1", "s3"}},
      {"known by the time text, not its value", named({"s1@1000", "s2@0990", "s3@980"}), named({"f1@0990", "f2@990"}),
       {"s1", "s2", "f2", "s3"}},
      {"a copy of a stored event less than 6 s away is not stored again", named({"s1@1000", "s2@990"}),
       named({"s1@1006", "s1@1004", "s2@995", "s2@985", "f1@997"}), {"s1", "s1", "f1", "s2"}},
      {"a stored record takes one copy, the nearest: the other is an event of its own",
       named({"fingerprint@1000", "s2@980"}), named({"fingerprint@1004", "fingerprint@995"}),
       {"fingerprint", "fingerprint", "s2"}},
      {"three cloud alarms around one phone alarm: the nearest is its copy",
       named({"alarm@2000", "s2@1980"}), named({"alarm@2005", "alarm@2001", "alarm@1997"}),
       {"alarm", "alarm", "alarm", "s2"}},
      {"the nearest copy, not the first listed", named({"a@1000", "s2@980"}), named({"a@1005", "a@1001"}),
       {"a", "a", "s2"}},
      {"two stored copies take one fetched copy each", named({"a@1000", "a@996", "s2@980"}),
       named({"a@1001", "a@997"}), {"a", "a", "s2"}},
      {"a fetched record twice goes in twice", named({"s1@1000", "s2@990"}), named({"f1@996", "f1@996", "f2@996"}),
       {"s1", "f1", "f1", "f2", "s2"}},
      {"stored duplicates stay", named({"s1@1000", "s1@1000", "s2@990"}), named({"f1@1000", "f2@1020"}),
       {"f2", "s1", "s1", "s2"}},
      {"a stored list out of order: below the first record old enough", named({"s1@1000", "s2@900", "s3@950", "s4@800"}),
       named({"f1@960", "f2@940", "f3@890"}), {"s1", "f1", "f2", "s2", "s3", "f3", "s4"}},
      {"times that are no numbers read as 0", named({"s1@1000", "s2@x", "s3@-10"}),
       named({"f1@500", "f2@5", "f3@3", "f4@y"}), {"s1", "f1", "s2", "f2", "f3", "f4", "s3"}},
      {"into no stored records all in their order", {}, named({"f1@5", "f2@700", "f2@700"}), {"f1", "f2", "f2"}},
  };
  for (const Case& c : cases) {
    const Array merged = DoorLockTools::mergeFetchedRecords(c.stored, c.fetched);
    EXPECT_EQ(names(merged), c.merged) << c.name;
    EXPECT_EQ(merged, mergedByTheRule(c.stored, c.fetched)) << c.name;
  }
  // Which one of the copies was kept: the times show it.
  const auto timesOf = [](const Array& records) {
    std::vector<std::int64_t> out;
    for (const Value& r : records) out.push_back(r["time"].toInteger(0));
    return out;
  };
  EXPECT_EQ(timesOf(DoorLockTools::mergeFetchedRecords(named({"fingerprint@1000", "s2@980"}),
                                                       named({"fingerprint@1004", "fingerprint@995"}))),
            (std::vector<std::int64_t>{1000, 995, 980}));
  EXPECT_EQ(timesOf(DoorLockTools::mergeFetchedRecords(named({"alarm@2000", "s2@1980"}),
                                                       named({"alarm@2005", "alarm@2001", "alarm@1997"}))),
            (std::vector<std::int64_t>{2000, 2005, 1997, 1980}));
}

// Small lists of few kinds close in time, where copies compete: the merge pairs them as an
// exhaustive search for the nearest pairs does.
TEST(LockRecordMerge, CopiesArePairedAsAnExhaustiveSearchPairsThem) {
  std::mt19937 random(73);
  const char* const kinds[] = {"a", "b"};
  for (int round = 0; round < 400; ++round) {
    std::uniform_int_distribution<int> count(0, 5), kind(0, 1), time(0, 24);
    Array stored, fetched;
    for (int i = count(random); i > 0; --i)
      stored.push_back(named({(std::string(kinds[kind(random)]) + "@" + std::to_string(1000 + time(random))).c_str()})[0]);
    stored.push_back(named({"old@900"})[0]);  // room below for new records
    for (int i = count(random) + 1; i > 0; --i)
      fetched.push_back(named({(std::string(kinds[kind(random)]) + "@" + std::to_string(1000 + time(random))).c_str()})[0]);
    std::stable_sort(fetched.begin(), fetched.end(),
                     [](const Value& a, const Value& b) { return a["time"].toInteger(0) > b["time"].toInteger(0); });
    Copies nearest = nearestPairsFirst(stored, fetched), searched = exhaustiveNearest(stored, fetched);
    std::sort(nearest.begin(), nearest.end());
    std::sort(searched.begin(), searched.end());
    ASSERT_EQ(nearest, searched) << "round " << round;
    ASSERT_EQ(DoorLockTools::mergeFetchedRecords(stored, fetched), mergedByTheRule(stored, fetched, exhaustiveNearest))
        << "round " << round;
  }
}

TEST(LockRecordMerge, FetchedOutOfOrderAreMergedNewestFirst) {
  // Taken as given, f2 would be walked past f1 (3 s apart) and stored below it; sorted by time
  // (equal times in their order) the file stays newest first.
  const Array stored = named({"s1@1000", "s2@900"});
  const Array fetched = named({"f1@950", "f2@953", "f3@1100", "f4@950", "f5@901"});
  EXPECT_EQ(names(mergedByTheRule(stored, fetched)), (std::vector<std::string>{"f3", "s1", "f1", "f2", "f4", "s2"}));
  const Array merged = DoorLockTools::mergeFetchedRecords(stored, fetched);
  EXPECT_EQ(names(merged), (std::vector<std::string>{"f3", "s1", "f2", "f1", "f4", "s2"}));
  EXPECT_EQ(merged, mergedByTheRule(stored, named({"f3@1100", "f2@953", "f1@950", "f4@950", "f5@901"})));
}

TEST(LockRecordMerge, TimesAtTheEndsOfTheRangeCompareWithoutOverflow) {
  // Texts beyond the range read as its ends; their difference does not fit in 64 bits.
  const Array stored = named({"s1@9223372036854775807", "s2@-9223372036854775808", "s3@-99999999999999999999"});
  const Array fetched = named({"f1@99999999999999999999", "f2@9223372036854775801", "f3@9223372036854775800",
                               "f4@-9223372036854775802", "f5@-9223372036854775803"});
  EXPECT_EQ(names(DoorLockTools::mergeFetchedRecords(stored, fetched)),
            (std::vector<std::string>{"s1", "f1", "f2", "f3", "f4", "s2", "s3"}));
}

TEST(LockRecordMerge, TheNewestThousandStay) {
  // 5 new records on top of the file and 10 between its records: with 995 stored, as with a
  // full file or one stored whole with more, the oldest give way.
  Array fetched;
  for (int i = 0; i < 5; ++i) fetched.push_back(opRecord("2", "top" + std::to_string(i), 100100 - i));
  for (int i = 0; i < 10; ++i) fetched.push_back(opRecord("2", "mid" + std::to_string(i), 99995 - 10 * i));
  for (int n : {995, 1000, 1500}) {
    Array stored;
    for (int i = 0; i < n; ++i) stored.push_back(opRecord("1", "s" + std::to_string(i), 100000 - 10 * i));
    const Array merged = DoorLockTools::mergeFetchedRecords(stored, fetched);
    ASSERT_EQ(merged.size(), DoorLockTools::kMaxRecords) << n;
    EXPECT_EQ(merged, mergedByTheRule(stored, fetched)) << n;
    EXPECT_EQ(merged.front()["operation"].toString(), "top0") << n;
    EXPECT_EQ(merged.back()["operation"].toString(), "s984") << n;
  }
}

TEST(LockRecordMerge, RandomListsMatchTheRule) {
  // Files mostly newest first (now and then a record stamped by a clock set back), pages of
  // fetched records overlapping them with known records, repeats and other types.
  std::mt19937 random(20261213);
  for (int round = 0; round < 300; ++round) {
    std::uniform_int_distribution<int> size(0, round % 30 == 0 ? 1100 : 40), step(0, 12), pick(0, 9);
    Array stored, fetched;
    std::int64_t t = 100000;
    for (int i = size(random); i > 0; --i) {
      t -= step(random);
      const std::int64_t time = pick(random) == 0 ? t + 30 : t;
      stored.push_back(opRecord("1", "s" + std::to_string(i), time, pick(random) < 2 ? "1" : "0"));
    }
    t = 100060;
    for (int i = size(random); i > 0; --i) {
      t -= step(random);
      if (!stored.empty() && pick(random) < 3)
        fetched.push_back(stored[std::size_t(random() % stored.size())]);
      else
        fetched.push_back(opRecord("2", "f" + std::to_string(i), t, pick(random) < 2 ? "1" : "0"));
      if (pick(random) == 0) fetched.push_back(fetched.back());
    }
    // The rule takes the fetched records newest first.
    std::stable_sort(fetched.begin(), fetched.end(),
                     [](const Value& a, const Value& b) { return a["time"].toInteger(0) > b["time"].toInteger(0); });
    ASSERT_EQ(DoorLockTools::mergeFetchedRecords(stored, fetched), mergedByTheRule(stored, fetched)) << "round " << round;
  }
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
