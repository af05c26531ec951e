// The progress HUD: a rounded panel in the middle of a dimmed shade over the main window.
// One object serves the process (defaultHudView()). Kinds (the type argument):
//   0 loading   a spinner and a text, held until a dismiss;
//   1 success   the picture "HUD_YES" and a text, which come, stay and go;
//   2 failure   the picture "HUD_NO" and a text, likewise;
//   3 dismiss   the content fades, the panel and the shade leave.
// Every show but a dismiss puts the shade (which takes every touch) in the window; only a
// dismiss takes it away. A loading show while content is visible changes nothing. The label
// turns to font 15 when 17 x textLength(text) + 10 reaches the panel's width. The words keep 4
// points inside the box: a box too narrow for them grows within the window, else they wrap.
// The shade follows rotations. A show that arrives while a dismiss still fades finishes
// that dismiss first, so the new HUD is not taken away with the old panel.
#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <vector>

#include "platform/notification_center.h"
#include "platform/ui/animation.h"
#include "platform/ui/controls.h"

class LYHudView : public QObject {
  Q_OBJECT
 public:
  enum Type : unsigned { Loading = 0, PhotoYes = 1, PhotoNo = 2, Dismiss = 3 };

  static LYHudView* defaultHudView();

  // The short form: panel 100 x 100, come 0.15 s, stay 1.0 s, go 0.15 s, alpha 1.
  void showHUDWithText(const QString& text, unsigned type, bool enabled, const QColor& backColor);
  void showHUDWithText(const QString& text, unsigned type, bool enabled, const QRectF& bounds, const QPointF& center,
                       double backgroundAlpha, double comeTime, double stayTime, double goTime);
  void showLoadingWithText(const QString& text, unsigned type, bool enabled, const QRectF& bounds,
                           const QPointF& center, double backgroundAlpha, double comeTime, double stayTime,
                           double goTime);
  void showPhotoYesWithText(const QString& text, unsigned type, bool enabled, const QRectF& bounds,
                            const QPointF& center, double backgroundAlpha, double comeTime, double stayTime,
                            double goTime);
  void showPhotoNoWithText(const QString& text, unsigned type, bool enabled, const QRectF& bounds,
                           const QPointF& center, double backgroundAlpha, double comeTime, double stayTime,
                           double goTime);
  void showDismissWithText(const QString& text, unsigned type, bool enabled, const QRectF& bounds,
                           const QPointF& center, double backgroundAlpha, double comeTime, double stayTime,
                           double goTime);

  bool isShowing() const { return isNowShow_; }
  bool isEnabled() const { return enabled_; }
  qint64 currentInterfaceOrientation() const { return currentInterfaceOrientation_; }
  // The width estimate: a UTF-16 unit that takes 3 bytes in UTF-8 counts 1, any other 0.5;
  // the sum rounded up.
  static int textLength(const QString& text);

  // The views, for tests and screenshots (null when not made yet).
  lintel::platform::View* panel() const { return panel_; }
  lintel::platform::View* shade() const { return shade_; }
  lintel::platform::View* backdrop() const { return backdrop_; }
  lintel::platform::ImageView* pictureView() const { return picture_; }
  lintel::platform::Label* label() const { return label_; }
  lintel::platform::ActivityIndicatorView* spinner() const { return spinner_; }

  // Drops every view and forgets the state (tests).
  void resetForTests();

 private:
  LYHudView();
  void ensureContent();
  void comeTimeBounds(const QRectF& r);
  void goTimeBounds(const QRectF& r);
  void goTimeInit();
  // Stops the come, stay and go steps and a dismiss's fade where they stand.
  void cancelFades();
  void comeTimeAlpha(double alpha, bool withImage);
  void stayTimeAlpha(double alpha);
  // Lays out and shows the box of `bounds` (grown for its words) about `c`.
  void showBox(const QString& text, unsigned type, bool enabled, const QRectF& bounds, const QPointF& c,
               double backgroundAlpha, double comeTime, double stayTime, double goTime, int wordsWidth);
  void showPhoto(const QString& picture, const QString& text, const QRectF& bounds, double backgroundAlpha,
                 double comeTime, double stayTime, double goTime);
  void finishPendingDismiss();
  void orientationChanged(int orientation);
  std::vector<lintel::platform::AnimationTrack> comeTracks(const QRectF& r);
  std::vector<lintel::platform::AnimationTrack> goTracks(const QRectF& r);

  bool isNowShow_ = false;
  double panelWidth_ = 100;  // the panel's width as made, before it grows for its words
  double grownBy_ = 0;       // how much wider than asked the box is for its words
  bool enabled_ = true;
  qint64 currentInterfaceOrientation_ = 1;
  QPointer<lintel::platform::View> panel_;
  QPointer<lintel::platform::View> shade_;
  QPointer<lintel::platform::View> backdrop_;
  QPointer<lintel::platform::ImageView> picture_;
  QPointer<lintel::platform::Label> label_;
  QPointer<lintel::platform::ActivityIndicatorView> spinner_;
  std::vector<lintel::platform::AnimationId> chain_;
  lintel::platform::AnimationId dismiss_ = 0;
  lintel::platform::ScopedObserver orientationObserver_;
};
