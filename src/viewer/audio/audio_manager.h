// The audio manager: one recorder source (record device plus record stream) per set of audio
// parameters, at most 8, and recorder pins that share a source. Each recorder pin forwards
// every packet of its source to its own output (in a call, the RTP muxer).
#pragma once

#include "viewer/audio/audio_codec.h"
#include "viewer/rtp/pin.h"

#define AUDIO_MANAGER_SOURCES 8
#define AUDIO_SOURCE_OUTPUTS 8

// Sets up the manager's lock and empties its table. 0.
int audio_manager_init(void);

// 0 with a recorder pin (operations write, set_output, start, stop, destroy), or -1.
int audiomanager_create_recorder(pin_t** out, int sample_rate, int param2, int channels, int samples_per_buffer,
                                 av_codec_id codec_id, int preprocess);

// Recorder pin operations, also callable directly.
int recorder_start(pin_t* recorder);
void recorder_stop(pin_t* recorder);
int recorder_write(pin_t* recorder, avpacket_t* packet);
void recorder_destroy(pin_t* recorder);

// For tests and diagnostics: the source behind a recorder pin, its record device, the
// sources in the manager's table, and a source's counts.
pin_t* recorder_source_of(pin_t* recorder);
pin_t* recorder_source_device(pin_t* source);
int audio_manager_source_count(void);
int recorder_source_outputs(pin_t* source);
int recorder_source_running(pin_t* source);
