// The picture pager on the phone's snapshots (mode 1002, 640 x 480 JPEGs in a folder), in a
// 375 x 667 window:
// - BM_PagerOpens/N: the pager pushed at the middle one of N pictures (20, 200, 2,000), timed
//   from the push until the page on show holds its picture and the main thread is free;
// - BM_PagerReferenceEveryPage/N: N pages built and every picture decoded on the main thread,
//   no pager (what opening costs when every page is decoded);
// - BM_PagerReferenceThreePages: three pictures decoded on the main thread, no pager (the page
//   on show and its two neighbours: the floor).
// Each iteration starts from a trimmed heap (the pictures' memory is fresh from the system, as
// in a pager opened for the first time). Counters, taken once everything the pager decodes has
// landed: decoded_pages and decoded_MB
// (the pictures the pages hold and their memory), rss_MB (the process's resident memory growth
// from a trimmed heap to the pager open, the largest over the iterations).
//
// The snapshot gallery on 200 pictures (the viewer's folder, a 375 x 667 window), filling the
// cells on show when it opens (BM_GalleryFillsVisibleCells) and scrolling a screen at a time to
// the end (BM_GalleryScrollsThroughAll): thumbnails decoded at the cell's size with an empty
// cache, "Again" with the cache as the previous opening left it, "WholeFiles" (the reference)
// decoding each cell's whole file every time. Counters: cells filled, files decoded, and the
// cache's memory.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QScrollBar>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "MainInterface/DetailViewControllers/Divirad/PicShowController.h"
#include "MainInterface/DetailViewControllers/Divirad/SnapshotViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "platform/manual_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "support/temp_dir.h"

namespace {

constexpr int kPictures = 200;
constexpr int kMostPictures = 2000;

// kMostPictures JPEG files: kPictures distinct pictures, then the same again in turn.
const QStringList& snapshots() {
  static lintel::testing::TempDir* dir = new lintel::testing::TempDir;
  static QStringList files = [] {
    std::vector<QByteArray> encoded;
    QStringList out;
    for (int i = 0; i < kMostPictures; ++i) {
      QByteArray bytes;
      if (i < kPictures) {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i % 360, 200, 200));
        QPainter p(&image);
        p.drawText(20, 40, QString::number(i));
        p.end();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 85);
        encoded.push_back(bytes);
      } else {
        bytes = encoded[i % kPictures];
      }
      const QString path = QString::fromStdString(dir->file("snap" + std::to_string(i) + ".jpg"));
      QFile f(path);
      f.open(QIODevice::WriteOnly);
      f.write(bytes);
      out << path;
    }
    return out;
  }();
  return files;
}

QStringList firstSnapshots(int n) { return snapshots().mid(0, n); }

double residentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(::sysconf(_SC_PAGESIZE));
}

struct Decoded {
  int pages = 0;
  double bytes = 0;
};

Decoded decoded(const QList<ZoomPage*>& pages) {
  Decoded d;
  for (auto* page : pages) {
    const QPixmap& picture = page->pictureView()->image();
    if (picture.isNull()) continue;
    ++d.pages;
    d.bytes += double(picture.toImage().sizeInBytes());
  }
  return d;
}

// ---- the pager as the user opens it -------------------------------------------------------------

// The pager's pages (built ones, and any let go but not yet deleted) by their names.
QList<ZoomPage*> pagesOf(PicShowController* pager) {
  return pager->scrollView()->widget()->findChildren<ZoomPage*>(Qt::FindDirectChildrenOnly);
}

// The page on show holds its picture.
bool pageShown(PicShowController* pager, int index) {
  const QString name = QStringLiteral("page%1").arg(index);
  for (auto* page : pagesOf(pager))
    if (page->objectName() == name && !page->pictureView()->image().isNull()) return true;
  return false;
}

Decoded decodedBy(PicShowController* pager) { return decoded(pagesOf(pager)); }

// Waits (timing paused) until the pager holds every picture it decodes.
void settlePager(lintel::platform::ManualLoop& loop, PicShowController* pager) {
  for (int still = 0; still < 3;) {
    const int before = decodedBy(pager).pages;
    loop.runUntil([] { return false; }, lintel::platform::Millis(20));
    still = decodedBy(pager).pages == before ? still + 1 : 0;
  }
}

void BM_PagerOpens(benchmark::State& state) {
  const int n = int(state.range(0));
  const QStringList files = firstSnapshots(n);
  lintel::platform::ManualLoop loop;
  loop.install();
  lintel::platform::Window window;
  window.resize(375, 667);
  auto* root = new lintel::platform::ViewController;
  auto* nav = new lintel::platform::NavigationController(root);
  window.setRootViewController(nav);
  window.makeKeyAndVisible();
  loop.runUntilIdle();
  Decoded held;
  double rss = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ::malloc_trim(0);
    const double before = residentBytes();
    auto* pager = PicShowController::withPictures(files, n / 2, PicShowController::FileMode);
    state.ResumeTiming();
    nav->pushViewController(pager, false);
    loop.runUntil([&] { return pageShown(pager, n / 2); }, lintel::platform::Millis(60000));
    loop.runUntilIdle();
    state.PauseTiming();
    if (!pageShown(pager, n / 2)) state.SkipWithError("the page on show got no picture");
    settlePager(loop, pager);
    held = decodedBy(pager);
    rss = std::max(rss, residentBytes() - before);
    nav->popViewControllerAnimated(false);
    loop.runUntilIdle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    lintel::platform::drainGlobalQueues();
    loop.runUntilIdle();
    state.ResumeTiming();
  }
  state.counters["decoded_pages"] = held.pages;
  state.counters["decoded_MB"] = held.bytes / 1e6;
  state.counters["rss_MB"] = rss / 1e6;
}

// ---- references: decoding on the main thread, no pager ------------------------------------------

QPixmap decodeFile(const QString& path) {
  QImageReader reader(path);
  return QPixmap::fromImage(reader.read());
}

void BM_PagerReferenceEveryPage(benchmark::State& state) {
  const int n = int(state.range(0));
  Decoded held;
  for (auto _ : state) {
    state.PauseTiming();
    ::malloc_trim(0);  // as the pager starts
    state.ResumeTiming();
    QWidget content;
    content.resize(375 * n, 667);
    QList<ZoomPage*> pages;
    for (int i = 0; i < n; ++i) {
      auto* page = new ZoomPage(QSize(375, 667), &content);
      page->move(i * 375, 0);
      page->pictureView()->setImage(decodeFile(snapshots()[i]));
      pages << page;
    }
    held = decoded(pages);
  }
  state.counters["decoded_pages"] = held.pages;
  state.counters["decoded_MB"] = held.bytes / 1e6;
}

void BM_PagerReferenceThreePages(benchmark::State& state) {
  Decoded held;
  for (auto _ : state) {
    state.PauseTiming();
    ::malloc_trim(0);
    state.ResumeTiming();
    QWidget content;
    QList<ZoomPage*> pages;
    for (int i = 99; i <= 101; ++i) {
      auto* page = new ZoomPage(QSize(375, 667), &content);
      page->pictureView()->setImage(decodeFile(snapshots()[i]));
      pages << page;
    }
    held = decoded(pages);
  }
  state.counters["decoded_pages"] = held.pages;
  state.counters["decoded_MB"] = held.bytes / 1e6;
}

// ---- the gallery --------------------------------------------------------------------------------

int cellsFilled = 0;

// The gallery's own cells: thumbnails at the cell's size through the shared cache.
class CountingCell : public SnapshotCell {
 protected:
  QImage thumbnail(const QString& path, QSize pixels) const override {
    ++cellsFilled;
    return SnapshotCell::thumbnail(path, pixels);
  }
};

// The reference: each cell decodes its whole file every time it is filled, nothing kept.
class WholeFileCell : public SnapshotCell {
 protected:
  QImage thumbnail(const QString& path, QSize) const override {
    ++cellsFilled;
    QImageReader reader(path);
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

// `cold`: the thumbnail cache emptied before each opening (as on the first opening after start).
template <class Cell>
void galleryBench(benchmark::State& state, bool scroll, bool cold) {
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
  ThumbnailCache& cache = ThumbnailCache::shared();
  cache.clear();
  int cells = 0, decodes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* gallery = new BenchGallery<Cell>;
    gallery->setDeviceUid(QStringLiteral("BENCH"));
    cellsFilled = 0;
    if (cold) cache.clear();
    const int decodedBefore = cache.decodes();
    state.ResumeTiming();
    nav->pushViewController(gallery, false);  // loads the list and fills the cells on show
    loop.runUntilIdle();
    if (scroll) {
      QScrollBar* bar = gallery->collectionView()->verticalScrollBar();
      while (bar->value() < bar->maximum()) bar->setValue(bar->value() + gallery->collectionView()->viewport()->height());
    }
    state.PauseTiming();
    cells = cellsFilled;
    decodes = cache.decodes() - decodedBefore;
    nav->popViewControllerAnimated(false);
    loop.runUntilIdle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  state.counters["cells"] = cells;
  state.counters["decodes"] = decodes;
  state.counters["cache_MB"] = double(cache.bytes()) / 1e6;
  cache.clear();
}

void BM_GalleryFillsVisibleCells(benchmark::State& state) { galleryBench<CountingCell>(state, false, true); }
void BM_GalleryFillsVisibleCellsAgain(benchmark::State& state) { galleryBench<CountingCell>(state, false, false); }
void BM_GalleryFillsVisibleCellsWholeFiles(benchmark::State& state) { galleryBench<WholeFileCell>(state, false, true); }
void BM_GalleryScrollsThroughAll(benchmark::State& state) { galleryBench<CountingCell>(state, true, true); }
void BM_GalleryScrollsThroughAllAgain(benchmark::State& state) { galleryBench<CountingCell>(state, true, false); }
void BM_GalleryScrollsThroughAllWholeFiles(benchmark::State& state) { galleryBench<WholeFileCell>(state, true, true); }

BENCHMARK(BM_PagerOpens)->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagerReferenceEveryPage)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagerReferenceThreePages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GalleryFillsVisibleCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GalleryFillsVisibleCellsAgain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GalleryFillsVisibleCellsWholeFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GalleryScrollsThroughAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GalleryScrollsThroughAllAgain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GalleryScrollsThroughAllWholeFiles)->Unit(benchmark::kMillisecond);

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
