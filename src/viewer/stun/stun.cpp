/*
 * Turns STUN and TURN datagrams into StunMessage records and records back into wire bytes. Parsing
 * walks the attribute list once and hands each value to a checker that fills its own field; the
 * first refusal ends the walk. Encoding appends through one bounded writer in a fixed attribute
 * order, with integrity and then fingerprint last, because each covers the bytes before it and a
 * header length patched just beforehand. Ports, addresses and lengths are in host order in the
 * record, while the magic cookie stays in network order.
 */
#include "viewer/stun/stun.h"

#include <arpa/inet.h>
#include <nettle/hmac.h>
#include <nettle/md5.h>
#include <string.h>
#include <zlib.h>

#include <random>

#include "viewer/utils/log.h"

// Our md5_init/md5_update are functions of their own; reach nettle's by their real names.
#undef md5_init
#undef md5_update
#undef md5_digest

// md5_init and its partners cast the opaque bytes to nettle's context, so a smaller array would
// let nettle write past its end. This stops the build instead.
static_assert(sizeof(struct md5_ctx) <= sizeof(md5_context_t), "md5_context_t too small");

namespace {

// Copying with memcpy keeps the read valid at any address, since an attribute body need not be
// aligned for a 16-bit load. The caller must have checked that the two bytes exist.
uint16_t read16(const char* p) {
  uint16_t v;
  memcpy(&v, p, 2);
  return ntohs(v);
}

uint32_t read32(const char* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return ntohl(v);
}

// A writer that never goes past the end of its buffer.
struct Writer {
  char* buf;
  unsigned int cap;
  unsigned int pos;
  // Sticky: once a write has been refused, all later ones are refused too, even short ones that
  // would fit, so the buffer holds an unbroken prefix and one test at the end is enough.
  bool overflow;

  bool room(unsigned int n) {
    // Subtracting keeps the test free of wraparound, since pos never exceeds cap. With cap 100 and
    // pos 98, a 4-byte write finds 4 > 2 and sets overflow.
    if (overflow || n > cap - pos) {
      overflow = true;
      return false;
    }
    return true;
  }
  void bytes(const void* p, unsigned int n) {
    if (!room(n)) return;
    if (n) memcpy(buf + pos, p, n);
    pos += n;
  }
  void u8(uint8_t v) { bytes(&v, 1); }
  void u16(uint16_t v) {
    v = htons(v);
    bytes(&v, 2);
  }
  void u32(uint32_t v) {
    v = htonl(v);
    bytes(&v, 4);
  }
  void u64(uint64_t v) {
    u32(static_cast<uint32_t>(v >> 32));
    u32(static_cast<uint32_t>(v));
  }
  // Fills up to the next multiple of 4, counted from the start of the buffer. A 5-byte value in
  // the first attribute ends at 20 + 4 + 5 = 29, and (4 - 1) % 4 = 3 zeros bring pos to 32. The
  // outer % 4 adds none at an aligned position.
  void pad() {
    static const char zeros[4] = {0, 0, 0, 0};
    bytes(zeros, (4 - pos % 4) % 4);
  }
  // Patches the length field at bytes 2 and 3 without moving pos. The field excludes the header,
  // so total must be at least STUN_HEADER_SIZE; a total of 92 is stored as 72.
  void header_length(unsigned int total) {
    if (cap >= 4) {
      uint16_t v = htons(static_cast<uint16_t>(total - STUN_HEADER_SIZE));
      memcpy(buf + 2, &v, 2);
    }
  }
};

void write_address(Writer& w, uint16_t type, const StunAtrAddress4& a) {
  w.u16(type);
  w.u16(8);
  w.u8(0);
  w.u8(1);  // always IPv4
  w.u16(a.port);
  w.u32(a.addr);
}

void write_string(Writer& w, uint16_t type, const StunAtrString& s) {
  // The length field carries the size without padding, as the reader rounds up by itself. A size
  // beyond the array is cut to 127, so the copy stays inside value.
  uint16_t size = s.sizeValue < STUN_MAX_STRING ? s.sizeValue : STUN_MAX_STRING - 1;
  w.u16(type);
  w.u16(size);
  w.bytes(s.value, size);
  w.pad();
}

void write_flag(Writer& w, uint16_t type) {
  w.u16(type);
  w.u16(0);
}

const char* address_text(const StunAtrAddress4& a, char* out, size_t size) {
  snprintf(out, size, "%u.%u.%u.%u:%i", (a.addr >> 24) & 0xFF, (a.addr >> 16) & 0xFF, (a.addr >> 8) & 0xFF,
           a.addr & 0xFF, a.port);
  return out;
}

// Decodes in place after the plain parse: XOR is its own inverse, so the same constant undoes what
// the sender applied. The port takes the upper half of the cookie: 0x329A ^ 0x2112 = 0x1388, port
// 5000.
bool_t xor_address(const char* body, unsigned int len, StunAtrAddress4* out) {
  if (!stun_parse_attr_address(body, len, out)) return false;
  out->port ^= static_cast<uint16_t>(STUN_MAGIC_COOKIE >> 16);
  out->addr ^= STUN_MAGIC_COOKIE;
  return true;
}

bool_t problem(const char* name) {
  ELOG_E("stun: problem parsing %s", name);
  return false;
}

// One attribute; false refuses the whole message.
bool_t parse_attribute(uint16_t type, const char* body, unsigned int len, StunMessage* msg) {
  // Apart from the connection id, has-flags go up before the value is checked, so after a refusal
  // a flag may stand over a field that was not filled; go by the result of the whole parse. An
  // attribute that occurs twice overwrites the first value.
  switch (type) {
    case SA_MAPPEDADDRESS:
      msg->hasMappedAddress = true;
      return stun_parse_attr_address(body, len, &msg->mappedAddress) ? true : problem("SA_MAPPEDADDRESS");
    case SA_RESPONSEADDRESS:
      msg->hasResponseAddress = true;
      return stun_parse_attr_address(body, len, &msg->responseAddress) ? true : problem("SA_RESPONSEADDRESS");
    case SA_CHANGEREQUEST:
      msg->hasChangeRequest = true;
      return stun_parse_attr_changerequest(body, len, &msg->changeRequest) ? true : problem("SA_CHANGEREQUEST");
    case SA_SOURCEADDRESS:
      msg->hasSourceAddress = true;
      return stun_parse_attr_address(body, len, &msg->sourceAddress) ? true : problem("SA_SOURCEADDRESS");
    case SA_CHANGEDADDRESS:
      msg->hasChangedAddress = true;
      return stun_parse_attr_address(body, len, &msg->changedAddress) ? true : problem("SA_CHANGEDADDRESS");
    case SA_USERNAME:
      msg->hasUsername = true;
      return stun_parse_attr_string(body, len, &msg->username) ? true : problem("SA_USERNAME");
    case SA_PASSWORD:
      msg->hasPassword = true;
      return stun_parse_attr_string(body, len, &msg->password) ? true : problem("SA_PASSWORD");
    case SA_MESSAGEINTEGRITY:
      msg->hasMessageIntegrity = true;
      return stun_parse_attr_integrity(body, len, &msg->messageIntegrity) ? true : problem("SA_MESSAGEINTEGRITY");
    case SA_ERRORCODE:
      msg->hasErrorCode = true;
      return stun_parse_attr_error(body, len, &msg->errorCode) ? true : problem("SA_ERRORCODE");
    case SA_UNKNOWNATTRIBUTE:
      msg->hasUnknownAttributes = true;
      return stun_parse_attr_unknown(body, len, &msg->unknownAttributes) ? true : problem("SA_UNKNOWNATTRIBUTE");
    case SA_REFLECTEDFROM:
      msg->hasReflectedFrom = true;
      return stun_parse_attr_address(body, len, &msg->reflectedFrom) ? true : problem("SA_REFLECTEDFROM");
    case TA_CHANNELNUMBER:
      msg->hasChannelNumber = true;
      return stun_parse_attr_chnnelnumber(body, len, &msg->channelNumber) ? true : problem("TA_CHANNELNUMBER");
    case TA_LIFETIME:
      msg->hasLifetime = true;
      return stun_parse_attr_lifetime(body, len, &msg->lifetime) ? true : problem("TA_LIFETIME");
    case TA_DEPRECATEDBANDWIDTH:
      ELOG_W("stun: deprecated attribute TA_DEPRECATEDBANDWIDTH");
      return true;
    case SA_XORPEERADDRESS:
      msg->hasXorPeerAddress = true;
      return xor_address(body, len, &msg->xorPeerAddress) ? true : problem("SA_XORPEERADDRESS");
    case TA_DATA:
      msg->hasData = true;
      return stun_parse_attr_data(body, len, &msg->data) ? true : problem("TA_DATA");
    case SA_REALM:
      msg->hasRealm = true;
      return stun_parse_attr_string(body, len, &msg->realm) ? true : problem("SA_REALM");
    case SA_NONCE:
      msg->hasNonce = true;
      return stun_parse_attr_string(body, len, &msg->nonce) ? true : problem("SA_NONCE");
    case TA_XORRELAYEDADDRESS: {
      msg->hasXorRelayedAddress = true;
      if (!xor_address(body, len, &msg->xorRelayedAddress)) return problem("TA_XORRELAYEDADDRESS");
      char text[32];
      ELOG_D("stun: TA_XORRELAYEDADDRESS = %s\n", address_text(msg->xorRelayedAddress, text, sizeof text));
      return true;
    }
    case TA_EVENPORT:
      ELOG_W("stun: do we need this... TA_EVENPORT");
      return true;
    case TA_REQUESTEDTRANSPORT:
      msg->hasRequestedTransport = true;
      return stun_parse_attr_requestedtransport(body, len, &msg->requestedTransport) ? true
                                                                                      : problem("TA_REQUESTEDTRANSPORT");
    case TA_DONTFRAGMENT:
      msg->hasDontFragment = true;
      return true;
    case SA_XORMAPPEDADDRESS:
    case SA_XORMAPPEDADDRESS_OLD:
      msg->hasXorMappedAddress = true;
      return xor_address(body, len, &msg->xorMappedAddress) ? true : problem("SA_XORMAPPEDADDRESS");
    case SA_XORONLY:
      ELOG_W("stun: SA_XORONLY - non standard extension ignored\n");
      return true;
    // Accepted without being read, so the record shows no trace of them. The types below 0x8000
    // need their own case, as the default branch would refuse the whole message over them.
    case TA_RESERVATIONTOKEN:
    case SA_PRIORITY:
    case 0x0050:
    case SA_ICECONTROLLED:
    case SA_ICECONTROLLING:
      return true;
    case SA_USECANDIDATE:
      msg->hasUseCandidate = true;
      return true;
    case TA_CONNECTIONID:
      // The value must hold the 32-bit id; a shorter one is refused rather than read past.
      if (len < 4) {
        ELOG_E("stun: Incorrect size for TA_CONNECTIONID");
        return problem("TA_CONNECTIONID");
      }
      msg->hasConnectionId = true;
      msg->connectionId = read32(body);
      ELOG_I("has connection id is %ld\n", static_cast<long>(msg->connectionId));
      return true;
    case SA_SOFTWARE:
      msg->hasSoftware = true;
      return stun_parse_attr_string(body, len, &msg->software) ? true : problem("SA_SOFTWARE");
    case SA_FINGERPRINT:
      msg->hasFingerprint = true;
      return stun_parse_attr_fingerprint(body, len, &msg->fingerprint) ? true : problem("SA_FINGERPRINT");
    default:
      // Types from 0x8000 up may be skipped by a receiver that does not know them; lower ones must
      // be understood. So 0x8030 is logged and passed over, while 0x0030 makes the message fail.
      if (type >= 0x8000) {
        ELOG_W("stun: Unknown attribute: %04x\n", type);
        return true;
      }
      ELOG_E("stun: Unknown Comprehension-Required attribute: %04x\n", type);
      return false;
  }
}

}  // namespace

// The two class bits sit at 0x0010 and 0x0100, among the method bits, so the method is split
// around them: the low 4 bits stay, the next 3 move up by one and the top 5 by two. Method 0x0FF
// becomes 0x00F | 0x0E0 | 0x200 = 0x2EF.
uint16_t stun_message_type(uint16_t method, uint16_t msg_class) {
  return static_cast<uint16_t>((method & 0x000F) | ((method & 0x0070) << 1) | ((method & 0x0F80) << 2) |
                               (msg_class & 0x0110));
}

// Closes the gaps again: 0x2EF gives 0x00F | 0x070 | 0x080 = 0x0FF. Class bits are masked out, so
// 0x0001, 0x0101 and 0x0111 all give method 1.
uint16_t stun_type_method(uint16_t type) {
  return static_cast<uint16_t>((type & 0x000F) | ((type & 0x00E0) >> 1) | ((type & 0x3E00) >> 2));
}

uint16_t stun_type_class(uint16_t type) { return static_cast<uint16_t>(type & 0x0110); }

bool_t stun_parse_attr_address(const char* body, unsigned int hdrLen, StunAtrAddress4* result) {
  if (hdrLen != 8) {
    ELOG_E("stun: hdrLen wrong for Address\n");
    return false;
  }
  result->pad = static_cast<uint8_t>(body[0]);
  result->family = static_cast<uint8_t>(body[1]);
  if (result->family == 2) {
    ELOG_E("stun: ipv6 not supported\n");
    return false;
  }
  if (result->family != 1) {
    ELOG_E("stun: bad address family: %i\n", result->family);
    return false;
  }
  result->port = read16(body + 2);
  result->addr = read32(body + 4);
  return true;
}

bool_t stun_parse_attr_changerequest(const char* body, unsigned int hdrLen, StunAtrChangeRequest* result) {
  if (hdrLen != 4) {
    ELOG_E("stun: Incorrect size for SA_CHANGEREQUEST");
    return false;
  }
  result->value = read32(body);
  return true;
}

bool_t stun_parse_attr_string(const char* body, unsigned int hdrLen, StunAtrString* result) {
  // Strictly less, since the terminating zero needs a byte of its own: 127 bytes pass and 128 are
  // refused. The value may itself contain zero bytes, so sizeValue is the real length.
  if (hdrLen >= STUN_MAX_STRING) {
    ELOG_E("stun: String is too large");
    return false;
  }
  memcpy(result->value, body, hdrLen);
  result->value[hdrLen] = '\0';
  result->sizeValue = static_cast<uint16_t>(hdrLen);
  return true;
}

bool_t stun_parse_attr_integrity(const char* body, unsigned int hdrLen, StunAtrIntegrity* result) {
  if (hdrLen != 20) {
    ELOG_E("stun: SA_MESSAGEINTEGRITY must be 20 bytes");
    return false;
  }
  memcpy(result->hash, body, 20);
  return true;
}

bool_t stun_parse_attr_error(const char* body, unsigned int hdrLen, StunAtrError* result) {
  // The first 4 bytes are fixed and the reason text may be empty, so lengths from 4 to 131 pass;
  // 131 means 127 bytes of text and leaves room for the zero.
  if (hdrLen < 4 || hdrLen > 4 + STUN_MAX_STRING - 1) {
    ELOG_E("stun: Incorrect size for SA_ERRORCODE");
    return false;
  }
  result->pad = read16(body);
  result->errorClass = static_cast<uint8_t>(body[2]);
  result->number = static_cast<uint8_t>(body[3]);
  result->sizeReason = static_cast<uint16_t>(hdrLen - 4);
  memcpy(result->reason, body + 4, result->sizeReason);
  result->reason[result->sizeReason] = '\0';
  return true;
}

bool_t stun_parse_attr_unknown(const char* body, unsigned int hdrLen, StunAtrUnknown* result) {
  // At most 16 bytes: the stricter of the two limits the protocol notes give.
  if (hdrLen > 16) {
    ELOG_E("stun: Incorrect size for SA_UNKNOWNATTRIBUTE");
    return false;
  }
  if (hdrLen % 4 != 0) return false;
  result->numAttributes = static_cast<uint16_t>(hdrLen / 4);
  for (unsigned int i = 0; i < result->numAttributes; ++i) result->attrType[i] = read16(body + 2 * i);
  return true;
}

bool_t stun_parse_attr_chnnelnumber(const char* body, unsigned int hdrLen, TurnAtrChannelNumber* result) {
  if (hdrLen != 4) {
    ELOG_E("stun: Incorrect size for TA_CHANNELNUMBER");
    return false;
  }
  result->channelNumber = read16(body);
  result->reserved = read16(body + 2);
  return true;
}

bool_t stun_parse_attr_lifetime(const char* body, unsigned int hdrLen, TurnAtrLifetime* result) {
  if (hdrLen != 4) {
    ELOG_E("stun: Incorrect size for TA_LIFETIME");
    return false;
  }
  result->lifetime = read32(body);
  return true;
}

bool_t stun_parse_attr_data(const char* body, unsigned int hdrLen, TurnAtrData* result) {
  if (hdrLen >= TURN_MAX_DATA) {
    ELOG_E("stun: Incorrect size for TA_DATA");
    return false;
  }
  memcpy(result->value, body, hdrLen);
  result->value[hdrLen] = '\0';
  result->sizeValue = static_cast<uint16_t>(hdrLen);
  return true;
}

bool_t stun_parse_attr_requestedtransport(const char* body, unsigned int hdrLen, TurnAtrRequestedTransport* result) {
  if (hdrLen != 4) {
    ELOG_E("stun: Incorrect size for TA_REQUESTEDTRANSPORT");
    return false;
  }
  memcpy(result->value, body, 4);
  return true;
}

bool_t stun_parse_attr_fingerprint(const char* body, unsigned int hdrLen, StunAtrFingerprint* result) {
  if (hdrLen != 4) {
    ELOG_E("stun: Incorrect size for SA_FINGERPRINT");
    return false;
  }
  // Kept as sent, still XORed with STUN_FINGERPRINT_XOR; a comparison with stun_crc32 has to apply
  // that constant first.
  result->value = read32(body);
  return true;
}

bool_t stun_init_message(StunMessage* msg, uint16_t method, const uint8_t* tranId, uint8_t slot) {
  memset(msg, 0, sizeof *msg);
  msg->msgType = stun_message_type(method, STUN_CLASS_REQUEST);
  // Held in network order so that the encoder can copy the 4 bytes out unchanged.
  msg->magicCookie = htonl(STUN_MAGIC_COOKIE);
  if (tranId) {
    memcpy(msg->tranId, tranId, sizeof msg->tranId);
  } else {
    // One generator per thread makes a lock unnecessary. Three 32-bit draws fill the 12 bytes of
    // the id.
    thread_local std::mt19937 rng{std::random_device{}()};
    for (int i = 0; i < 3; ++i) {
      uint32_t r = rng();
      memcpy(msg->tranId + 4 * i, &r, 4);
    }
  }
  // Comes last so that it replaces the first byte of a given id as well as of a random one. A
  // response that must echo the request's id therefore passes slot 0.
  if (slot != 0) msg->tranId[0] = slot;
  return true;
}

bool_t stun_parse_message(const char* buf, unsigned int len, StunMessage* msg) {
  memset(msg, 0, sizeof *msg);
  if (!buf || len < STUN_HEADER_SIZE) {
    ELOG_E("stun: message too short\n");
    return false;
  }
  msg->msgType = read16(buf);
  msg->msgLength = read16(buf + 2);
  memcpy(&msg->magicCookie, buf + 4, 4);
  memcpy(msg->tranId, buf + 8, 12);
  msg->method = stun_type_method(msg->msgType);
  // The length field must account for the datagram exactly: a 92-byte message has to say 72. From
  // here on size counts down from that value, and body + size stays at the end of the buffer.
  if (static_cast<unsigned int>(msg->msgLength) + STUN_HEADER_SIZE != len) {
    ELOG_W("stun: Message header length doesn't match message size: %i - %i\n", msg->msgLength, len);
    return false;
  }
  const char* body = buf + STUN_HEADER_SIZE;
  unsigned int size = msg->msgLength;
  while (size > 0) {
    if (size < 4) {
      ELOG_E("stun: claims attribute is larger than size of message (attribute type=%i)\n", 0);
      return false;
    }
    uint16_t type = read16(body);
    unsigned int attrLen = read16(body + 2);
    // Checked before the value is touched, so that parse_attribute may read attrLen bytes. The
    // length is widened to unsigned int, so adding 4 to 65535 does not wrap.
    if (attrLen + 4 > size) {
      ELOG_E("stun: claims attribute is larger than size of message (attribute type=%i)\n", type);
      return false;
    }
    if (!parse_attribute(type, body + 4, attrLen, msg)) return false;
    // Skip the value and its padding; a last attribute without its padding ends the message.
    unsigned int step = 4 + ((attrLen + 3) & ~3u);
    if (step > size) step = size;
    body += step;
    size -= step;
  }
  return true;
}

unsigned int stunEncodeMessage(const StunMessage* msg, char* buf, unsigned int bufLen, const StunAtrString* password) {
  (void)password;
  // A null buf gets a capacity of 0, so the first write overflows and the result is 0. The length
  // written as 0 below is patched once the size is known.
  Writer w{buf, buf ? bufLen : 0, 0, false};
  w.u16(msg->msgType);
  w.u16(0);
  w.bytes(&msg->magicCookie, 4);
  w.bytes(msg->tranId, 12);

  if (msg->hasXorPeerAddress) {
    uint32_t cookie = ntohl(msg->magicCookie);
    StunAtrAddress4 a = msg->xorPeerAddress;
    a.port ^= static_cast<uint16_t>(cookie >> 16);
    a.addr ^= cookie;
    write_address(w, SA_XORPEERADDRESS, a);
  }
  if (msg->hasConnectionId) {
    w.u16(TA_CONNECTIONID);
    w.u16(4);
    w.u32(msg->connectionId);
  }
  if (msg->hasRequestedTransport) {
    w.u16(TA_REQUESTEDTRANSPORT);
    w.u16(4);
    w.bytes(msg->requestedTransport.value, 4);
  }
  if (msg->hasLifetime) {
    w.u16(TA_LIFETIME);
    w.u16(4);
    w.u32(msg->lifetime.lifetime);
  }
  if (msg->hasDontFragment) write_flag(w, TA_DONTFRAGMENT);
  if (msg->hasMappedAddress) write_address(w, SA_MAPPEDADDRESS, msg->mappedAddress);
  if (msg->hasResponseAddress) write_address(w, SA_RESPONSEADDRESS, msg->responseAddress);
  if (msg->hasChangeRequest) {
    w.u16(SA_CHANGEREQUEST);
    w.u16(4);
    w.u32(msg->changeRequest.value);
  }
  if (msg->hasSourceAddress) write_address(w, SA_SOURCEADDRESS, msg->sourceAddress);
  if (msg->hasChangedAddress) write_address(w, SA_CHANGEDADDRESS, msg->changedAddress);
  if (msg->hasUsername) write_string(w, SA_USERNAME, msg->username);
  if (msg->hasErrorCode) {
    uint16_t size = msg->errorCode.sizeReason < STUN_MAX_STRING ? msg->errorCode.sizeReason : STUN_MAX_STRING - 1;
    w.u16(SA_ERRORCODE);
    w.u16(static_cast<uint16_t>(size + 4));
    w.u16(msg->errorCode.pad);
    w.u8(msg->errorCode.errorClass);
    w.u8(msg->errorCode.number);
    w.bytes(msg->errorCode.reason, size);
    w.pad();
  }
  if (msg->hasUnknownAttributes) {
    uint16_t count = msg->unknownAttributes.numAttributes;
    if (count > STUN_MAX_UNKNOWN_ATTRIBUTES) count = STUN_MAX_UNKNOWN_ATTRIBUTES;
    w.u16(SA_UNKNOWNATTRIBUTE);
    w.u16(static_cast<uint16_t>(count * 2));
    for (uint16_t i = 0; i < count; ++i) w.u16(msg->unknownAttributes.attrType[i]);
    w.pad();
  }
  if (msg->hasReflectedFrom) write_address(w, SA_REFLECTEDFROM, msg->reflectedFrom);
  if (msg->hasNonce) write_string(w, SA_NONCE, msg->nonce);
  if (msg->hasRealm) write_string(w, SA_REALM, msg->realm);
  if (msg->hasXorMappedAddress) write_address(w, SA_XORMAPPEDADDRESS, msg->xorMappedAddress);
  if (msg->hasPriority) {
    w.u16(SA_PRIORITY);
    w.u16(4);
    w.u32(msg->priority);
  }
  if (msg->hasUseCandidate) write_flag(w, SA_USECANDIDATE);
  if (msg->hasIceControlled) {
    w.u16(SA_ICECONTROLLED);
    w.u16(8);
    w.u64(msg->iceControlled);
  }
  if (msg->hasIceControlling) {
    w.u16(SA_ICECONTROLLING);
    w.u16(8);
    w.u64(msg->iceControlling);
  }
  if (msg->hasSoftware) write_string(w, SA_SOFTWARE, msg->software);

  // Needs a password and a username; lacking either, the attribute is left out although its flag
  // is set. Asking for all 24 bytes up front marks an overflow when they do not fit, so the result
  // is 0 and not a message without its integrity.
  if (msg->hasMessageIntegrity && msg->password.sizeValue > 0 && msg->username.sizeValue > 0 && w.room(24)) {
    // The hash covers the header, whose length must already count this attribute: with pos at 60
    // it is set to 60 + 24 - 20 = 64, while the hash runs over the 60 bytes written so far.
    w.header_length(w.pos + 24);
    uint8_t key[16];
    const void* keyBytes = msg->password.value;
    size_t keyLen = msg->password.sizeValue < STUN_MAX_STRING ? msg->password.sizeValue : STUN_MAX_STRING - 1;
    // With a realm the key is the 16-byte MD5 of username:realm:password; without one the password
    // bytes are the key. The choice depends on the realm's size, not on hasRealm.
    if (msg->realm.sizeValue > 0) {
      md5_context_t ctx;
      md5_init(&ctx);
      md5_update(&ctx, msg->username.value, msg->username.sizeValue < STUN_MAX_STRING ? msg->username.sizeValue : STUN_MAX_STRING - 1);
      md5_update(&ctx, ":", 1);
      md5_update(&ctx, msg->realm.value, msg->realm.sizeValue < STUN_MAX_STRING ? msg->realm.sizeValue : STUN_MAX_STRING - 1);
      md5_update(&ctx, ":", 1);
      md5_update(&ctx, msg->password.value, keyLen);
      md5_final(key, &ctx);
      keyBytes = key;
      keyLen = sizeof key;
    }
    uint8_t digest[20];
    stun_hmac_sha1(w.buf, w.pos, keyBytes, keyLen, digest);
    w.u16(SA_MESSAGEINTEGRITY);
    w.u16(20);
    w.bytes(digest, 20);
  }
  if (msg->hasFingerprint && w.room(8)) {
    // Same pattern with 8 bytes: from pos 84 the length becomes 84 + 8 - 20 = 72. Coming after the
    // integrity, the checksum covers it too, and nothing may be appended behind it.
    w.header_length(w.pos + 8);
    uint32_t crc = stun_crc32(w.buf, w.pos) ^ STUN_FINGERPRINT_XOR;
    w.u16(SA_FINGERPRINT);
    w.u16(4);
    w.u32(crc);
  }
  // One test stands for all writes before it. The buffer may by then hold a partial message, so
  // after a result of 0 its content must not be sent.
  if (w.overflow) {
    ENGINE_ASSERT_AS(false, "bufLen>=stunmsg_len");
    return 0;
  }
  w.header_length(w.pos);
  return w.pos;
}

uint32_t stun_crc32(const void* data, size_t len) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const Bytef* p = static_cast<const Bytef*>(data);
  while (len > 0) {
    // zlib takes the length as a uInt, so a longer range goes through in pieces of at most 1 GiB,
    // each continuing from the previous crc.
    uInt chunk = len > 0x40000000u ? 0x40000000u : static_cast<uInt>(len);
    crc = crc32(crc, p, chunk);
    p += chunk;
    len -= chunk;
  }
  return static_cast<uint32_t>(crc);
}

void stun_hmac_sha1(const void* data, size_t len, const void* key, size_t keyLen, uint8_t digest[20]) {
  struct hmac_sha1_ctx ctx;
  hmac_sha1_set_key(&ctx, keyLen, static_cast<const uint8_t*>(key));
  hmac_sha1_update(&ctx, len, static_cast<const uint8_t*>(data));
  hmac_sha1_digest(&ctx, SHA1_DIGEST_SIZE, digest);
}

void md5_init(md5_context_t* ctx) { nettle_md5_init(reinterpret_cast<struct md5_ctx*>(ctx->opaque)); }

// Can be called repeatedly: the encoder feeds username, colon, realm, colon and password in turn,
// which hashes the same as one joined string. nettle takes the length before the pointer.
void md5_update(md5_context_t* ctx, const void* data, size_t len) {
  nettle_md5_update(reinterpret_cast<struct md5_ctx*>(ctx->opaque), len, static_cast<const uint8_t*>(data));
}

void md5_final(uint8_t digest[16], md5_context_t* ctx) {
  nettle_md5_digest(reinterpret_cast<struct md5_ctx*>(ctx->opaque), MD5_DIGEST_SIZE, digest);
}
