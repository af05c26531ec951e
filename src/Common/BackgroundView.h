// A welcome background: the picture "bg_welcome" filling the view (a little past its edges,
// for the blur) under a dark blur.
#pragma once

#include "platform/ui/controls.h"

class BackgroundView : public lintel::platform::View {
  Q_OBJECT
 public:
  explicit BackgroundView(QWidget* parent = nullptr);
  BackgroundView(const QRect& frame, QWidget* parent = nullptr);
  void setFrame(const QRect& frame);
  lintel::platform::ImageView* bgImageView() const { return bgImageView_; }
  QWidget* effectView() const { return effectView_; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  static constexpr int kBleed = 30;
  void layoutLayers(QSize size);
  lintel::platform::ImageView* bgImageView_ = nullptr;
  lintel::platform::View* effectView_ = nullptr;
};
