/*
 * Holds the matching logic that needs no screen: it builds the 10-byte frame of a key from a code
 * set, reads candidates and code sets out of lists, repeats a step while a button is held, orders
 * brands and models, and finds the match data of a device type. Lookups that fail answer with an
 * empty optional, an empty list or a null pointer, so callers test the result before they use it.
 */
#include "MainInterface/DetailViewControllers/IR/Match/Core/IRMatchCore.h"

#include <algorithm>
#include <map>

#include "Common/Helpers/pinyin.h"
#include "Common/Helpers/unicode_text.h"
#include "platform/log.h"

namespace lintel::ir {

namespace {

constexpr const char* kTag = "irmatch";

// The test for 4 bytes covers the last four that a frame takes and keeps n - 1 from wrapping at 0.
// Nine bytes allow keys 1 to 4, as key 4 reads c[8].
bool frameFits(std::size_t n, std::int64_t k) {
  // Key k reads c[2k]: compared without doubling k, so that no key number overflows.
  return k >= 1 && n >= 4 && static_cast<std::uint64_t>(k) <= (n - 1) / 2;
}

}  // namespace

std::optional<KeyFrame> keyFrame(const CodeSet& c, std::int64_t k) {
  if (!frameFits(c.size(), k)) {
    LINTEL_LOGW(kTag, "key %lld needs bytes beyond the code set of %zu bytes: no frame", static_cast<long long>(k),
                c.size());
    return std::nullopt;
  }
  const std::size_t n = c.size();
  const auto i = static_cast<std::size_t>(k);
  // The key's own pair stands between the set's first byte and its last four. For the bytes 1 to 7
  // and key 1 the frame is 30 00 01 02 03 04 05 06 07, and the sum 48 + 28 = 76 makes the last
  // byte 4C.
  KeyFrame f{0x30, 0x00, c[0], c[2 * i - 1], c[2 * i], c[n - 4], c[n - 3], c[n - 2], c[n - 1], 0};
  unsigned sum = 0;
  for (std::size_t b = 0; b < 9; ++b) sum += f[b];
  f[9] = static_cast<std::uint8_t>(sum & 0xFF);
  return f;
}

bool givesAllKeyFrames(const CodeSet& codeSet, std::int64_t keyCount) {
  // Testing the highest key is enough, since lower ones read earlier bytes. Without keys the
  // answer is true even for an empty set.
  return keyCount < 1 || frameFits(codeSet.size(), keyCount);
}

std::optional<CodeSet> codeSetAt(const platform::Array& list, std::int64_t index) {
  if (index < 0 || static_cast<std::uint64_t>(index) >= list.size()) {
    LINTEL_LOGW(kTag, "code set %lld lies beyond the list of %zu: skipped", static_cast<long long>(index), list.size());
    return std::nullopt;
  }
  const platform::Value& cmd = list[static_cast<std::size_t>(index)]["cmd"];
  if (!cmd.isData()) {
    LINTEL_LOGW(kTag, "code set %lld has no bytes: skipped", static_cast<long long>(index));
    return std::nullopt;
  }
  return cmd.data();
}

// Entry 0 is the announced count, the rest are the candidates. [5, 11, 12, 13] announces 5 but
// lists 3, so count_ becomes 3. Empty data returns before the clamp, whose upper bound of -1 would
// lie below its lower one.
CandidateList::CandidateList(const platform::Array& data) {
  titleTotal_ = static_cast<std::int64_t>(data.size()) - 1;
  if (data.empty()) return;
  const std::int64_t n = data[0].toInteger(0);
  count_ = std::clamp<std::int64_t>(n, 0, titleTotal_);
  if (count_ != n) LINTEL_LOGW(kTag, "a brand announces %lld candidates and lists %lld", static_cast<long long>(n),
                               static_cast<long long>(titleTotal_));
  for (std::int64_t p = 1; p <= count_; ++p) indexes_.push_back(data[static_cast<std::size_t>(p)].toInteger(-1));
}

std::optional<std::int64_t> CandidateList::indexAt(std::int64_t p) const {
  // Positions count from 1, so p = 1 reads indexes_[0].
  if (p < 1 || p > count_) return std::nullopt;
  return indexes_[static_cast<std::size_t>(p - 1)];
}

// --- hold to repeat ------------------------------------------------------------------------------

void HoldToRepeat::touchDown() {
  // Clears what an earlier press left, so that two timers do not run side by side. The queued
  // blocks hold a bare this and must be cancelled before the object goes.
  stop();
  held_ = true;
  check_ = platform::mainQueue().postAfter(kHoldCheck, [this] {
    check_.reset();
    if (held_) scheduleRepeat();
  });
}

void HoldToRepeat::scheduleRepeat() {
  if (repeat_) platform::mainQueue().cancel(*repeat_);
  repeat_ = platform::mainQueue().postAfter(kRepeat, [this] {
    repeat_.reset();
    scheduleRepeat();  // the next turn first: the step may stop the repeat
    if (step_) step_();
  });
}

// A tap released before the hold check gets its one step here; a repeat already under way is
// stopped without a further step.
void HoldToRepeat::touchUpInside() {
  held_ = false;
  if (check_) {
    platform::mainQueue().cancel(*check_);
    check_.reset();
  }
  if (repeat_) {
    stopTimer();
    return;
  }
  if (step_) step_();
}

void HoldToRepeat::touchDragExit() {
  // A pending check is left in the queue; it finds held_ false and starts no repeat.
  held_ = false;
  stopTimer();
}

void HoldToRepeat::touchEnded() {
  held_ = false;
  stop();
}

void HoldToRepeat::stopTimer() {
  if (repeat_) platform::mainQueue().cancel(*repeat_);
  repeat_.reset();
}

void HoldToRepeat::stop() {
  if (check_) platform::mainQueue().cancel(*check_);
  check_.reset();
  stopTimer();
}

// --- brands and models ---------------------------------------------------------------------------

platform::Array sortedBrands(const platform::Array& brands, const std::string& languageKey) {
  // Each name once, with its entries in list order.
  std::map<std::string, std::vector<const platform::Value*>> entries;
  // Keeps pointers into brands until the copy at the end. Entries without a string name are left
  // out.
  for (const auto& b : brands) {
    const platform::Value& name = b[languageKey];
    if (name.isString()) entries[name.string()].push_back(&b);
  }
  std::vector<std::u16string> names;
  names.reserve(entries.size());
  for (const auto& [name, _] : entries) names.push_back(helpers::utf16(name));
  platform::Array out;
  out.reserve(brands.size());
  // Each name is sorted once and brings all its entries, so B, A, B comes out as A and then both
  // Bs in list order.
  for (const auto& name : NSArrayExtension::sortArrayByLettersAndPinyin(names)) {
    const auto found = entries.find(helpers::utf8(name));
    if (found == entries.end()) continue;
    for (const platform::Value* b : found->second) out.push_back(*b);
  }
  return out;
}

platform::Array modelsOfBrand(const platform::Array& modelIndex, const platform::Value& brand) {
  auto same = [&](const platform::Value& entry, const char* key) {
    return entry[key].isString() && brand[key].isString() && entry[key].string() == brand[key].string();
  };
  for (const auto& entry : modelIndex) {
    // Either name is enough, but a missing one does not match, as same wants strings on both
    // sides. The first matching entry decides.
    if (!same(entry, "en") && !same(entry, "ch")) continue;
    platform::Array models = entry["information"].array();
    // Sorts a copy, so the index keeps its order. Types compare as text: "10" comes before "9".
    std::stable_sort(models.begin(), models.end(), [](const platform::Value& a, const platform::Value& b) {
      return a["type"].toString() < b["type"].toString();
    });
    return models;
  }
  return {};
}

// --- the members ---------------------------------------------------------------------------------

const IRMatchMember* matchMemberForType(std::int64_t deviceType) {
  static const IRMatchMember kMembers[] = {
      {"IRMatchDvdViewController", 1, "matchDvd", "matchSmartDvd", &IRGetDataInfo::getBasicDVD, 19, 17, 7, false},
      {"IRMatchFanViewController", 2, nullptr, "matchSmartFan", &IRGetDataInfo::getBasicFan, 22, 1, 6, true},
      {"IRMatchIPSetViewController", 3, "matchIps", "matchSmartIps", &IRGetDataInfo::getBasicSetTopBox, 23, 19, 8,
       false},
      {"IRMatchProViewController", 4, nullptr, "matchSmartPro", &IRGetDataInfo::getBasicProjector, 22, 2, 8, true},
      {"IRMatchSetViewController", 5, nullptr, "matchSmartSet", &IRGetDataInfo::getBasicSetTopBox, 23, 19, 8, true},
      {"IRMatchTelViewController", 6, "matchTel", "matchSmartTel", &IRGetDataInfo::getBasicTelevision, 25, 5, 8,
       false},
  };
  // The table is static, so the returned pointer stays valid. Types outside 1 to 6 give null.
  for (const auto& m : kMembers)
    if (m.deviceType == deviceType) return &m;
  return nullptr;
}

}  // namespace lintel::ir
