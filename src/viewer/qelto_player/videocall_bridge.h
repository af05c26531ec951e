// The engine bridge: the plain functions through which the call set-up drives a call's player
// and starts the engine's services. All of them run on the main thread. Missing players are
// reported as failed assertions and otherwise ignored.
//
// Order of use for one call: nativeGlobalInit; a transport from transport_bridge.h;
// VideoCall_nativeCreate, VideoCall_nativeSetChannel, the display surface into the player's
// `display`, the three enable calls, VideoCall_nativePrepare, the first-frame hook on the
// player's video play device, VideoCall_nativeStart; at hang-up VideoCall_nativeStop,
// VideoCall_nativeDestroy, then the transport's own release.
#pragma once

#include "viewer/qelto_player/qelto_player.h"

// A new player, or NULL after "create qelto player failed\n".
qelto_player_t* VideoCall_nativeCreate(void);
void VideoCall_nativeSetChannel(qelto_player_t* player, pin_t* transport);
// Each takes bit 0 of `flag`.
void VideoCall_nativeEnableVideoPlay(qelto_player_t* player, int flag);
void VideoCall_nativeEnableAudioRecord(qelto_player_t* player, int flag);
void VideoCall_nativeEnableAudioPlay(qelto_player_t* player, int flag);
// Talk-back mute and resume.
void nativePauseAudioRecord(qelto_player_t* player);
void VideoCall_nativeResumeAudioRecord(qelto_player_t* player);
// Loudspeaker pause and resume.
void VideoCall_nativePauseAudioPlay(qelto_player_t* player);
void VideoCall_nativeResumeAudioPlay(qelto_player_t* player);
// A failure only logs "qelto player prepare failed!"; the start then fails.
void VideoCall_nativePrepare(qelto_player_t* player);
// 0, or -1 after "qelto player start failed!".
int VideoCall_nativeStart(qelto_player_t* player);
void VideoCall_nativeStop(qelto_player_t* player);
// Destroys the player's pins and frees the player: it must not be used afterwards.
void VideoCall_nativeDestroy(qelto_player_t* player);
void VideoCall_capture(qelto_player_t* player, const char* path, int width, int height);
// Records the live video at 640 x 480.
void VideoCall_recordVideo(qelto_player_t* player, const char* path);
void VideoCall_stop_recordVideo(qelto_player_t* player);

// The engine's services: 0 the first time, -1 afterwards (the call goes on either way).
int nativeGlobalInit(void);
