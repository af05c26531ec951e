/*
 * Keeps a remote's key dictionaries in order and runs the learning of one key from request to
 * result. startStudy opens the window, the chunks gather in data_, and either the chunk that
 * completes the code or the timer leads to checkIfStudySuccess, which closes the learning and
 * picks one outcome hook. The succeeded hook hands the record out; nothing here puts it into a key
 * list.
 */
#include "MainInterface/DetailViewControllers/IR/Data/IRStudyCore.h"

#include <algorithm>
#include <array>

#include "MainInterface/DetailViewControllers/IR/Data/IRDataConvert.h"
#include "platform/log.h"

namespace lintel::ir {

using platform::Value;

const Value* IRKeyList::entryWithTag(std::int64_t tag) const {
  for (const Value& v : keys_)
    if (v.isDictionary() && v["irbtnTag"].toInteger(-1) == tag) return &v;
  return nullptr;
}

// The whole dictionary is replaced, so a custom key that is learned again loses its name unless
// the caller passes it once more.
void IRKeyList::keep(std::int64_t tag, platform::Data code, std::optional<std::string> name) {
  platform::Dictionary d{
      {"irbtnTag", Value(tag)}, {"irbtnCMDData", Value(std::move(code))}, {"irbtnStudied", Value(true)}};
  if (name) d.emplace("irbtnName", Value(std::move(*name)));
  Value entry(std::move(d));
  for (Value& v : keys_) {
    if (v.isDictionary() && v["irbtnTag"].toInteger(-1) == tag) {
      v = std::move(entry);
      return;
    }
  }
  keys_.push_back(std::move(entry));
  std::stable_sort(keys_.begin(), keys_.end(), [](const Value& a, const Value& b) {
    return a["irbtnTag"].toInteger(0) < b["irbtnTag"].toInteger(0);
  });
}

void IRKeyList::addOneCustomBtnInfoWithTag(std::int64_t tag, const std::string& name) {
  keys_.push_back(Value(platform::Dictionary{
      {"irbtnTag", Value(tag)}, {"irbtnName", Value(name)}, {"irbtnStudied", Value(false)}}));
}

std::size_t IRKeyList::studiedCount() const {
  return std::size_t(std::count_if(keys_.begin(), keys_.end(),
                                   [](const Value& v) { return v.isDictionary() && v["irbtnStudied"].toBool(); }));
}

// --- one learning --------------------------------------------------------------------------------

IRKeyLearning::~IRKeyLearning() {
  if (timer_) platform::mainQueue().cancel(*timer_);
}

void IRKeyLearning::startStudy(std::int64_t tag) {
  if (timer_) platform::mainQueue().cancel(*timer_);
  studySuccess_ = false;
  count_ = 0;
  tag_ = tag;
  learning_ = true;
  if (hooks_.begin) hooks_.begin();
  timer_ = platform::mainQueue().postAfter(kWindow, [this] {
    // The task is already running, so its id is dropped first and checkIfStudySuccess has nothing
    // to cancel.
    timer_.reset();
    checkIfStudySuccess();
  });
}

void IRKeyLearning::studySuccessWithDelaultLen(std::int32_t total, std::int32_t nowLen, const platform::Data& data) {
  if (!learning_) return;
  // Only the bytes that came count, whatever length the chunk claims.
  const std::size_t n = std::min<std::size_t>(data.size(), nowLen > 0 ? std::size_t(nowLen) : 0);
  count_ += n;
  // The two are equal only while no earlier byte has been counted, so the first chunk overwrites
  // what the previous learning left: 100 bytes are assigned, then 60 more make 160 > 60 and are
  // appended.
  if (count_ > n) data_.insert(data_.end(), data.begin(), data.begin() + std::ptrdiff_t(n));
  else data_.assign(data.begin(), data.begin() + std::ptrdiff_t(n));
  studySuccess_ = total > 0 && count_ >= std::uint64_t(total);
  if (studySuccess_) checkIfStudySuccess();
}

void IRKeyLearning::checkIfStudySuccess() {
  if (!learning_) return;
  // Cleared before the hooks run, so that a late chunk cannot end the same learning twice.
  learning_ = false;
  if (timer_) {
    platform::mainQueue().cancel(*timer_);
    timer_.reset();
  }
  if (hooks_.end) hooks_.end();
  if (!studySuccess_) {
    if (hooks_.timedOut) hooks_.timedOut();
    return;
  }
  studySuccess_ = false;
  std::array<std::uint8_t, kIRRecordSize> record{};
  learnedRecordFromBytes(data_.data(), data_.size(), record);
  if (IRDataConvert::convertStuidedIRData(record) != 1) {
    LINTEL_LOGW("ir", "a learned code of %zu bytes could not be normalised", data_.size());
    if (hooks_.rejected) hooks_.rejected();
    return;
  }
  // After a rejection data_ still holds the raw bytes; count_ stays the received length in both
  // cases.
  data_.assign(record.begin(), record.end());
  if (hooks_.succeeded) hooks_.succeeded(data_, std::int32_t(count_), tag_);
}

}  // namespace lintel::ir
