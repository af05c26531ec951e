// The learning of infrared keys, without screens: the working key list of a remote, the
// learning of one key (the request, the code's chunks, the 15 s window on the main queue's
// clock, the normalised record) and what each remote type of the learning family needs to know
// of itself (its device type, titles, tags and when a saved device counts as complete).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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
  // Keeps a learned code under `tag`: the dictionary of that tag is replaced in its place, or a
  // new one is appended and the list sorted by tag (addOneButtonCMD:).
  void keep(std::int64_t tag, platform::Data code);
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
};

// The member for a device type (3 and 5 share the set-top box); null for 0 and unknown types.
const IRStudyMember* studyMemberForType(std::int64_t deviceType);
// Whether a device learned with `keys` is saved as complete (isStudySuccess).
bool isStudyComplete(const IRStudyMember& member, const IRKeyList& keys);

}  // namespace lintel::ir
