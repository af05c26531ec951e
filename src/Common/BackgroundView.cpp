#include "Common/BackgroundView.h"

#include <QGraphicsBlurEffect>

#include "platform/qt/pictures.h"

using namespace lintel::platform;

BackgroundView::BackgroundView(QWidget* parent) : View(parent) {
  setObjectName("backgroundView");
  bgImageView_ = new ImageView(this);
  bgImageView_->setObjectName("bgImageView");
  bgImageView_->setContentMode(ImageView::ScaleAspectFill);
  bgImageView_->setImage(imageNamed("bg_welcome", QSize(750, 1334)));
  auto* blur = new QGraphicsBlurEffect(bgImageView_);
  blur->setBlurRadius(24);
  bgImageView_->setGraphicsEffect(blur);
  // The dark tint of the blur, over the blurred picture.
  effectView_ = new View(this);
  effectView_->setObjectName("effectView");
  effectView_->setBackgroundColor(QColor(0x11, 0x11, 0x11, 115));
  effectView_->setUserInteractionEnabled(false);
}

BackgroundView::BackgroundView(const QRect& frame, QWidget* parent) : BackgroundView(parent) { setFrame(frame); }

void BackgroundView::setFrame(const QRect& frame) {
  setGeometry(frame);
  bgImageView_->setGeometry(QRect(QPoint(0, 0), frame.size()));
  effectView_->setGeometry(QRect(QPoint(0, 0), frame.size()));
}

void BackgroundView::resizeEvent(QResizeEvent*) {
  bgImageView_->setGeometry(rect());
  effectView_->setGeometry(rect());
}
