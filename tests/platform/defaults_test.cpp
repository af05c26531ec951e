/*
 * Checks that settings survive the way to a property list file and back, and that a bad file or a
 * failed write does not cost the user the store. fill() supplies one shared set of values, which
 * is read back once through a second UserDefaults and once through a Python reader, so that an
 * error made alike in writing and reading still shows. No test calls a save method: a set value is
 * expected in the file at once. The tests that touch files each make their own TempDir and so can
 * run in any order.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/log.h"
#include "platform/plist_file.h"
#include "platform/user_defaults.h"
#include "support/plist_reader.h"
#include "support/temp_dir.h"

using namespace lintel::platform;
using lintel::testing::TempDir;

namespace {

// 2016-03-05 07:08:09 UTC
const Date kDate = Date(std::chrono::seconds(1457161689));

// Stores one value of each kind, with contents that are easy to damage: non-ASCII text with
// characters XML must escape, a negative number, bytes 0x00 and 0xFF, and a dictionary nested in
// an array. 2.5 is exact in binary, so it can be compared for equality. A change here must also be
// made in the expected values of both tests that call it.
void fill(UserDefaults& d) {
  d.setObject(Value("中文 & <xml>"), "string");
  d.setInteger(-42, "integer");
  d.setDouble(2.5, "real");
  d.setBool(true, "boolean");
  d.setObject(Value(Data{0x00, 0xFF, 0x10}), "data");
  d.setObject(Value(kDate), "date");
  d.setObject(Value(Array{Value("a"), Value(1), Value(Dictionary{{"k", Value(false)}})}), "array");
  d.setObject(Value(Dictionary{{"name", Value("bob")}, {"pw", Value("123")}}), "dictionary");
}

}  // namespace

TEST(UserDefaults, EveryTypeRoundTripsThroughTheFile) {
  TempDir dir;
  std::string path = dir.file("prefs.plist");
  {
    // The first store is destroyed at the end of this block, so the answers below can come only
    // from the file.
    UserDefaults d(path);
    fill(d);
  }
  UserDefaults d(path);
  EXPECT_EQ(d.stringForKey("string"), "中文 & <xml>");
  EXPECT_EQ(d.integerForKey("integer"), -42);
  EXPECT_EQ(d.doubleForKey("real"), 2.5);
  EXPECT_TRUE(d.boolForKey("boolean"));
  EXPECT_EQ(d.dataForKey("data"), (Data{0x00, 0xFF, 0x10}));
  ASSERT_TRUE(d.dateForKey("date"));
  EXPECT_EQ(*d.dateForKey("date"), kDate);
  ASSERT_EQ(d.arrayForKey("array").size(), 3u);
  EXPECT_EQ(d.arrayForKey("array")[2]["k"], Value(false));
  EXPECT_EQ(d.dictionaryForKey("dictionary").at("name").string(), "bob");
}

TEST(UserDefaults, FileIsReadByAnIndependentReaderWithTheSameValues) {
  TempDir dir;
  std::string path = dir.file("prefs.plist");
  UserDefaults d(path);
  fill(d);
  // The store is still alive here, so this also needs each set call to have reached the file
  // already.
  std::string json = lintel::testing::plistAsJsonByPython(path);
  // The comparison is on the whole text, so key order and spacing count: the keys stand in
  // alphabetical order, not in the order fill() sets them. The bytes 00 FF 10 appear as their
  // base64 form, AP8Q, and the date as seconds since 1970.
  std::string expected =
      R"({"dict": {"array": {"array": [{"string": "a"}, {"int": 1}, {"dict": {"k": {"bool": false}}}]}, )"
      R"("boolean": {"bool": true}, "data": {"data": "AP8Q"}, "date": {"date": 1457161689}, )"
      R"("dictionary": {"dict": {"name": {"string": "bob"}, "pw": {"string": "123"}}}, )"
      R"("integer": {"int": -42}, "real": {"real": 2.5}, "string": {"string": "中文 & <xml>"}}})";
  EXPECT_EQ(json, expected);
}

TEST(UserDefaults, FileModeIs0600) {
  TempDir dir;
  std::string path = dir.file("prefs.plist");
  UserDefaults d(path);
  d.setObject(Value("secret"), "password");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries; what is left must be read and
  // write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Registered values lie beneath the set ones: the port reads 8090, then 1234 once set, and 8090
// again after the removal, which takes away only the set value.
TEST(UserDefaults, RegisteredDefaultsAnswerUntilSetAndRemoveForgets) {
  TempDir dir;
  UserDefaults d(dir.file("prefs.plist"));
  d.registerDefaults({{"host", Value("relay.example")}, {"port", Value(8090)}});
  EXPECT_EQ(d.stringForKey("host"), "relay.example");
  EXPECT_EQ(d.integerForKey("port"), 8090);
  d.setInteger(1234, "port");
  EXPECT_EQ(d.integerForKey("port"), 1234);
  d.removeObjectForKey("port");
  EXPECT_EQ(d.integerForKey("port"), 8090);
  EXPECT_EQ(d.stringForKey("missing"), "");
  EXPECT_TRUE(d.arrayForKey("host").empty());  // wrong type gives empty
}

TEST(UserDefaults, UnreadableFileIsMovedAsideAndTheStoreStillWorks) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // A valid file to cut in half for the truncated case; its key "a" is the one looked up after
  // loading.
  std::string good = encodePlist(Value(Dictionary{{"a", Value("b")}, {"n", Value(1)}}));
  // A string holding a NUL byte, as such, or as a character reference: libplist would abort on it.
  const std::string nulByte("<plist version=\"1.0\"><dict><key>k</key><string>a\0b</string></dict></plist>", 74);
  // Here the file holds only the characters of the reference, with no NUL byte, so an ordinary
  // literal will do; the case above needs an explicit length of 74 to get past its NUL.
  const std::string nulReference = "<plist version=\"1.0\"><dict><key>k</key><string>a&#x0;b</string></dict></plist>";
  const std::string nulKey = "<plist version=\"1.0\"><dict><key>k&#00;</key><string>ab</string></dict></plist>";
  for (const Case& c : {Case{"garbage", "\x01\x02not a plist at all"},
                        Case{"truncated", good.substr(0, good.size() / 2)}, Case{"empty", ""},
                        Case{"NUL byte", nulByte}, Case{"NUL reference", nulReference}, Case{"NUL in a key", nulKey}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string path = dir.file("prefs.plist");
    { std::ofstream(path, std::ios::binary) << c.bytes; }
    std::vector<std::string> logged;
    // The sink refers to the local `logged`, so it is taken out again before that vector goes;
    // only what the constructor logs is counted.
    setLogSink([&](LogLevel, const std::string&, const std::string& text) { logged.push_back(text); });
    UserDefaults d(path);
    setLogSink(nullptr);
    EXPECT_TRUE(d.objectForKey("a").isNull());
    ASSERT_TRUE(std::filesystem::exists(path + ".corrupt"));
    EXPECT_EQ(*readWholeFile(path + ".corrupt"), c.bytes);  // the old copy is kept
    EXPECT_EQ(logged.size(), 1u);
    d.setObject(Value("fresh"), "a");
    // A second store on the same path shows that the set call wrote a new, readable file where the
    // bad one had been.
    UserDefaults again(path);
    EXPECT_EQ(again.stringForKey("a"), "fresh");
  }
}

TEST(PlistFile, FailedWriteLeavesTheOldFile) {
  TempDir dir;
  std::string path = dir.file("store.plist");
  ASSERT_TRUE(writePlistFile(path, Value(Array{Value(1)})));
  // The folder loses its write permission, the file does not. Overwriting the file in place would
  // still succeed, so the expected failure rests on the write needing a new entry in the folder.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  bool wrote = writePlistFile(path, Value(Array{Value(2)}));
  // Restored before any check, so that a failing one cannot leave behind a folder that TempDir is
  // unable to empty.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
  if (::geteuid() != 0) {
    EXPECT_FALSE(wrote);  // root ignores folder permissions
  }
  auto v = readPlistFile(path);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->array().size(), 1u);
}

// Numbers read from files and answers may be any double: each gives an integer, none is
// undefined (no number gives the fallback, the rest are cut to the integers' range).
TEST(Value, RealNumbersBecomeIntegersWithinRange) {
  using lintel::platform::Value;
  struct Case {
    double real;
    std::int64_t want;
  } cases[] = {
      {42.9, 42},
      {-42.9, -42},
      {1e300, std::numeric_limits<std::int64_t>::max()},
      {-1e300, std::numeric_limits<std::int64_t>::min()},
      {std::numeric_limits<double>::infinity(), std::numeric_limits<std::int64_t>::max()},
      {std::numeric_limits<double>::quiet_NaN(), -7},
  };
  // The fallback -7 differs from the other expected results, so it shows up only where it was
  // really used, for NaN. Fractions are cut towards zero: -42.9 gives -42, not -43.
  for (const auto& c : cases) EXPECT_EQ(Value(c.real).toInteger(-7), c.want) << c.real;
}
