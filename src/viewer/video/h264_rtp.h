// H.264 over RTP (RFC 6184, non-interleaved mode): the play stream's unpacketiser, which
// rebuilds Annex B NAL units from single NAL unit, STAP-A and FU-A payloads, and the record
// core's packetiser, which cuts Annex B units into payloads of at most the MTU.
//
// Both work on caller-owned buffers and never read or write outside the lengths they are
// given: payloads come from the network.
#pragma once

#include <stddef.h>
#include <stdint.h>

enum {
  H264_PACKETIZATION_MODE_NON_INTERLEAVED = 1,
  H264_DEFAULT_MTU = 1300,
};

// Return codes of h264_unpacketize besides 0.
enum {
  H264_UNPACK_FAILED = -1,     // malformed, unsupported or too large
  H264_UNPACK_DISCARDED = -2,  // a fragment whose start was lost; the partial unit was dropped
};

typedef struct h264_unpacketizer_t {
  int mode;                 // H264_PACKETIZATION_MODE_NON_INTERLEAVED
  unsigned last_sync_pos;   // end of the last whole unit in the output buffer
  bool prev_lost;           // the previous payload was unusable
  bool fu_open;             // an FU-A start was taken and its end is still to come
} h264_unpacketizer_t;

void h264_unpacketizer_init(h264_unpacketizer_t* u);
// Appends what one RTP payload carries to `bits` (capacity `bits_size`) at `*bits_pos`,
// moving `*bits_pos` on, and sets `*complete` when a NAL unit has been completed (a single NAL
// unit packet or the end of a fragmented one; aggregation packets leave it unchanged).
// Returns 0, H264_UNPACK_FAILED or H264_UNPACK_DISCARDED. On failure nothing partial is left
// beyond the last whole unit.
int h264_unpacketize(h264_unpacketizer_t* u, const uint8_t* payload, size_t payload_len, uint8_t* bits,
                     size_t bits_size, unsigned* bits_pos, bool* complete);

typedef struct h264_packetizer_t {
  int mode;                // H264_PACKETIZATION_MODE_NON_INTERLEAVED
  unsigned mtu;            // largest payload
  unsigned last_sync_pos;  // start of the unit being fragmented
  bool prev_lost;          // kept for symmetry with the unpacketiser; unused when sending
  uint8_t fu_header;       // NAL header of the unit being fragmented
  unsigned fu_end;         // end of the unit being fragmented (0: none)
} h264_packetizer_t;

void h264_packetizer_init(h264_packetizer_t* p, unsigned mtu);
// Produces the next payload from the Annex B units in `bits` (length `bits_len`) starting at
// `*bits_pos`, into `out` (capacity `out_size`, at least the MTU): a single NAL unit packet, a
// STAP-A of several small units, or one FU-A fragment. Moves `*bits_pos` on; `*out_len` is 0
// when only start codes or empty units were left. Returns 0, or -1 on bad arguments.
int h264_packetize(h264_packetizer_t* p, const uint8_t* bits, size_t bits_len, unsigned* bits_pos,
                   uint8_t* out, size_t out_size, size_t* out_len);

// Position of the next start code (00 00 01, or 00 00 00 01) at or after `from`, or `len`.
// `*code_len` gets the start code's length (0 when none was found).
size_t h264_find_start_code(const uint8_t* bits, size_t len, size_t from, size_t* code_len);
