/*
 * Scales and converts one picture through a swscale context that the converter keeps, so calls
 * with equal geometry reuse it; releasing frees the context and leaves the converter ready for
 * another use.
 */
#include "viewer/video/video_convert.h"

extern "C" {
#include <libswscale/swscale.h>
}

int video_convert(video_converter_t* conv, const AVFrame* src, AVFrame* dst) {
  if (src == nullptr || dst == nullptr || src->width <= 0 || src->height <= 0 || src->data[0] == nullptr ||
      dst->width <= 0 || dst->height <= 0 || dst->format < 0)
    return -1;
  if (dst->data[0] == nullptr) {
    if (av_frame_get_buffer(dst, 0) < 0) return -1;
  }
  // sws_getCachedContext frees the old context when size or format differs, so its result must
  // replace conv->sws at once.
  conv->sws = sws_getCachedContext(conv->sws, src->width, src->height, (AVPixelFormat)src->format, dst->width,
                                   dst->height, (AVPixelFormat)dst->format, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (conv->sws == nullptr) return -1;
  int rows = sws_scale(conv->sws, src->data, src->linesize, 0, src->height, dst->data, dst->linesize);
  return rows == dst->height ? 0 : -1;
}

void video_converter_release(video_converter_t* conv) {
  if (conv->sws != nullptr) sws_freeContext(conv->sws);
  conv->sws = nullptr;
}
