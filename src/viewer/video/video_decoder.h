// The play stream's H.264 decoder over FFmpeg's send/receive API. One picture is kept and
// overwritten by every decode; it is handed on by address.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

typedef struct video_decoder_t {
  const AVCodec* codec;
  AVCodecContext* ctx;
  AVFrame* picture;  // the latest decoded picture, valid until the next decode
  AVPacket* packet;  // points at the caller's bytes during a decode
  AVFrame* next;     // receives a picture before it replaces `picture`
} video_decoder_t;

// Opens the H.264 decoder for live video: one thread, no frame threading (each thread of a
// frame-threaded decoder holds a picture back) and no output delay. 0 or -1.
int video_decoder_create(video_decoder_t* dec);
// Decodes one buffer of Annex B units; `*got_picture` is 1 when dec->picture holds a new
// picture. 0, or -1 after logging when the decoder refused the data.
int video_decoder_decode(video_decoder_t* dec, const uint8_t* data, int len, int* got_picture);
void video_decoder_destroy(video_decoder_t* dec);
