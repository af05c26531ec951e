// The RTP demuxer: routes received RTP payloads to the play streams by payload type.
#include "viewer/demuxer/rtp_demuxer.h"

#include <stdlib.h>

#include "viewer/rtp/rtp.h"
#include "viewer/utils/log.h"
#include "viewer/utils/ref_pool.h"

namespace {

// The demuxer borrows both output pins: destroying it frees this record alone. The pointers are
// stored and loaded atomically, so an output can be set while another thread is writing packets.
struct rtp_demuxer_t {
  pin_t base;  // first; base.output_pin is the audio pin
  pin_t* video_pin;
  int audio_payload_type;
  int video_payload_type;
};

rtp_demuxer_t* as_demuxer(pin_t* pin) { return reinterpret_cast<rtp_demuxer_t*>(pin); }

int demuxer_start(pin_t*) { return 0; }  // a stopped demuxer stays stopped
// The flag is read once on entry to rtp_demuxer_write, so a write already past that test still
// delivers its packet.
void demuxer_stop(pin_t* pin) { pin_set_state(pin, PIN_STATE_STOPPED); }
void demuxer_destroy(pin_t* pin) { free(as_demuxer(pin)); }

}  // namespace

int rtp_demuxer_create(pin_t** out, int audio_payload_type, int video_payload_type) {
  if (!ENGINE_ASSERT(out != NULL)) return -1;
  *out = nullptr;
  // Zeroed memory means state running and both pins NULL: packets are accepted at once but dropped
  // until an output is set.
  rtp_demuxer_t* d = static_cast<rtp_demuxer_t*>(calloc(1, sizeof(rtp_demuxer_t)));
  if (!d) {
    ELOG_E("malloc demuxer failed\n");
    return -1;
  }
  d->base.type = PIN_TYPE_RTP_DEMUXER;
  d->base.write = rtp_demuxer_write;
  d->base.set_output = rtp_demuxer_set_output_pin;
  d->base.start = demuxer_start;
  d->base.stop = demuxer_stop;
  d->base.destroy = demuxer_destroy;
  d->audio_payload_type = audio_payload_type;
  d->video_payload_type = video_payload_type;
  *out = &d->base;
  return 0;
}

// A return of 0 means the packet has been consumed, whether delivered or freed, so the caller must
// not touch it again.
int rtp_demuxer_write(pin_t* demuxer, avpacket_t* packet) {
  rtp_demuxer_t* d = as_demuxer(demuxer);
  if (pin_is_stopped(demuxer)) {
    ELOG_E("demuxer base pin stop\n");
    return -1;
  }
  rtp_header_t header;
  const uint8_t* payload = nullptr;
  int payload_len = 0;
  // Negative values are refused before they enter the pointer arithmetic or reach the decoder.
  if (packet->offset < 0 || packet->len < 0 ||
      rtp_decode_rtp(nullptr, packet->buf + packet->offset, packet->len, &header, &payload, &payload_len) != 0) {
    ELOG_W("invalid rtp packet");
    ref_pool_free(packet);
    return 0;
  }
  // Only the bounds move; the payload is not copied. With offset 4, len 342 and a 12-byte header
  // without padding, the packet leaves with offset 16 and len 330.
  packet->offset += header.header_len;
  packet->len = payload_len;
  packet->seq = header.seq;
  packet->marker = header.marker;

  pin_t* target = nullptr;
  // Audio is compared first, so it wins if both payload types were created equal.
  if (header.payload_type == d->audio_payload_type) {
    target = __atomic_load_n(&d->base.output_pin, __ATOMIC_ACQUIRE);
    if (!target) ELOG_W("no audio pin, discard the packet");
  } else if (header.payload_type == d->video_payload_type) {
    target = __atomic_load_n(&d->video_pin, __ATOMIC_ACQUIRE);
    if (!target) ELOG_W("no video pin, discard the packet");
  } else {
    ref_pool_free(packet);  // keep-alives and anything else: dropped without a word
    return 0;
  }
  // A target that returns 0 has taken over the packet; any other result leaves it here to be
  // freed. A missing pin takes the same path.
  if (!target || !target->write || target->write(target, packet) != 0) {
    ELOG_W("write packet failed\n");
    ref_pool_free(packet);
  }
  return 0;
}

int rtp_demuxer_set_output_pin(pin_t* demuxer, pin_t* pin) {
  rtp_demuxer_t* d = as_demuxer(demuxer);
  // NULL does not detach anything: the pins set earlier stay in place.
  if (!pin) {
    ELOG_E("unknown output pin type: %d", -1);
    return 0;
  }
  if (pin->type == PIN_TYPE_VIDEO_PLAY_STREAM) {
    ELOG_I("set video pin");
    __atomic_store_n(&d->video_pin, pin, __ATOMIC_RELEASE);
  } else if (pin->type == PIN_TYPE_AUDIO_PLAY_STREAM) {
    ELOG_I("set audio pin");
    __atomic_store_n(&d->base.output_pin, pin, __ATOMIC_RELEASE);
  } else {
    ELOG_E("unknown output pin type: %d", pin->type);
  }
  return 0;
}

pin_t* rtp_demuxer_audio_pin(pin_t* demuxer) { return __atomic_load_n(&demuxer->output_pin, __ATOMIC_ACQUIRE); }
pin_t* rtp_demuxer_video_pin(pin_t* demuxer) {
  return __atomic_load_n(&as_demuxer(demuxer)->video_pin, __ATOMIC_ACQUIRE);
}
