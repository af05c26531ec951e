// Reading a login QR code: a camera-sized frame with a code, one without, and the text rule.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>

#include "MainInterface/LoginCode.h"
#include "MainInterface/QRCodeReader.h"
#include "MainInterface/qr_pictures.h"  // tests/MainInterface

namespace {

// Times decoding a drawn frame and parsing a code's text as separate benchmarks, with the frame
// and the text built before the timed loops so that only the reader and the parser are measured.
QImage frameWithCode(bool withCode, int width, int height) {
  QImage frame(width, height, QImage::Format_RGB32);
  frame.fill(QColor(180, 185, 170));
  if (withCode) {
    QPainter p(&frame);
    // At 640x480 the code is 320 pixels square with its corner at (160, 80); at 1280x720 it is 480
    // square at (400, 120).
    const int side = height * 2 / 3;
    p.drawImage(QRect((width - side) / 2, (height - side) / 2, side, side),
                lintel::testing::qrPicture("GTalice13800138000passS3cret!"));
  }
  return frame;
}

void BM_DecodeFrame(benchmark::State& state, bool withCode) {
  const QImage frame = frameWithCode(withCode, int(state.range(0)), int(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(QRCodeReader::decodeImage(frame));
}
BENCHMARK_CAPTURE(BM_DecodeFrame, code, true)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeFrame, none, false)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);

void BM_ParseLoginCode(benchmark::State& state) {
  const std::string text = "GTalice13800138000passS3cret!";
  for (auto _ : state) benchmark::DoNotOptimize(parseLoginCodeText(text));
}
BENCHMARK(BM_ParseLoginCode);

}  // namespace

int main(int argc, char** argv) {
  // Set before the application object, whose constructor picks the platform plugin; this way no
  // display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
