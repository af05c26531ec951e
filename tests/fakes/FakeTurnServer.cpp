/*
 * Builds STUN messages and sends the chosen opening to each side as it connects. The bytes in
 * opening_ go out unchanged, so a test can replace them with a malformed message.
 */
#include "fakes/FakeTurnServer.h"

#include <cstdint>

namespace lintel::fakes {

namespace {

void put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v >> 8));
  s.push_back(static_cast<char>(v & 0xFF));
}

// A STUN header (type, length, magic cookie, a fixed transaction id) and the attributes.
std::string message(uint16_t type, const std::string& attributes) {
  std::string m;
  put16(m, type);
  put16(m, static_cast<uint16_t>(attributes.size()));
  m += std::string("\x21\x12\xA4\x42", 4);
  m += "faketurn0001";
  return m + attributes;
}

}  // namespace

FakeTurnServer::~FakeTurnServer() { stop(); }

std::string FakeTurnServer::indication(const std::string& username) {
  std::string attr;
  put16(attr, 0x0006);  // USERNAME
  // The length leaves out the padding: a 5-character name is written as 5 and gets three zero
  // bytes, while 20 characters need none.
  put16(attr, static_cast<uint16_t>(username.size()));
  attr += username;
  while (attr.size() % 4) attr.push_back('\0');
  return message(0x0016, attr);  // Send indication
}

std::string FakeTurnServer::bindingSuccess() { return message(0x0101, std::string()); }

void FakeTurnServer::setOpening(const std::string& bytes) { opening_ = bytes; }

void FakeTurnServer::onAccepted(int side) {
  // With an empty opening the server stays silent.
  if (!opening_.empty()) sendLocked(side, opening_);
}

}  // namespace lintel::fakes
