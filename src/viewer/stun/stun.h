// The engine's STUN codec (RFC 5389) with the TURN attributes of RFC 5766 / RFC 6062 and the
// ICE attributes of RFC 5245: a received datagram or stream frame becomes a StunMessage
// record, a filled record becomes wire bytes. No state between calls, no allocation: the
// codec may run on several threads at once.
//
// Integrity and fingerprint of received messages are stored, not verified.
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef int bool_t;

#define STUN_MAGIC_COOKIE 0x2112A442u
#define STUN_FINGERPRINT_XOR 0x5354554Eu
#define STUN_HEADER_SIZE 20
#define STUN_MAX_STRING 128               // text of up to 127 bytes and a zero
#define STUN_MAX_UNKNOWN_ATTRIBUTES 8
#define TURN_MAX_DATA 1500                // up to 1499 bytes and a zero

// Methods (12 bits) and classes, as spread over the 16-bit message type.
#define STUN_METHOD_BINDING 0x001
#define TURN_METHOD_ALLOCATE 0x003
#define TURN_METHOD_REFRESH 0x004
#define TURN_METHOD_SEND 0x006
#define TURN_METHOD_DATA 0x007
#define TURN_METHOD_CREATE_PERMISSION 0x008
#define TURN_METHOD_CHANNEL_BIND 0x009
#define TURN_METHOD_CONNECT 0x00A
#define TURN_METHOD_CONNECTION_BIND 0x00B
#define TURN_METHOD_CONNECTION_ATTEMPT 0x00C

#define STUN_CLASS_REQUEST 0x0000
#define STUN_CLASS_INDICATION 0x0010
#define STUN_CLASS_SUCCESS 0x0100
#define STUN_CLASS_ERROR 0x0110

// Message type of a method in a class (e.g. binding success response 0x0101).
uint16_t stun_message_type(uint16_t method, uint16_t msg_class);
// The method bits and the class bits of a message type.
uint16_t stun_type_method(uint16_t type);
uint16_t stun_type_class(uint16_t type);

// Attribute types, with the engine's own names.
enum {
  SA_MAPPEDADDRESS = 0x0001,
  SA_RESPONSEADDRESS = 0x0002,
  SA_CHANGEREQUEST = 0x0003,
  SA_SOURCEADDRESS = 0x0004,
  SA_CHANGEDADDRESS = 0x0005,
  SA_USERNAME = 0x0006,
  SA_PASSWORD = 0x0007,
  SA_MESSAGEINTEGRITY = 0x0008,
  SA_ERRORCODE = 0x0009,
  SA_UNKNOWNATTRIBUTE = 0x000A,
  SA_REFLECTEDFROM = 0x000B,
  TA_CHANNELNUMBER = 0x000C,
  TA_LIFETIME = 0x000D,
  TA_DEPRECATEDBANDWIDTH = 0x0010,
  SA_XORPEERADDRESS = 0x0012,
  TA_DATA = 0x0013,
  SA_REALM = 0x0014,
  SA_NONCE = 0x0015,
  TA_XORRELAYEDADDRESS = 0x0016,
  TA_EVENPORT = 0x0018,
  TA_REQUESTEDTRANSPORT = 0x0019,
  TA_DONTFRAGMENT = 0x001A,
  SA_XORMAPPEDADDRESS = 0x0020,
  SA_XORONLY = 0x0021,
  TA_RESERVATIONTOKEN = 0x0022,
  SA_PRIORITY = 0x0024,
  SA_USECANDIDATE = 0x0025,
  TA_CONNECTIONID = 0x002A,
  SA_XORMAPPEDADDRESS_OLD = 0x8020,
  SA_SOFTWARE = 0x8022,
  SA_FINGERPRINT = 0x8028,
  SA_ICECONTROLLED = 0x8029,
  SA_ICECONTROLLING = 0x802A,
};

// An IPv4 address; port and address in host order.
typedef struct StunAtrAddress4 {
  uint8_t pad;
  uint8_t family;
  uint16_t port;
  uint32_t addr;
} StunAtrAddress4;

typedef struct StunAtrString {
  char value[STUN_MAX_STRING];
  uint16_t sizeValue;
} StunAtrString;

typedef struct StunAtrChangeRequest {
  uint32_t value;
} StunAtrChangeRequest;

typedef struct StunAtrIntegrity {
  uint8_t hash[20];
} StunAtrIntegrity;

typedef struct StunAtrError {
  uint16_t pad;
  uint8_t errorClass;
  uint8_t number;
  char reason[STUN_MAX_STRING];
  uint16_t sizeReason;
} StunAtrError;

typedef struct StunAtrUnknown {
  uint16_t attrType[STUN_MAX_UNKNOWN_ATTRIBUTES];
  uint16_t numAttributes;
} StunAtrUnknown;

typedef struct StunAtrFingerprint {
  uint32_t value;
} StunAtrFingerprint;

typedef struct TurnAtrChannelNumber {
  uint16_t channelNumber;
  uint16_t reserved;
} TurnAtrChannelNumber;

typedef struct TurnAtrLifetime {
  uint32_t lifetime;
} TurnAtrLifetime;

typedef struct TurnAtrData {
  char value[TURN_MAX_DATA];
  uint16_t sizeValue;
} TurnAtrData;

// The 4 value bytes as received: protocol number, then 3 reserved bytes.
typedef struct TurnAtrRequestedTransport {
  uint8_t value[4];
} TurnAtrRequestedTransport;

typedef struct StunMessage {
  uint16_t msgType;      // host order
  uint16_t msgLength;    // host order
  uint32_t magicCookie;  // as on the wire (network byte order): the bytes 21 12 a4 42
  uint8_t tranId[12];
  uint16_t method;  // the 12 method bits of msgType (set by the parser)

  bool_t hasConnectionId;
  uint32_t connectionId;
  bool_t hasMappedAddress;
  StunAtrAddress4 mappedAddress;
  bool_t hasResponseAddress;
  StunAtrAddress4 responseAddress;
  bool_t hasChangeRequest;
  StunAtrChangeRequest changeRequest;
  bool_t hasSourceAddress;
  StunAtrAddress4 sourceAddress;
  bool_t hasChangedAddress;
  StunAtrAddress4 changedAddress;
  bool_t hasUsername;
  StunAtrString username;
  bool_t hasPassword;
  StunAtrString password;  // never sent: the integrity key
  bool_t hasMessageIntegrity;
  StunAtrIntegrity messageIntegrity;
  bool_t hasErrorCode;
  StunAtrError errorCode;
  bool_t hasUnknownAttributes;
  StunAtrUnknown unknownAttributes;
  bool_t hasReflectedFrom;
  StunAtrAddress4 reflectedFrom;
  bool_t hasRealm;
  StunAtrString realm;
  bool_t hasNonce;
  StunAtrString nonce;
  bool_t hasXorMappedAddress;
  StunAtrAddress4 xorMappedAddress;  // parsed: decoded; encoded: written as stored (XORed by the caller)
  bool_t hasSoftware;
  StunAtrString software;
  bool_t hasXorPeerAddress;
  StunAtrAddress4 xorPeerAddress;  // plain; the encoder applies the XOR with the record's cookie
  bool_t hasXorRelayedAddress;
  StunAtrAddress4 xorRelayedAddress;  // decoded
  bool_t hasFingerprint;
  StunAtrFingerprint fingerprint;
  bool_t hasChannelNumber;
  TurnAtrChannelNumber channelNumber;
  bool_t hasLifetime;
  TurnAtrLifetime lifetime;
  bool_t hasData;
  TurnAtrData data;
  bool_t hasRequestedTransport;
  TurnAtrRequestedTransport requestedTransport;
  bool_t hasDontFragment;
  bool_t hasPriority;
  uint32_t priority;
  bool_t hasUseCandidate;
  bool_t hasIceControlled;
  uint64_t iceControlled;
  bool_t hasIceControlling;
  uint64_t iceControlling;
} StunMessage;

// Zeroes the record and makes it a request of `method` with the magic cookie and the given
// 12-byte transaction id (NULL: a fresh random one). A non-zero `slot` becomes the id's
// first byte, so that a response leads back to its transaction. Returns true.
bool_t stun_init_message(StunMessage* msg, uint16_t method, const uint8_t* tranId, uint8_t slot);
// True when the whole message was understood. The record is zeroed first and keeps what was
// parsed before a failure. Never reads outside buf[0, len).
bool_t stun_parse_message(const char* buf, unsigned int len, StunMessage* msg);
// Writes the record; returns the number of bytes. `password` is not used: the integrity key
// comes from the record's PASSWORD (and USERNAME, REALM). An encoding longer than `bufLen`
// is refused: nothing past the buffer is written and the result is 0.
unsigned int stunEncodeMessage(const StunMessage* msg, char* buf, unsigned int bufLen, const StunAtrString* password);

// Parsers of one attribute value each (value bytes, value length, out value).
bool_t stun_parse_attr_address(const char* body, unsigned int hdrLen, StunAtrAddress4* result);
bool_t stun_parse_attr_changerequest(const char* body, unsigned int hdrLen, StunAtrChangeRequest* result);
bool_t stun_parse_attr_string(const char* body, unsigned int hdrLen, StunAtrString* result);
bool_t stun_parse_attr_integrity(const char* body, unsigned int hdrLen, StunAtrIntegrity* result);
bool_t stun_parse_attr_error(const char* body, unsigned int hdrLen, StunAtrError* result);
bool_t stun_parse_attr_unknown(const char* body, unsigned int hdrLen, StunAtrUnknown* result);
bool_t stun_parse_attr_chnnelnumber(const char* body, unsigned int hdrLen, TurnAtrChannelNumber* result);
bool_t stun_parse_attr_lifetime(const char* body, unsigned int hdrLen, TurnAtrLifetime* result);
bool_t stun_parse_attr_data(const char* body, unsigned int hdrLen, TurnAtrData* result);
bool_t stun_parse_attr_requestedtransport(const char* body, unsigned int hdrLen, TurnAtrRequestedTransport* result);
bool_t stun_parse_attr_fingerprint(const char* body, unsigned int hdrLen, StunAtrFingerprint* result);

// CRC-32 (IEEE 802.3, as zlib's crc32) of a byte range.
uint32_t stun_crc32(const void* data, size_t len);
// HMAC-SHA-1 of a byte range; a key longer than 64 bytes is hashed first (RFC 2104).
void stun_hmac_sha1(const void* data, size_t len, const void* key, size_t keyLen, uint8_t digest[20]);

// MD5 (RFC 1321) in three steps.
typedef struct md5_context_t {
  alignas(8) unsigned char opaque[128];
} md5_context_t;
void md5_init(md5_context_t* ctx);
void md5_update(md5_context_t* ctx, const void* data, size_t len);
void md5_final(uint8_t digest[16], md5_context_t* ctx);
