// The video play stream (pin type 8): between the RTP demuxer and the video play device. It
// puts the viewer's H.264 RTP payloads back in sequence order, rebuilds Annex B units
// (RFC 6184), decodes them and hands every picture to its output, all on one thread of its
// own. While a recording is open, every rebuilt unit is also written to it as it is.
#pragma once

#include "viewer/rtp/pin.h"

enum {
  VPLAY_QUEUE_NODES = 150,
  VPLAY_QUEUE_HIGH_WATER = 130,  // a write waits 10 ms first from here on
  VPLAY_NAL_BUF_SIZE = 200000,
};

// 0 with a new stream whose thread waits for start, or -1.
int vplay_stream_create(pin_t** out);
// Primes the decoder with the stored parameter sets and lets the thread run. Returns 0.
int vplay_stream_start(pin_t* stream);
// Ends the thread (it wakes even when never started) and releases what is queued.
void vplay_stream_stop(pin_t* stream);
// Queues one RTP payload (offset/len, seq, marker as the demuxer fills them). 0 when taken;
// -1 when stopped or when the queue refuses it (the caller keeps the packet).
int vplay_stream_write(pin_t* stream, avpacket_t* packet);
int vplay_stream_set_output(pin_t* stream, pin_t* output);
int vplay_stream_set_input(pin_t* stream, pin_t* input);
// Stops the stream first when that has not been done.
void vplay_stream_destroy(pin_t* stream);
// Opens and closes the process-wide recording (the pin argument is not used).
void vplay_stream_record_start(pin_t* pin, const char* path, int width, int height);
void vplay_stream_record_stop(pin_t* pin);
