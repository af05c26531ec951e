// What the live view costs per picture as the user sees it: the viewer's H.264 (ffmpeg's moving
// test picture at 640 x 480 and 1280 x 720, a key picture every 50) decoded, handed by the
// call's display to the Qt view (a 375 x 667 view filling its window, where the picture keeps
// its shape: 375 x 281 at 4:3, 375 x 211 at 16:9, on black) and painted by the view into its
// window (scaled and converted straight into the window's pixels), against FFmpeg's decoding
// of the same units alone, in turn within each iteration. A third way converts at the
// picture's size and lets Qt scale it to the same size, the other way drawing could go. The
// run ends with the live view's cost as a multiple of the decoding alone (live_view_x).
//
// BM_Scaling: the drawing of one decoded picture at the live view's size on its own, by our
// scaler (picture_scaler.h, the code the view paints with) against libswscale's bilinear
// scaling into the same pixels (YUV 4:2:0 to BGRA at that size, one context kept), in turn
// within each iteration; scaler_x is ours as a multiple of libswscale's.
//
// Qt runs offscreen unless QT_QPA_PLATFORM says otherwise. For a figure to compare, pin the
// program to one core and repeat it: taskset -c 2 bench_display --benchmark_repetitions=5 (the
// closing lines then give the medians).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "viewer/display/display_ios.h"
#include "viewer/display/display_picture.h"
#include "viewer/display/picture_scaler.h"
#include "viewer/display/qt/IOSDisplayView.h"
#include "viewer/utils/log.h"
#include "viewer/video/video_convert.h"
#include "viewer/video/video_decoder.h"
#include "viewer/video/video_test_util.h"

extern "C" {
#include <libavutil/log.h>
#include <libswscale/swscale.h>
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

enum class Draw { None, LiveView, QtScaling };

// Counts the paints of the object it watches.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The live view as a call shows it: a window of the phone's size filled by the Qt view, the
// call's display drawing on the view's surface.
struct Drawing {
  double render_seconds = 0;  // spent in the display's drawing and presenting alone
  double paint_seconds = 0;   // spent in the view's paint into its window alone
  QWidget window;
  IOSDisplayView* view = nullptr;
  PaintCounter painted;
  display_t display{};
  video_converter_t conv{};
  AVFrame* rgb = av_frame_alloc();
  Drawing() {
    window.resize(kViewWidth, kViewHeight);
    view = new IOSDisplayView(QRect(0, 0, kViewWidth, kViewHeight), &window);
    view->installEventFilter(&painted);
    window.show();
    QCoreApplication::processEvents();
    display_create(&display, view->ioswindow());
  }
  ~Drawing() {
    av_frame_free(&rgb);
    video_converter_release(&conv);
    display_destroy(&display);
  }
  // What the GUI thread does for a picture presented: the view's queued update, then the
  // update request it posts, at once: the paint of what changed (the picture's place) into
  // the window's backing store, as the event loop would (the view scales the picture there).
  void paint() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents();
  }
};

// Decodes the clip once and shows every picture the given way: the seconds it took; the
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
      case Draw::LiveView: {
        const auto start = std::chrono::steady_clock::now();
        d.display.render(&d.display, dec.picture);
        const auto drawn = std::chrono::steady_clock::now();
        d.paint();
        d.render_seconds += std::chrono::duration<double>(drawn - start).count();
        d.paint_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - drawn).count();
        break;
      }
      case Draw::QtScaling: {
        d.rgb->format = AV_PIX_FMT_RGBA;
        d.rgb->width = width;
        d.rgb->height = height;
        video_convert(&d.conv, dec.picture, d.rgb);
        QImage full(d.rgb->data[0], width, height, d.rgb->linesize[0], QImage::Format_RGBA8888);
        QImage scaled = full.scaled(kViewWidth, kViewHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(scaled.constBits());
        break;
      }
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  video_decoder_destroy(&dec);
  QCoreApplication::processEvents();  // whatever else the clip left for the GUI thread, untimed
  return seconds;
}

// Each iteration decodes the clip three times in turn: alone, with the live view's drawing and
// painting, and with Qt's scaling instead, so that the three share the machine's state of the
// moment. The iteration's time is the live view's; the counters give each way's time per
// picture and the live view's and Qt's as multiples of the decoding alone; within the live
// view's, render_ms is the display's part (the picture handed to the view) and paint_ms the
// view's paint (the picture scaled into the window); paints counts the view's paints per
// picture (1: every picture reached the window).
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
    for (Draw draw : {Draw::None, Draw::LiveView, Draw::QtScaling}) {
      const int i = static_cast<int>(draw);
      const double t = decode_clip(clip, draw, d, width, height, &pictures[i]);
      seconds[i] += t;
      if (draw == Draw::LiveView) state.SetIterationTime(t);
    }
  }
  auto per_picture = [&](int i) { return pictures[i] > 0 ? seconds[i] * 1000.0 / pictures[i] : 0.0; };
  state.counters["decode_ms"] = per_picture(0);
  state.counters["render_ms"] = pictures[1] > 0 ? d.render_seconds * 1000.0 / pictures[1] : 0.0;
  state.counters["paint_ms"] = pictures[1] > 0 ? d.paint_seconds * 1000.0 / pictures[1] : 0.0;
  state.counters["paints"] = pictures[1] > 0 ? static_cast<double>(d.painted.paints) / pictures[1] : 0.0;
  state.counters["live_view_ms"] = per_picture(1);
  state.counters["qt_scaling_ms"] = per_picture(2);
  state.counters["live_view_x"] = per_picture(0) > 0 ? per_picture(1) / per_picture(0) : 0;
  state.counters["qt_scaling_x"] = per_picture(0) > 0 ? per_picture(2) / per_picture(0) : 0;
  log_set_sink(nullptr, nullptr);
}

BENCHMARK(BM_LiveView)->Args({640, 480})->Args({1280, 720})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The clip's pictures as the decoder gives them, held (references, no copies).
std::vector<std::shared_ptr<const display_picture_t>> decoded(int width, int height) {
  std::vector<std::shared_ptr<const display_picture_t>> pictures;
  video_decoder_t dec{};
  if (video_decoder_create(&dec) != 0) return pictures;
  for (const auto& unit : units(width, height)) {
    int got = 0;
    if (video_decoder_decode(&dec, unit.data(), static_cast<int>(unit.size()), &got) == 0 && got)
      if (auto held = display_picture_t::hold(dec.picture, width, height)) pictures.push_back(std::move(held));
  }
  video_decoder_destroy(&dec);
  return pictures;
}

// Each iteration draws every picture of the clip at the live view's size (the picture's shape
// fitted in the 375 x 667 view) by our scaler, then by libswscale's bilinear scaling, into the
// same pixels; the iteration's time is ours.
void BM_Scaling(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  av_log_set_level(AV_LOG_QUIET);
  const auto pictures = decoded(width, height);
  if (pictures.empty()) {
    state.SkipWithError("ffmpeg could not make the clip");
    return;
  }
  int view_width = 0, view_height = 0;
  display_fit_shape(width, height, kViewWidth, kViewHeight, &view_width, &view_height);
  picture_scaler_t scaler;
  SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_YUV420P, view_width, view_height, AV_PIX_FMT_BGRA,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (scaler.configure(width, height, view_width, view_height) != 0 || sws == nullptr) {
    sws_freeContext(sws);
    state.SkipWithError("no scaling at these sizes");
    return;
  }
  // The window's pixels: rows of the view's width, as a backing store keeps them.
  const int stride = (view_width * 4 + 63) / 64 * 64;
  std::vector<uint8_t> pixels(static_cast<size_t>(stride) * static_cast<size_t>(view_height) + 64);
  uint8_t* out[4] = {pixels.data(), nullptr, nullptr, nullptr};
  const int out_stride[4] = {stride, 0, 0, 0};
  double ours = 0, theirs = 0;
  long drawn = 0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    for (const auto& picture : pictures)
      scaler.draw(picture->planes(), pixels.data(), stride, DISPLAY_PIXELS_BGRA);
    benchmark::DoNotOptimize(pixels.data());
    const auto middle = std::chrono::steady_clock::now();
    for (const auto& picture : pictures) {
      const display_planes_t& p = picture->planes();
      const int in_stride[4] = {p.linesize[0], p.linesize[1], p.linesize[2], 0};
      const uint8_t* in[4] = {p.data[0], p.data[1], p.data[2], nullptr};
      sws_scale(sws, in, in_stride, 0, height, out, out_stride);
    }
    benchmark::DoNotOptimize(pixels.data());
    const auto end = std::chrono::steady_clock::now();
    const double t = std::chrono::duration<double>(middle - begin).count();
    ours += t;
    theirs += std::chrono::duration<double>(end - middle).count();
    drawn += static_cast<long>(pictures.size());
    state.SetIterationTime(t);
  }
  sws_freeContext(sws);
  state.counters["view_width"] = view_width;
  state.counters["view_height"] = view_height;
  state.counters["scaler_ms"] = drawn > 0 ? ours * 1000.0 / drawn : 0;
  state.counters["swscale_ms"] = drawn > 0 ? theirs * 1000.0 / drawn : 0;
  state.counters["scaler_x"] = theirs > 0 ? ours / theirs : 0;
}

BENCHMARK(BM_Scaling)->Args({640, 480})->Args({1280, 720})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Ends the run with the figures to compare: each live view's time as a multiple of the
// decoding alone (live_view_x) and each scaling's against libswscale's, from the medians where
// the run repeats, else from each run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (!median && r.run_type != Run::RT_Iteration) continue;
      std::vector<std::string>& lines = median ? medians_ : each_;
      const auto& c = r.counters;
      if (c.count("live_view_x") != 0) {
        lines.push_back("live_view_x " + r.run_name.args + " = " + figure(c.at("live_view_x")) + "  (decode " +
                        figure(c.at("decode_ms"), 3) + " ms, live view " + figure(c.at("live_view_ms"), 3) +
                        " ms: display " + figure(c.at("render_ms"), 3) + " ms, paint " + figure(c.at("paint_ms"), 3) +
                        " ms; Qt scaling " + figure(c.at("qt_scaling_x")) + " x), into 375x667");
      } else if (c.count("scaler_x") != 0) {
        lines.push_back("scaler_x " + r.run_name.args + " = " + figure(c.at("scaler_x")) + "  (into " +
                        figure(c.at("view_width"), 0) + "x" + figure(c.at("view_height"), 0) + ": ours " +
                        figure(c.at("scaler_ms"), 3) + " ms, libswscale bilinear " + figure(c.at("swscale_ms"), 3) +
                        " ms a picture)");
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto& lines = medians_.empty() ? each_ : medians_;
    printf("\n%s:\n", medians_.empty() ? "Each run" : "Medians");
    for (const auto& line : lines) printf("  %s\n", line.c_str());
  }

 private:
  static std::string figure(double v, int decimals = 2) {
    char text[32];
    snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
  }
  std::vector<std::string> medians_, each_;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
