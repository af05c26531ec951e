// Talk-back capture: the capture queue over the audio device layer's input queue, the audio
// record device (pin type 1) that owns it, and the audio record stream (pin type 3) that
// cleans each captured buffer with the speexdsp preprocessor, encodes it with GSM 06.10 and
// hands one RTP packet (interleaved header, RTP header, GSM frames) to its output.
//
// With the call's parameters a 3200-byte buffer (1600 samples, 200 ms) gives ten 33-byte GSM
// frames: an RTP packet of 342 bytes, 346 with the interleaved header.
#pragma once

#include <stdint.h>

#include "viewer/audio/audio_codec.h"
#include "viewer/audio/audio_play.h"
#include "viewer/rtp/pin.h"

#define AUDIO_RECORD_BUFFERS 16
#define AUDIO_RECORD_POOL_PACKETS 210
#define AUDIO_RECORD_PACKET_SIZE 1024  // including the avpacket_t record
#define AUDIO_RECORD_MAX_PAYLOAD 496   // GSM bytes a packet carries at most
#define AUDIO_PREPROCESS_FRAME 160     // samples the preprocessor works on

// The capture queue: hands each filled buffer, padded with zeros to whole 320-byte frames, to
// its output's write_buf on the input queue's thread.
typedef struct ios_record_t ios_record_t;
struct ios_record_t {
  int (*set_output)(ios_record_t* rec, pin_t* output);
  int (*start)(ios_record_t* rec);
  void (*stop)(ios_record_t* rec);
  void (*destroy)(ios_record_t* rec);
  pin_t* output;
  audio_stream_description_t desc;
  struct audio_input_t* queue;
  int buffer_size;
  int running;
};

int ios_record_create(ios_record_t** out, int sample_rate, int ignored, int channels, int samples_per_buffer);
int ios_record_start(ios_record_t* rec);
void ios_record_stop(ios_record_t* rec);
void ios_record_destroy(ios_record_t* rec);
int recorder_set_output(ios_record_t* rec, pin_t* output);

// The audio record device (type 1): set_output, start, stop and destroy go to its capture queue.
int audiorecord_device_create(pin_t** out, int sample_rate, int param2, int channels, int samples_per_buffer);

// The audio record stream (type 3). 0, or -1 for a codec id without an RTP payload type.
// Every stream runs the preprocessor; the flag is only logged.
int audiorecord_stream_create(pin_t** out, av_codec_id codec_id, int preprocess);
// Operations: write_buf (the bytes, or 0 when dropped for want of a packet, -1 when stopped
// or unencodable), start, stop, set_output, destroy.
int audiorecord_stream_write_buf(pin_t* stream, const uint8_t* data, int len);
void audiorecode_stream_destroy(pin_t* stream);
// RTP payload type of an engine codec id (2 -> 3, 3 -> 8, 4 -> 0), -1 for others.
int audio_payload_type_of(av_codec_id codec_id);
