// The engine's audio codec object and its factory. Only GSM 06.10 (libgsm) has an encoder
// and a decoder: one GSM frame is 160 samples (20 ms at 8000 Hz, 320 bytes) in 33 bytes.
#pragma once

#include <stdint.h>

// Codec ids of the engine (av_codec_id): 1 H.264, 2 GSM; 3 and 4 are known only to the
// payload-type mapping (RTP payload types 8 and 0).
typedef int av_codec_id;
enum {
  ENGINE_CODEC_H264 = 1,
  ENGINE_CODEC_GSM = 2,
  ENGINE_CODEC_PCMA = 3,
  ENGINE_CODEC_PCMU = 4,
};

#define GSM_FRAME_BYTES 33
#define GSM_FRAME_SAMPLES 160
#define GSM_FRAME_PCM_BYTES (GSM_FRAME_SAMPLES * 2)

typedef struct audio_codec_t audio_codec_t;
struct audio_codec_t {
  av_codec_id codec_id;
  int (*control)(audio_codec_t* codec, int value);
  // Decodes `in_len` bytes into at most `out_cap` bytes of 16-bit samples: bytes written, or -1.
  int (*decode)(audio_codec_t* codec, const uint8_t* in, int in_len, uint8_t* out, int out_cap);
  // Encodes `nsamples` samples into at most `out_cap` bytes: bytes written, or -1.
  int (*encode)(audio_codec_t* codec, const int16_t* samples, int nsamples, uint8_t* out, int out_cap);
  void (*destroy)(audio_codec_t* codec);
  void* state;
};

// 0, or -1 ("create gsm codec failed") when the GSM state cannot be made. Ids without a codec
// ("unsupport") leave the operations empty and return 0.
int audio_factory_codec_create(audio_codec_t* codec, av_codec_id codec_id);
// The dispatchers: -1 when the codec has no such operation.
int audio_codec_decode(audio_codec_t* codec, const uint8_t* in, int in_len, uint8_t* out, int out_cap);
int audio_codec_encode(audio_codec_t* codec, const int16_t* samples, int nsamples, uint8_t* out, int out_cap);
void audio_codec_destroy(audio_codec_t* codec);
