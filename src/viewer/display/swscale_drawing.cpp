#include "viewer/display/swscale_drawing.h"

#include <string.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int kAlign = 64;  // line alignment that libswscale's vector code wants

int aligned(int bytes) { return (bytes + kAlign - 1) / kAlign * kAlign; }

// The display's colour rule (display_yuv_to_rgb: Y taken whole, chroma centred and weighted by
// 1.13983, 0.39465, 0.58060 and 2.03211) as libswscale's table. For full-range input it scales
// the table by 224 / 255; the table is given that much larger.
void use_display_colours(SwsContext* sws) {
  auto coeff = [](double c) { return static_cast<int>(c * 65536.0 * 255.0 / 224.0 + 0.5); };
  static const int table[4] = {coeff(1.13983), coeff(2.03211), coeff(0.39465), coeff(0.58060)};
  sws_setColorspaceDetails(sws, table, 1, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
}

// Rows the converter handles: libswscale's vector conversion takes an even number of rows
// only (an odd one sends it down its generic path, many times slower).
int converted_rows(int height) { return (height + 1) / 2 * 2; }

}  // namespace

swscale_drawing_t::~swscale_drawing_t() { release(); }

void swscale_drawing_t::release() {
  sws_freeContext(scaler_);
  sws_freeContext(converter_);
  scaler_ = converter_ = nullptr;
  scaled_to_[0] = scaled_to_[1] = scaled_from_[0] = scaled_from_[1] = 0;
  converted_to_ = -1;
  std::vector<uint8_t>().swap(scaled_);
  std::vector<uint8_t>().swap(target_);
}

int swscale_drawing_t::draw(const display_planes_t& planes, int width, int height, display_pixel_format_e format) {
  if (!display_pixel_format_known(format)) return -1;
  const uint8_t* src[4] = {planes.data[0], planes.data[1], planes.data[2], nullptr};
  int src_stride[4] = {planes.linesize[0], planes.linesize[1], planes.linesize[2], 0};
  const int rows = converted_rows(height);
  // Lines aligned for libswscale's vector code, and room past the last one for its last
  // block of pixels.
  target_stride_ = aligned(width * 4);
  target_.resize(static_cast<size_t>(target_stride_) * static_cast<size_t>(rows) + kAlign);
  // An odd view height goes through the scaled planes too, whose last row is doubled.
  const bool scale = planes.width != width || planes.height != height || rows != height;
  if (scaled_to_[0] != width || scaled_to_[1] != height || converted_to_ != format || converter_ == nullptr) {
    sws_freeContext(converter_);
    // Byte orders named as such (RGBA: bytes R, G, B, A on any processor).
    const AVPixelFormat pixels = format == DISPLAY_PIXELS_BGRA ? AV_PIX_FMT_BGRA : AV_PIX_FMT_RGBA;
    converter_ = sws_getContext(width, rows, AV_PIX_FMT_YUV420P, width, rows, pixels, SWS_BILINEAR, nullptr, nullptr,
                                nullptr);
    converted_to_ = format;
    if (converter_ == nullptr) return -1;
    use_display_colours(converter_);
    scaled_linesize_[0] = aligned(width);
    scaled_linesize_[1] = scaled_linesize_[2] = aligned((width + 1) / 2);
    scaled_.assign(static_cast<size_t>(scaled_linesize_[0]) * static_cast<size_t>(rows) +
                       static_cast<size_t>(scaled_linesize_[1]) * static_cast<size_t>(rows) + kAlign,
                   0);
    scaled_to_[0] = width;
    scaled_to_[1] = height;
    scaled_from_[0] = scaled_from_[1] = 0;
  }
  if (scale) {
    if (scaled_from_[0] != planes.width || scaled_from_[1] != planes.height || scaler_ == nullptr) {
      sws_freeContext(scaler_);
      scaler_ = sws_getContext(planes.width, planes.height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_YUV420P,
                               SWS_BILINEAR, nullptr, nullptr, nullptr);
      if (scaler_ == nullptr) return -1;
      scaled_from_[0] = planes.width;
      scaled_from_[1] = planes.height;
    }
    const uintptr_t misalign = reinterpret_cast<uintptr_t>(scaled_.data()) % kAlign;
    uint8_t* dst[4] = {scaled_.data() + (misalign == 0 ? 0 : kAlign - misalign), nullptr, nullptr, nullptr};
    dst[1] = dst[0] + static_cast<size_t>(scaled_linesize_[0]) * static_cast<size_t>(rows);
    dst[2] = dst[1] + static_cast<size_t>(scaled_linesize_[1]) * static_cast<size_t>(rows / 2);
    int dst_stride[4] = {scaled_linesize_[0], scaled_linesize_[1], scaled_linesize_[2], 0};
    if (sws_scale(scaler_, src, src_stride, 0, planes.height, dst, dst_stride) != height) return -1;
    if (rows != height)
      memcpy(dst[0] + static_cast<size_t>(dst_stride[0]) * static_cast<size_t>(height),
             dst[0] + static_cast<size_t>(dst_stride[0]) * static_cast<size_t>(height - 1), static_cast<size_t>(width));
    for (int i = 0; i < 3; ++i) {
      src[i] = dst[i];
      src_stride[i] = dst_stride[i];
    }
  }
  uint8_t* out[4] = {target_.data(), nullptr, nullptr, nullptr};
  const int out_stride[4] = {target_stride_, 0, 0, 0};
  return sws_scale(converter_, src, src_stride, 0, rows, out, out_stride) == rows ? 0 : -1;
}
