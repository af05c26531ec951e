// The STUN/TURN codec: the RFC 5769 vectors, the attribute table, the encoder's layout and
// its digests, and random or truncated input.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_log.h"
#include "viewer/stun/stun.h"

using lintel::testing::EngineLogCapture;
using Bytes = std::vector<uint8_t>;

namespace {

// One sample of tests/data/stun-rfc5769.txt: its key = value lines and its bytes.
struct Sample {
  std::map<std::string, std::string> values;
  Bytes bytes;
};

// Reads the file line by line. A [name] line selects the sample, "key = value" lines fill its
// values, and a "hex" line switches to byte mode until a blank, comment or section line. If the
// file can't be opened the map comes back empty.
std::map<std::string, Sample> load_vectors() {
  std::map<std::string, Sample> out;
  std::ifstream in(std::string(LINTEL_TEST_DATA) + "/stun-rfc5769.txt");
  std::string line, current;
  bool hex = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') {
      hex = false;
      continue;
    }
    if (line[0] == '[') {
      // For "[sample-request]" the bracket is found at 15, so 14 characters are taken from
      // position 1.
      current = line.substr(1, line.find(']') - 1);
      hex = false;
      continue;
    }
    // Tested before the key lines are looked at, so that rows of bytes are not taken for keys.
    if (hex) {
      std::istringstream words(line);
      std::string w;
      while (words >> w) out[current].bytes.push_back(static_cast<uint8_t>(std::stoul(w, nullptr, 16)));
      continue;
    }
    auto eq = line.find(" = ");
    // A line without a blank is taken whole, since find then returns npos; that is how a bare
    // "hex" is recognised.
    std::string key = line.substr(0, line.find(' '));
    if (key == "hex") {
      hex = true;
    } else if (eq != std::string::npos) {
      // Skips the three characters of " = " and keeps the rest, inner blanks included, as in "STUN
      // test client".
      out[current].values[key] = line.substr(eq + 3);
    }
  }
  return out;
}

bool parse(const Bytes& b, StunMessage* msg) {
  // An exact-size heap copy, so that AddressSanitizer sees any read past the end.
  std::unique_ptr<char[]> copy(new char[b.size() ? b.size() : 1]);
  // An empty vector may have a null data(), which memcpy must not receive even for zero bytes.
  if (!b.empty()) memcpy(copy.get(), b.data(), b.size());
  return stun_parse_message(copy.get(), static_cast<unsigned int>(b.size()), msg);
}

// Cuts the buffer to the length the encoder returns. A refusal returns 0, so the caller sees an
// empty vector.
Bytes encode(const StunMessage& msg, unsigned int cap = 1500) {
  Bytes out(cap);
  unsigned int n = stunEncodeMessage(&msg, reinterpret_cast<char*>(out.data()), cap, nullptr);
  out.resize(n);
  return out;
}

// Attribute offset of `type` in a wire message, or 0.
size_t find_attribute(const Bytes& m, uint16_t type) {
  // Attributes start after the 20-byte header, which is why 0 can stand for "not found".
  size_t at = 20;
  // Four bytes must remain for an attribute's type and length before they are read.
  while (at + 4 <= m.size()) {
    uint16_t t = static_cast<uint16_t>(m[at] << 8 | m[at + 1]);
    uint16_t len = static_cast<uint16_t>(m[at + 2] << 8 | m[at + 3]);
    if (t == type) return at;
    // The length field leaves out the padding, so it is rounded up to a multiple of 4: a 5-byte
    // value moves on by 4 + 8 = 12.
    at += 4 + ((len + 3u) & ~3u);
  }
  return 0;
}

// RFC 5389 checks, independent of the encoder: MESSAGE-INTEGRITY is HMAC-SHA1 over the
// message up to the attribute with the header length ending after it; FINGERPRINT is the
// CRC-32 of the message up to the attribute, XOR 0x5354554e.
bool integrity_holds(const Bytes& m, const std::string& key) {
  size_t at = find_attribute(m, SA_MESSAGEINTEGRITY);
  if (!at) return false;
  // Works on a copy, because the length field is about to be changed and the caller's message must
  // stay as it was.
  Bytes prefix(m.begin(), m.begin() + static_cast<long>(at));
  // The attribute takes 24 bytes, and the 20-byte header is not counted. In the RFC request it
  // starts at 76, so the length hashed is 80, although the header says 88 because the 8-byte
  // FINGERPRINT follows.
  uint16_t len = htons(static_cast<uint16_t>(at + 24 - 20));
  memcpy(prefix.data() + 2, &len, 2);
  uint8_t digest[20];
  stun_hmac_sha1(prefix.data(), prefix.size(), key.data(), key.size(), digest);
  return memcmp(digest, m.data() + at + 4, 20) == 0;
}

bool fingerprint_holds(const Bytes& m) {
  size_t at = find_attribute(m, SA_FINGERPRINT);
  // FINGERPRINT takes 4 + 4 bytes and must be the last attribute, so it has to end exactly where
  // the message does.
  if (!at || at + 8 != m.size()) return false;
  // Unlike the integrity check, this takes the header length as sent, which already counts the
  // fingerprint.
  uint32_t crc = stun_crc32(m.data(), at) ^ STUN_FINGERPRINT_XOR;
  uint32_t wire;
  memcpy(&wire, m.data() + at + 4, 4);
  return ntohl(wire) == crc;
}

// Fills the text, its terminator and the length, which leaves the terminator out. The text plus
// one byte must fit in value. The matching has flag is left to the caller.
void set_string(StunAtrString* s, const std::string& v) {
  memcpy(s->value, v.data(), v.size());
  s->value[v.size()] = '\0';
  s->sizeValue = static_cast<uint16_t>(v.size());
}

// A message with the given attributes (type, value) after a binding request header.
Bytes message(std::vector<std::pair<uint16_t, Bytes>> attributes, int length_delta = 0) {
  // Binding request type, a length filled in at the end, the magic cookie and the transaction id 1
  // to 12.
  Bytes m = {0x00, 0x01, 0, 0, 0x21, 0x12, 0xa4, 0x42, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  for (auto& [type, value] : attributes) {
    m.push_back(static_cast<uint8_t>(type >> 8));
    m.push_back(static_cast<uint8_t>(type));
    // The length is that of the bare value; the zero bytes added below to reach a multiple of 4
    // are not counted in it.
    m.push_back(static_cast<uint8_t>(value.size() >> 8));
    m.push_back(static_cast<uint8_t>(value.size()));
    m.insert(m.end(), value.begin(), value.end());
    while (m.size() % 4) m.push_back(0);
  }
  // The header length does include the padding. A nonzero length_delta makes it disagree with the
  // real size on purpose.
  uint16_t len = static_cast<uint16_t>(m.size() - 20 + length_delta);
  m[2] = static_cast<uint8_t>(len >> 8);
  m[3] = static_cast<uint8_t>(len);
  return m;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

TEST(StunVectors, Rfc5769RequestDecodesAndItsDigestsCheck) {
  auto vectors = load_vectors();
  ASSERT_EQ(vectors.count("sample-request"), 1u);
  const Sample& s = vectors["sample-request"];
  // 20 bytes of header plus the 88 that the header's length field gives.
  ASSERT_EQ(s.bytes.size(), 108u);
  StunMessage msg;
  ASSERT_TRUE(parse(s.bytes, &msg));
  EXPECT_EQ(msg.msgType, 0x0001);
  EXPECT_EQ(msg.method, STUN_METHOD_BINDING);
  EXPECT_EQ(msg.msgLength, 88);
  // Compared as bytes in memory: the parser keeps the cookie in network order instead of
  // converting it.
  EXPECT_EQ(memcmp(&msg.magicCookie, "\x21\x12\xa4\x42", 4), 0);
  EXPECT_EQ(memcmp(msg.tranId, s.bytes.data() + 8, 12), 0);
  ASSERT_TRUE(msg.hasUsername);
  EXPECT_STREQ(msg.username.value, s.values.at("username").c_str());
  ASSERT_TRUE(msg.hasSoftware);
  EXPECT_STREQ(msg.software.value, s.values.at("software").c_str());
  ASSERT_TRUE(msg.hasMessageIntegrity);
  // The digest lies in bytes 80 to 99, after its attribute header at 76; the last 8 bytes are the
  // FINGERPRINT.
  EXPECT_EQ(memcmp(msg.messageIntegrity.hash, s.bytes.data() + 80, 20), 0);
  ASSERT_TRUE(msg.hasFingerprint);
  EXPECT_EQ(msg.fingerprint.value, 0xe57a3bcfu);
  // PRIORITY and ICE-CONTROLLED are skipped on parse.
  EXPECT_FALSE(msg.hasPriority);
  // Both attributes are present in these bytes, so a false flag means they were passed over, not
  // that they were absent.
  EXPECT_FALSE(msg.hasIceControlled);

  // Our HMAC-SHA1 and CRC-32 reproduce the vector's digests.
  EXPECT_TRUE(integrity_holds(s.bytes, s.values.at("password")));
  EXPECT_TRUE(fingerprint_holds(s.bytes));
}

TEST(StunVectors, Rfc5769ResponseDecodesItsXorMappedAddress) {
  auto vectors = load_vectors();
  const Sample& s = vectors["sample-ipv4-response"];
  ASSERT_EQ(s.bytes.size(), 80u);
  StunMessage msg;
  ASSERT_TRUE(parse(s.bytes, &msg));
  EXPECT_EQ(msg.msgType, 0x0101);
  EXPECT_EQ(stun_type_class(msg.msgType), STUN_CLASS_SUCCESS);
  EXPECT_STREQ(msg.software.value, "test vector");
  ASSERT_TRUE(msg.hasXorMappedAddress);
  EXPECT_EQ(msg.xorMappedAddress.family, 1);
  EXPECT_EQ(msg.xorMappedAddress.port, 32853);
  // The parser has already undone the XOR and converted to host order, so the address can be
  // compared as a plain number.
  EXPECT_EQ(msg.xorMappedAddress.addr, 0xC0000201u);  // 192.0.2.1
  EXPECT_TRUE(integrity_holds(s.bytes, s.values.at("password")));
  EXPECT_TRUE(fingerprint_holds(s.bytes));
}

TEST(StunVectors, Rfc5769RequestReEncodesWithValidDigests) {
  // The encoder writes attributes in its own fixed order with zero padding, so the bytes differ
  // from the vector's (which pads with blanks and puts SOFTWARE first); every attribute value,
  // the integrity and the fingerprint must still come out right.
  auto vectors = load_vectors();
  const Sample& s = vectors["sample-request"];
  StunMessage msg;
  ASSERT_TRUE(parse(s.bytes, &msg));
  // The password does not travel in the message, so the parsed copy lacks it, and the encoder
  // needs it as the HMAC key.
  set_string(&msg.password, s.values.at("password"));
  msg.hasPriority = true;
  // These two values have to be set by hand from the text file because the parser skips their
  // attributes. The other attributes keep the flags that parsing gave them.
  msg.priority = static_cast<uint32_t>(std::stoul(s.values.at("priority"), nullptr, 16));
  msg.hasIceControlled = true;
  msg.iceControlled = std::stoull(s.values.at("ice-controlled"), nullptr, 16);
  Bytes out = encode(msg);
  ASSERT_EQ(out.size(), 108u);  // the same attributes take the same room
  // The type, length, cookie and transaction id match, the length because both messages carry 88
  // bytes of attributes.
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 20, s.bytes.begin()));  // header
  EXPECT_TRUE(integrity_holds(out, s.values.at("password")));
  EXPECT_TRUE(fingerprint_holds(out));
  // Each attribute's value is byte for byte the vector's.
  for (uint16_t type : {SA_SOFTWARE, SA_PRIORITY, SA_ICECONTROLLED}) {
    size_t a = find_attribute(out, type), b = find_attribute(s.bytes, type);
    ASSERT_TRUE(a && b) << type;
    // The bare length, so the comparison takes in the type, the length and the value but not the
    // padding, where the two messages differ.
    size_t len = static_cast<size_t>(out[a + 2] << 8 | out[a + 3]);
    EXPECT_TRUE(std::equal(out.begin() + static_cast<long>(a), out.begin() + static_cast<long>(a + 4 + len),
                           s.bytes.begin() + static_cast<long>(b)))
        << type;
  }
  StunMessage again;
  ASSERT_TRUE(parse(out, &again));
  // The user name was not among the values compared above. Its 9 bytes need 3 of padding, and
  // reading it back shows that these do not end up in the string.
  EXPECT_STREQ(again.username.value, "evtj:h6vY");
  EXPECT_STREQ(again.software.value, "STUN test client");
}

TEST(StunDigests, PublishedTestValues) {
  // The usual check value of CRC-32, without the XOR that FINGERPRINT adds on top.
  EXPECT_EQ(stun_crc32("123456789", 9), 0xCBF43926u);

  uint8_t digest[20];
  // Twenty bytes of 0x0b, shorter than the 64-byte SHA-1 block.
  std::string key(20, '\x0b');
  stun_hmac_sha1("Hi There", 8, key.data(), key.size(), digest);  // RFC 2202 case 1
  EXPECT_EQ(Bytes(digest, digest + 20), (Bytes{0xb6, 0x17, 0x31, 0x86, 0x55, 0x05, 0x72, 0x64, 0xe2, 0x8b,
                                               0xc0, 0xb6, 0xfb, 0x37, 0x8c, 0x8e, 0xf1, 0x46, 0xbe, 0x00}));
  std::string long_key(80, '\xaa');  // RFC 2202 case 6: a key longer than a block is hashed first
  std::string data = "Test Using Larger Than Block-Size Key - Hash Key First";
  stun_hmac_sha1(data.data(), data.size(), long_key.data(), long_key.size(), digest);
  EXPECT_EQ(Bytes(digest, digest + 20), (Bytes{0xaa, 0x4a, 0xe5, 0xe1, 0x52, 0x72, 0xd0, 0x0e, 0x95, 0x70,
                                               0x56, 0x37, 0xce, 0x8a, 0x3b, 0x55, 0xed, 0x40, 0x21, 0x12}));

  md5_context_t ctx;
  md5_init(&ctx);
  // The text goes in as two pieces, so the context must carry its state from one update to the
  // next to reach the digest of "abc".
  md5_update(&ctx, "a", 1);
  md5_update(&ctx, "bc", 2);
  uint8_t md5[16];
  md5_final(md5, &ctx);  // RFC 1321: MD5("abc")
  EXPECT_EQ(Bytes(md5, md5 + 16), (Bytes{0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0, 0xd6, 0x96, 0x3f,
                                         0x7d, 0x28, 0xe1, 0x7f, 0x72}));
}

// With a realm the HMAC key is the MD5 of "user:realm:password", whereas in the RFC request, which
// has no realm, it is the password itself.
TEST(StunEncode, LongTermKeyIsTheDigestOfUserRealmAndPassword) {
  StunMessage msg;
  stun_init_message(&msg, TURN_METHOD_ALLOCATE, nullptr, 0);
  msg.hasUsername = true;
  set_string(&msg.username, "user");
  msg.hasRealm = true;
  set_string(&msg.realm, "example.org");
  set_string(&msg.password, "pass");
  msg.hasMessageIntegrity = true;
  Bytes out = encode(msg);
  md5_context_t ctx;
  md5_init(&ctx);
  // The count is 4 + 1 + 11 + 1 + 4 = 21, without the terminating zero.
  md5_update(&ctx, "user:example.org:pass", 21);
  uint8_t key[16];
  md5_final(key, &ctx);
  // The key is 16 raw bytes, so its length is given explicitly; a zero byte inside would otherwise
  // cut the string short.
  EXPECT_TRUE(integrity_holds(out, std::string(reinterpret_cast<char*>(key), 16)));
  EXPECT_FALSE(integrity_holds(out, "pass"));
  // PASSWORD itself is never sent.
  EXPECT_EQ(find_attribute(out, SA_PASSWORD), 0u);

  // Without a user name there is no integrity attribute.
  msg.hasUsername = false;
  msg.username.sizeValue = 0;
  // hasMessageIntegrity is still set here, so the flag alone is not enough to get the attribute
  // written.
  EXPECT_EQ(find_attribute(encode(msg), SA_MESSAGEINTEGRITY), 0u);
}

TEST(StunEncode, BindingRequestWithUseCandidateOnly) {
  uint8_t id[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  StunMessage msg;
  // A given id is used as it stands: its first byte stays 1 and is not replaced by the slot number
  // 0.
  ASSERT_TRUE(stun_init_message(&msg, STUN_METHOD_BINDING, id, 0));
  msg.hasUseCandidate = true;
  Bytes out = encode(msg);
  // USE-CANDIDATE has no value, so it is only a type and a zero length, and the header length is
  // 4.
  EXPECT_EQ(out, (Bytes{0x00, 0x01, 0x00, 0x04, 0x21, 0x12, 0xa4, 0x42, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                        0x00, 0x25, 0x00, 0x00}));
}

TEST(StunEncode, FingerprintEndsTheMessageAndCountsInTheLength) {
  StunMessage msg;
  stun_init_message(&msg, STUN_METHOD_BINDING, nullptr, 0);
  msg.hasSoftware = true;
  set_string(&msg.software, "lintel");
  msg.hasFingerprint = true;
  Bytes out = encode(msg);
  // "lintel" is 6 bytes, padded to 8 and preceded by 4, which makes 12; the fingerprint takes 8
  // more.
  ASSERT_EQ(out.size(), 20u + 12u + 8u);
  EXPECT_EQ(out[2] << 8 | out[3], 20);
  // The type 0x8028 and the length 4, just ahead of the CRC in the last four bytes.
  EXPECT_EQ(Bytes(out.end() - 8, out.end() - 4), (Bytes{0x80, 0x28, 0x00, 0x04}));
  EXPECT_TRUE(fingerprint_holds(out));
}

// The fields are set in a different order from the one expected on the wire, so the sequence found
// can only come from the encoder.
TEST(StunEncode, AttributesInTheEngineOrderAndRoundTrip) {
  StunMessage msg;
  stun_init_message(&msg, TURN_METHOD_ALLOCATE, nullptr, 0);
  // Init makes a request, so the type is replaced afterwards to turn the message into an error
  // response.
  msg.msgType = stun_message_type(TURN_METHOD_ALLOCATE, STUN_CLASS_ERROR);
  msg.hasSoftware = true;
  set_string(&msg.software, "s");
  msg.hasErrorCode = true;
  msg.errorCode.errorClass = 4;
  msg.errorCode.number = 1;
  memcpy(msg.errorCode.reason, "Unauthorized", 12);
  msg.errorCode.sizeReason = 12;
  msg.hasUnknownAttributes = true;
  msg.unknownAttributes.numAttributes = 2;
  msg.unknownAttributes.attrType[0] = 0x0031;
  msg.unknownAttributes.attrType[1] = 0x0032;
  msg.hasXorPeerAddress = true;
  // Port and address are given plain in host order; for this attribute the encoder applies the XOR
  // itself.
  msg.xorPeerAddress = {0, 1, 5000, 0x0A000001};
  msg.hasLifetime = true;
  msg.lifetime.lifetime = 600;
  msg.hasRequestedTransport = true;
  msg.requestedTransport.value[0] = 17;
  msg.hasDontFragment = true;
  msg.hasConnectionId = true;
  msg.connectionId = 0xDEADBEEF;
  msg.hasMappedAddress = true;
  msg.mappedAddress = {0, 7, 1234, 0x7F000001};  // written as IPv4 whatever the family says
  msg.hasNonce = true;
  set_string(&msg.nonce, "n0nce");
  msg.hasRealm = true;
  set_string(&msg.realm, "realm");
  msg.hasIceControlling = true;
  msg.iceControlling = 0x0102030405060708ull;
  Bytes out = encode(msg);

  std::vector<uint16_t> order;
  for (size_t at = 20; at + 4 <= out.size();) {
    order.push_back(static_cast<uint16_t>(out[at] << 8 | out[at + 1]));
    // Same rounding as in find_attribute: the length is raised to a multiple of 4 to land on the
    // next type field.
    at += 4 + ((static_cast<size_t>(out[at + 2] << 8 | out[at + 3]) + 3) & ~size_t{3});
  }
  EXPECT_EQ(order, (std::vector<uint16_t>{SA_XORPEERADDRESS, TA_CONNECTIONID, TA_REQUESTEDTRANSPORT, TA_LIFETIME,
                                          TA_DONTFRAGMENT, SA_MAPPEDADDRESS, SA_ERRORCODE, SA_UNKNOWNATTRIBUTE,
                                          SA_NONCE, SA_REALM, SA_ICECONTROLLING, SA_SOFTWARE}));
  size_t peer = find_attribute(out, SA_XORPEERADDRESS);
  // The port follows 4 bytes of attribute header, a zero byte and the family. 5000 is 0x1388, and
  // XOR 0x2112 makes it 0x329A.
  EXPECT_EQ(out[peer + 6] << 8 | out[peer + 7], 5000 ^ 0x2112);

  StunMessage back;
  ASSERT_TRUE(parse(out, &back));
  EXPECT_EQ(back.xorPeerAddress.port, 5000);
  EXPECT_EQ(back.xorPeerAddress.addr, 0x0A000001u);
  // Family 7 went in and 1 comes back.
  EXPECT_EQ(back.mappedAddress.family, 1);
  EXPECT_EQ(back.errorCode.errorClass, 4);
  EXPECT_EQ(back.errorCode.number, 1);
  EXPECT_STREQ(back.errorCode.reason, "Unauthorized");
  EXPECT_EQ(back.unknownAttributes.numAttributes, 1);  // count = length / 4
  EXPECT_EQ(back.unknownAttributes.attrType[0], 0x0031);
  EXPECT_EQ(back.lifetime.lifetime, 600u);
  EXPECT_EQ(back.requestedTransport.value[0], 17);
  EXPECT_TRUE(back.hasDontFragment);
  EXPECT_EQ(back.connectionId, 0xDEADBEEFu);
  EXPECT_STREQ(back.nonce.value, "n0nce");
  EXPECT_STREQ(back.realm.value, "realm");
  EXPECT_EQ(stun_type_class(back.msgType), STUN_CLASS_ERROR);
  EXPECT_EQ(back.method, TURN_METHOD_ALLOCATE);
}

TEST(StunEncode, TooSmallBufferIsNeverWrittenPast) {
  EngineLogCapture log;
  StunMessage msg;
  stun_init_message(&msg, STUN_METHOD_BINDING, nullptr, 0);
  msg.hasSoftware = true;
  set_string(&msg.software, std::string(100, 's'));
  msg.hasFingerprint = true;
  // The whole message takes 20 + 4 + 100 + 8 = 132 bytes. A capacity of 20 holds just the header,
  // 127 holds SOFTWARE but not the fingerprint, and 131 is one byte short.
  for (unsigned int cap : {0u, 10u, 20u, 60u, 127u, 131u}) {
    // The block is exactly as large as the capacity, so a write beyond it would be seen by
    // AddressSanitizer. Capacity 0 still gets one byte.
    std::unique_ptr<char[]> buf(new char[cap ? cap : 1]);
    EXPECT_EQ(stunEncodeMessage(&msg, buf.get(), cap, nullptr), 0u) << cap;
  }
  EXPECT_TRUE(log.contains("]: assert bufLen>=stunmsg_len failed"));
  EXPECT_EQ(encode(msg, 132).size(), 132u);  // exactly enough
}

TEST(StunInit, TransactionIdsCarryTheSlotAndAreFresh) {
  StunMessage a, b;
  // Without a given id the slot goes into byte 0 and the other 11 bytes are generated, so two
  // messages for one slot must still differ.
  stun_init_message(&a, STUN_METHOD_BINDING, nullptr, 42);
  stun_init_message(&b, STUN_METHOD_BINDING, nullptr, 42);
  EXPECT_EQ(a.tranId[0], 42);
  EXPECT_EQ(b.tranId[0], 42);
  EXPECT_NE(memcmp(a.tranId + 1, b.tranId + 1, 11), 0);
  EXPECT_EQ(a.msgType, 0x0001);
  EXPECT_EQ(stun_message_type(STUN_METHOD_BINDING, STUN_CLASS_SUCCESS), 0x0101);
  // The class bits lie between the method bits: an indication sets 0x0010, which added to method
  // 0x00C gives 0x001C, while success sets 0x0100.
  EXPECT_EQ(stun_message_type(TURN_METHOD_CONNECTION_ATTEMPT, STUN_CLASS_INDICATION), 0x001C);
  // 0x3EEF has the 14 type bits set except the two class bits, 0x0110. Squeezing those out leaves
  // the 12 method bits, 0xFFF.
  EXPECT_EQ(stun_type_method(0x3EEF), 0xFFF);
}

TEST(StunParse, HeaderChecks) {
  EngineLogCapture log;
  StunMessage msg;
  // One byte less than the fixed header.
  Bytes nineteen(19, 0);
  EXPECT_FALSE(parse(nineteen, &msg));
  EXPECT_TRUE(log.contains("[ERRO]"));
  EXPECT_TRUE(log.contains("]: stun: message too short\n"));

  Bytes empty = message({});
  ASSERT_TRUE(parse(empty, &msg));
  EXPECT_EQ(msg.msgType, 1);
  StunMessage zero;
  // The whole structs are compared below, so padding must be zero here too. That only matches if
  // the parser clears the complete message first.
  memset(&zero, 0, sizeof zero);
  memcpy(zero.tranId, msg.tranId, 12);
  zero.msgType = msg.msgType;
  zero.method = msg.method;
  // Only the nonzero header fields are copied over; msgLength is 0 for a message without
  // attributes.
  zero.magicCookie = msg.magicCookie;
  EXPECT_EQ(memcmp(&zero, &msg, sizeof msg), 0);  // no attribute flags

  // One empty attribute makes 24 bytes in all with a true length of 4; the delta raises that to 8,
  // hence "8 - 24" in the log.
  Bytes off = message({{SA_USECANDIDATE, {}}}, 4);
  EXPECT_FALSE(parse(off, &msg));
  EXPECT_TRUE(log.contains("[WARN]"));
  EXPECT_TRUE(log.contains("]: stun: Message header length doesn't match message size: 8 - 24\n"));

  Bytes big = message({{SA_SOFTWARE, text("abcd")}});
  // Byte 23 is the low length byte of the first attribute. The header length still agrees with the
  // size, so the attribute's own check has to catch it.
  big[23] = 9;  // the attribute claims more than the message holds
  EXPECT_FALSE(parse(big, &msg));
  // This line prints the type in decimal: 32802 is 0x8022, SOFTWARE.
  EXPECT_TRUE(log.contains("]: stun: claims attribute is larger than size of message (attribute type=32802)\n"));
}

TEST(StunParse, XorMappedAddressInBothCodes) {
  for (uint16_t type : {uint16_t(SA_XORMAPPEDADDRESS), uint16_t(SA_XORMAPPEDADDRESS_OLD)}) {
    StunMessage msg;
    // Undoing the XOR by hand: port 0xA147 ^ 0x2112 = 0x8055 = 32853, and address 0xE112A643 ^
    // 0x2112A442 = 0xC0000201.
    ASSERT_TRUE(parse(message({{type, {0x00, 0x01, 0xA1, 0x47, 0xE1, 0x12, 0xA6, 0x43}}}), &msg));
    ASSERT_TRUE(msg.hasXorMappedAddress);
    EXPECT_EQ(msg.xorMappedAddress.port, 32853);
    EXPECT_EQ(msg.xorMappedAddress.addr, 0xC0000201u);
  }
}

TEST(StunParse, StringsAndTheirPadding) {
  EngineLogCapture log;
  StunMessage msg;
  // 16 bytes: no padding before the next attribute.
  ASSERT_TRUE(parse(message({{SA_USERNAME, text("0123456789abcdef")}, {SA_USECANDIDATE, {}}}), &msg));
  EXPECT_EQ(msg.username.sizeValue, 16);
  EXPECT_STREQ(msg.username.value, "0123456789abcdef");
  // Found only if the walk moved on by exactly 4 + 16 bytes after the name.
  EXPECT_TRUE(msg.hasUseCandidate);
  // 5 bytes and 3 padding bytes.
  ASSERT_TRUE(parse(message({{SA_USERNAME, text("abcde")}, {SA_USECANDIDATE, {}}}), &msg));
  EXPECT_STREQ(msg.username.value, "abcde");
  EXPECT_TRUE(msg.hasUseCandidate);
  // 127 fits, 128 does not.
  EXPECT_TRUE(parse(message({{SA_USERNAME, Bytes(127, 'u')}}), &msg));
  EXPECT_FALSE(parse(message({{SA_USERNAME, Bytes(128, 'u')}}), &msg));
  int too_large = log.indexOf("]: stun: String is too large\n");
  int problem = log.indexOf("]: stun: problem parsing SA_USERNAME\n");
  ASSERT_GE(too_large, 0);
  // The two lines must be neighbours: the reason comes first, then the name of the attribute it
  // belongs to.
  EXPECT_EQ(problem, too_large + 1);
  // A last attribute without its padding is read without going past the bytes received.
  Bytes unpadded = message({{SA_SOFTWARE, text("abcde")}});
  // Takes off the three padding bytes, from 32 down to 29.
  unpadded.resize(unpadded.size() - 3);
  // The header length must follow to 9, or the message would be refused for the mismatch before
  // its attribute is read. A length that is not a multiple of 4 is accepted.
  unpadded[3] = static_cast<uint8_t>(unpadded.size() - 20);
  ASSERT_TRUE(parse(unpadded, &msg));
  EXPECT_STREQ(msg.software.value, "abcde");
}

TEST(StunParse, UnknownAndSkippedAttributes) {
  EngineLogCapture log;
  StunMessage msg;
  // The top bit of the type decides: 0x8123 is optional, so it costs a warning and the parse goes
  // on.
  EXPECT_TRUE(parse(message({{0x8123, text("x")}, {SA_PRIORITY, Bytes(4)}, {SA_ICECONTROLLING, Bytes(8)},
                             {TA_RESERVATIONTOKEN, Bytes(8)}, {0x0050, Bytes(2)}}),
                    &msg));
  EXPECT_TRUE(log.contains("[WARN]"));
  EXPECT_TRUE(log.contains("]: stun: Unknown attribute: 8123\n"));
  EXPECT_TRUE(parse(message({{TA_DEPRECATEDBANDWIDTH, Bytes(4)}, {TA_EVENPORT, Bytes(1)}, {SA_XORONLY, {}}}), &msg));
  EXPECT_TRUE(log.contains("]: stun: deprecated attribute TA_DEPRECATEDBANDWIDTH\n"));
  EXPECT_TRUE(log.contains("]: stun: do we need this... TA_EVENPORT\n"));
  EXPECT_TRUE(log.contains("]: stun: SA_XORONLY - non standard extension ignored\n"));
  // 0x0123 lies below 0x8000, which marks an attribute the receiver must understand, so the whole
  // message is refused.
  EXPECT_FALSE(parse(message({{0x0123, text("x")}}), &msg));
  EXPECT_TRUE(log.contains("[ERRO]"));
  EXPECT_TRUE(log.contains("]: stun: Unknown Comprehension-Required attribute: 0123\n"));
}

TEST(StunParse, ValueSizesAndAddressFamilies) {
  struct Case {
    uint16_t type;
    Bytes value;
    // Null where only the "problem parsing" line is checked.
    const char* line;  // the parser's line, then "stun: problem parsing <name>"
    const char* name;
  } cases[] = {
      {SA_MAPPEDADDRESS, Bytes(7), "stun: hdrLen wrong for Address\n", "SA_MAPPEDADDRESS"},
      {SA_MAPPEDADDRESS, {0, 2, 0, 1, 0, 0, 0, 0}, "stun: ipv6 not supported\n", "SA_MAPPEDADDRESS"},
      {SA_XORPEERADDRESS, {0, 3, 0, 1, 0, 0, 0, 0}, "stun: bad address family: 3\n", "SA_XORPEERADDRESS"},
      {SA_CHANGEREQUEST, Bytes(5), "stun: Incorrect size for SA_CHANGEREQUEST\n", "SA_CHANGEREQUEST"},
      {SA_MESSAGEINTEGRITY, Bytes(19), "stun: SA_MESSAGEINTEGRITY must be 20 bytes\n", "SA_MESSAGEINTEGRITY"},
      {SA_ERRORCODE, Bytes(3), "stun: Incorrect size for SA_ERRORCODE\n", "SA_ERRORCODE"},
      {SA_ERRORCODE, Bytes(132), "stun: Incorrect size for SA_ERRORCODE\n", "SA_ERRORCODE"},
      {SA_UNKNOWNATTRIBUTE, Bytes(17), "stun: Incorrect size for SA_UNKNOWNATTRIBUTE\n", "SA_UNKNOWNATTRIBUTE"},
      {SA_UNKNOWNATTRIBUTE, Bytes(20), "stun: Incorrect size for SA_UNKNOWNATTRIBUTE\n", "SA_UNKNOWNATTRIBUTE"},
      {SA_UNKNOWNATTRIBUTE, Bytes(6), nullptr, "SA_UNKNOWNATTRIBUTE"},
      {TA_CHANNELNUMBER, Bytes(2), "stun: Incorrect size for TA_CHANNELNUMBER\n", "TA_CHANNELNUMBER"},
      {TA_LIFETIME, Bytes(8), "stun: Incorrect size for TA_LIFETIME\n", "TA_LIFETIME"},
      {TA_DATA, Bytes(1500), "stun: Incorrect size for TA_DATA\n", "TA_DATA"},
      {TA_REQUESTEDTRANSPORT, Bytes(3), "stun: Incorrect size for TA_REQUESTEDTRANSPORT\n", "TA_REQUESTEDTRANSPORT"},
      {SA_FINGERPRINT, Bytes(2), "stun: Incorrect size for SA_FINGERPRINT\n", "SA_FINGERPRINT"},
      {TA_CONNECTIONID, Bytes(2), "stun: Incorrect size for TA_CONNECTIONID\n", "TA_CONNECTIONID"},
  };
  for (auto& c : cases) {
    // A new capture for each case, so a line logged for an earlier one cannot satisfy this check.
    EngineLogCapture log;
    StunMessage msg;
    EXPECT_FALSE(parse(message({{c.type, c.value}}), &msg)) << c.name;
    if (c.line) {
      EXPECT_TRUE(log.contains(std::string("]: ") + c.line)) << c.line;
    }
    EXPECT_TRUE(log.contains(std::string("]: stun: problem parsing ") + c.name + "\n")) << c.name;
  }
  // And the largest accepted sizes.
  StunMessage msg;
  // Each size is next to a refused one in the table: 131 against 132 for the error code, 1499
  // against 1500 for data, 16 against 17 for the unknown list.
  EXPECT_TRUE(parse(message({{SA_ERRORCODE, Bytes(131)}, {TA_DATA, Bytes(1499)}, {SA_UNKNOWNATTRIBUTE, Bytes(16)},
                             {TA_CHANNELNUMBER, {0x40, 0x01, 0, 0}}}),
                    &msg));
  // The 131 bytes less 4 for the class and number.
  EXPECT_EQ(msg.errorCode.sizeReason, 127);
  EXPECT_EQ(msg.data.sizeValue, 1499);
  EXPECT_EQ(msg.unknownAttributes.numAttributes, 4);
  // The number is in the first two of the four bytes, 0x40 0x01.
  EXPECT_EQ(msg.channelNumber.channelNumber, 0x4001);
}

TEST(StunParse, RelayedAddressAndConnectionIdAreLogged) {
  EngineLogCapture log;
  StunMessage msg;
  // 127.0.0.1:4000 XORed.
  uint16_t port = 4000 ^ 0x2112;
  // The address becomes 0x5E12A443 and the port, 0x0FA0 before, 0x2EB2; both are then laid out
  // high byte first.
  uint32_t addr = 0x7F000001u ^ 0x2112A442u;
  Bytes relayed = {0, 1, static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port), static_cast<uint8_t>(addr >> 24),
                   static_cast<uint8_t>(addr >> 16), static_cast<uint8_t>(addr >> 8), static_cast<uint8_t>(addr)};
  ASSERT_TRUE(parse(message({{TA_XORRELAYEDADDRESS, relayed}, {TA_CONNECTIONID, {0, 0, 0x30, 0x39}}}), &msg));
  EXPECT_TRUE(log.contains("[DEBG]"));
  EXPECT_TRUE(log.contains("]: stun: TA_XORRELAYEDADDRESS = 127.0.0.1:4000\n"));
  // 0x3039 is 12345, logged in decimal.
  EXPECT_TRUE(log.contains("]: has connection id is 12345\n"));
  EXPECT_EQ(msg.connectionId, 12345u);
}

// Apart from the final count, no result is checked. The test lies in parse's exact-size copy,
// where AddressSanitizer stops the run on a read past the end.
TEST(StunParse, RandomAndTruncatedInputNeverReadsPastTheBytes) {
  // Silence the lines: thousands of refusals.
  EngineLogCapture log;
  auto vectors = load_vectors();
  std::vector<Bytes> seeds = {vectors["sample-request"].bytes, vectors["sample-ipv4-response"].bytes,
                              message({{SA_ERRORCODE, Bytes(20, 'e')}, {TA_DATA, Bytes(300, 'd')},
                                       {SA_UNKNOWNATTRIBUTE, Bytes(8)}, {TA_XORRELAYEDADDRESS, {0, 1, 0, 0, 0, 0, 0, 0}},
                                       {TA_CONNECTIONID, Bytes(4)}, {SA_REALM, text("r")}})};
  // A fixed seed, so a failing input comes up again on the next run.
  std::mt19937 rng(12345);
  StunMessage msg;
  int accepted = 0;
  for (const Bytes& seed : seeds) {
    // Tries each length from nothing up to the complete message, so cuts fall inside headers,
    // values and padding.
    for (size_t cut = 0; cut <= seed.size(); ++cut) {
      Bytes part(seed.begin(), seed.begin() + static_cast<long>(cut));
      // At most cuts the header length no longer fits the size, so the parser stops early; this
      // covers the checks before the attribute walk.
      accepted += parse(part, &msg);
      // With the header length made to agree, the attribute walk itself is exercised.
      if (cut >= 20) {
        part[2] = static_cast<uint8_t>((cut - 20) >> 8);
        part[3] = static_cast<uint8_t>(cut - 20);
        accepted += parse(part, &msg);
      }
    }
    for (int i = 0; i < 3000; ++i) {
      Bytes mutated = seed;
      int flips = 1 + static_cast<int>(rng() % 4);
      // Overwrites one to four random positions. Most of the message stays well formed, so damage
      // can reach the code for single attributes.
      for (int f = 0; f < flips; ++f) mutated[rng() % mutated.size()] = static_cast<uint8_t>(rng());
      accepted += parse(mutated, &msg);
    }
  }
  for (int i = 0; i < 3000; ++i) {
    Bytes random(rng() % 200);
    for (auto& b : random) b = static_cast<uint8_t>(rng());
    // Below 20 bytes there is no complete header to correct, so such inputs go in as they are.
    if (random.size() >= 20) {
      random[2] = static_cast<uint8_t>((random.size() - 20) >> 8);
      random[3] = static_cast<uint8_t>(random.size() - 20);
    }
    accepted += parse(random, &msg);
  }
  // Guards against a run in which the parser refused everything and the attribute code was hardly
  // reached. The two uncut RFC messages should already be accepted.
  EXPECT_GT(accepted, 0);
}
