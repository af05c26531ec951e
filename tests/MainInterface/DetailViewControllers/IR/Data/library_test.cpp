/*
 * Checks the DES text cipher and the infrared library loader built on it. Bundled files are
 * enciphered property lists; constructing an IRGetDataInfo compares the copies in the documents
 * folder with the expected list sizes, unpacks the whole bundle again if one is off, and its
 * getters then serve the copies. The fixture points both folders at temporary ones through
 * environment variables, so a test must prepare its bundle before it makes a loader. Captured log
 * lines show whether an unpacking took place, and tests clear them between launches to count one
 * launch at a time.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "MainInterface/DetailViewControllers/IR/Data/IRGetDataInfo.h"
#include "MainInterface/DetailViewControllers/IR/Data/MyDES.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "platform/plist_file.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
namespace pf = lintel::platform;
using lintel::testing::TempDir;

namespace {

// Longer than the eight bytes that count, so each use also covers the cutting of the key. The
// built bundle must be enciphered under the same first eight bytes.
constexpr const char* kKey = "vortexmintkey";

// Turns a list's name into its bundle file's name by cutting at the first dot: "DVD.plist" gives
// "DVD". Without a dot, find returns npos and the name comes back whole.
std::string baseName(const std::string& file) { return file.substr(0, file.find('.')); }

}  // namespace

TEST(MyDES, MatchesTheStandardCipher) {
  // Computed with the OpenSSL command line (des-cbc, key "vortexmi", IV "90613572").
  EXPECT_EQ(MyDES::encryptWithText("<array/>", kKey), "MFKL3B8Q7smOHUOpLgDLiw==");
  // Padding is added even to an empty text, so the result is one eight-byte block, or 12 base64
  // characters. For the same reason the eight bytes of "<array/>" above become 16 bytes, or 24
  // characters.
  EXPECT_EQ(MyDES::encryptWithText("", kKey), "2wvm4yII8G8=");
  EXPECT_EQ(MyDES::decryptWithText("MFKL3B8Q7smOHUOpLgDLiw==", kKey), "<array/>");
  EXPECT_EQ(MyDES::decryptWithText("2wvm4yII8G8=", kKey), "");
  // Only the first eight bytes of the key string count.
  EXPECT_EQ(MyDES::encryptWithText("<array/>", "vortexmi"), "MFKL3B8Q7smOHUOpLgDLiw==");
}

// No ciphertext at all differs from the enciphered empty text, which is one block of padding. It
// must give a present but empty string, not the missing value that stands for failure.
TEST(MyDES, DecryptingAnEmptyTextGivesAnEmptyText) {
  auto plain = MyDES::decryptWithText("", kKey);
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, "");
}

// The text gains three bytes when n is a multiple of 3 and one byte otherwise, so its lengths run
// 0, 3, 4, 5, 8, 9, 10, 13, 14, 15. These ten already leave every remainder modulo the eight-byte
// block, and thus need every padding size.
TEST(MyDES, RoundTripsUtf8TextOfEveryLength) {
  std::string text;
  for (int n = 0; n < 40; ++n) {
    auto cipher = MyDES::encryptWithText(text, kKey);
    ASSERT_TRUE(cipher);
    EXPECT_EQ(MyDES::decryptWithText(*cipher, kKey), text);
    text += n % 3 ? "a" : "空";
  }
}

// Failure is reported as an absent value. EXPECT_FALSE looks at presence only, so a present but
// empty string would fail these checks.
TEST(MyDES, BadInputGivesNothing) {
  auto good = *MyDES::encryptWithText("<array/>", kKey);
  const std::pair<std::string, std::string> cases[] = {
      {"not base64 !", kKey},                        // malformed base64
      {"MFKL3B8Q", kKey},                            // not whole blocks
      {good, "vortexmX"},                            // wrong key: the padding does not check
      {good, "short"},                               // key string under eight bytes
      {*MyDES::encryptWithText("\xff\xfe", kKey), kKey},  // deciphers, but not UTF-8
  };
  for (const auto& [text, key] : cases) EXPECT_FALSE(MyDES::decryptWithText(text, key)) << text << " " << key;
  EXPECT_FALSE(MyDES::encryptWithText("x", "short"));
  EXPECT_FALSE(MyDES::encrypt("x", 2, kKey));
}

// Compares the build's enciphered files with their sources byte for byte, so a bundle left over
// from older sources fails here. Sources keep their extension, bundled files have none.
TEST(IRLibraryBundle, BuildEnciphersTheSampleSource) {
  for (const auto& name : IRGetDataInfo::thePlistNameArray()) {
    SCOPED_TRACE(name);
    auto source = pf::readWholeFile(std::string(LINTEL_IR_LIBRARY_SOURCE) + "/" + name);
    auto bundled = pf::readWholeFile(std::string(LINTEL_IR_LIBRARY_BUNDLE) + "/" + baseName(name));
    ASSERT_TRUE(source);
    ASSERT_TRUE(bundled);
    EXPECT_EQ(MyDES::decryptWithText(*bundled, kKey), *source);
  }
}

// Each test runs with its own home (documents folder) and, where it says so, its own bundle.
class IRLibrary : public ::testing::Test {
 protected:
  // Clearing LINTEL_RESOURCES keeps a value inherited from the shell from choosing the bundle;
  // only useBundle sets it again.
  void SetUp() override {
    ::setenv("LINTEL_HOME", home_.path().c_str(), 1);
    ::unsetenv("LINTEL_RESOURCES");
    // Has to be read before the next line changes it, since TearDown restores this value.
    threshold_ = pf::logThreshold();
    pf::setLogThreshold(pf::LogLevel::Info);  // the tests read the loader's lines
    pf::setLogSink([this](pf::LogLevel, const std::string& tag, const std::string& text) {
      if (tag == "irlib") lines_.push_back(text);
    });
  }
  // The sink captures this, so it must go before the fixture is destroyed; a later log line would
  // otherwise write into a dead lines_.
  void TearDown() override {
    pf::setLogSink(nullptr);
    pf::setLogThreshold(threshold_);
    ::unsetenv("LINTEL_HOME");
    ::unsetenv("LINTEL_RESOURCES");
  }

  // Counts the lines that contain the needle, not its occurrences, so a line that repeats it
  // counts once.
  int logged(const std::string& needle) const {
    int n = 0;
    for (const auto& l : lines_) n += l.find(needle) != std::string::npos;
    return n;
  }
  std::string copy(const std::string& name) const { return (fs::path(pf::documentsDirectory()) / name).string(); }

  // A bundle in its own resources folder whose lists have the expected sizes, except where
  // `counts` says otherwise; `raw` replaces a file's enciphered text.
  void useBundle(const std::map<std::string, std::size_t>& counts = {},
                 const std::map<std::string, std::string>& raw = {}) {
    fs::path bundle = fs::path(resources_.path()) / lintel::ir::kIRLibraryBundle;
    fs::create_directories(bundle);
    const auto& names = IRGetDataInfo::thePlistNameArray();
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::string base = baseName(names[i]);
      std::string text;
      // A raw text wins over a count for the same file. Both maps are keyed by base name, as in
      // "DVD"; a key that matches no file is ignored and leaves the default list in place.
      if (auto r = raw.find(base); r != raw.end()) {
        text = r->second;
      } else {
        auto c = counts.find(base);
        // expectedCounts runs parallel to thePlistNameArray, so index i must mean the same file in
        // both.
        std::size_t n = c != counts.end() ? c->second : IRGetDataInfo::expectedCounts()[i];
        // All entries are the same small dictionary with only a "cmd" key, because the loader's
        // check is about the number of entries.
        pf::Array list(n, pf::Value(pf::Dictionary{{"cmd", pf::Value(pf::Data{0x01})}}));
        text = *MyDES::encryptWithText(pf::encodePlist(pf::Value(std::move(list))), kKey);
      }
      ASSERT_TRUE(pf::writeFileAtomically((bundle / base).string(), text));
    }
    ::setenv("LINTEL_RESOURCES", resources_.path().c_str(), 1);
  }

  TempDir home_, resources_;
  std::vector<std::string> lines_;
  pf::LogLevel threshold_ = pf::LogLevel::Info;
};

TEST_F(IRLibrary, FirstLaunchUnpacksTheBuiltSampleAndServesIt) {
  ASSERT_FALSE(IRGetDataInfo::isExist());
  IRGetDataInfo loader;
  // True even though the sample's lists are shorter than the expected counts, so isExist does not
  // vouch for sizes.
  EXPECT_TRUE(IRGetDataInfo::isExist());
  EXPECT_EQ(logged("where"), 1);  // the first list found short (none at all)
  EXPECT_EQ(logged("clean up success"), 1);
  EXPECT_EQ(logged("unpacked 18 infrared library files"), 1);

  // Every getter serves its sample list as written in the source.
  using Getter = IRGetDataInfo::List (IRGetDataInfo::*)() const;
  // The file names do not follow from the getter names, as with BasicIPTV and getBasicIPSetTopBox,
  // so each pairing is spelled out. A new library file needs a row here as well as a new total in
  // the log checks.
  const std::pair<const char*, Getter> getters[] = {
      {"BasicAirCondition", &IRGetDataInfo::getBasicAirCondition},
      {"BasicDvd", &IRGetDataInfo::getBasicDVD},
      {"BasicFan", &IRGetDataInfo::getBasicFan},
      {"BasicIPTV", &IRGetDataInfo::getBasicIPSetTopBox},
      {"BasicProjector", &IRGetDataInfo::getBasicProjector},
      {"BasicSetTopBox", &IRGetDataInfo::getBasicSetTopBox},
      {"BasicTelevision", &IRGetDataInfo::getBasicTelevision},
      {"SMLAirCondition", &IRGetDataInfo::getSmartLibAirCondition},
      {"SMLDVD", &IRGetDataInfo::getSmartLibDVD},
      {"SMLFan", &IRGetDataInfo::getSmartLibFan},
      {"SMLIpTVSetBox", &IRGetDataInfo::getSmartLibIPSetTopBox},
      {"SMLProjector", &IRGetDataInfo::getSmartLibProjector},
      {"SMLSetTopBox", &IRGetDataInfo::getSmartLibSetTopBox},
      {"SMLTelevision", &IRGetDataInfo::getSmartLibTelevision},
      {"AirCondition", &IRGetDataInfo::getAirConditionIndexArray},
      {"DVD", &IRGetDataInfo::getDVDIndexArray},
      {"IPset", &IRGetDataInfo::getIPSetTopBoxIndexArray},
      {"Television", &IRGetDataInfo::getTelevisionIndexArray},
  };
  for (const auto& [name, getter] : getters) {
    SCOPED_TRACE(name);
    auto source = pf::readPlistFile(std::string(LINTEL_IR_LIBRARY_SOURCE) + "/" + name + ".plist");
    ASSERT_TRUE(source);
    auto list = (loader.*getter)();
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->empty());
    EXPECT_EQ(pf::Value(*list), *source);
  }
  auto brands = loader.getSmartLibTelevision();
  EXPECT_EQ((*brands)[0]["en"].string(), "Sample Orchid");
  EXPECT_TRUE((*brands)[0]["data"].isArray());

  // The sample is smaller than a real library: the next launch unpacks it again, logged once.
  lines_.clear();
  IRGetDataInfo next;
  EXPECT_EQ(logged("where"), 1);
  EXPECT_EQ(logged("unpacked 18 infrared library files"), 1);
  EXPECT_TRUE(next.getBasicFan());
}

TEST_F(IRLibrary, LibraryOfTheExpectedSizesIsUnpackedOnceAndRepairedWhenACopyGoes) {
  useBundle();
  { IRGetDataInfo first; }
  EXPECT_EQ(logged("unpacked 18"), 1);
  EXPECT_TRUE(IRGetDataInfo::isExist());

  lines_.clear();
  IRGetDataInfo second;  // every list has its size: nothing is rewritten
  EXPECT_EQ(logged("unpacked"), 0);
  EXPECT_EQ(logged("clean up"), 0);
  EXPECT_EQ(second.getBasicTelevision()->size(), 11056u);

  IRGetDataInfo& shared = IRGetDataInfo::defaultObject();
  EXPECT_EQ(&shared, &IRGetDataInfo::defaultObject());
  EXPECT_EQ(logged("unpacked"), 0);

  // One copy deleted and another spoiled: the next call unpacks all of them.
  fs::remove(copy("SMLFan.plist"));
  ASSERT_TRUE(pf::writeFileAtomically(copy("DVD.plist"), "spoiled"));
  EXPECT_FALSE(IRGetDataInfo::isExist());
  // Called for its effect alone: defaultObject checks the copies on each call and repairs them.
  // The reference taken earlier then serves the repaired lists.
  IRGetDataInfo::defaultObject();
  EXPECT_EQ(logged("unpacked 18"), 1);
  EXPECT_TRUE(IRGetDataInfo::isExist());
  EXPECT_EQ(shared.getDVDIndexArray()->size(), 16u);
  EXPECT_EQ(shared.getSmartLibFan()->size(), 68u);
}

TEST_F(IRLibrary, ListOfTheWrongSizeRebuildsEveryLaunchAndIsServedAsItIs) {
  // One entry short of 11056 in the bundle itself, so unpacking cannot cure the mismatch and the
  // next launch finds it again.
  useBundle({{"BasicTelevision", 11055}});
  { IRGetDataInfo first; }
  // A copy changed behind the loader's back, keeping its size: only the rebuild restores it.
  pf::Array other(16, pf::Value(pf::Dictionary{{"type", "other"}}));
  // DVD is expected to hold 16 entries and this list has 16, so the size check cannot notice the
  // swap.
  ASSERT_TRUE(pf::writePlistFile(copy("DVD.plist"), pf::Value(other)));
  lines_.clear();
  IRGetDataInfo second;
  EXPECT_EQ(logged("BasicTelevision.plist holds 11055 entries where 11056 are expected"), 1);
  EXPECT_EQ(logged("clean up success"), 1);
  EXPECT_EQ(logged("unpacked 18"), 1);
  // Bundle entries have only "cmd", so "type" reads as null; "other" here would mean the altered
  // copy had survived.
  EXPECT_EQ((*second.getDVDIndexArray())[0]["type"], pf::Value());  // rewritten with the others
  EXPECT_EQ(second.getBasicTelevision()->size(), 11055u);
}

TEST_F(IRLibrary, FilesThatDoNotDecipherLeaveNoCopyAndMissingOnesAnEmptyCopy) {
  useBundle({}, {{"DVD", "not the library !"}});
  // Done after useBundle, which writes every file.
  fs::remove(fs::path(resources_.path()) / lintel::ir::kIRLibraryBundle / "IPset");
  IRGetDataInfo loader;
  EXPECT_EQ(logged("DVD.plist of the library does not decipher"), 1);
  // Cleared so that the message counted below can only come from the getter call, not from the
  // unpacking.
  lines_.clear();
  EXPECT_FALSE(fs::exists(copy("DVD.plist")));
  EXPECT_FALSE(loader.getDVDIndexArray());
  EXPECT_EQ(logged("未发现红外文件"), 1);
  EXPECT_TRUE(fs::exists(copy("IPset.plist")));
  EXPECT_EQ(*pf::readWholeFile(copy("IPset.plist")), "");
  EXPECT_FALSE(loader.getIPSetTopBoxIndexArray());
  // One bad file does not stop the others from being unpacked and served.
  EXPECT_EQ(loader.getBasicDVD()->size(), 2867u);
  EXPECT_FALSE(IRGetDataInfo::isExist());
}
