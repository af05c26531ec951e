// The live recording of a call: the H.264 units that the play stream rebuilds are written as
// they are (no re-encoding) into a file, normally MP4. One recording at a time, process-wide.
#pragma once

#include <stdint.h>

// The viewer's stored sequence and picture parameter sets (Annex B, 640 x 480 Baseline): they
// prime the decoder and open every recording.
extern const uint8_t vplay_default_param_sets[34];

// Opens a recording at `path` (the format follows the extension; "mpeg" when it names none).
// Refused while a recording is open. 0 or -1.
int start_live_record(const char* path, int width, int height);
// Writes one unit to the open recording (nothing when none is open). 0, or -1 when the
// muxer refused it.
int write_video_frame(const uint8_t* data, uint32_t len);
// What the play stream does with each rebuilt unit while a recording is on: the stored
// parameter sets go first at 640 x 480, then the unit. Nothing happens without a recording.
void live_record_write_unit(const uint8_t* data, uint32_t len);
// Closes the recording; nothing happens when none is open.
void stop_live_record(void);
int live_record_is_on(void);

// The AAC encoder that a recording keeps open (8000 Hz, mono, AAC-LC, raw). 0 or -1.
int rec_audio_init(void);
void rec_audio_uninit(void);
int rec_audio_is_open(void);
