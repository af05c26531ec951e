// The picture pager opened on 200 snapshots (640 x 480 JPEGs in a folder, mode 1002):
// - BM_PagerDecodesEveryPage: the pager as built (every page's picture decoded when it opens);
// - BM_PagerDecodesShownAndNeighbours: the same 200 pages with only the page on show and its
//   two neighbours decoded.
// Counters: decoded_MB is the memory the decoded pictures hold.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <cstdlib>

#include "MainInterface/DetailViewControllers/Divirad/PicShowController.h"
#include "platform/manual_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "support/temp_dir.h"

namespace {

constexpr int kPictures = 200;

const QStringList& snapshots() {
  static lintel::testing::TempDir* dir = new lintel::testing::TempDir;
  static QStringList files = [] {
    QStringList out;
    for (int i = 0; i < kPictures; ++i) {
      QImage image(640, 480, QImage::Format_RGB32);
      image.fill(QColor::fromHsv(i % 360, 200, 200));
      QPainter p(&image);
      p.drawText(20, 40, QString::number(i));
      p.end();
      const QString path = QString::fromStdString(dir->file("snap" + std::to_string(i) + ".jpg"));
      image.save(path, "JPEG", 85);
      out << path;
    }
    return out;
  }();
  return files;
}

double decodedBytes(const QList<ZoomPage*>& pages) {
  double bytes = 0;
  for (auto* page : pages) bytes += double(page->pictureView()->image().toImage().sizeInBytes());
  return bytes;
}

void BM_PagerDecodesEveryPage(benchmark::State& state) {
  lintel::platform::ManualLoop loop;
  loop.install();
  lintel::platform::Window window;
  window.resize(375, 667);
  double bytes = 0;
  for (auto _ : state) {
    auto* pager = PicShowController::withPictures(snapshots(), 100, PicShowController::FileMode);
    pager->view();  // builds the 200 pages
    loop.runUntilIdle();  // every decode
    bytes = decodedBytes(pager->pages());
    delete pager;
  }
  state.counters["decoded_MB"] = bytes / 1e6;
}

void BM_PagerDecodesShownAndNeighbours(benchmark::State& state) {
  lintel::platform::ManualLoop loop;
  loop.install();
  double bytes = 0;
  for (auto _ : state) {
    // The same 200 pages in a pager's content; only pages 99, 100 and 101 are decoded.
    QWidget content;
    content.resize(375 * kPictures, 667);
    QList<ZoomPage*> pages;
    for (int i = 0; i < kPictures; ++i) {
      auto* page = new ZoomPage(QSize(375, 667), &content);
      page->move(i * 375, 0);
      pages << page;
    }
    for (int i = 99; i <= 101; ++i) {
      QImageReader reader(snapshots()[i]);
      pages[i]->pictureView()->setImage(QPixmap::fromImage(reader.read()));
    }
    loop.runUntilIdle();
    bytes = decodedBytes(pages);
  }
  state.counters["decoded_MB"] = bytes / 1e6;
}

BENCHMARK(BM_PagerDecodesEveryPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagerDecodesShownAndNeighbours)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  lintel::testing::TempDir home;
  ::setenv("LINTEL_HOME", home.path().c_str(), 1);
  QApplication app(argc, argv);
  snapshots();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
