// The Qt view of a call's video: pictures handed over by the display on the video thread (or
// drawn by it, in the window's own pixel format) are painted by the view on the GUI thread, the
// decoder's own picture as the drawing means it at every window size, on black; a hidden
// application presents nothing; the view tells the display its size and orientation, and its
// end makes the next picture a first one again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QPixmap>
#include <QScreen>
#include <QImage>
#include <QSysInfo>
#include <QWindow>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "display_test_util.h"
#include "support/engine_log.h"
#include "support/picture_shapes.h"
#include "support/temp_dir.h"
#include "viewer/display/display_ios.h"
#include "viewer/display/qt/IOSDisplayView.h"
#include "viewer/video/video_decoder.h"
#include "viewer/video/video_test_util.h"
#include "viewer/video/vplay_device.h"

using lintel::testing::TestPicture;
using lintel::testing::waitUntil;

namespace {

// Renders `picture` through `display` on a thread of its own, as the video play stream does.
int renderOnVideoThread(display_t* display, AVFrame* picture) {
  int rc = 0;
  std::thread t([&] { rc = display->render(display, picture); });
  t.join();
  return rc;
}

class DisplayView : public ::testing::Test {
 protected:
  void SetUp() override {
    vplay_frame_counter_reset();
    parent_.resize(200, 300);
    view_ = new IOSDisplayView(QRect(0, 0, 200, 300), &parent_);
    parent_.show();
    ASSERT_EQ(display_create(&display_, view_->ioswindow()), 0);
  }
  void TearDown() override {
    display_destroy(&display_);
    delete view_;
  }
  // The window on its screen (offscreen too: once its events are handled), where a repaint
  // paints.
  bool onScreen() {
    return waitUntil([&] {
      QCoreApplication::processEvents();
      return parent_.windowHandle() != nullptr && parent_.windowHandle()->isExposed();
    });
  }

  QWidget parent_;
  IOSDisplayView* view_ = nullptr;
  display_t display_{};
};

// Both ways of drawing: into the view's own storage (our vector code) and into the display's
// target, which the view copies (libswscale's). Either way the picture the view keeps is in
// the window's pixel format (RGB32 on a little-endian processor, so that the paint is a copy)
// and the window shows the display's colours, red and blue each in its place.
TEST_F(DisplayView, PicturesFromTheVideoThreadArePaintedOnTheGuiThread) {
  TestPicture pic(100, 150, 128, 255);
  pic.fill([](int x, int) { return uint8_t(x < 50 ? 40 : 200); }, 90, 190);
  uint8_t dark[3], light[3];
  display_yuv_to_rgb(40, 90, 190, dark);
  display_yuv_to_rgb(200, 90, 190, light);
  ASSERT_GT(light[0], light[2] + 60) << "a reddish picture, so that red and blue swapped would show";
  // Within the two levels the drawing's rounding may differ from the display's formula.
  auto close = [](const QColor& got, const uint8_t* want) {
    return std::abs(got.red() - want[0]) <= 2 && std::abs(got.green() - want[1]) <= 2 && std::abs(got.blue() - want[2]) <= 2;
  };
  const QImage::Format window_format =
      QSysInfo::ByteOrder == QSysInfo::LittleEndian ? QImage::Format_RGB32 : QImage::Format_RGBA8888;
  ASSERT_TRUE(onScreen());
  int presented = 0;
  for (bool our_code : {true, false}) {
    SCOPED_TRACE(our_code ? "drawn in the view's storage" : "drawn by libswscale and copied");
    ios_display_renderer(&display_)->vector_drawing = our_code;
    ASSERT_EQ(renderOnVideoThread(&display_, pic.frame()), 0);
    EXPECT_EQ(view_->presentedFrames(), ++presented);
    QImage current = view_->currentImage();
    ASSERT_EQ(current.size(), QSize(200, 300)) << "drawn at the view's size";
    EXPECT_EQ(current.format(), window_format);

    // Painted into the window: the window keeps its pixels in that format (or in premultiplied
    // ARGB32, the same bytes for an opaque picture), so that the paint is a copy.
    view_->repaint();
    auto* store = dynamic_cast<QImage*>(parent_.backingStore()->paintDevice());
    ASSERT_NE(store, nullptr) << "a window of a raster backing store";
    EXPECT_TRUE(store->format() == current.format() ||
                (current.format() == QImage::Format_RGB32 && store->format() == QImage::Format_ARGB32_Premultiplied))
        << "window " << store->format() << ", picture " << current.format();
    const QImage shown = store->copy(view_->geometry());
    ASSERT_EQ(shown.size(), QSize(200, 300));
    EXPECT_TRUE(close(shown.pixelColor(10, 150), dark)) << shown.pixelColor(10, 150).name().toStdString();
    EXPECT_TRUE(close(shown.pixelColor(199, 150), light)) << "column 99, not the padding: "
                                                          << shown.pixelColor(199, 150).name().toStdString();
  }
}

// The decoder's first picture of ffmpeg's test picture (bars, a gradient, figures: edges in
// every colour) at `width` x `height`.
class DecodedPicture {
 public:
  DecodedPicture(int width, int height) {
    lintel::testing::TempDir dir;
    const auto clip = lintel::testing::makeClip(dir, width, height, 1, 1);
    if (video_decoder_create(&dec_) != 0) return;
    for (const auto& unit : lintel::testing::splitUnits(clip)) {
      const auto coded = lintel::testing::withStartCode(unit);
      int got = 0;
      if (video_decoder_decode(&dec_, coded.data(), static_cast<int>(coded.size()), &got) == 0 && got) {
        ok_ = dec_.picture->width == width && dec_.picture->height == height;
        break;
      }
    }
  }
  ~DecodedPicture() { video_decoder_destroy(&dec_); }
  bool ok() const { return ok_; }
  AVFrame* frame() { return dec_.picture; }
  display_planes_t planes() {
    display_planes_t planes{};
    for (int i = 0; i < 3; ++i) {
      planes.data[i] = dec_.picture->data[i];
      planes.linesize[i] = dec_.picture->linesize[i];
    }
    planes.width = dec_.picture->width;
    planes.height = dec_.picture->height;
    return planes;
  }

 private:
  video_decoder_t dec_{};
  bool ok_ = false;
};

// How `view` (a part of `window`, the view's pixels as the window shows them) differs from the
// decoder's picture drawn as meant at `shown` (in the view), black all around: what is wrong,
// or empty.
std::string differences(const QImage& view, const QRect& shown, const display_planes_t& planes) {
  // The drawing's fixed point rounds within 3 levels of the drawing in floating point, rarely
  // by more than 1 (picture_scaler_test).
  constexpr int kTolerance = 3;
  const lintel::testing::ReferenceDrawing meant(planes, shown.width(), shown.height());
  int worst = 0, off = 0, bands = 0;
  for (int y = 0; y < view.height(); ++y)
    for (int x = 0; x < view.width(); ++x) {
      const QRgb got = view.pixel(x, y);
      if (!shown.contains(x, y)) {
        bands += (got & 0xffffff) != 0;
        continue;
      }
      const auto want = meant.rgb(x - shown.left(), y - shown.top());
      const int d[3] = {std::abs(qRed(got) - want[0]), std::abs(qGreen(got) - want[1]), std::abs(qBlue(got) - want[2])};
      for (int i : d) {
        worst = std::max(worst, i);
        off += i > 1;
      }
    }
  std::string wrong;
  if (bands > 0) wrong += std::to_string(bands) + " pixels of the bands not black; ";
  if (worst > kTolerance) wrong += "a channel " + std::to_string(worst) + " levels off; ";
  if (off > shown.width() * shown.height() * 3 * 3 / 100) wrong += std::to_string(off) + " channels over a level off; ";
  return wrong;
}

// The picture the user sees: the decoder's own, at its own shape, as large as the view takes
// it, centred, in its colours, on black bands, in the window's pixels whatever the window's
// size (the phone's two sizes, maximised on its screen and a wide desktop's), for a 4:3 and a
// 16:9 picture; a grab of the view (another device than the window) shows the same.
TEST_F(DisplayView, ThePaintedPictureIsTheDecodersOwnAtEveryWindowSize) {
  if (lintel::testing::runCommand("command -v ffmpeg > /dev/null") != 0) GTEST_SKIP() << "ffmpeg is needed";
  ASSERT_TRUE(onScreen());
  const QSize kMaximised(-1, -1);
  for (const QSize picture : {QSize(640, 480), QSize(1280, 720)}) {
    DecodedPicture decoded(picture.width(), picture.height());
    ASSERT_TRUE(decoded.ok()) << picture.width() << "x" << picture.height();
    for (const QSize size : {QSize(375, 667), QSize(320, 568), kMaximised, QSize(1440, 900)}) {
      if (size == kMaximised) {
        parent_.showMaximized();
        ASSERT_TRUE(waitUntil([&] {
          QCoreApplication::processEvents();
          return parent_.isMaximized() && parent_.frameGeometry() == parent_.screen()->availableGeometry();
        }));
      } else {
        parent_.showNormal();
        parent_.resize(size);
      }
      const QSize window = parent_.size();
      SCOPED_TRACE(testing::Message() << picture.width() << "x" << picture.height() << " in " << window.width() << "x"
                                      << window.height());
      ASSERT_EQ(view_->size(), window);
      ASSERT_EQ(renderOnVideoThread(&display_, decoded.frame()), 0);
      view_->repaint();
      int fw = 0, fh = 0;
      display_fit_shape(picture.width(), picture.height(), window.width(), window.height(), &fw, &fh);
      const QRect shown(QPoint((window.width() - fw) / 2, (window.height() - fh) / 2), QSize(fw, fh));
      EXPECT_EQ(view_->pictureRect(), shown);
      auto* store = dynamic_cast<QImage*>(parent_.backingStore()->paintDevice());
      ASSERT_NE(store, nullptr);
      EXPECT_EQ(differences(store->copy(view_->geometry()), shown, decoded.planes()), "") << "in the window";
      EXPECT_EQ(differences(view_->grab().toImage(), shown, decoded.planes()), "") << "grabbed";
      EXPECT_TRUE(lintel::testing::picturesKeepTheirShape(&parent_, "live view"));
    }
  }
  parent_.showNormal();
}

// A view larger than what its parent shows of it paints only what shows: the window's pixels
// beside that parent keep what they showed.
TEST_F(DisplayView, AViewCutByItsParentPaintsOnlyWhatShows) {
  ASSERT_TRUE(onScreen());
  auto* box = new QWidget(&parent_);
  box->setGeometry(0, 0, 100, 100);
  auto* beside = new QWidget(&parent_);
  beside->setGeometry(100, 0, 100, 300);
  beside->setAutoFillBackground(true);
  QPalette palette = beside->palette();
  palette.setColor(QPalette::Window, QColor(0, 0, 255));
  beside->setPalette(palette);
  box->show();
  beside->show();
  beside->repaint();
  auto* cut = new IOSDisplayView(QRect(0, 0, 200, 300), box);
  cut->show();
  display_t display{};
  ASSERT_EQ(display_create(&display, cut->ioswindow()), 0);
  TestPicture light(100, 150, 128);
  light.fill([](int, int) { return uint8_t(220); });
  ASSERT_EQ(renderOnVideoThread(&display, light.frame()), 0);
  cut->repaint();
  auto* store = dynamic_cast<QImage*>(parent_.backingStore()->paintDevice());
  ASSERT_NE(store, nullptr);
  EXPECT_GT(qGray(store->pixel(50, 50)), 200) << "the picture where its parent shows it";
  for (const QPoint at : {QPoint(100, 0), QPoint(150, 50), QPoint(199, 299), QPoint(100, 150)})
    EXPECT_EQ(store->pixel(at), qRgb(0, 0, 255)) << at.x() << "," << at.y();
  display_destroy(&display);
  delete box;
  delete beside;
}

// A part of the view painted again (the window uncovered there, say) shows that part of the
// newest picture where it lies in the window, for a view that does not start at the window's
// corner too; the rest of the window keeps what it showed.
TEST_F(DisplayView, APartPaintedAgainShowsThatPartOfTheNewestPicture) {
  ASSERT_TRUE(onScreen());
  view_->setGeometry(QRect(20, 30, 160, 240));
  TestPicture dark(100, 150, 128), light(100, 150, 128);
  dark.fill([](int, int) { return uint8_t(30); });
  light.fill([](int, int) { return uint8_t(220); });
  ASSERT_EQ(renderOnVideoThread(&display_, dark.frame()), 0);
  view_->repaint();
  ASSERT_EQ(renderOnVideoThread(&display_, light.frame()), 0);
  const QRect part(30, 40, 50, 60);  // in the view
  view_->repaint(part);
  auto* store = dynamic_cast<QImage*>(parent_.backingStore()->paintDevice());
  ASSERT_NE(store, nullptr);
  const QImage shown = store->copy(view_->geometry());
  ASSERT_EQ(shown.size(), QSize(160, 240));
  struct Spot {
    QPoint at;
    bool light;
  } spots[] = {{part.topLeft(), true},          {part.bottomRight(), true},      {part.center(), true},
               {part.topLeft() - QPoint(1, 0), false}, {part.topLeft() - QPoint(0, 1), false},
               {part.bottomRight() + QPoint(1, 0), false}, {part.bottomRight() + QPoint(0, 1), false},
               {QPoint(0, 0), false},           {QPoint(159, 239), false}};
  for (const auto& spot : spots) {
    const int grey = qGray(shown.pixel(spot.at));
    EXPECT_EQ(grey > 128, spot.light) << spot.at.x() << "," << spot.at.y() << ": " << grey;
  }
}

// Pictures are drawn straight into the view's own storage; a picture handed out keeps its
// pixels while the next ones are drawn.
TEST_F(DisplayView, APictureHandedOutKeepsItsPixelsWhileTheNextAreDrawn) {
  TestPicture dark(32, 32, 32), light(32, 32, 32);
  dark.fill([](int, int) { return uint8_t(30); });
  light.fill([](int, int) { return uint8_t(220); });
  ASSERT_EQ(renderOnVideoThread(&display_, dark.frame()), 0);
  const QImage held = view_->currentImage();
  ASSERT_EQ(held.size(), QSize(200, 200)) << "the square picture as large as the view takes it";
  const QRgb before = held.pixel(100, 150);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(renderOnVideoThread(&display_, light.frame()), 0);
  EXPECT_EQ(view_->presentedFrames(), 4);
  EXPECT_EQ(held.pixel(100, 150), before) << "the picture handed out was drawn over";
  EXPECT_GT(qRed(view_->currentImage().pixel(100, 150)), 200);
  EXPECT_LT(qRed(before), 40);
}

TEST_F(DisplayView, PortraitOrLandscapeFollowsTheWindowAndTheSizeTheView) {
  TestPicture pic(16, 16, 16);
  pic.fill([](int, int) { return uint8_t(60); });
  ASSERT_EQ(renderOnVideoThread(&display_, pic.frame()), 0);
  EXPECT_EQ(view_->ioswindow()->orientation, 1);
  parent_.resize(400, 200);
  view_->resize(400, 200);
  ASSERT_EQ(renderOnVideoThread(&display_, pic.frame()), 0);
  EXPECT_EQ(view_->ioswindow()->orientation, 0);
  EXPECT_EQ(view_->currentImage().size(), QSize(200, 200)) << "a square picture stays square";
}

// Only the parent changes (a turn, a smaller window, a maximised one): the view follows it and
// the next picture is drawn at the new size (the square picture as large a square as fits),
// upright or wide as the window is.
TEST_F(DisplayView, TheViewFollowsItsParentAlone) {
  TestPicture pic(16, 16, 16);
  pic.fill([](int, int) { return uint8_t(60); });
  const struct {
    const char* change;
    QSize parent;
    int side;
    int orientation;
  } cases[] = {
      {"turned", QSize(300, 200), 200, 0},
      {"narrowed", QSize(22, 16), 16, 0},
      {"upright again", QSize(180, 320), 180, 1},
      {"maximised", QSize(1920, 1080), 1080, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    parent_.resize(c.parent);
    EXPECT_EQ(view_->geometry(), QRect(QPoint(0, 0), c.parent));
    ASSERT_EQ(renderOnVideoThread(&display_, pic.frame()), 0);
    EXPECT_EQ(view_->currentImage().size(), QSize(c.side, c.side));
    EXPECT_EQ(view_->ioswindow()->orientation, c.orientation);
  }
}

// A picture keeps its own shape in a view of another: drawn as large as the view takes it,
// centred, with black bands on the other sides, in the window; the shape check reads it from
// what the view records. Samples that are not square count: 480 x 480 at 4:3 is a 4:3 picture.
TEST_F(DisplayView, APictureKeepsItsShapeInAViewOfAnother) {
  ASSERT_TRUE(onScreen());
  const struct {
    int pw, ph, sar_num, sar_den;
    QSize view;
    QRect shown;
  } cases[] = {
      {640, 480, 0, 1, QSize(375, 667), QRect(0, 193, 375, 281)},    // a call's picture, upright window
      {1280, 720, 1, 1, QSize(375, 667), QRect(0, 228, 375, 211)},   // wide picture, upright window
      {640, 480, 1, 1, QSize(1280, 720), QRect(160, 0, 960, 720)},   // maximised: bands at the sides
      {480, 480, 4, 3, QSize(320, 480), QRect(0, 120, 320, 240)},    // stretched samples
      {640, 480, 1, 1, QSize(400, 300), QRect(0, 0, 400, 300)},      // the view of its shape: no band
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph << " in " << c.view.width() << "x" << c.view.height());
    parent_.resize(c.view);
    TestPicture pic(c.pw, c.ph, c.pw);
    pic.fill([](int, int) { return uint8_t(200); });
    pic.frame()->sample_aspect_ratio = AVRational{c.sar_num, c.sar_den};
    ASSERT_EQ(renderOnVideoThread(&display_, pic.frame()), 0);
    EXPECT_EQ(view_->currentImage().size(), c.shown.size()) << "drawn at the size shown, not the view's";
    view_->repaint();
    EXPECT_EQ(view_->pictureRect(), c.shown);
    auto* store = dynamic_cast<QImage*>(parent_.backingStore()->paintDevice());
    ASSERT_NE(store, nullptr);
    const QImage shown = store->copy(view_->geometry());
    const QPoint inside[] = {c.shown.topLeft(), c.shown.bottomRight(), c.shown.center()};
    for (const QPoint& at : inside) EXPECT_GT(qGray(shown.pixel(at)), 150) << at.x() << "," << at.y();
    const QPoint outside[] = {c.shown.topLeft() - QPoint(1, 1), c.shown.bottomRight() + QPoint(1, 1)};
    for (const QPoint& at : outside) {
      if (QRect(QPoint(0, 0), c.view).contains(at)) {
        EXPECT_EQ(qGray(shown.pixel(at)), 0) << "band at " << at.x() << "," << at.y();
      }
    }
    EXPECT_TRUE(lintel::testing::picturesKeepTheirShape(&parent_, "live view"));
  }
}

// The view records the picture's own shape and where it drew it, for the shape check; resized
// before the next picture comes, it shows the last one scaled at its shape, never stretched to
// the new one.
TEST_F(DisplayView, ResizedBeforeTheNextPictureTheViewKeepsTheLastOnesShape) {
  ASSERT_TRUE(onScreen());
  TestPicture pic(640, 480, 640);
  pic.fill([](int, int) { return uint8_t(120); });
  parent_.resize(400, 300);
  ASSERT_EQ(renderOnVideoThread(&display_, pic.frame()), 0);
  view_->repaint();
  const auto drawn = lintel::platform::drawnPictures(view_);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].source, QSizeF(640, 480));
  EXPECT_EQ(drawn[0].rect, QRectF(0, 0, 400, 300));
  parent_.resize(300, 400);  // upright now, the picture still the wide one until the next
  view_->repaint();
  EXPECT_EQ(view_->pictureRect(), QRect(0, 87, 300, 225)) << "the old picture scaled at its shape, not stretched";
  EXPECT_TRUE(lintel::testing::picturesKeepTheirShape(&parent_, "live view"));
}

// A view made with margins to its parent's edges keeps them.
TEST_F(DisplayView, AViewInsideItsParentKeepsItsMargins) {
  auto* inner = new IOSDisplayView(QRect(10, 20, 170, 250), &parent_);  // margins 10, 20, 20, 30
  parent_.resize(400, 500);
  EXPECT_EQ(inner->geometry(), QRect(10, 20, 370, 450));
  parent_.resize(25, 40);
  EXPECT_EQ(inner->geometry().topLeft(), QPoint(10, 20));
  EXPECT_TRUE(inner->geometry().isEmpty()) << "no room left: nothing to draw on";
  delete inner;
}

// The view deleted with its parent (the window closed under a call) calls its owner first,
// while its surface still takes pictures: the owner stops drawing there before it goes.
TEST_F(DisplayView, DeletedWithItsParentTheViewLetsItsOwnerStopDrawingFirst) {
  TestPicture pic(16, 16, 16);
  pic.fill([](int, int) { return uint8_t(60); });
  auto* window = new QWidget;
  window->resize(120, 90);
  auto* view = new IOSDisplayView(QRect(0, 0, 120, 90), window);
  display_t display{};
  ASSERT_EQ(display_create(&display, view->ioswindow()), 0);
  int lastRender = 1, presented = -1;
  view->setWillGo([&] {
    lastRender = renderOnVideoThread(&display, pic.frame());
    presented = view->presentedFrames();
    display_destroy(&display);
  });
  delete window;
  EXPECT_EQ(lastRender, 0);
  EXPECT_EQ(presented, 1);
}

TEST_F(DisplayView, AHiddenApplicationPresentsNothing) {
  TestPicture pic(16, 16, 16);
  pic.fill([](int, int) { return uint8_t(60); });
  emit qApp->applicationStateChanged(Qt::ApplicationHidden);
  ASSERT_EQ(renderOnVideoThread(&display_, pic.frame()), 0);
  EXPECT_EQ(view_->presentedFrames(), 0);
  emit qApp->applicationStateChanged(Qt::ApplicationInactive);  // on a desktop still on screen
  ASSERT_EQ(renderOnVideoThread(&display_, pic.frame()), 0);
  EXPECT_EQ(view_->presentedFrames(), 1);
}

TEST_F(DisplayView, TheViewsEndResetsTheFrameCounter) {
  TestPicture pic(16, 16, 16);
  pic.fill([](int, int) { return uint8_t(60); });
  ASSERT_EQ(renderOnVideoThread(&display_, pic.frame()), 0);
  EXPECT_EQ(vplay_frame_counter(), 1);
  display_destroy(&display_);
  delete view_;
  view_ = nullptr;
  EXPECT_EQ(vplay_frame_counter(), 0);
  view_ = new IOSDisplayView(&parent_);
  view_->resize(0, 0);  // not laid out yet: nothing to draw on
  view_->show();
  ASSERT_EQ(display_create(&display_, view_->ioswindow()), 0);
  EXPECT_EQ(renderOnVideoThread(&display_, pic.frame()), -1);
  EXPECT_EQ(view_->presentedFrames(), 0);
}

}  // namespace

int main(int argc, char** argv) {
  lintel::testing::TempDir home;
  ::setenv("LINTEL_HOME", home.path().c_str(), 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
