// Stand-in (see ../../README.md): the RTP sender, as the audio record stream uses it.
#pragma once

#include <stdint.h>

#include "viewer/utils/avpacket.h"

typedef enum payload_type_e {
  PAYLOAD_TYPE_PCMU = 0,
  PAYLOAD_TYPE_GSM = 3,
  PAYLOAD_TYPE_PCMA = 8,
  PAYLOAD_TYPE_H264 = 98,
  PAYLOAD_TYPE_KEEPALIVE = 127,
} payload_type_e;

#define RTP_HEADER_SIZE 12
#define RTP_INTERLEAVED_HEADER_SIZE 4
#define RTP_INTERLEAVED_MAGIC 0x24
#define RTP_CHANNEL_MEDIA 0
#define RTP_MAX_PACKET 1500
#define RTP_PAYLOAD_OFFSET (RTP_INTERLEAVED_HEADER_SIZE + RTP_HEADER_SIZE)

typedef struct rtp_session_t {
  uint8_t header[RTP_HEADER_SIZE];
  int payload_type;
  uint16_t seq;
} rtp_session_t;

int Osrtp_session_init(rtp_session_t* session, int payload_type, uint32_t ssrc);
// Finishes an outgoing packet whose payload stands at buf + RTP_PAYLOAD_OFFSET: kind, offset 4,
// len = 12 + payload, the interleaved header and the session's next RTP header. 0 or -1.
int rtp_packet_finish(rtp_session_t* session, avpacket_t* packet, int kind, int payload_type, int marker,
                      int payload_len);
