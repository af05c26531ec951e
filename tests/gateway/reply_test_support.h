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
  Bytes r{code, static_cast<std::uint8_t>(data.size())};
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes textBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A length byte followed by the text.
inline Bytes lengthText(const std::string& s) { return Bytes{static_cast<std::uint8_t>(s.size())} + textBytes(s); }

class RecordingSink : public ReplySink {
 public:
  RecordingSink() : wanted_(JNIOperatingDelegate::Operations::all()) {}
  explicit RecordingSink(JNIOperatingDelegate::Operations wanted) : wanted_(wanted) {}

  bool wants(Operation op) const override {
    ++asked;
    return wanted_.contains(op);
  }
  void deliver(Reply&& reply) override { replies.push_back(std::move(reply)); }
  void sceneCreated() override { ++scenesCreated; }
  void flashResult(std::int32_t value) override { flashResults.push_back(value); }
  std::uint8_t languageType() const override { return language; }

  template <class T>
  const T& only() const {
    if (replies.size() != 1) throw std::runtime_error("expected one reply, got " + std::to_string(replies.size()));
    return std::get<T>(replies.front());
  }

  std::vector<Reply> replies;
  int scenesCreated = 0;
  std::vector<std::int32_t> flashResults;
  std::uint8_t language = 1;
  mutable int asked = 0;

 private:
  JNIOperatingDelegate::Operations wanted_;
};

// Parses `bytes` into a fresh recording sink (English type names).
inline RecordingSink parsed(const Bytes& bytes, std::size_t* consumed = nullptr) {
  RecordingSink sink;
  std::size_t used = parseReplyRecords(bytes.data(), bytes.size(), sink);
  if (consumed) *consumed = used;
  return sink;
}

}  // namespace lintel::gateway::testing
