// RTP (RFC 3550) as the engine sends and receives it, and the four-byte interleaved frame
// header that every outgoing packet carries in front of its RTP header.
//
// Interleaved frame: "$" (0x24), channel (0 media, 1 keep-alive), RTP length big-endian, then
// the RTP packet. An outgoing packet holds the interleaved header at buf[0..3], its RTP packet
// from buf[4] (offset 4) and len = RTP length (12 + payload). The TCP transports send len + 4
// bytes from buf[0]; the UDP transport sends the len bytes from buf[4]. Received packets reach
// the demuxer with the RTP packet at their offset (the TCP transports strip the frame header).
#pragma once

#include <stdint.h>

#include "viewer/utils/avpacket.h"

typedef enum payload_type_e {
  PAYLOAD_TYPE_PCMU = 0,
  PAYLOAD_TYPE_GSM = 3,
  PAYLOAD_TYPE_PCMA = 8,
  PAYLOAD_TYPE_H264 = 98,
  PAYLOAD_TYPE_KEEPALIVE = 127,  // also the value of an unknown codec
} payload_type_e;

#define RTP_HEADER_SIZE 12
#define RTP_INTERLEAVED_HEADER_SIZE 4
#define RTP_INTERLEAVED_MAGIC 0x24  // "$"
#define RTP_CHANNEL_MEDIA 0
#define RTP_CHANNEL_KEEPALIVE 1
// Largest RTP packet (header and payload) carried in a packet or a TCP frame.
#define RTP_MAX_PACKET 1500
// Where an outgoing packet's payload starts in buf: interleaved header, then RTP header.
#define RTP_PAYLOAD_OFFSET (RTP_INTERLEAVED_HEADER_SIZE + RTP_HEADER_SIZE)

// The sending state of one RTP stream.
typedef struct rtp_session_t {
  uint8_t header[RTP_HEADER_SIZE];  // the header template as it goes on the wire
  int payload_type;
  uint16_t seq;  // last sequence number sent (0 before the first packet)
} rtp_session_t;

// A received RTP header, in host order.
typedef struct rtp_header_t {
  int version;
  int padding;
  int extension;
  int csrc_count;
  int marker;
  int payload_type;
  uint16_t seq;
  uint32_t timestamp;
  uint32_t ssrc;
  int header_len;  // fixed header + CSRC list + extension
} rtp_header_t;

// Returns 0. An SSRC of 0 or 0xFFFFFFFF (-1) is replaced by random(). Version 2, no padding,
// extension or CSRC, marker 0, sequence and timestamp 0.
int Osrtp_session_init(rtp_session_t* session, int payload_type, uint32_t ssrc);
// Adds `ts_increment` to the timestamp. With a non-zero `length`, also advances the sequence
// (first packet: 1, wraps after 65535), sets payload type and marker, and points `header` at
// the 12-byte template (`header_len` 12). With `length` 0 `header` is left alone. Returns 0.
int rtp_encode_rtp(rtp_session_t* session, int payload_type, int marker, int length, uint32_t ts_increment,
                   const uint8_t** header, int* header_len);
// Parses the RTP packet of `len` bytes at `buf` (the session is not used and may be NULL).
// 0 with the header, the payload (after CSRC list and extension) and its length with the
// padding removed; -1 for a version other than 2 (logged) or a packet shorter than its
// header. Never reads outside buf[0..len).
int rtp_decode_rtp(rtp_session_t* session, const uint8_t* buf, int len, rtp_header_t* header,
                   const uint8_t** payload, int* payload_len);

// Writes the interleaved frame header (4 bytes) at `out`.
void rtp_write_interleaved_header(uint8_t* out, int channel, int rtp_length);

// Finishes an outgoing media packet whose `payload_len` payload bytes already stand at
// buf + RTP_PAYLOAD_OFFSET: sets kind, offset 4 and len, writes the interleaved header
// (channel 0) and the session's next RTP header (timestamp increment 0). Returns 0, or -1
// when the packet would exceed RTP_MAX_PACKET.
int rtp_packet_finish(rtp_session_t* session, avpacket_t* packet, int kind, int payload_type, int marker,
                      int payload_len);
