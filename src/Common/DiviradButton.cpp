/*
 * Shows a picture, a title and a badge as three child views laid over a button, and fits a name
 * into the space of the title label. The setters pass what they get on to these views. A change of
 * the title's text, size or place through them runs wrapOrShortenName again, because its choice
 * holds only for the values it measured. The insets are taken from the button's current size, so
 * the frame has to be set before them.
 */
#include "Common/DiviradButton.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainterPath>
#include <QTextBoundaryFinder>

#include "platform/ui/text_style.h"

using namespace lintel::platform;

void wrapOrShortenName(Label* label) {
  const QFontMetrics fm(label->font());
  const int room = label->contentsRect().width();
  const QString name = label->text();
  QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, name);
  bool unbreakable = false;
  // Measures the pieces between line breaks one at a time, trimmed, so that a space at a break
  // does not count. toNextBoundary gives -1 past the end, so to > from ends the loop, also for an
  // empty name.
  for (qsizetype from = 0, to = breaks.toNextBoundary(); to > from && !unbreakable; from = to, to = breaks.toNextBoundary())
    unbreakable = fm.horizontalAdvance(name.mid(from, to - from).trimmed()) > room;
  // Wrapped whole, the name may still be higher than the label (many short pieces): then too
  // it is one line that loses its middle, never a line cut off at the label's foot. A few
  // pixels of the lines' leading beyond the label cut no glyph.
  const int high = label->contentsRect().height();
  // With a font height of 17 the allowance is 3, so a label 60 high takes a wrapped name of up to
  // 63.
  const int leading = std::max(2, fm.height() / 5);
  const bool tooHigh = !unbreakable && high > 0 && room > 0 &&
                       fm.boundingRect(QRect(0, 0, room, 1 << 20), Qt::TextWordWrap, name).height() > high + leading;
  label->setNumberOfLines(unbreakable || tooHigh ? 1 : 0);
  label->setLineBreakMode(Qt::ElideMiddle);
}

void RoundImageView::setCornerRadius(double r) {
  radius_ = r;
  updateMask();
}

void RoundImageView::resizeEvent(QResizeEvent* e) {
  // A mask does not follow the widget's size, so it is cut anew after a resize.
  ImageView::resizeEvent(e);
  updateMask();
}

void RoundImageView::updateMask() {
  if (radius_ <= 0 || rect().isEmpty()) {
    clearMask();
    return;
  }
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), radius_, radius_);
  setMask(QRegion(path.toFillPolygon().toPolygon()));
}

DiviradButton::DiviradButton(QWidget* parent) : Button(parent) { build(); }

DiviradButton::DiviradButton(const QRect& frame, QWidget* parent) : Button(parent) {
  build();
  setGeometry(frame);
  numLabel_->setGeometry(frame.width() - 20, 0, 20, 20);
}

void DiviradButton::build() {
  wImageView_ = new RoundImageView(this);
  wImageView_->setObjectName(QStringLiteral("wImageView"));
  wImageView_->setContentMode(ImageView::ScaleAspectFill);
  wTitleLabel_ = new Label(this);
  wTitleLabel_->setObjectName(QStringLiteral("wTitleLabel"));
  wTitleLabel_->setNumberOfLines(0);
  wTitleLabel_->setAlignment(Qt::AlignCenter);
  wTitleLabel_->setFontSize(14);
  // Drawn in its own text colour: inside a button a label would take the button's text role
  // (black), whatever colour the screen gave the title.
  wTitleLabel_->setForegroundRole(QPalette::WindowText);
  numLabel_ = new Label(this);
  numLabel_->setObjectName(QStringLiteral("numLabel"));
  numLabel_->setForegroundRole(QPalette::WindowText);
  numLabel_->setBackgroundColor(kDestructiveColor);  // white reads on it
  numLabel_->setCornerRadius(10);                    // a round badge
  numLabel_->setTextColor(Qt::white);
  numLabel_->setAlignment(Qt::AlignCenter);
  numLabel_->setFontSize(kLeastFontSize);
  numLabel_->hide();
  // Mouse events pass through the three views, so a press on the picture, title or badge lands on
  // the button itself.
  for (QWidget* w : {static_cast<QWidget*>(wImageView_), static_cast<QWidget*>(wTitleLabel_),
                     static_cast<QWidget*>(numLabel_)})
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DiviradButton::setFrame(const QRect& frame) {
  setGeometry(frame);
  const int w = frame.width();
  wImageView_->setGeometry(0, 0, w, w + 20);
  wTitleLabel_->setGeometry(0, 0, w, w + 20);
  numLabel_->setGeometry(w - 20, 0, 20, 20);
  wrapOrShortenName(wTitleLabel_);
}

void DiviradButton::setImageEdgeInsets(EdgeInsets e) {
  // In a button of 80 x 100, insets of 10 at the left, top and right and 30 at the bottom give a
  // picture of 60 x 60 at (10, 10), with a radius of 30.
  wImageView_->setGeometry(QRectF(e.left, e.top, width() - e.left - e.right, height() - e.top - e.bottom).toRect());
  wImageView_->setCornerRadius(wImageView_->height() / 2.0);
}

void DiviradButton::setTitleEdgeInsets(EdgeInsets e) {
  wTitleLabel_->setGeometry(QRectF(e.left, e.top, width() - e.left - e.right, height() - e.top - e.bottom).toRect());
  wrapOrShortenName(wTitleLabel_);
}


// The state is not used: one title serves for all states.
void DiviradButton::setTitle(const QString& title, ControlState) {
  wTitleLabel_->setText(title);
  wrapOrShortenName(wTitleLabel_);
}
QString DiviradButton::title() const { return wTitleLabel_->text(); }
void DiviradButton::setTitleColor(QColor color, ControlState) { wTitleLabel_->setTextColor(color); }
void DiviradButton::setTitleFontSize(double points) {
  wTitleLabel_->setFontSize(points);
  wrapOrShortenName(wTitleLabel_);
}

void DiviradButton::setImage(const QPixmap& image, ControlState state) {
  // Kept for later: this picture appears at the next setSelected(true).
  if (state == StateSelected) {
    selectedImage_ = image;
  } else if (state == StateNormal) {
    normalImage_ = image;
    wImageView_->setImage(image);
  }
}

void DiviradButton::setSelected(bool selected) {
  Button::setSelected(selected);
  wImageView_->setImage(selected ? selectedImage_ : normalImage_);
}
