/*
 * Guards and logs the calls that drive a player, then forwards each to the matching qelto_player
 * function. No state is kept here: the player record carries it from one call to the next. Results
 * are mostly dropped, so a failed prepare is seen by the caller only when the start returns -1.
 */
#include "viewer/qelto_player/videocall_bridge.h"

#include "viewer/qelto_player/global_config.h"
#include "viewer/utils/log.h"

namespace {

// Gives back the outcome of the assertion, so one test both reports a null player and lets the
// caller leave early.
bool have_player(qelto_player_t* player) { return ENGINE_ASSERT_AS(player != nullptr, "player != NULL"); }

}  // namespace

qelto_player_t* VideoCall_nativeCreate(void) {
  qelto_player_t* player = nullptr;
  if (qelto_player_create(&player) != 0) {
    ELOG_E("create qelto player failed\n");
    return nullptr;
  }
  return player;
}

void VideoCall_nativeSetChannel(qelto_player_t* player, pin_t* transport) {
  if (!have_player(player)) return;
  // Must come before VideoCall_nativePrepare, which fails without a transport.
  qelto_player_set_transport(player, transport);
}

void VideoCall_nativeEnableVideoPlay(qelto_player_t* player, int flag) {
  if (!have_player(player)) return;
  // Only the lowest bit counts: 1 and 3 enable, 0 and 2 disable.
  qelto_player_enable_video_play(player, flag & 1);
}

void VideoCall_nativeEnableAudioRecord(qelto_player_t* player, int flag) {
  if (!have_player(player)) return;
  ELOG_I("*****2.***VideoCall set enable audio record: %d\n", flag);
  qelto_player_enable_audio_record(player, flag & 1);
}

void VideoCall_nativeEnableAudioPlay(qelto_player_t* player, int flag) {
  if (!have_player(player)) return;
  ELOG_I("VideoCall set enable audio play: %d\n", flag);
  qelto_player_enable_audio_play(player, flag & 1);
}

void nativePauseAudioRecord(qelto_player_t* player) {
  if (!have_player(player)) return;
  ELOG_I("VideoCall audio record pause.\n");
  qelto_player_audiorecord_pause(player);
}

void VideoCall_nativeResumeAudioRecord(qelto_player_t* player) {
  if (!have_player(player)) return;
  ELOG_I("VideoCall audio record resume.\n");
  qelto_player_audiorecord_resume(player);
}

void VideoCall_nativePauseAudioPlay(qelto_player_t* player) {
  if (!have_player(player)) return;
  ELOG_I("VideoCall native audio play pause\n");
  qelto_player_audioplay_pause(player);
}

void VideoCall_nativeResumeAudioPlay(qelto_player_t* player) {
  if (!have_player(player)) return;
  ELOG_I("VideoCall native audio play resume\n");
  qelto_player_audioplay_resume(player);
}

void VideoCall_nativePrepare(qelto_player_t* player) {
  if (!have_player(player)) return;
  ELOG_I("qelto player prepare begin.");
  // The player stays in its created state after a failure, and the pins already made wait for
  // VideoCall_nativeDestroy, which is still needed.
  if (qelto_player_prepare(player) != 0) ELOG_E("qelto player prepare failed!");
}

int VideoCall_nativeStart(qelto_player_t* player) {
  // A missing player and a failed start both give -1; only the log tells them apart.
  if (!have_player(player)) return -1;
  if (qelto_player_start(player) != 0) {
    ELOG_E("qelto player start failed!");
    return -1;
  }
  return 0;
}

void VideoCall_nativeStop(qelto_player_t* player) {
  if (!have_player(player)) return;
  qelto_player_stop(player);
  ELOG_I("videocall native stop exit\n");
}

void VideoCall_nativeDestroy(qelto_player_t* player) {
  ELOG_I("[destroyCall] entry\n");
  if (have_player(player)) {
    // The order matters: destroying the pins reads the record that the next call frees. The
    // caller's own pointer is not cleared.
    qelto_player_destroy(player);
    qelto_player_free(player);
  }
  ELOG_I("[destroyCall] exit\n");
}

void VideoCall_capture(qelto_player_t* player, const char* path, int width, int height) {
  ELOG_I("[VideoCall_capture] entry\n");
  // The path is checked only once the player has passed, so with both null just the player is
  // reported. The exit line is logged in either case.
  if (have_player(player) && ENGINE_ASSERT_AS(path != nullptr, "path != NULL"))
    qelto_player_capture(player, path, width, height);
  ELOG_I("[VideoCall_capture] exit\n");
}

void VideoCall_recordVideo(qelto_player_t* player, const char* path) {
  ELOG_I("[VideoCall_recordVideo] entry\n");
  // A null path leaves the player untouched, and the caller gets no result to tell it that
  // recording did not begin.
  if (have_player(player) && ENGINE_ASSERT_AS(path != nullptr, "path != NULL"))
    qelto_player_record_start(player, path, 640, 480);
  ELOG_I("[VideoCall_recordVideo] exit\n");
}

void VideoCall_stop_recordVideo(qelto_player_t* player) {
  if (!have_player(player)) return;
  qelto_player_record_stop(player);
}

// Hands the result on unchanged, so a repeated call's -1 reaches the caller and need not end the
// call.
int nativeGlobalInit(void) { return global_config_init(); }
