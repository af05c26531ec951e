// Basic views and controls of the screen kit, the pieces screens are built from:
// - View: a plain view with a background colour, corner radius, border and optional
//   touch swallowing (the phone platform's "layer" look).
// - Label: a QLabel with a text colour, a background with a corner radius, any number of
//   lines (0 = wrap), and a font that can shrink to fit its width (one line) or its box
//   (wrapped lines).
// - ImageView: a picture drawn with a content mode (aspect fit by default, scale to fill,
//   aspect fill, centre).
// Every picture keeps its own width-to-height ratio in any frame (scaled to fit, centred),
// unless the screen asks for a fill on purpose or the picture is made to stretch (a panel, a
// bar: see platform/qt/pictures.h); a picture drawn larger than its pixels is drawn from its
// best source. What each view drew last is kept for the tests (drawnPictures()).
// - Button: a push button with a title, a title colour, a picture and a background picture
//   per control state, edge insets for picture and title, overridable rectangles, a tag,
//   and the touch events the phone platform reports (down, up inside or outside, drag
//   exit/enter, cancel). A button hidden while pressed still ends that touch: the release
//   reports up inside or outside by where it lands, as if the button were shown. A touch
//   that ends without a release (the button disabled under it, cancelTrackingWithEvent())
//   reports cancel.
// - BadgeView: a red pill with a count or short text (hidden when empty).
// - Switch: the on/off switch (51 x 31), green when on; a tap flips it and emits toggled().
// - Slider: a horizontal track with a round thumb between a minimum and a maximum; the value
//   is fractional (a press or a drag puts the thumb's centre under the finger) and every
//   change by the finger emits valueChanged(); setValue() emits nothing.
// - ActivityIndicatorView: the spinning indicator (white large, white, grey), driven by the
//   main queue's clock.
// Every one takes a Qt object name so tests find them with findChild.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <map>
#include <vector>

#include "platform/queues.h"
#include "platform/ui/animation.h"
#include "platform/ui/ui_types.h"

namespace lintel::platform {

// Sets `role` of `w`'s palette to `c` and keeps it there. A style sheet of an ancestor
// re-polishes the widgets under it when they move (a screen pushed into a container, for one)
// and gives them back the palettes they had at their first polish; a pinned colour is set
// again each time. The kit's own colours (labels, lists) are pinned.
void setPinnedPaletteColor(QWidget* w, QPalette::ColorRole role, QColor c);

// A view's background is the last one given: setBackgroundColor(), or a window colour set on
// its own palette (setPalette(), or a style sheet rule that names the view).
class View : public QWidget {
  Q_OBJECT
 public:
  explicit View(QWidget* parent = nullptr);
  void setBackgroundColor(QColor c);
  QColor backgroundColor() const { return background_; }
  void setCornerRadius(double r);
  double cornerRadius() const { return radius_; }
  void setBorder(double width, QColor color);
  // A view that takes touches keeps them from the views beneath (default); one that does not
  // lets them through to its parent.
  void setUserInteractionEnabled(bool on);

 signals:
  // A press and release without leaving the view (the backdrops' tap recognisers).
  void tapped(QPoint pos);

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QColor background_ = Qt::transparent;
  QColor paletteBackground_;  // the palette's own window colour last taken as the background
  double radius_ = 0;
  double borderWidth_ = 0;
  QColor borderColor_ = Qt::transparent;
  bool pressed_ = false;
};

// The kit's one rule for a name too long for its room (every label, button title, composed
// text and screen that shortens a name uses it): whole when it fits; else as many of its
// characters as fit `room` around an ellipsis, kept from its start and its end, the two sides
// grown in turn one character at a time while each still fits (they need not hold the same
// count), so that less than one character's width of the room is left unused. Empty when not
// even its first and last characters fit around the ellipsis.
QString nameInRoom(const QString& name, const QFontMetrics& fm, int room);
// `text` on one line of `room` as the kit shortens it by `mode`: in its middle by nameInRoom
// (where not even both ends fit, what Qt's middle elision leaves); at its start or end as Qt
// elides it. Whole when it fits by its advance.
QString shortenedInRoom(const QString& text, const QFontMetrics& fm, int room, Qt::TextElideMode mode);

class Label : public QLabel {
  Q_OBJECT
 public:
  explicit Label(QWidget* parent = nullptr);
  explicit Label(const QString& text, QWidget* parent = nullptr);
  void setTextColor(QColor c);
  QColor textColor() const;
  void setBackgroundColor(QColor c);
  // The background's corners (a count badge is round); 0 square.
  void setCornerRadius(double r);
  double cornerRadius() const { return radius_; }
  void setFontSize(double points, bool bold = false);
  // 1 = one line (default), 0 = as many as needed.
  void setNumberOfLines(int n);
  int numberOfLines() const { return lines_; }
  void setAdjustsFontSizeToFitWidth(bool on) {
    adjusts_ = on;
    update();
  }
  bool adjustsFontSizeToFitWidth() const { return adjusts_; }
  // The font the label would draw with at its current width (shrunk when adjusting; for a
  // composed text on two lines, the smaller of its two lines' fonts).
  QFont fittedFont() const;
  // Where one line that does not fit loses characters: at its end (default, the system's own
  // texts are laid out to fit) or in its middle (names from the user or a peer, so that both
  // ends of two similar names stay apart).
  void setLineBreakMode(Qt::TextElideMode m) {
    elide_ = m;
    update();
  }
  Qt::TextElideMode lineBreakMode() const { return elide_; }
  // The one line as drawn now: whole when it fits, else shortened by the line break mode.
  // (Several lines and rich text: the text itself.) A text composed of the table's words and a
  // name (composedText, platform/qt/composed_text.h) keeps its words whole and loses only the
  // name's middle; where one line is too short and the label is high enough, it takes two, the
  // words over the name: then the two lines joined by a line feed.
  QString drawnText() const;
  // The font line `line` (from 0) of drawnText() is drawn in: a composed text on two lines
  // draws its words and its name at sizes of their own; every other text, fittedFont().
  QFont drawnLineFont(int line) const;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  // Paints the background with its corners (when it has a radius).
  void paintRoundedBackground();
  int lines_ = 1;
  bool adjusts_ = false;
  Qt::TextElideMode elide_ = Qt::ElideRight;
  QColor background_ = Qt::transparent;
  double radius_ = 0;
};

// A picture as a view drew it in its last paint: the picture's own size (its shape), the
// rectangle it was drawn in (the view's coordinates; an aspect fill's may reach beyond the view,
// which clips it) and whether it was given another shape on purpose (a fill the screen asked
// for, or a picture made to stretch).
struct DrawnPicture {
  QSizeF source;
  QRectF rect;
  bool stretched = false;
};
// Forgets what `w` drew: a view's paint starts with this, then notes each picture it draws.
void clearDrawnPictures(QWidget* w);
void noteDrawnPicture(QWidget* w, const DrawnPicture& picture);
// The pictures `w` drew in its last paint.
std::vector<DrawnPicture> drawnPictures(const QWidget* w);
// How a picture is drawn in a box.
enum class PictureFit {
  Fit,       // as large as fits at its own shape, centred
  Fill,      // stretched to the box: on purpose (a picture made to stretch fills in every fit)
  Cover,     // covers the box at its own shape, centred (the view clips what lies beyond)
  Centre,    // at its own size, centred
};
// Draws `picture` in `box` of `w` with `painter` and notes it; returns the rectangle drawn.
QRectF drawPicture(QPainter& painter, QWidget* w, const QPixmap& picture, const QRectF& box, PictureFit fit);

class ImageView : public QWidget {
  Q_OBJECT
 public:
  enum ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center };
  explicit ImageView(QWidget* parent = nullptr);
  void setImage(const QPixmap& p) {
    image_ = p;
    name_.clear();
    update();
  }
  const QPixmap& image() const { return image_; }
  // Loads by name through imageNamed, at the picture's own size (an SVG is drawn afresh at the
  // size it is shown at).
  void setImageNamed(const QString& name);
  // The name given to setImageNamed (empty after setImage).
  const QString& imageName() const { return name_; }
  // Aspect fit by default; scale to fill is a fill the screen asks for on purpose.
  void setContentMode(ContentMode m) {
    mode_ = m;
    update();
  }
  ContentMode contentMode() const { return mode_; }
  // The picture's opacity (0 to 1).
  void setAlpha(double a) {
    alpha_ = a;
    update();
  }
  double alpha() const { return alpha_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QPixmap image_;
  QString name_;
  ContentMode mode_ = ScaleAspectFit;
  double alpha_ = 1.0;
};

enum ControlState { StateNormal = 0, StateHighlighted = 1, StateDisabled = 2, StateSelected = 4 };

// The points a button's words keep inside its ground or border: a title that would reach
// nearer shrinks (a text of the tables, or where asked) and then shortens inside that room.
inline constexpr double kFaceWordsInset = 4;

class Button : public QAbstractButton {
  Q_OBJECT
 public:
  enum HorizontalAlignment { AlignCenter, AlignLeft, AlignRight, AlignFill };
  explicit Button(QWidget* parent = nullptr);

  void setTitle(const QString& t, ControlState s = StateNormal);
  QString title(ControlState s = StateNormal) const;
  QString currentTitle() const;
  void setTitleColor(QColor c, ControlState s = StateNormal);
  QColor titleColor(ControlState s = StateNormal) const;
  void setImage(const QPixmap& p, ControlState s = StateNormal);
  QPixmap image(ControlState s = StateNormal) const;
  void setBackgroundImage(const QPixmap& p, ControlState s = StateNormal);
  QPixmap backgroundImage(ControlState s = StateNormal) const;
  void setBackgroundColor(QColor c);
  QColor backgroundColor() const { return background_; }
  void setCornerRadius(double r) {
    radius_ = r;
    update();
  }
  void setBorder(double width, QColor color) {
    borderWidth_ = width;
    borderColor_ = color;
    update();
  }
  double borderWidth() const { return borderWidth_; }
  QColor borderColor() const { return borderColor_; }
  void setFontSize(double points, bool bold = false);

  void setTitleEdgeInsets(EdgeInsets e) {
    titleInsets_ = e;
    update();
  }
  EdgeInsets titleEdgeInsets() const { return titleInsets_; }
  void setImageEdgeInsets(EdgeInsets e) {
    imageInsets_ = e;
    update();
  }
  EdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setContentEdgeInsets(EdgeInsets e) {
    contentInsets_ = e;
    update();
  }
  void setContentHorizontalAlignment(HorizontalAlignment a) {
    hAlign_ = a;
    update();
  }
  HorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
  // Pictures drawn dimmed while pressed (default on).
  void setAdjustsImageWhenHighlighted(bool on) { adjustsImage_ = on; }
  // The picture fits its rectangle at its own shape (default, PictureFit::Fit), or fills it on
  // purpose (PictureFit::Fill) or covers it (PictureFit::Cover). A background picture fills
  // the button when it is made to stretch and fits it otherwise.
  void setImageFit(PictureFit f) {
    imageFit_ = f;
    update();
  }
  PictureFit imageFit() const { return imageFit_; }
  void setImageScalesToFit(bool on) {
    imageScales_ = on;
    update();
  }
  void setTitleAdjustsFontSizeToFitWidth(bool on) {
    titleShrinks_ = on;
    update();
  }
  // Where a title that does not fit loses characters (see Label::setLineBreakMode).
  void setTitleLineBreakMode(Qt::TextElideMode m) {
    titleElide_ = m;
    update();
  }
  Qt::TextElideMode titleLineBreakMode() const { return titleElide_; }
  // The title and its colour as drawn now (shortened to its rectangle; the colour of the
  // current state, faded while pressed).
  QString drawnTitle() const;
  QColor drawnTitleColor() const;
  void setSelected(bool on) {
    selected_ = on;
    update();
  }
  bool isSelected() const { return selected_; }
  void setTag(int t) { tag_ = t; }
  int tag() const { return tag_; }

  int state() const;
  // Ends the touch in progress without a release: touchCancel, and nothing on the release.
  void cancelTrackingWithEvent();
  bool isTracking() const { return tracking_; }
  // The rectangles the button is drawn in, overridable as on the phone platform.
  virtual QRectF backgroundRectForBounds(const QRectF& bounds) const;
  virtual QRectF contentRectForBounds(const QRectF& bounds) const;
  virtual QRectF titleRectForContentRect(const QRectF& content) const;
  virtual QRectF imageRectForContentRect(const QRectF& content) const;
  // What the button draws (its picture and its title's words, as shortened), in its own
  // coordinates: a frame may run on past it, a tap area wider than its word.
  QRectF drawnContentRect() const;
  // The title's font after shrinking to fit (when asked).
  QFont titleFont() const;
  QSize sizeHint() const override;

 signals:
  void touchDown();
  void touchUpInside();
  void touchUpOutside();
  void touchDragExit();
  void touchDragEnter();
  void touchCancel();

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;
  // A touch is not ended by the keyboard focus moving elsewhere (Qt's buttons let go then).
  void focusOutEvent(QFocusEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // Ends a touch from a release at `global` (screen coordinates).
  void endTouch(QPointF global);
  template <class T>
  T forState(const std::map<int, T>& m, const T& fallback) const;
  std::map<int, QString> titles_;
  std::map<int, QColor> colors_;
  std::map<int, QPixmap> images_;
  std::map<int, QPixmap> backgrounds_;
  QColor background_ = Qt::transparent;
  double radius_ = 0, borderWidth_ = 0;
  QColor borderColor_ = Qt::transparent;
  EdgeInsets titleInsets_, imageInsets_, contentInsets_;
  HorizontalAlignment hAlign_ = AlignCenter;
  PictureFit imageFit_ = PictureFit::Fit;
  Qt::TextElideMode titleElide_ = Qt::ElideRight;
  bool adjustsImage_ = true, imageScales_ = false, titleShrinks_ = false, selected_ = false;
  bool inside_ = false;
  bool tracking_ = false;      // a left-button touch began here and has not ended
  bool followHidden_ = false;  // hidden during that touch: its release is caught application-wide
  int tag_ = 0;
};

class BadgeView : public QWidget {
  Q_OBJECT
 public:
  explicit BadgeView(QWidget* parent = nullptr);
  // Empty hides the badge; the badge is as wide as its text needs (at least round).
  void setBadgeValue(const QString& value);
  QString badgeValue() const { return value_; }
  void setBadgeColor(QColor c) {
    color_ = c;
    update();
  }
  QSize sizeHint() const override;
  // Paints a badge in `rect` (the tab bar draws its own with this).
  static void paintBadge(QPainter& p, const QRectF& rect, const QString& value, QColor color);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString value_;
  QColor color_ = QColor(0xFF, 0x3B, 0x30);
};

class Switch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit Switch(QWidget* parent = nullptr);
  bool isOn() const { return isChecked(); }
  void setOn(bool on, bool animated = false);
  void setOnTintColor(QColor c) {
    onTint_ = c;
    update();
  }
  QSize sizeHint() const override { return {51, 31}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void nextCheckState() override;

 private:
  void moveKnob(bool animated);
  double knob_ = 0;  // 0 off .. 1 on
  AnimationId knobAnimation_ = 0;  // the slide under way
  QColor onTint_ = QColor(0x4C, 0xD9, 0x64);
};

class Slider : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kThumb = 28;
  explicit Slider(QWidget* parent = nullptr);
  double minimumValue() const { return min_; }
  double maximumValue() const { return max_; }
  void setMinimumValue(double v);
  void setMaximumValue(double v);
  double value() const { return value_; }
  // Clamped to the range.
  void setValue(double v);
  // The x of the thumb's centre for `v` (the widget's coordinates).
  double xForValue(double v) const;
  QSize sizeHint() const override { return {200, 31}; }

 signals:
  void valueChanged(double value);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void track(double x);
  double min_ = 0, max_ = 1, value_ = 0;
  bool tracking_ = false;
};

class ActivityIndicatorView : public QWidget {
  Q_OBJECT
 public:
  enum Style { WhiteLarge, White, Gray };
  explicit ActivityIndicatorView(Style style = White, QWidget* parent = nullptr);
  ~ActivityIndicatorView() override;
  void setStyle(Style s);
  void setColor(QColor c) {
    color_ = c;
    update();
  }
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  void setHidesWhenStopped(bool on);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void step();
  Style style_;
  QColor color_;
  bool animating_ = false;
  bool hidesWhenStopped_ = true;
  int phase_ = 0;
  TaskId tick_ = 0;
  MainQueue* tickQueue_ = nullptr;
};

}  // namespace lintel::platform
