// Helpers of the reply tests: building records and a sink that records what the parser gives.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "gateway/reply_parser.h"

namespace lintel::gateway::testing {

using Bytes = std::vector<std::uint8_t>;

// A record: the code, the length byte counted from `data`, then `data`.
inline Bytes record(std::uint8_t code, const Bytes& data) {
  // The size is cast to one byte, so `data` must hold at most 255 bytes: 256 would be announced as
  // 0 while all of them still follow. For example, record(11, {1, 0, 1, 'g'}) gives 11, 4, 1, 0,
  // 1, 'g'.
  Bytes r{code, static_cast<std::uint8_t>(data.size())};
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

// Joins two byte strings; `a` is taken by value, so a chain of + appends to its own copy and
// leaves the operands as they were. Bytes is an alias of std::vector, so argument-dependent lookup
// does not find this operator: code outside this namespace needs a using directive or declaration.
inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Copies the bytes of the string without a terminator, so UTF-8 text counts by bytes, not by
// characters.
inline Bytes textBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A length byte followed by the text.
inline Bytes lengthText(const std::string& s) { return Bytes{static_cast<std::uint8_t>(s.size())} + textBytes(s); }

// Keeps what the parser hands over in public fields, in order of arrival, for a test to look at
// after the parse. It answers wants() from a fixed set chosen at construction.
class RecordingSink : public ReplySink {
 public:
  RecordingSink() : wanted_(JNIOperatingDelegate::Operations::all()) {}
  explicit RecordingSink(JNIOperatingDelegate::Operations wanted) : wanted_(wanted) {}

  // Counts each question, also those answered with false, so `asked` can be larger than the number
  // of replies.
  bool wants(Operation op) const override {
    ++asked;
    return wanted_.contains(op);
  }
  void deliver(Reply&& reply) override { replies.push_back(std::move(reply)); }
  void sceneCreated() override { ++scenesCreated; }
  void flashResult(std::int32_t value) override { flashResults.push_back(value); }
  std::uint8_t languageType() const override { return language; }

  // Throws when there is not exactly one reply, and std::get throws when that one is of another
  // type, so a wrong result fails the test with an exception. The reference points into `replies`:
  // keep the sink in a variable while using it, as a temporary from parsed() ends with its
  // statement.
  template <class T>
  const T& only() const {
    if (replies.size() != 1) throw std::runtime_error("expected one reply, got " + std::to_string(replies.size()));
    return std::get<T>(replies.front());
  }

  std::vector<Reply> replies;
  int scenesCreated = 0;
  std::vector<std::int32_t> flashResults;
  std::uint8_t language = 1;
  // Mutable because wants() is const and still has to count.
  mutable int asked = 0;

 private:
  JNIOperatingDelegate::Operations wanted_;
};

// Parses `bytes` into a fresh recording sink (English type names).
inline RecordingSink parsed(const Bytes& bytes, std::size_t* consumed = nullptr) {
  // The default sink wants all operations, so nothing is left out for being unwanted; a test of
  // the filter has to build its own sink.
  RecordingSink sink;
  std::size_t used = parseReplyRecords(bytes.data(), bytes.size(), sink);
  if (consumed) *consumed = used;
  return sink;
}

}  // namespace lintel::gateway::testing

namespace lintel::gateway::testing {

// One valid record for each operation that a record can cause (all but iOSSDK_LostConnect),
// in declaration order.
inline std::vector<std::pair<JNIOperatingDelegate::Operation, Bytes>> oneRecordPerOperation() {
  using Op = JNIOperatingDelegate::Operation;
  // A task record is these 46 bytes with the first one replaced, then a one-letter text with its
  // length: 46 + 2 gives a length byte of 48.
  Bytes taskDetail(46, 0);
  auto task = [&](std::uint8_t subCode) {
    Bytes d = taskDetail;
    d[0] = subCode;
    return record(36, d + lengthText("t"));
  };
  // Several operations share a record code, and the first data byte tells them apart: 1, 2 and 3
  // under code 36, 3 to 9 under 0xAC, and 4, 0x93 and 0xA7 under 41. Changing that byte turns a
  // record into one for another operation, so the pair's first half must change with it.
  return {
      {Op::GatewayInfo, record(21, textBytes("1.0.0") + Bytes{1, 2, 3, 4} + Bytes(45, 0))},
      {Op::ZigBeeInfo, record(5, Bytes{0x81} + Bytes(15, 1))},
      {Op::NormalResponseType, record(41, Bytes{4, 0x09})},
      {Op::GetUserString, record(40, Bytes{2, 0, 0, 0, 0, 0, 0, 0} + lengthText("hi"))},
      {Op::GetASence, record(14, Bytes{1, 0} + lengthText("s"))},
      {Op::GetSenceMembers, record(32, Bytes{1, 0, 1} + Bytes(11, 1))},
      {Op::GetAGroup, record(11, Bytes{1, 0} + lengthText("g"))},
      {Op::RenameGroup, record(0xAF, Bytes{1, 0} + lengthText("g"))},
      {Op::GetGroupMembersForGroup, record(16, Bytes{1, 0, 1, 1, 0, 1})},
      {Op::GetANewDevice, record(1, Bytes{1, 0, 1, 0x04, 0x01, 0x02, 0x01, 1, 0, 1} + Bytes(8, 0))},
      {Op::GetDeviceState, record(7, Bytes{1, 0, 1, 1, 0})},
      {Op::GetDeviceLevel, record(8, Bytes{1, 0, 1, 1, 0})},
      {Op::GetDeviceHue, record(9, Bytes{1, 0, 1, 1, 0})},
      {Op::GetDeviceSat, record(10, Bytes{1, 0, 1, 1, 0})},
      {Op::GetDeviceColorTemperature, record(39, Bytes{1, 0, 1, 0x70, 0x17})},
      {Op::GetDeviceReceiveRSSI, record(22, Bytes{1, 0, 1, 0, 0, 0xC4, 0xF6})},
      {Op::GetBindRecordID, record(49, Bytes{1, 1, 0, 1, 0, 1, 0, 5})},
      {Op::GetDeviceInformation, record(41, Bytes{0x93, 1, 1, 0, 1, 9})},
      {Op::GetIRDataWithInfo, record(41, Bytes{0xA7, 0xAA, 0, 0, 1, 0, 1, 1, 0} + lengthText("ir"))},
      {Op::GetIRstudyData, record(38, Bytes{0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 64, 0} + Bytes(64, 1))},
      {Op::GetATimerInfo, record(17, Bytes(12, 1))},
      {Op::GetTheSensorUpdatedDataByUid, record(0x70, Bytes{1, 0, 1, 2, 4, 1, 0, 0, 0x29, 0x10, 0x09})},
      {Op::GetNewTask, record(34, Bytes{1, 1, 0} + lengthText("t"))},
      {Op::GetTimerTasksDetails, task(1)},
      {Op::GetDeviceTaskDetails, task(3)},
      {Op::GetSceneTaskDetails, task(2)},
      {Op::AddDefense, record(0xAC, Bytes{3, 1, 0, 1, 1, 0, 0} + lengthText("a"))},
      {Op::DeleteDefense, record(0xAC, Bytes{4, 1, 1, 0})},
      {Op::MakeDefense, record(0xAC, Bytes{5, 1, 1, 1})},
      {Op::GetBriefInfoOfDefense, record(0xAC, Bytes{6, 1, 1, 0, 0} + lengthText("a"))},
      {Op::GetDefenseDetailInfoForDefense, record(0xAC, Bytes{7, 1, 1} + lengthText("a") + Bytes{0})},
      {Op::ChangeDefenseName, record(0xAC, Bytes{8, 1, 1} + lengthText("a"))},
      {Op::GetEffectiveDefense, record(0xAC, Bytes{9, 1, 1} + lengthText("a"))},
  };
}

}  // namespace lintel::gateway::testing
