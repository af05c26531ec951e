/*
 * Wraps an audio codec behind function pointers in audio_codec_t. Creating one clears the struct
 * and, for GSM, attaches a libgsm state and the functions that work on it; the outer decode and
 * encode calls forward through those pointers and return -1 where none is set. PCMA is created
 * successfully but gets no pointers, so decode and encode refuse it. Create comes first, and
 * destroy ends the use of a codec until it is created again.
 */
#include "viewer/audio/audio_codec.h"

#include <gsm.h>
#include <string.h>

#include "platform/lazy_library.h"
#include "viewer/utils/log.h"

namespace {

// libgsm loads with the first call's codec, not with the program.
lintel::platform::LazyLibrary& gsmLibrary() {
  static lintel::platform::LazyLibrary library("libgsm.so.1");
  return library;
}
#define GSM(name) LINTEL_LAZY_CALL(gsmLibrary(), name)

int gsm_control(audio_codec_t*, int) { return 0; }

// A whole number of frames in; as many frames as the output holds are decoded (the rest are
// dropped with a warning). A frame that libgsm refuses fails the whole payload.
int gsm_decode_ex(audio_codec_t* codec, const uint8_t* in, int in_len, uint8_t* out, int out_cap) {
  if (!in || !out || in_len < 0 || in_len % GSM_FRAME_BYTES != 0) {
    ELOG_E("input audio length error \n");
    return -1;
  }
  int frames = in_len / GSM_FRAME_BYTES;
  // With GSM's 160 samples, or 320 bytes, per decoded frame, an output of 700 bytes has room for 2
  // frames.
  int room = out_cap > 0 ? out_cap / GSM_FRAME_PCM_BYTES : 0;
  if (frames > room) {
    ELOG_W("gsm payload of %d frames, room for %d", frames, room);
    frames = room;
  }
  gsm g = static_cast<gsm>(codec->state);
  for (int i = 0; i < frames; ++i) {
    gsm_signal pcm[GSM_FRAME_SAMPLES];
    // Frames are decoded in order, as the libgsm state carries over from one to the next. On a
    // refusal, frames already written stay in out though the result is -1.
    if (GSM(gsm_decode)(g, const_cast<gsm_byte*>(in + i * GSM_FRAME_BYTES), pcm) != 0) {
      ELOG_E("gsm frame %d cannot be decoded", i);
      return -1;
    }
    memcpy(out + i * GSM_FRAME_PCM_BYTES, pcm, sizeof pcm);
  }
  return frames * GSM_FRAME_PCM_BYTES;
}

int gsm_encode_ex(audio_codec_t* codec, const int16_t* samples, int nsamples, uint8_t* out, int out_cap) {
  if (!samples || !out || nsamples < 0 || nsamples % GSM_FRAME_SAMPLES != 0) {
    ELOG_E("input audio length error \n");
    return -1;
  }
  int frames = nsamples / GSM_FRAME_SAMPLES;
  // Unlike decoding, a short output fails outright, and before any frame is encoded, so out and
  // the codec state are untouched.
  if (frames * GSM_FRAME_BYTES > out_cap) {
    ELOG_E("gsm output of %d bytes does not fit in %d", frames * GSM_FRAME_BYTES, out_cap);
    return -1;
  }
  gsm g = static_cast<gsm>(codec->state);
  for (int i = 0; i < frames; ++i) {
    gsm_signal pcm[GSM_FRAME_SAMPLES];
    // gsm_encode() takes a non-const sample pointer, so it is given a copy and the caller's
    // samples stay unchanged.
    memcpy(pcm, samples + i * GSM_FRAME_SAMPLES, sizeof pcm);
    GSM(gsm_encode)(g, pcm, out + i * GSM_FRAME_BYTES);
  }
  return frames * GSM_FRAME_BYTES;
}

void gsm_destroy_ex(audio_codec_t* codec) {
  if (codec->state) GSM(gsm_destroy)(static_cast<gsm>(codec->state));
  // Clearing the state makes a second destroy do nothing.
  codec->state = nullptr;
}

}  // namespace

int audio_factory_codec_create(audio_codec_t* codec, av_codec_id codec_id) {
  if (!ENGINE_ASSERT(codec != NULL)) return -1;
  // Earlier contents are overwritten without being released, so a codec that still holds a state
  // has to be destroyed first.
  memset(codec, 0, sizeof *codec);
  codec->codec_id = codec_id;
  if (codec_id == ENGINE_CODEC_GSM) {
    gsm g = GSM(gsm_create)();
    if (!g) {
      ELOG_E("create gsm codec failed");
      return -1;
    }
    codec->state = g;
    codec->control = gsm_control;
    codec->decode = gsm_decode_ex;
    codec->encode = gsm_encode_ex;
    codec->destroy = gsm_destroy_ex;
  } else if (codec_id != ENGINE_CODEC_PCMA) {
    ELOG_E("unsupport");
  }
  return 0;
}

int audio_codec_decode(audio_codec_t* codec, const uint8_t* in, int in_len, uint8_t* out, int out_cap) {
  if (!codec || !codec->decode) return -1;
  return codec->decode(codec, in, in_len, out, out_cap);
}

int audio_codec_encode(audio_codec_t* codec, const int16_t* samples, int nsamples, uint8_t* out, int out_cap) {
  if (!codec || !codec->encode) return -1;
  return codec->encode(codec, samples, nsamples, out, out_cap);
}

void audio_codec_destroy(audio_codec_t* codec) {
  if (codec && codec->destroy) codec->destroy(codec);
}
