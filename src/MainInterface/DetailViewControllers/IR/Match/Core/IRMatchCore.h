// Code-set matching without screens.
//
// A code set of the library is a byte string c[0] .. c[n-1]; key k (1 to K) of it is sent as
// the 10-byte key frame
//   30 00 c[0] c[2k-1] c[2k] c[n-4] c[n-3] c[n-2] c[n-1] sum
// where sum is the low byte of the sum of the nine bytes before it. A brand's candidate list
// is its "data": element 0 the number N of candidates, elements 1 to N code-set indexes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MainInterface/DetailViewControllers/IR/Data/IRGetDataInfo.h"
#include "platform/queues.h"
#include "platform/value.h"

namespace lintel::ir {

using CodeSet = std::vector<std::uint8_t>;
using KeyFrame = std::array<std::uint8_t, 10>;

// The frame of key `k` of `codeSet`, or nothing (logged) when a byte it needs lies outside the
// code set (k below 1, or n below 2k + 1 or below 4).
std::optional<KeyFrame> keyFrame(const CodeSet& codeSet, std::int64_t k);
// Whether the code set gives frames for every key 1 to `keyCount`.
bool givesAllKeyFrames(const CodeSet& codeSet, std::int64_t keyCount);

// The "cmd" bytes of entry `index` of a code-set list, or nothing (logged) when the list has no
// such entry or the entry no "cmd" bytes.
std::optional<CodeSet> codeSetAt(const platform::Array& list, std::int64_t index);

// A brand's candidates ("data").
class CandidateList {
 public:
  CandidateList() = default;
  explicit CandidateList(const platform::Array& data);

  // N: element 0, clamped to 0 .. count("data") - 1.
  std::int64_t count() const { return count_; }
  // The number of elements of "data" less 1 (the titles' total).
  std::int64_t titleTotal() const { return titleTotal_; }
  // The code-set index at position p (1 to N), or nothing.
  std::optional<std::int64_t> indexAt(std::int64_t p) const;
  // Stepping: after N comes 1, before 1 comes N.
  std::int64_t next(std::int64_t p) const { return p + 1 > count_ ? 1 : p + 1; }
  std::int64_t previous(std::int64_t p) const { return p < 2 ? count_ : p - 1; }

 private:
  std::vector<std::int64_t> indexes_;  // positions 1 .. N
  std::int64_t count_ = 0;
  std::int64_t titleTotal_ = -1;
};

// The test key of the matching screens: a tap steps once; held for 0.5 s it starts a repeat
// that steps every 1.5 s (first 2 s after the touch went down) until the touch ends, and the
// release that ends a repeat steps nothing. Everything runs on the main queue's clock.
class HoldToRepeat {
 public:
  static constexpr platform::Millis kHoldCheck{500};
  static constexpr platform::Millis kRepeat{1500};

  explicit HoldToRepeat(std::function<void()> step) : step_(std::move(step)) {}
  ~HoldToRepeat() { stop(); }
  HoldToRepeat(const HoldToRepeat&) = delete;
  HoldToRepeat& operator=(const HoldToRepeat&) = delete;

  // longPressToMatchBtnPressTouchDown:
  void touchDown();
  // tapToMatchBtnClick:
  void touchUpInside();
  // A touch that leaves the key (drag exit) or ends elsewhere (up outside, cancel).
  void touchDragExit();
  void touchDragEnter() { held_ = true; }
  void touchEnded();
  // Stops the hold check and the repeat (stopTimer, and the screen's disappearance).
  void stop();
  bool isRepeating() const { return repeat_.has_value(); }

 private:
  void stopTimer();
  void scheduleRepeat();
  std::function<void()> step_;
  bool held_ = false;
  std::optional<platform::TaskId> check_;
  std::optional<platform::TaskId> repeat_;
};

// The brand list for display: the display-language names ("en" or "ch") in the order of the
// pinyin sort, each followed by every entry of that name in list order; entries without a
// name in that language are left out.
platform::Array sortedBrands(const platform::Array& brands, const std::string& languageKey);
// The models of a brand: the "information" of the first model-index entry whose "en" equals
// the brand's "en" or whose "ch" equals the brand's "ch", sorted by "type" (byte order);
// empty when there is none.
platform::Array modelsOfBrand(const platform::Array& modelIndex, const platform::Value& brand);

// A keyed member of the matching family.
struct IRMatchMember {
  const char* className;
  std::int64_t deviceType;       // the device class's type and the naming pop-up's
  const char* modelTitleKey;     // null: no model path
  const char* brandTitleKey;
  IRGetDataInfo::List (IRGetDataInfo::*codeSets)() const;
  std::int64_t keyCount;         // K: the keys saved, tags 1 to K
  std::int64_t testKey;          // the key whose frame is the test frame
  int rows;                      // rows of the key grid
  bool panelContentsLower;       // help panel contents 64 points lower
};

// The member of a keyed type (1 to 6), or null.
const IRMatchMember* matchMemberForType(std::int64_t deviceType);

}  // namespace lintel::ir
