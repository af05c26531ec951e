#include "Common/BackgroundView.h"

#include <QGraphicsBlurEffect>

#include "platform/qt/pictures.h"

using namespace lintel::platform;

BackgroundView::BackgroundView(QWidget* parent) : View(parent) {
  setObjectName("backgroundView");
  bgImageView_ = new ImageView(this);
  bgImageView_->setObjectName("bgImageView");
  bgImageView_->setContentMode(ImageView::ScaleAspectFill);
  bgImageView_->setImage(imageNamed("bg_welcome", QSize(1334, 1334)));
  auto* blur = new QGraphicsBlurEffect(bgImageView_);
  blur->setBlurRadius(24);
  bgImageView_->setGraphicsEffect(blur);
  // The dark tint of the blur, over the blurred picture: dark enough that white titles read
  // (4.5:1) over the palest part of the picture.
  effectView_ = new View(this);
  effectView_->setObjectName("effectView");
  effectView_->setBackgroundColor(QColor(0x11, 0x11, 0x11, 150));
  effectView_->setUserInteractionEnabled(false);
}

BackgroundView::BackgroundView(const QRect& frame, QWidget* parent) : BackgroundView(parent) { setFrame(frame); }

void BackgroundView::setFrame(const QRect& frame) {
  setGeometry(frame);
  layoutLayers(frame.size());
}

void BackgroundView::resizeEvent(QResizeEvent*) { layoutLayers(size()); }

void BackgroundView::layoutLayers(QSize size) {
  // The picture reaches past the edges by the blur's radius, so the blur has no pale rim.
  bgImageView_->setGeometry(QRect(QPoint(0, 0), size).adjusted(-kBleed, -kBleed, kBleed, kBleed));
  effectView_->setGeometry(QRect(QPoint(0, 0), size));
}
