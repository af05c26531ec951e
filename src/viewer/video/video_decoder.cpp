#include "viewer/video/video_decoder.h"

#include <string.h>

#include "viewer/utils/log.h"

int video_decoder_create(video_decoder_t* dec) {
  memset(dec, 0, sizeof *dec);
  dec->codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  if (dec->codec == nullptr) {
    ELOG_E("video_decoder_create avcodec_find_decoder failed\n");
    return -1;
  }
  dec->ctx = avcodec_alloc_context3(dec->codec);
  if (dec->ctx == nullptr) {
    ELOG_E("video_decoder_create avcodec_alloc_context3 failed\n");
    return -1;
  }
  dec->ctx->thread_count = 1;
  dec->ctx->thread_type = FF_THREAD_SLICE;
  dec->ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
  if (avcodec_open2(dec->ctx, dec->codec, nullptr) < 0) {
    ELOG_E("video_decoder_create Could not open codec\n");
    avcodec_free_context(&dec->ctx);
    return -1;
  }
  dec->picture = av_frame_alloc();
  dec->next = av_frame_alloc();
  dec->packet = av_packet_alloc();
  if (dec->picture == nullptr || dec->next == nullptr || dec->packet == nullptr) {
    ELOG_E("video_decoder_create av_frame_alloc failed\n");
    video_decoder_destroy(dec);
    return -1;
  }
  return 0;
}

// Moves every picture the decoder has ready into dec->picture; the newest one stays (the live
// view shows the latest). A failed receive clears its frame, hence the second frame.
static int take_pictures(video_decoder_t* dec) {
  int got = 0;
  while (avcodec_receive_frame(dec->ctx, dec->next) == 0) {
    av_frame_unref(dec->picture);
    av_frame_move_ref(dec->picture, dec->next);
    got = 1;
  }
  return got;
}

// Whether the Annex B buffer holds a slice (types 1 to 5). The decoder takes parameter sets
// and SEI on their own but reports "no frame" for them; that is not a failure.
static bool has_slice(const uint8_t* data, int len) {
  for (int i = 0; i + 3 < len; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
      int type = data[i + 3] & 0x1F;
      if (type >= 1 && type <= 5) return true;
      i += 2;
    }
  }
  return false;
}

int video_decoder_decode(video_decoder_t* dec, const uint8_t* data, int len, int* got_picture) {
  *got_picture = 0;
  if (dec->ctx == nullptr || data == nullptr || len <= 0) return -1;
  dec->packet->data = const_cast<uint8_t*>(data);
  dec->packet->size = len;
  int rc = avcodec_send_packet(dec->ctx, dec->packet);
  if (rc == AVERROR(EAGAIN)) {
    // A picture is still waiting: take it, then the decoder accepts the data.
    *got_picture = take_pictures(dec);
    rc = avcodec_send_packet(dec->ctx, dec->packet);
  }
  dec->packet->data = nullptr;
  dec->packet->size = 0;
  if (rc == AVERROR_INVALIDDATA && !has_slice(data, len)) rc = 0;
  if (rc < 0) {
    ELOG_E("video_decoder_decode decode_video2 failed\n");
    return -1;
  }
  if (take_pictures(dec)) *got_picture = 1;
  return 0;
}

void video_decoder_destroy(video_decoder_t* dec) {
  if (dec->ctx != nullptr) avcodec_free_context(&dec->ctx);
  av_frame_free(&dec->picture);
  av_frame_free(&dec->next);
  av_packet_free(&dec->packet);
  dec->codec = nullptr;
}
