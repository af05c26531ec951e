// The picture pager opened on 200 snapshots (640 x 480 JPEGs in a folder, mode 1002):
// - BM_PagerDecodesEveryPage: the pager as built (every page's picture decoded when it opens);
// - BM_PagerDecodesShownAndNeighbours: the same 200 pages with only the page on show and its
//   two neighbours decoded.
// Counters: decoded_MB is the memory the decoded pictures hold.
//
// The snapshot gallery on the same 200 pictures (the viewer's folder, a 375 x 667 window):
// - BM_GalleryFillsVisibleCells / BM_GalleryScrollsThroughAll: filling the cells on show when
//   the gallery opens, and scrolling a screen at a time to the end, with each cell decoding
//   its whole file (as built);
// - the same two with "AtCellSize": each cell decodes its picture at the cell's size.
// Counters: cells is the number of cells filled.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <cstdlib>

#include <QFile>
#include <QScrollBar>

#include "MainInterface/DetailViewControllers/Divirad/PicShowController.h"
#include "MainInterface/DetailViewControllers/Divirad/SnapshotViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "platform/ui/navigation_controller.h"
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

// ---- the gallery --------------------------------------------------------------------------------

int cellsFilled = 0;

class CountingCell : public SnapshotCell {
 protected:
  QImage decodePicture(const QString& path) const override {
    ++cellsFilled;
    return SnapshotCell::decodePicture(path);
  }
};

// Decodes at the cell's size (JPEG's own scaled decoding).
class CellSizeCell : public SnapshotCell {
 protected:
  QImage decodePicture(const QString& path) const override {
    ++cellsFilled;
    QImageReader reader(path);
    const QSize full = reader.size();
    // The grid's squares at W = 375: (375 - 25) / 4 = 87.5 points.
    if (full.isValid()) reader.setScaledSize(full.scaled(QSize(88, 88), Qt::KeepAspectRatioByExpanding));
    return reader.read();
  }
};

// The viewer's folder holds the 200 snapshots.
void fillViewerFolder() {
  static bool done = false;
  if (done) return;
  const QString folder = QDir(YKDiviradModel::sharedIndtanced().getPhotoDirectryPath()).filePath("BENCH");
  QDir().mkpath(folder);
  for (int i = 0; i < kPictures; ++i)
    QFile::copy(snapshots()[i], QDir(folder).filePath(QStringLiteral("2023-11-15 %1.jpg").arg(i, 3, 10, QChar('0'))));
  done = true;
}

template <class Cell>
class BenchGallery : public SnapshotViewController {
 protected:
  SnapshotCell* makeCell() const override { return new Cell; }
};

template <class Cell>
void galleryBench(benchmark::State& state, bool scroll) {
  fillViewerFolder();
  lintel::platform::ManualLoop loop;
  loop.install();
  lintel::platform::Window window;
  window.resize(375, 667);
  auto* root = new lintel::platform::ViewController;
  auto* nav = new lintel::platform::NavigationController(root);
  window.setRootViewController(nav);
  window.makeKeyAndVisible();
  loop.runUntilIdle();
  int cells = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* gallery = new BenchGallery<Cell>;
    gallery->setDeviceUid(QStringLiteral("BENCH"));
    cellsFilled = 0;
    state.ResumeTiming();
    nav->pushViewController(gallery, false);  // loads the list and fills the cells on show
    loop.runUntilIdle();
    if (scroll) {
      QScrollBar* bar = gallery->collectionView()->verticalScrollBar();
      while (bar->value() < bar->maximum()) bar->setValue(bar->value() + gallery->collectionView()->viewport()->height());
    }
    state.PauseTiming();
    cells = cellsFilled;
    nav->popViewControllerAnimated(false);
    loop.runUntilIdle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  state.counters["cells"] = cells;
}

void BM_GalleryFillsVisibleCells(benchmark::State& state) { galleryBench<CountingCell>(state, false); }
void BM_GalleryFillsVisibleCellsAtCellSize(benchmark::State& state) { galleryBench<CellSizeCell>(state, false); }
void BM_GalleryScrollsThroughAll(benchmark::State& state) { galleryBench<CountingCell>(state, true); }
void BM_GalleryScrollsThroughAllAtCellSize(benchmark::State& state) { galleryBench<CellSizeCell>(state, true); }

BENCHMARK(BM_PagerDecodesEveryPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GalleryFillsVisibleCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GalleryFillsVisibleCellsAtCellSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GalleryScrollsThroughAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GalleryScrollsThroughAllAtCellSize)->Unit(benchmark::kMillisecond);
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
