// Stand-in (see README.md): the few RTP sender functions the audio record stream calls.
#include <stdlib.h>
#include <string.h>

#include "viewer/rtp/rtp.h"

// An SSRC of 0 or all ones is replaced by a random one. Clearing the session leaves seq at 0, so
// the first finished packet carries sequence number 1.
int Osrtp_session_init(rtp_session_t* session, int payload_type, uint32_t ssrc) {
  if (ssrc == 0 || ssrc == 0xFFFFFFFFu) ssrc = (uint32_t)random();
  memset(session, 0, sizeof(*session));
  session->header[0] = 0x80;
  session->header[1] = (uint8_t)(payload_type & 0x7F);
  // Most significant byte first, the network order RTP uses, whatever the processor's own order.
  for (int i = 0; i < 4; ++i) session->header[8 + i] = (uint8_t)(ssrc >> (24 - 8 * i));
  session->payload_type = payload_type;
  return 0;
}

int rtp_packet_finish(rtp_session_t* session, avpacket_t* packet, int kind, int payload_type, int marker,
                      int payload_len) {
  int rtp_len = RTP_HEADER_SIZE + payload_len;
  if (payload_len < 0 || rtp_len > RTP_MAX_PACKET) return -1;
  // Advanced only after the length check, so a refused packet uses up no sequence number; 65535
  // wraps to 0.
  session->seq = (uint16_t)(session->seq + 1);
  session->header[1] = (uint8_t)((marker ? 0x80 : 0) | (payload_type & 0x7F));
  session->header[2] = (uint8_t)(session->seq >> 8);
  session->header[3] = (uint8_t)session->seq;
  packet->kind = kind;
  packet->offset = RTP_INTERLEAVED_HEADER_SIZE;
  packet->len = rtp_len;
  packet->buf[0] = RTP_INTERLEAVED_MAGIC;
  packet->buf[1] = RTP_CHANNEL_MEDIA;
  // Big-endian length: 330 payload bytes give 342, stored as 0x01 0x56.
  packet->buf[2] = (uint8_t)(rtp_len >> 8);
  packet->buf[3] = (uint8_t)rtp_len;
  memcpy(packet->buf + RTP_INTERLEAVED_HEADER_SIZE, session->header, RTP_HEADER_SIZE);
  return 0;
}
