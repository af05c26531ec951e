// The player: the media graph of one live call.
//
//   transport -> RTP demuxer -> video play stream -> video play device -> display
//                            -> audio play stream
//   audio recorder (talk-back) -> RTP muxer -> transport
//
// The call set-up (through the engine bridge, videocall_bridge.h) creates a player, gives it
// the chosen transport and the display surface, enables what the call needs, then prepares,
// starts, stops and destroys it, all on the main thread. Prepare builds and wires the pins with
// the call's fixed media settings: H.264 video as RTP payload type 98, 8000 Hz GSM audio as
// payload type 3. The pins run on threads of their own.
//
// The transport belongs to the bridge: the player starts and stops it but never destroys it.
#pragma once

#include <stdint.h>

#include "viewer/audio/audio_codec.h"
#include "viewer/audio/audio_play.h"
#include "viewer/rtp/pin.h"

enum {
  QELTO_PLAYER_CREATED = 1,
  QELTO_PLAYER_PREPARED = 2,
  QELTO_PLAYER_STARTED = 3,
  QELTO_PLAYER_STOPPED = 4,
};

typedef struct qelto_player_t {
  uint8_t has_video_record;      // build the video record branch; nothing sets it
  uint8_t video_play_enabled;
  uint8_t audio_record_enabled;
  uint8_t audio_play_enabled;
  uint8_t audio_record_paused;   // talk-back muted; the muxer's initial state at prepare
  uint8_t audio_play_paused;     // loudspeaker paused; the audio play stream's at prepare
  uint8_t preprocess;            // the recorder's preprocess flag; nothing sets it
  uint8_t param5_flag;           // fifth audio parameter 0 when set, 3 when clear; nothing sets it
  // The display surface (an ios_window*, viewer/display/ios_window.h): the owner stores it here
  // before prepare; the video play device draws on it.
  void* display;
  pin_t* transport;
  pin_t* muxer;
  pin_t* demuxer;
  pin_t* vrecord_device;
  pin_t* vrecord_stream;
  pin_t* vplay_device;  // the owner sets its first_frame_hook after prepare
  pin_t* vplay_stream;
  pin_t* audio_recorder;
  pin_t* audioplay_stream;
  uint32_t state;  // QELTO_PLAYER_*
  av_codec_id video_codec;
  audio_codec_param_t audio_param;
  uint8_t transport_wired;  // prepare made the transport's output the demuxer
} qelto_player_t;

// 0 with a zeroed player in state 1, or -1 after "no memory\n".
int qelto_player_create(qelto_player_t** out);
// Frees a player record (after qelto_player_destroy).
void qelto_player_free(qelto_player_t* player);

int qelto_player_enable_video_play(qelto_player_t* player, int flag);
int qelto_player_enable_audio_play(qelto_player_t* player, int flag);
int qelto_player_enable_audio_record(qelto_player_t* player, int flag);
int qelto_player_set_transport(qelto_player_t* player, pin_t* transport);

// Builds and wires the pins. A player not in state 1 is left as it is (0). 0 with state 2, or
// the failing creator's error (-1 also for a missing transport); the pins made so far stay for
// destroy and the state stays 1.
int qelto_player_prepare(qelto_player_t* player);
// Starts the pins; -1 when the player is not prepared.
int qelto_player_start(qelto_player_t* player);
// Stops the pins, transport first; a player that is not playing is left as it is.
void qelto_player_stop(qelto_player_t* player);
// Stops a started player, then destroys every pin but the transport, which is left stopped
// (or, when it was never started, detached from the pins). The record stays with its owner.
void qelto_player_destroy(qelto_player_t* player);

// Talk-back mute and loudspeaker pause; before prepare they only set the flags.
void qelto_player_audiorecord_pause(qelto_player_t* player);
void qelto_player_audiorecord_resume(qelto_player_t* player);
void qelto_player_audioplay_pause(qelto_player_t* player);
void qelto_player_audioplay_resume(qelto_player_t* player);

// Snapshot of the next picture and live recording; nothing happens without video play.
void qelto_player_capture(qelto_player_t* player, const char* path, int width, int height);
void qelto_player_record_start(qelto_player_t* player, const char* path, int width, int height);
void qelto_player_record_stop(qelto_player_t* player);

// RTP payload type of an engine codec: 1 -> 98, 2 -> 3, 3 -> 8, 4 -> 0; any other logs
// "unknown codec: %d\n" and gives 127.
int get_pt_by_codec(av_codec_id codec);
