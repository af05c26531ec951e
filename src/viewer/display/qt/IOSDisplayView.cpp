#include "viewer/display/qt/IOSDisplayView.h"

#include <QGuiApplication>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <QSysInfo>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/ui/controls.h"

#include "viewer/video/vplay_device.h"

namespace {

// The pixels of a window's backing store for an opaque picture: Qt's RGB32, the word 0xffRRGGBB
// in the processor's byte order, which is B, G, R, A on a little-endian one. The display draws
// straight into it, so that painting the picture into the window is a copy (RGB32 onto the
// window's RGB32 or premultiplied ARGB32). On a big-endian processor the view keeps RGBA and
// Qt converts as it paints.
constexpr bool kLittleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
constexpr display_pixel_format_e kPixels = kLittleEndian ? DISPLAY_PIXELS_BGRA : DISPLAY_PIXELS_RGBA;
constexpr QImage::Format kImageFormat = kLittleEndian ? QImage::Format_RGB32 : QImage::Format_RGBA8888;

// The byte order of a window's pixels that the display's drawing writes as they are (opaque),
// or -1.
int windowPixels(QImage::Format format) {
  switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
      return kLittleEndian ? DISPLAY_PIXELS_BGRA : -1;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
      return DISPLAY_PIXELS_RGBA;
    default:
      return -1;
  }
}

bool showsPictures(Qt::ApplicationState state) {
  // A desktop window that lost the focus is still on screen: only a hidden or suspended
  // application stops presenting.
  return state != Qt::ApplicationHidden && state != Qt::ApplicationSuspended;
}

}  // namespace

IOSDisplayView::IOSDisplayView(QWidget* parent) : QWidget(parent) { initIOSDisplay(); }

IOSDisplayView::IOSDisplayView(const QRect& frame, QWidget* parent) : QWidget(parent) {
  initIOSDisplay();
  setGeometry(frame);
  noteGeometry();
  followParent();
}

IOSDisplayView::~IOSDisplayView() {
  if (auto hook = std::move(will_go_)) hook();
  if (followed_) followed_->removeEventFilter(this);
  // The next view's first picture is a first picture again.
  vplay_frame_counter_reset();
}

void IOSDisplayView::initIOSDisplay() {
  device_rotation_ = 0;
  ioswindow_.view = this;
  ioswindow_.system_version = ios_window_system_version();
  ioswindow_.present = &IOSDisplayView::presentCallback;
  ioswindow_.prepare = &IOSDisplayView::prepareCallback;
  ioswindow_.storage = &IOSDisplayView::storageCallback;
  ioswindow_.take_picture = &IOSDisplayView::pictureCallback;
  ioswindow_.pixel_format = kPixels;
  ioswindow_.keeps_shape = 1;  // a door's picture is never squashed to the view's shape
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    active_ = showsPictures(QGuiApplication::applicationState());
    connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { active_ = showsPictures(state); });
  }
  noteGeometry();
}

void IOSDisplayView::noteGeometry() {
  width_ = width();
  height_ = height();
  QWidget* top = window();
  portrait_ = top->height() >= top->width() ? 1 : 0;
}

void IOSDisplayView::followParent() {
  QWidget* parent = parentWidget();
  if (!parent) return;
  const QRect frame = geometry();
  margins_ = QMargins(frame.left(), frame.top(), std::max(0, parent->width() - frame.right() - 1),
                      std::max(0, parent->height() - frame.bottom() - 1));
  followed_ = parent;
  parent->installEventFilter(this);
}

bool IOSDisplayView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == followed_ && event->type() == QEvent::Resize && followed_ == parentWidget()) {
    const QRect area = followed_->rect().marginsRemoved(margins_);
    setGeometry(QRect(area.topLeft(), area.size().expandedTo(QSize(0, 0))));
    noteGeometry();  // the turn too, when the size stays
  }
  return QWidget::eventFilter(watched, event);
}

void IOSDisplayView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  noteGeometry();
}

void IOSDisplayView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  noteGeometry();
}

void IOSDisplayView::prepareCallback(void* view, int* width, int* height) {
  auto* self = static_cast<IOSDisplayView*>(view);
  *width = self->width_.load();
  *height = self->height_.load();
  ios_window_account_frame(&self->ioswindow_, self->portrait_.load());
}

void IOSDisplayView::presentCallback(void* view, const display_image_t* image) {
  static_cast<IOSDisplayView*>(view)->drawView(image);
}

uint8_t* IOSDisplayView::storageCallback(void* view, int width, int height, int* stride) {
  auto* self = static_cast<IOSDisplayView*>(view);
  if (!self->active_.load()) return nullptr;
  QImage& back = self->back_;
  // A picture handed out by currentImage() may still share it: then a fresh one (not a copy
  // of what is about to be drawn over).
  if (back.width() != width || back.height() != height || !back.isDetached())
    back = QImage(width, height, kImageFormat);
  if (back.isNull()) return nullptr;
  *stride = static_cast<int>(back.bytesPerLine());
  return back.bits();
}

int IOSDisplayView::pictureCallback(void* view, const std::shared_ptr<const display_picture_t>& picture) {
  static_cast<IOSDisplayView*>(view)->showPicture(picture);
  return 1;
}

void IOSDisplayView::showPicture(std::shared_ptr<const display_picture_t> picture) {
  if (!active_.load() || picture == nullptr) return;
  std::unique_lock<std::recursive_mutex> guard(lock_, std::try_to_lock);
  if (!guard.owns_lock()) return;
  picture_.swap(picture);
  shape_ = picture_->shape_width() > 0 && picture_->shape_height() > 0
               ? QSize(picture_->shape_width(), picture_->shape_height())
               : QSize(picture_->width(), picture_->height());
  guard.unlock();
  picture.reset();  // the one before, let go outside the lock
  presented();
}

void IOSDisplayView::presented() {
  ++presented_;
  // The paint takes the newest picture whenever it runs: pictures that come while one is on
  // its way need no paint of their own.
  if (paintAsked_.exchange(true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        paintAsked_ = false;
        // Painted now, as the newest picture's own event: nothing else waits for it. Where the
        // picture lands where the last one did, the black bands stay as painted.
        const QRect shown = pictureRect();
        if (shown == painted_) repaint(shown);
        else repaint();
      },
      Qt::QueuedConnection);
}

void IOSDisplayView::drawView(const display_image_t* image) {
  if (!active_.load() || image == nullptr || image->pixels == nullptr) return;
  std::unique_lock<std::recursive_mutex> guard(lock_, std::try_to_lock);
  if (!guard.owns_lock()) return;
  picture_.reset();
  imageOf_.reset();
  if (image->pixels == back_.constBits() && image->width == back_.width() && image->height == back_.height()) {
    image_.swap(back_);  // drawn in our storage: shown as it is
  } else {
    // Drawn elsewhere, in the byte order the view asked for (anything else is taken as RGBA).
    const bool ours = image->format == kPixels;
    QImage frame(image->pixels, image->width, image->height, image->stride, ours ? kImageFormat : QImage::Format_RGBA8888);
    image_ = ours ? frame.copy() : frame.convertToFormat(kImageFormat);
  }
  shape_ = image->shape_width > 0 && image->shape_height > 0 ? QSize(image->shape_width, image->shape_height)
                                                             : image_.size();
  guard.unlock();
  presented();
}

QImage IOSDisplayView::currentImage() const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (picture_ != nullptr) {
    const QRect shown = pictureRect();
    if (shown.isEmpty()) return {};
    drawHeldPicture(picture_, shown.size());
  }
  return image_;
}

void IOSDisplayView::drawHeldPicture(const std::shared_ptr<const display_picture_t>& picture, const QSize& size) const {
  if (imageOf_ == picture && image_.size() == size) return;
  // A picture handed out by currentImage() may still share the image: then a fresh one.
  if (image_.size() != size || image_.format() != kImageFormat || !image_.isDetached())
    image_ = QImage(size, kImageFormat);
  imageOf_.reset();
  if (image_.isNull()) return;
  if ((scaler_.picture_width() != picture->width() || scaler_.picture_height() != picture->height() ||
       scaler_.view_width() != size.width() || scaler_.view_height() != size.height()) &&
      scaler_.configure(picture->width(), picture->height(), size.width(), size.height()) != 0)
    return;
  if (scaler_.draw(picture->planes(), image_.bits(), static_cast<int>(image_.bytesPerLine()), kPixels) == 0)
    imageOf_ = picture;
}

bool IOSDisplayView::paintStraight(const display_picture_t& picture, const QRect& shown, const QRect& part) {
  // The window's own pixels, one to a point, that this paint goes to: a raster image of a
  // format the drawing writes, the view moved within it and nothing else (no painter of
  // another widget's paint shared, as for an effect).
  if (sharedPainter() != nullptr) return false;
  QPoint redirection;
  QPaintDevice* device = redirected(&redirection);
  if (device == nullptr || device->devType() != QInternal::Image) return false;
  auto* store = static_cast<QImage*>(device);
  const int format = windowPixels(store->format());
  if (format < 0 || store->devicePixelRatio() != 1.0 || !store->isDetached()) return false;
  QPaintEngine* engine = store->paintEngine();
  if (engine == nullptr || engine->type() != QPaintEngine::Raster) return false;
  // Only where the paint may paint: the part asked for, within the window's clip.
  const QPoint offset = -redirection;  // the view's first pixel in the window's
  QRegion region = QRegion((part & shown).translated(offset)) & store->rect();
  const QRegion clip = engine->systemClip();
  if (!clip.isEmpty()) region &= clip;
  if ((scaler_.picture_width() != picture.width() || scaler_.picture_height() != picture.height() ||
       scaler_.view_width() != shown.width() || scaler_.view_height() != shown.height()) &&
      scaler_.configure(picture.width(), picture.height(), shown.width(), shown.height()) != 0)
    return false;
  const QPoint origin = shown.topLeft() + offset;  // the picture's first pixel in the window's
  const int line = static_cast<int>(store->bytesPerLine());
  uchar* bits = store->bits();
  for (const QRect& r : region) {
    uchar* out = bits + static_cast<qsizetype>(r.y()) * line + static_cast<qsizetype>(r.x()) * 4;
    if (scaler_.draw_part(picture.planes(), r.x() - origin.x(), r.y() - origin.y(), r.width(), r.height(), out, line,
                          static_cast<display_pixel_format_e>(format)) != 0)
      return false;
  }
  return true;
}

QRect IOSDisplayView::pictureRect() const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (picture_ != nullptr) {
    // Drawn at its paint, at the largest size of its shape that the view takes now, centred.
    if (width() <= 0 || height() <= 0) return {};
    int w = 0, h = 0;
    display_fit_shape(shape_.width(), shape_.height(), width(), height(), &w, &h);
    return QRect(QPoint((width() - w) / 2, (height() - h) / 2), QSize(w, h));
  }
  if (image_.isNull()) return {};
  // The picture at its own shape, as large as the view takes it, centred: the display drew it
  // at that size for the view's size of the moment, so normally this is the image's own size.
  const QSize fitted = (shape_.isEmpty() ? image_.size() : shape_).scaled(size(), Qt::KeepAspectRatio);
  QSize s = fitted;
  if (std::abs(image_.width() - fitted.width()) <= 1 && std::abs(image_.height() - fitted.height()) <= 1 &&
      image_.width() <= width() && image_.height() <= height())
    s = image_.size();  // the display's rounding of the same fit
  return QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
}

void IOSDisplayView::paintEvent(QPaintEvent* event) {
  std::unique_lock<std::recursive_mutex> guard(lock_);
  const QRect part = event->rect() & rect();
  const QRect shown = pictureRect();
  const QSize shape = shape_.isEmpty() ? image_.size() : shape_;
  // What the view drew, for the shape check: noted again only when it changes (not for every
  // picture of a call).
  if (shown != notedRect_ || shape != notedShape_) {
    lintel::platform::clearDrawnPictures(this);
    if (!shown.isEmpty()) lintel::platform::noteDrawnPicture(this, {QSizeF(shape), QRectF(shown), false});
    notedRect_ = shown;
    notedShape_ = shape;
  }
  // Only a paint of the whole view leaves the bands right for the picture's place.
  painted_ = part == rect() || shown == painted_ ? shown : QRect();
  // A painter only where one is needed: for a picture's paint in its own place, none.
  std::optional<QPainter> painter;
  // Black wherever the picture is not (all of the view before the first one).
  if (!shown.contains(part)) {
    painter.emplace(this);
    for (const QRect& band : QRegion(part).subtracted(QRegion(shown))) painter->fillRect(band, Qt::black);
  }
  if (shown.isEmpty()) return;
  if (picture_ != nullptr) {
    // Scaled straight into the window's pixels; the lock is not held meanwhile, so that the
    // video thread hands the next picture over as it comes.
    const std::shared_ptr<const display_picture_t> picture = picture_;
    guard.unlock();
    painter.reset();  // the bands are in the window's pixels
    if (paintStraight(*picture, shown, part)) return;
    // Another device (a grab, a scaled screen): drawn at the size shown, then painted as below.
    guard.lock();
    drawHeldPicture(picture, shown.size());
  }
  if (!painter) painter.emplace(this);
  if (image_.size() == shown.size()) {
    // Drawn at the size shown, opaque, in the window's format: the part to paint is copied as
    // it is, nothing blended or scaled.
    const QRect inside = part & shown;
    if (inside.isEmpty()) return;
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawImage(inside.topLeft(), image_, inside.translated(-shown.topLeft()));
    return;
  }
  // A picture of an earlier size (the view has just been resized): scaled until the next.
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(shown, image_);
}
