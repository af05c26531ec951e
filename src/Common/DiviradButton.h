// The picture-over-title button of the door-viewer screens: a round-clipped picture
// (wImageView), a title under it (wTitleLabel) and a small red count badge in the top right
// corner (numLabel, hidden until a screen shows a count). The button draws only these three
// views; its own title and picture slots are not used.
//
// setFrame lays picture and title over the whole width (w x w + 20) and the badge at
// (w - 20, 0, 20, 20); setImageEdgeInsets / setTitleEdgeInsets then place picture and title
// inside the button's current size, the picture clipped to a circle of half its height. The
// title is laid out by wrapOrShortenName.
#pragma once

#include <QPixmap>

#include "platform/ui/controls.h"
#include "platform/ui/ui_types.h"

// Lays a label of several lines that shows a name out for its text and width: wrapped at its
// breaks (spaces, between Han characters), or on one line that loses its middle when a run
// without a break is wider than the label (wrapped, that run would overflow the label's edges)
// or when the wrapped name is higher than the label.
void wrapOrShortenName(lintel::platform::Label* label);

// A picture view with rounded corners (a circle when the radius is half its height).
class RoundImageView : public lintel::platform::ImageView {
  Q_OBJECT
 public:
  using ImageView::ImageView;
  // Clips the view (a mask) to a rounded rectangle of radius `r`.
  void setCornerRadius(double r);
  double cornerRadius() const { return radius_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void updateMask();
  double radius_ = 0;
};

class DiviradButton : public lintel::platform::Button {
  Q_OBJECT
 public:
  explicit DiviradButton(QWidget* parent = nullptr);
  DiviradButton(const QRect& frame, QWidget* parent = nullptr);

  void setFrame(const QRect& frame);
  void setImageEdgeInsets(lintel::platform::EdgeInsets insets);
  void setTitleEdgeInsets(lintel::platform::EdgeInsets insets);
  void setTitle(const QString& title, lintel::platform::ControlState state = lintel::platform::StateNormal);
  QString title() const;
  void setTitleColor(QColor color, lintel::platform::ControlState state = lintel::platform::StateNormal);
  void setTitleFontSize(double points);
  // StateSelected keeps the selected picture, StateNormal the normal one (shown at once);
  // other states are ignored.
  void setImage(const QPixmap& image, lintel::platform::ControlState state = lintel::platform::StateNormal);
  void setSelected(bool selected);
  bool isSelected() const { return Button::isSelected(); }

  RoundImageView* wImageView() const { return wImageView_; }
  lintel::platform::Label* wTitleLabel() const { return wTitleLabel_; }
  lintel::platform::Label* numLabel() const { return numLabel_; }
  const QPixmap& normalImage() const { return normalImage_; }
  const QPixmap& selectedImage() const { return selectedImage_; }

 private:
  void build();
  RoundImageView* wImageView_ = nullptr;
  lintel::platform::Label* wTitleLabel_ = nullptr;
  lintel::platform::Label* numLabel_ = nullptr;
  QPixmap normalImage_, selectedImage_;
};
