// What the live view costs per picture: the viewer's H.264 (ffmpeg's moving test picture at
// 640 x 480 and 1280 x 720, a key picture every 50) decoded and drawn into a 375 x 667 view by
// the call's display (drawn straight into the view's storage, then presented), against
// FFmpeg's decoding of the same units alone, in turn within each iteration. A third way
// converts at the picture's size and lets Qt scale it to the view, the other way drawing
// could go. The run ends with the live view's cost as a multiple of the decoding alone.
#include <benchmark/benchmark.h>

#include <QImage>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "viewer/display/display_capture.h"
#include "viewer/display/display_ios.h"
#include "viewer/utils/log.h"
#include "viewer/video/video_convert.h"
#include "viewer/video/video_decoder.h"
#include "viewer/video/video_test_util.h"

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
  if (lintel::testing::runCommand(cmd) != 0) return out;
  for (const auto& unit : lintel::testing::splitUnits(lintel::testing::readFile(path))) {
    std::vector<uint8_t> coded = {0, 0, 0, 1};
    coded.insert(coded.end(), unit.begin(), unit.end());
    out.push_back(std::move(coded));
  }
  return out;
}

enum class Draw { None, Display, QtScaling };
struct Drawing {
  double render_seconds = 0;  // spent in the display's render alone
  display_capture_t view{kViewWidth, kViewHeight};
  display_t display{};
  video_converter_t conv{};
  AVFrame* rgb = av_frame_alloc();
  Drawing() { display_create(&display, view.window()); }
  ~Drawing() {
    av_frame_free(&rgb);
    video_converter_release(&conv);
    display_destroy(&display);
  }
};

// Decodes the clip once and draws every picture the given way: the seconds it took; the
// pictures decoded are added to `pictures`.
double decode_clip(const std::vector<std::vector<uint8_t>>& clip, Draw draw, Drawing& d, int width, int height,
                   int* pictures) {
  video_decoder_t dec{};
  video_decoder_create(&dec);
  const auto begin = std::chrono::steady_clock::now();
  for (const auto& unit : clip) {
    int got = 0;
    if (video_decoder_decode(&dec, unit.data(), static_cast<int>(unit.size()), &got) != 0 || !got) continue;
    ++*pictures;
    switch (draw) {
      case Draw::None:
        break;
      case Draw::Display: {
        const auto start = std::chrono::steady_clock::now();
        d.display.render(&d.display, dec.picture);
        d.render_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        break;
      }
      case Draw::QtScaling: {
        d.rgb->format = AV_PIX_FMT_RGBA;
        d.rgb->width = width;
        d.rgb->height = height;
        video_convert(&d.conv, dec.picture, d.rgb);
        QImage full(d.rgb->data[0], width, height, d.rgb->linesize[0], QImage::Format_RGBA8888);
        QImage scaled = full.scaled(kViewWidth, kViewHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(scaled.constBits());
        break;
      }
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  video_decoder_destroy(&dec);
  return seconds;
}

// Each iteration decodes the clip three times in turn: alone, with the live view's drawing,
// and with Qt's scaling instead, so that the three share the machine's state of the moment.
// The iteration's time is the live view's; the counters give each way's time per picture and
// the live view's and Qt's as multiples of the decoding alone; render_ms is the display's
// drawing and presenting alone within the live view's.
void BM_LiveView(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const auto clip = units(width, height);
  if (clip.empty()) {
    state.SkipWithError("ffmpeg could not make the clip");
    return;
  }
  log_set_sink(quiet, nullptr);
  av_log_set_level(AV_LOG_QUIET);
  Drawing d;
  double seconds[3] = {0, 0, 0};
  int pictures[3] = {0, 0, 0};
  for (auto _ : state) {
    for (Draw draw : {Draw::None, Draw::Display, Draw::QtScaling}) {
      const int i = static_cast<int>(draw);
      const double t = decode_clip(clip, draw, d, width, height, &pictures[i]);
      seconds[i] += t;
      if (draw == Draw::Display) state.SetIterationTime(t);
    }
  }
  auto per_picture = [&](int i) { return pictures[i] > 0 ? seconds[i] * 1000.0 / pictures[i] : 0.0; };
  state.counters["decode_ms"] = per_picture(0);
  state.counters["render_ms"] = pictures[1] > 0 ? d.render_seconds * 1000.0 / pictures[1] : 0.0;
  state.counters["live_view_ms"] = per_picture(1);
  state.counters["qt_scaling_ms"] = per_picture(2);
  state.counters["live_view_x"] = per_picture(0) > 0 ? per_picture(1) / per_picture(0) : 0;
  state.counters["qt_scaling_x"] = per_picture(0) > 0 ? per_picture(2) / per_picture(0) : 0;
  log_set_sink(nullptr, nullptr);
}

BENCHMARK(BM_LiveView)->Args({640, 480})->Args({1280, 720})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Prints each live view's time as a multiple of the decoding alone at the same size.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.counters.count("live_view_x") == 0) continue;
      lines_.push_back(r.run_name.args + ": decode " + figure(r.counters.at("decode_ms")) + " ms, live view " +
                       figure(r.counters.at("live_view_ms")) + " ms (drawing " + figure(r.counters.at("render_ms")) +
                       " ms) = " + figure(r.counters.at("live_view_x")) +
                       " x FFmpeg's decoding alone (Qt scaling " + figure(r.counters.at("qt_scaling_x")) + " x)");
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& line : lines_) printf("%s, into 375x667\n", line.c_str());
  }

 private:
  static std::string figure(double v) {
    char text[32];
    snprintf(text, sizeof text, "%.2f", v);
    return text;
  }
  std::vector<std::string> lines_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
