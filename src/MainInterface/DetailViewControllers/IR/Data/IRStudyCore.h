// The learning of infrared keys, without screens: the working key list of a remote, the
// learning of one key (the request, the code's chunks, the 15 s window on the main queue's
// clock, the normalised record) and what each remote type of the learning family needs to know
// of itself (its device type, titles, tags and when a saved device counts as complete).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/queues.h"
#include "platform/value.h"

namespace lintel::ir {

// The key dictionaries of a remote being used or learned: at most one per tag, in ascending
// tag order once a new key has been added.
class IRKeyList {
 public:
  IRKeyList() = default;
  explicit IRKeyList(platform::Array keys) : keys_(std::move(keys)) {}

  const platform::Array& keys() const { return keys_; }
  std::size_t size() const { return keys_.size(); }
  // The dictionary of the key with `tag`, or null.
  const platform::Value* entryWithTag(std::int64_t tag) const;
  // Whether the key has a code (a dictionary with its tag; didTheBtnStudiedWithBtn:).
  bool hasCode(std::int64_t tag) const { return entryWithTag(tag) != nullptr; }
  // Keeps a learned code under `tag` (with the key's name on a custom device): the dictionary of
  // that tag is replaced in its place, or a new one is appended and the list sorted by tag
  // (addOneButtonCMD:).
  void keep(std::int64_t tag, platform::Data code, std::optional<std::string> name = std::nullopt);
  // Appends the record of a custom key not learned yet: {tag, name, irbtnStudied NO}, no code
  // (addOneCustomBtnInfoWithTag:title:).
  void addOneCustomBtnInfoWithTag(std::int64_t tag, const std::string& name);
  // Dictionaries marked learned ("irbtnStudied" YES).
  std::size_t studiedCount() const;

 private:
  platform::Array keys_;
};

// One learning of one key. The owner (a remote screen) supplies what the learning does outside
// itself; everything runs on the main thread, and the window runs on the main queue's clock.
class IRKeyLearning {
 public:
  static constexpr platform::Millis kWindow{15000};

  struct Hooks {
    std::function<void()> begin;  // show the prompt, become the learning delegate, ask the gateway
    std::function<void()> end;    // hide the prompt (which clears the learning delegate)
    std::function<void(const platform::Data& record, std::int32_t count, std::int64_t tag)> succeeded;
    std::function<void()> timedOut;  // "studyOutTime"
    std::function<void()> rejected;  // the code could not be normalised: "studyFailed"
  };

  explicit IRKeyLearning(Hooks hooks) : hooks_(std::move(hooks)) {}
  ~IRKeyLearning();
  IRKeyLearning(const IRKeyLearning&) = delete;
  IRKeyLearning& operator=(const IRKeyLearning&) = delete;

  // startStudy for the key with `tag`.
  void startStudy(std::int64_t tag);
  // A chunk of the learned code (total announced, chunk length, bytes); ignored outside a
  // learning.
  void studySuccessWithDelaultLen(std::int32_t total, std::int32_t nowLen, const platform::Data& data);
  // The end of a learning: at once when the code is complete, else when the window runs out.
  void checkIfStudySuccess();

  bool isLearning() const { return learning_; }
  std::int64_t currentStudyBtnTag() const { return tag_; }
  std::uint64_t getDataLength() const { return count_; }
  // The bytes received, or after a success the normalised record.
  const platform::Data& theIRData() const { return data_; }

 private:
  Hooks hooks_;
  bool learning_ = false;
  bool studySuccess_ = false;
  std::int64_t tag_ = 0;
  std::uint64_t count_ = 0;
  platform::Data data_;
  std::optional<platform::TaskId> timer_;
};

// One key of a remote's table: the property that names it, its tag (the "irbtnTag" of its code;
// 0 for a label), its label (a text key, or the text itself when literal) and its place: a row,
// and a column of the four-column grid or one of the places around the centre.
struct IRRemoteKey {
  static constexpr int kCentre = -1;         // centred on the screen
  static constexpr int kLeftOfCentre = -2;   // one key and one gap left of the centred place
  static constexpr int kRightOfCentre = -3;  // one key and one gap right of it
  const char* property;
  int tag;
  const char* label;
  bool literal;
  int row;
  int column;
  bool isLabel = false;  // a label with a key's frame, no action
};

// The proportions of a member's grid, as fractions of the key area's height H (the screen's
// height less the 64 points of the bars), by mode.
struct IRStudyGrid {
  double keyHeightUse, keyHeightCreate;
  double rowGapUse, rowGapCreate;
  // The column gap is 5 % of the screen's width in the current orientation (else of its
  // shorter side).
  bool columnGapFromWidth = false;
};
// Rows keep at least this many points apart, in a short window too. In create mode, where the
// rows would reach the complete key pinned at the foot, the row keys shrink so that the last
// row ends one row gap above it, for every member.
inline constexpr double kLeastRowGap = 4;

// A member of the learning family.
struct IRStudyMember {
  const char* className;
  std::int64_t deviceType;  // also the type the naming pop-up is given
  const char* useTitleKey;
  const char* createTitleKey;
  std::int64_t firstTag, lastTag;  // the learnable keys
  std::int64_t completeTag;        // 0: none
  // A saved device is complete when the list holds more dictionaries than this (-1: when every
  // dictionary is marked learned).
  int completeAbove;
  std::span<const IRRemoteKey> keys;  // empty: the keys are the user's own
  IRStudyGrid grid;
  const char* fontKey;      // the key whose fitted font every key takes
  const char* savePicture;  // the save button's picture (normal state); null: no save button
  bool saveBorderRed;       // else a clear border
  bool backButtonInCreate;  // the screen's own back button in create mode too
};

// The member for a device type (3 and 5 share the set-top box); null for 0 and unknown types.
const IRStudyMember* studyMemberForType(std::int64_t deviceType);
// Whether a device learned with `keys` is saved as complete (isStudySuccess).
bool isStudyComplete(const IRStudyMember& member, const IRKeyList& keys);

// A key's place in the key area (y from the area's top, below the bars).
struct IRKeyRect {
  double x = 0, y = 0, width = 0, height = 0;
  double bottom() const { return y + height; }
};
// Where `key` lies on a screen W wide whose key area is H high; `shorterSide` is the screen's
// shorter side (the column gap of most members).
IRKeyRect keyFrame(const IRStudyMember& member, const IRRemoteKey& key, bool create, double W, double H,
                   double shorterSide);
// Where `key` lies in a grid W wide of four columns, `columnGap` apart and from the edges, with
// keys `keyHeight` high and rows `rowGap` apart, the first row one gap below the top.
IRKeyRect gridKeyFrame(const IRRemoteKey& key, double W, double columnGap, double keyHeight, double rowGap);
// The complete key (create mode): a key's width and full height, centred, its bottom edge 10
// points above the bottom of the key area.
IRKeyRect completeKeyFrame(const IRStudyMember& member, double W, double H, double shorterSide);
// Key `index` (from 0) of a custom device: five columns and ten rows filling the key area.
IRKeyRect customKeyFrame(std::size_t index, double W, double H);

}  // namespace lintel::ir
