// What the live view costs per picture: the viewer's H.264 (ffmpeg's moving test picture at
// 640 x 480 and 1280 x 720, a key picture every 50) decoded and drawn into a 375 x 667 view by
// the call's display (one libswscale pass into the view's buffer, then handed to the view),
// against FFmpeg's decoding of the same units alone, in the same run. A third variant converts
// at the picture's size and lets Qt scale it to the view, as the other way the issue of
// drawing could go. Each run prints the live view's cost as a multiple of the decoding alone.
#include <benchmark/benchmark.h>

#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "viewer/display/display_capture.h"
#include "viewer/display/display_ios.h"
#include "viewer/utils/log.h"
#include "viewer/video/h264_rtp.h"
#include "viewer/video/video_convert.h"
#include "viewer/video/video_decoder.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr int kViewWidth = 375, kViewHeight = 667;
constexpr int kPictures = 100;

void quiet(int, const char*, size_t, void*) {}

// The clip's NAL units, each with its start code, as the play stream hands them to the decoder.
std::vector<std::vector<uint8_t>> units(int width, int height) {
  static std::map<int, std::vector<std::vector<uint8_t>>> made;
  auto& out = made[width];
  if (!out.empty()) return out;
  lintel::testing::TempDir dir;
  const std::string path = dir.file("clip.h264");
  char cmd[512];
  snprintf(cmd, sizeof cmd,
           "ffmpeg -y -hide_banner -loglevel error -f lavfi -i testsrc2=size=%dx%d:rate=25 -frames:v %d -c:v libx264 "
           "-preset veryfast -profile:v baseline -pix_fmt yuv420p -g 50 -bf 0 -bsf:v dump_extra=freq=keyframe "
           "-f h264 '%s'",
           width, height, kPictures, path.c_str());
  if (std::system(cmd) != 0) return out;
  std::vector<uint8_t> bits;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) bits.insert(bits.end(), buf, buf + n);
    fclose(f);
  }
  size_t code = 0;
  size_t at = h264_find_start_code(bits.data(), bits.size(), 0, &code);
  while (code != 0) {
    const size_t start = at + code;
    const size_t next = h264_find_start_code(bits.data(), bits.size(), start, &code);
    std::vector<uint8_t> unit = {0, 0, 0, 1};
    unit.insert(unit.end(), bits.begin() + static_cast<long>(start), bits.begin() + static_cast<long>(next));
    out.push_back(std::move(unit));
    at = next;
  }
  return out;
}

enum class Draw { None, Display, QtScaling };

// Decodes the clip once per iteration and draws every picture the given way; the time per
// picture is reported.
void run(benchmark::State& state, Draw draw) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const auto clip = units(width, height);
  if (clip.empty()) {
    state.SkipWithError("ffmpeg could not make the clip");
    return;
  }
  log_set_sink(quiet, nullptr);
  av_log_set_level(AV_LOG_QUIET);
  display_capture_t view(kViewWidth, kViewHeight);
  display_t display{};
  display_create(&display, view.window());
  video_converter_t conv{};
  AVFrame* rgb = av_frame_alloc();
  rgb->format = AV_PIX_FMT_RGBA;
  rgb->width = width;
  rgb->height = height;
  int pictures = 0;
  double seconds = 0;
  for (auto _ : state) {
    video_decoder_t dec{};
    video_decoder_create(&dec);
    const auto begin = std::chrono::steady_clock::now();
    for (const auto& unit : clip) {
      int got = 0;
      if (video_decoder_decode(&dec, unit.data(), static_cast<int>(unit.size()), &got) != 0 || !got) continue;
      ++pictures;
      switch (draw) {
        case Draw::None:
          break;
        case Draw::Display:
          display.render(&display, dec.picture);
          break;
        case Draw::QtScaling: {
          video_convert(&conv, dec.picture, rgb);
          QImage full(rgb->data[0], width, height, rgb->linesize[0], QImage::Format_RGBA8888);
          QImage scaled = full.scaled(kViewWidth, kViewHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
          benchmark::DoNotOptimize(scaled.constBits());
          break;
        }
      }
    }
    const auto end = std::chrono::steady_clock::now();
    seconds += std::chrono::duration<double>(end - begin).count();
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    video_decoder_destroy(&dec);
  }
  state.counters["ms_per_picture"] = pictures > 0 ? seconds * 1000.0 / pictures : 0;
  av_frame_free(&rgb);
  video_converter_release(&conv);
  display_destroy(&display);
  log_set_sink(nullptr, nullptr);
}

void BM_FfmpegDecodeAlone(benchmark::State& state) { run(state, Draw::None); }
void BM_LiveViewDecodeAndDraw(benchmark::State& state) { run(state, Draw::Display); }
void BM_LiveViewQtScaling(benchmark::State& state) { run(state, Draw::QtScaling); }

#define LIVE_VIEW_SIZES Args({640, 480})->Args({1280, 720})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)
BENCHMARK(BM_FfmpegDecodeAlone)->LIVE_VIEW_SIZES;
BENCHMARK(BM_LiveViewDecodeAndDraw)->LIVE_VIEW_SIZES;
BENCHMARK(BM_LiveViewQtScaling)->LIVE_VIEW_SIZES;

// Prints each live view's time as a multiple of the decoding alone at the same size.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* size : {"640/480", "1280/720"}) {
      const double alone = times_[std::string("BM_FfmpegDecodeAlone/") + size + "/iterations:10/manual_time"];
      for (const char* name : {"BM_LiveViewDecodeAndDraw", "BM_LiveViewQtScaling"}) {
        const double t = times_[std::string(name) + "/" + size + "/iterations:10/manual_time"];
        if (alone > 0 && t > 0) printf("%s at %s into 375x667: %.2f x FFmpeg's decoding alone\n", name, size, t / alone);
      }
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
