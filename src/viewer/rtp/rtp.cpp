// RTP header coding and the interleaved frame header.
#include "viewer/rtp/rtp.h"

#include <stdlib.h>
#include <string.h>

#include "viewer/utils/log.h"

namespace {

// Writes the high byte first and drops bits above the low 16: 0x12345 is stored as 23 45.
inline void put_be16(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)(v >> 8);
  p[1] = (uint8_t)v;
}

inline void put_be32(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)(v >> 24);
  p[1] = (uint8_t)(v >> 16);
  p[2] = (uint8_t)(v >> 8);
  p[3] = (uint8_t)v;
}

inline uint32_t get_be16(const uint8_t* p) { return ((uint32_t)p[0] << 8) | p[1]; }

// Each byte is widened to unsigned before the shift; a first byte of 0x80 or more would otherwise
// reach the sign bit of an int.
inline uint32_t get_be32(const uint8_t* p) {
  return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

}  // namespace

int Osrtp_session_init(rtp_session_t* session, int payload_type, uint32_t ssrc) {
  if (ssrc == 0 || ssrc == 0xFFFFFFFFu) ssrc = (uint32_t)random();
  memset(session, 0, sizeof(*session));
  session->header[0] = 0x80;  // version 2, no padding, no extension, no CSRC
  session->header[1] = (uint8_t)(payload_type & 0x7F);
  // The SSRC is written once into the template, and encoding leaves bytes 8 to 11 alone, so it
  // stays the same for the whole session.
  put_be32(session->header + 8, ssrc);
  session->payload_type = payload_type;
  session->seq = 0;
  return 0;
}

int rtp_encode_rtp(rtp_session_t* session, int payload_type, int marker, int length, uint32_t ts_increment,
                   const uint8_t** header, int* header_len) {
  // The timestamp lives only in the template and wraps modulo 2^32. It moves before the length
  // test, so a call with length 0 advances the clock without using up a sequence number.
  put_be32(session->header + 4, get_be32(session->header + 4) + ts_increment);
  if (length == 0) return 0;
  session->seq = (uint16_t)(session->seq + 1);
  put_be16(session->header + 2, session->seq);
  // Marker and payload type share a byte: type 98 (0x62) with the marker set gives 0xE2.
  session->header[1] = (uint8_t)((marker ? 0x80 : 0x00) | (payload_type & 0x7F));
  // This points into the session, so the bytes must be copied before the next encode changes them.
  if (header) *header = session->header;
  if (header_len) *header_len = RTP_HEADER_SIZE;
  return 0;
}

int rtp_decode_rtp(rtp_session_t* /*session*/, const uint8_t* buf, int len, rtp_header_t* header,
                   const uint8_t** payload, int* payload_len) {
  // Every byte is read only after the length says it is there: a short packet is refused.
  if (buf == nullptr || len < 1) return -1;
  int version = buf[0] >> 6;
  if (version != 2) {
    ELOG_E("rtp version: %d\n", version);
    return -1;
  }
  if (len < RTP_HEADER_SIZE) return -1;
  rtp_header_t h;
  h.version = version;
  h.padding = (buf[0] >> 5) & 1;
  h.extension = (buf[0] >> 4) & 1;
  h.csrc_count = buf[0] & 0x0F;
  h.marker = buf[1] >> 7;
  h.payload_type = buf[1] & 0x7F;
  h.seq = (uint16_t)get_be16(buf + 2);
  h.timestamp = get_be32(buf + 4);
  h.ssrc = get_be32(buf + 8);
  // Each CSRC entry takes 4 bytes: a count of 2 puts the header at 12 + 8 = 20.
  int header_len = RTP_HEADER_SIZE + 4 * h.csrc_count;
  if (len < header_len) return -1;
  if (h.extension) {
    if (len < header_len + 4) return -1;  // the extension header itself
    // The length field counts 32-bit words after the extension's own 4 bytes: without CSRC
    // entries, a value of 1 gives 12 + 4 + 4 = 20.
    header_len += 4 + 4 * (int)get_be16(buf + header_len + 2);
    if (len < header_len) return -1;
  }
  h.header_len = header_len;
  int plen = len - header_len;
  if (h.padding && plen > 0) {
    // The last byte counts the padding including itself: 160 bytes ending in 4 leave 156. A count
    // larger than the payload is ignored.
    int pad = buf[len - 1];
    if (pad <= plen) plen -= pad;
  }
  // Outputs are written only after every check, so a refused packet leaves them unchanged.
  if (header) *header = h;
  if (payload) *payload = buf + header_len;
  if (payload_len) *payload_len = plen;
  return 0;
}

void rtp_write_interleaved_header(uint8_t* out, int channel, int rtp_length) {
  out[0] = RTP_INTERLEAVED_MAGIC;
  out[1] = (uint8_t)channel;
  put_be16(out + 2, (uint32_t)rtp_length);
}

int rtp_packet_finish(rtp_session_t* session, avpacket_t* packet, int kind, int payload_type, int marker,
                      int payload_len) {
  // The largest payload is 1500 - 12 = 1488 bytes. Testing first leaves a refused packet and the
  // session's sequence untouched.
  if (payload_len < 0 || payload_len + RTP_HEADER_SIZE > RTP_MAX_PACKET) return -1;
  int rtp_len = payload_len + RTP_HEADER_SIZE;
  packet->kind = kind;
  packet->offset = RTP_INTERLEAVED_HEADER_SIZE;
  packet->len = rtp_len;
  rtp_write_interleaved_header(packet->buf, RTP_CHANNEL_MEDIA, rtp_len);
  const uint8_t* header = nullptr;
  int header_len = 0;
  // The length passed is at least 12 even for an empty payload, so the encoder always sets the
  // header pointer that the copy below needs.
  rtp_encode_rtp(session, payload_type, marker, rtp_len, 0, &header, &header_len);
  memcpy(packet->buf + RTP_INTERLEAVED_HEADER_SIZE, header, (size_t)header_len);
  return 0;
}
