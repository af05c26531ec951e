/*
 * Keeps readable copies of the infrared code library in the documents folder and reads lists from
 * them. The first call of defaultObject constructs the shared object, which compares the entry
 * count of each copy with a fixed table and, at the first mismatch, deletes the copies and unpacks
 * them again from the bundle. Later calls test only that the files exist. The getters all go
 * through readList, which yields no value when a copy can't be used as a list.
 */
#include "MainInterface/DetailViewControllers/IR/Data/IRGetDataInfo.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "MainInterface/DetailViewControllers/IR/Data/MyDES.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "platform/plist_file.h"

namespace fs = std::filesystem;
namespace pf = lintel::platform;

namespace {

constexpr const char* kTag = "irlib";

// Cuts at the first dot, so "BasicDvd.plist" gives "BasicDvd": the name of the enciphered source
// in the bundle, and the form readList takes before pathOfSource puts ".plist" back. A name
// without a dot is returned whole.
std::string baseName(const std::string& fileName) { return fileName.substr(0, fileName.find('.')); }

std::string documentsPath(const std::string& fileName) {
  return (fs::path(pf::documentsDirectory()) / fileName).string();
}

// Writes a copy whole under a temporary name and renames it into place, so that a reader never
// sees half a file. Unlike the stores, the copies are not flushed to the disk one by one: they
// can always be made again from the bundle, and a copy lost in a crash fails the next launch's
// check, which unpacks the library again. That keeps an unpacking at a few milliseconds.
bool writeCopy(const std::string& path, const std::string& text) {
  // The process id keeps two processes from writing to the same temporary file. It lies in the
  // target's own folder, so the rename stays within one file system.
  std::string tmp = path + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing before the test brings out errors that appear only when buffered bytes are flushed.
    // A failed open or write also leaves the stream in a failed state, so the one test covers all
    // three.
    out.close();
    if (!out) {
      std::error_code ec;
      fs::remove(tmp, ec);
      LINTEL_LOGE(kTag, "cannot write %s", tmp.c_str());
      return false;
    }
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    fs::remove(tmp, ec);
    LINTEL_LOGE(kTag, "cannot rename %s over %s", tmp.c_str(), path.c_str());
    return false;
  }
  return true;
}

}  // namespace

// The position in this list is the key that ties a file to its count in expectedCounts and to the
// index list in the constructor. Adding, removing or moving a name means changing all three
// together.
const std::vector<std::string>& IRGetDataInfo::thePlistNameArray() {
  static const std::vector<std::string> names = {
      "BasicAirCondition.plist", "BasicDvd.plist",      "BasicFan.plist",      "BasicIPTV.plist",
      "BasicProjector.plist",    "BasicSetTopBox.plist", "BasicTelevision.plist", "SMLAirCondition.plist",
      "SMLDVD.plist",            "SMLFan.plist",        "SMLIpTVSetBox.plist", "SMLProjector.plist",
      "SMLSetTopBox.plist",      "SMLTelevision.plist", "AirCondition.plist",  "DVD.plist",
      "IPset.plist",             "Television.plist"};
  return names;
}

// Entry counts by position in thePlistNameArray: position 14, AirCondition.plist, must hold 30
// entries. When a library list changes length, its number has to change too, or every launch will
// discard the copies and unpack again.
const std::vector<std::size_t>& IRGetDataInfo::expectedCounts() {
  static const std::vector<std::size_t> counts = {860, 2867, 151, 65,  112, 5451, 11056, 177, 447,
                                                  68,  80,   102, 879, 809, 30,   16,    12,  32};
  return counts;
}

IRGetDataInfo& IRGetDataInfo::defaultObject() {
  static IRGetDataInfo* shared = new IRGetDataInfo();
  // Runs on every call, so copies deleted while the app is running are restored at the next
  // access. On the first call it comes after the constructor's check and any unpacking done there.
  if (!isExist()) shared->createFileInLocal();
  return *shared;
}

bool IRGetDataInfo::isExist() {
  std::error_code ec;
  for (const auto& name : thePlistNameArray()) {
    // An error while looking counts as missing, since the error form of exists returns false
    // instead of throwing.
    if (!fs::exists(documentsPath(name), ec)) return false;
  }
  return true;
}

IRGetDataInfo::IRGetDataInfo() {
  // The order of the check: model lists, brand lists, code sets.
  static const std::vector<std::size_t> order = {14, 15, 16, 17, 7, 8, 9, 10, 11, 12, 13, 0, 1, 2, 3, 4, 5, 6};
  const auto& names = thePlistNameArray();
  const auto& counts = expectedCounts();
  for (std::size_t i : order) {
    List list = readList(baseName(names[i]));
    // A missing or unreadable list counts as 0, which no expected count equals, so it always leads
    // to unpacking.
    std::size_t n = list ? list->size() : 0;
    if (n != counts[i]) {
      LINTEL_LOGI(kTag, "%s holds %zu entries where %zu are expected: unpacking the library again",
                  names[i].c_str(), n, counts[i]);
      cleanUp();
      // One mismatch is enough, because cleanUp replaces the whole set. The new copies aren't
      // counted until the object is constructed again in another launch.
      return;
    }
  }
}

void IRGetDataInfo::cleanUp() {
  for (const auto& name : thePlistNameArray()) {
    std::string path = documentsPath(name);
    std::error_code ec;
    if (!fs::exists(path, ec)) continue;
    // remove returns false without an error when the file has already gone, so only a real failure
    // stops the loop. Stopping skips the unpacking below and leaves the earlier files deleted.
    if (!fs::remove(path, ec) && ec) {
      LINTEL_LOGE(kTag, "clean up failed with error:%s", ec.message().c_str());
      return;
    }
  }
  LINTEL_LOGI(kTag, "clean up success");
  createFileInLocal();
}

void IRGetDataInfo::createFileInLocal() {
  std::string bundle = pf::resourcePath(lintel::ir::kIRLibraryBundle);
  if (bundle.empty()) LINTEL_LOGE(kTag, "\n____ERR:no bundle 'IRDataBundle' have found in mainBundle____\n");
  int written = 0;
  for (const auto& name : thePlistNameArray()) {
    std::string target = documentsPath(name);
    // Stays empty when the bundle or the source can't be read, and an empty copy is then written.
    // That satisfies isExist, but the next launch's count check rejects it. A source that doesn't
    // decipher is skipped instead and gets no new copy.
    std::string text;
    if (!bundle.empty()) {
      if (auto source = pf::readWholeFile((fs::path(bundle) / baseName(name)).string())) {
        auto plain = MyDES::decryptWithText(*source, lintel::ir::kIRLibraryKey);
        if (!plain) {
          // No copy: the next check finds it missing and unpacks again.
          LINTEL_LOGE(kTag, "%s of the library does not decipher; no copy written", name.c_str());
          continue;
        }
        text = std::move(*plain);
      }
    }
    if (writeCopy(target, text)) ++written;
  }
  LINTEL_LOGI(kTag, "unpacked %d infrared library files", written);
}

// Returns the path even when the file is missing; the warning is the only difference, and readList
// then reports no list.
std::string IRGetDataInfo::pathOfSource(const std::string& name) const {
  std::string path = documentsPath(name + ".plist");
  std::error_code ec;
  if (!fs::exists(path, ec)) LINTEL_LOGW(kTag, "未发现红外文件");
  return path;
}

IRGetDataInfo::List IRGetDataInfo::readList(const std::string& name) const {
  std::string path = pathOfSource(name);
  // A damaged file is moved aside (the next unpack writes it again) and reads as none.
  auto value = pf::loadPlistStore(path);
  // A file that loads but whose top level isn't an array is treated like one that can't be loaded.
  if (!value || !value->isArray()) return std::nullopt;
  return value->array();
}

// The names passed by these getters must match the stems in thePlistNameArray exactly, including
// irregular ones such as "BasicIPTV" and "SMLIpTVSetBox". Nothing here keeps a list between calls,
// so a caller that needs one repeatedly should hold on to it.
IRGetDataInfo::List IRGetDataInfo::getBasicAirCondition() const { return readList("BasicAirCondition"); }
IRGetDataInfo::List IRGetDataInfo::getBasicDVD() const { return readList("BasicDvd"); }
IRGetDataInfo::List IRGetDataInfo::getBasicFan() const { return readList("BasicFan"); }
IRGetDataInfo::List IRGetDataInfo::getBasicIPSetTopBox() const { return readList("BasicIPTV"); }
IRGetDataInfo::List IRGetDataInfo::getBasicProjector() const { return readList("BasicProjector"); }
IRGetDataInfo::List IRGetDataInfo::getBasicSetTopBox() const { return readList("BasicSetTopBox"); }
IRGetDataInfo::List IRGetDataInfo::getBasicTelevision() const { return readList("BasicTelevision"); }
IRGetDataInfo::List IRGetDataInfo::getSmartLibAirCondition() const { return readList("SMLAirCondition"); }
IRGetDataInfo::List IRGetDataInfo::getSmartLibDVD() const { return readList("SMLDVD"); }
IRGetDataInfo::List IRGetDataInfo::getSmartLibFan() const { return readList("SMLFan"); }
IRGetDataInfo::List IRGetDataInfo::getSmartLibIPSetTopBox() const { return readList("SMLIpTVSetBox"); }
IRGetDataInfo::List IRGetDataInfo::getSmartLibProjector() const { return readList("SMLProjector"); }
IRGetDataInfo::List IRGetDataInfo::getSmartLibSetTopBox() const { return readList("SMLSetTopBox"); }
IRGetDataInfo::List IRGetDataInfo::getSmartLibTelevision() const { return readList("SMLTelevision"); }
IRGetDataInfo::List IRGetDataInfo::getAirConditionIndexArray() const { return readList("AirCondition"); }
IRGetDataInfo::List IRGetDataInfo::getDVDIndexArray() const { return readList("DVD"); }
IRGetDataInfo::List IRGetDataInfo::getIPSetTopBoxIndexArray() const { return readList("IPset"); }
IRGetDataInfo::List IRGetDataInfo::getTelevisionIndexArray() const { return readList("Television"); }
