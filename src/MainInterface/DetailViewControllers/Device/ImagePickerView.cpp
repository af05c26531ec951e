#include "MainInterface/DetailViewControllers/Device/ImagePickerView.h"

#include <QMouseEvent>
#include <algorithm>
#include <cmath>

#include "platform/qt/pictures.h"
#include "platform/queues.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "platform/ui/click_burst.h"

using namespace lintel::platform;

namespace {
QRect rounded(const lintel::device::RectD& r) {
  return QRect(int(std::lround(r.x)), int(std::lround(r.y)), int(std::lround(r.width)), int(std::lround(r.height)));
}
}  // namespace

ImagePickerView::ImagePickerView(ZqDefaultViewController* viewController) : theViewController_(viewController) {
  setObjectName("imagePickerView");
  if (theViewController_) {
    orientationConnection_ = connect(theViewController_, &ZqDefaultViewController::currentOrientationChanged, this,
                                     [this](qint64 o) { iOS8OrLaterOrientationChanged(o); });
  }
  Application& app = Application::sharedApplication();
  window_ = app.keyWindow();

  backView_ = new View(window_);
  backView_->setObjectName("imagePickerBackView");
  backView_->setBackgroundColor(QColor(0, 0, 0, 128));
  backView_->installEventFilter(this);
  if (window_) window_->addSubview(backView_);
  backView_->show();

  setParent(window_);
  if (window_) window_->addSubview(this);
  setBackgroundColor(QColor::fromRgbF(0.8203125f, 0.9375f, 0.953125f, 1.0f));
  setBorder(0.5, Qt::white);
  setCornerRadius(5);
  for (int k = 1; k <= 6; ++k) {
    auto* b = new Button(this);
    b->setObjectName(QString("swatch%1").arg(k));
    b->setTag(k);
    connect(b, &Button::touchUpInside, this, [this, b] { click(b); });
    b->show();
  }
  layoutInWindow();
  // Every change of the window's size lays the palette out again for the new size (a resize
  // within one orientation too), as soon as the window has it.
  if (window_) window_->installEventFilter(this);
  show();
  raise();
  // The rest of the burst that opened it reaches nothing (its backdrop would close it).
  endClickBurst();
}

void ImagePickerView::layoutInWindow() {
  Application& app = Application::sharedApplication();
  const QSize area = window_ ? window_->size() : app.mainScreenSize();
  const bool tablet = app.mainScreenShorterSide() >= 768;
  // The panel is 0.9 of the window's width, unless its height would then not fit in 0.9 of
  // the window's height (a window much wider than high): then the height decides.
  const double c = tablet ? 20 : 10;
  const double widest = (0.9 * 9 * area.height() - 11 * c) / 4 / 0.9;
  layout_ = lintel::device::paletteLayout(std::max(0.0, std::min<double>(area.width(), widest)), tablet);
  if (backView_) backView_->setGeometry(QRect(QPoint(0, 0), area));
  resize(int(std::lround(layout_.width)), int(std::lround(layout_.height)));
  setCenter(this, QPointF(QRect(QPoint(0, 0), area).center()) + QPointF(0.5, 0.5));
  for (int k = 1; k <= 6; ++k) {
    Button* b = swatch(k);
    if (!b) continue;
    const QRect frame = rounded(layout_.swatches[k - 1]);
    if (b->geometry() == frame) continue;
    b->setGeometry(frame);
    b->setBackgroundImage(imageNamed(QString::fromStdString(lintel::device::swatchName(k)), frame.size()));
  }
}

ImagePickerView::~ImagePickerView() {
  if (backView_) backView_->deleteLater();
}

Button* ImagePickerView::swatch(int tag) const {
  for (Button* b : findChildren<Button*>()) {
    if (b->tag() == tag) return b;
  }
  return nullptr;
}

void ImagePickerView::click(Button* swatch) {
  SelectPhotoDelegate* d = selectPhotoDelegate_.get();
  if (!d || !d->implementsSelectedPhoto() || closing_) return;
  d->selectedPhoto(QString::fromStdString(lintel::device::swatchName(swatch->tag())));
  tap();
}

void ImagePickerView::tap() {
  if (closing_) return;
  closing_ = true;
  disconnect(orientationConnection_);
  if (backView_) backView_->removeEventFilter(this);
  QPointer<ImagePickerView> self(this);
  animate(0.4, {animateAlpha(backView_, 0), animateAlpha(this, 0)}, [self] {
    if (!self) return;
    self->hide();
    if (self->backView_) self->backView_->deleteLater();
    self->deleteLater();
  });
}

void ImagePickerView::iOS8OrLaterOrientationChanged(long long orientation) {
  if (closing_) return;
  if (!theViewController_ || theViewController_->interfaceOrientation() != orientation) {
    // The screen has not turned yet: look again shortly.
    QPointer<ImagePickerView> self(this);
    mainQueue().postAfter(Millis(200), [self, orientation] {
      if (self) self->iOS8OrLaterOrientationChanged(orientation);
    });
    return;
  }
  // The window has its new size already (the palette followed it at its resize): the palette
  // is laid out for it once more, in case the screen reports its turn late.
  layoutInWindow();
}

bool ImagePickerView::eventFilter(QObject* watched, QEvent* e) {
  // The backdrop's last event comes from QWidget's destructor, when it is no View any more:
  // it is not compared with the guarded pointer (that would cast a half-destroyed object).
  if (e->type() == QEvent::Destroy) return false;
  // The type first: the window is compared only while it is whole (its Resize events).
  if (e->type() == QEvent::Resize && watched == window_) {
    layoutInWindow();
    return false;
  }
  if (watched == backView_ && !closing_) {
    // A tap, a long press or a pan on the backdrop: each closes the palette.
    switch (e->type()) {
      case QEvent::MouseButtonPress:
        pressed_ = true;
        pressPos_ = static_cast<QMouseEvent*>(e)->position().toPoint();
        return true;
      case QEvent::MouseMove:
        if (pressed_ && (static_cast<QMouseEvent*>(e)->position().toPoint() - pressPos_).manhattanLength() > 10) {
          pressed_ = false;
          tap();
        }
        return true;
      case QEvent::MouseButtonRelease:
        if (pressed_) {
          pressed_ = false;
          tap();
        }
        return true;
      default: break;
    }
  }
  return View::eventFilter(watched, e);
}
