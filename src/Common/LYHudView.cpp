/*
 * Shows one box for the whole process, a spinner or a picture over some words, inside a shade on
 * the key window. A show call first settles the box's width, then showBox mounts the views and
 * hands over to the kind asked for. A success or failure comes, stays and goes through nested
 * animation callbacks whose ids gather in chain_, while a loading box stays until something ends
 * it. A dismissal runs under dismiss_ and takes the views down at its end, so a new box must
 * settle a running one first. The window can destroy the views at any time, which is why callbacks
 * test them before use.
 */
#include "Common/LYHudView.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

#include "platform/qt/pictures.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

using namespace lintel::platform;

namespace {

QSize sizeOf(double w, double h) { return QSize(int(std::lround(w)), int(std::lround(h))); }
// In a box of 100 by 100 the picture rests at 35 by 35 (100 / 2.5 - 5); pictureGo, where it starts
// and ends, is twice that, 70 by 70.
QSize pictureCome(const QRectF& r) { return sizeOf(r.width() / 2.5 - 5, r.height() / 2.5 - 5); }
QSize pictureGo(const QRectF& r) { return sizeOf(2 * (r.width() / 2.5 - 5), 2 * (r.height() / 2.5 - 5)); }

// Between the words and the box's sides.
constexpr int kTextInset = 4;
// Between a box grown for its words and the window's sides.
constexpr int kWindowMargin = 16;

// Takes a widget out of its parent without deleting it.
void detach(QWidget* w) {
  // A widget without a parent is a window of its own, so it is hidden first. From here on no
  // parent deletes it, and it can be mounted again.
  if (!w) return;
  w->hide();
  w->setParent(nullptr);
}

}  // namespace

LYHudView* LYHudView::defaultHudView() {
  static LYHudView* hud = new LYHudView;  // lives for the process
  return hud;
}

LYHudView::LYHudView() {
  orientationObserver_ = ScopedObserver(kWillChangeStatusBarOrientationNotification, [this](const Notification& n) {
    auto it = n.userInfo.find(kStatusBarOrientationUserInfoKey);
    // The sender must store an int: std::any_cast throws for another type.
    if (it != n.userInfo.end()) orientationChanged(std::any_cast<int>(it->second));
  });
}

// Estimates the width in full-width characters, rounded up: a unit that takes three UTF-8 bytes
// counts 1, any other a half. "中国ab" gives 3 and "abc" gives 2; the two halves of a surrogate pair
// add up to 1.
int LYHudView::textLength(const QString& text) {
  double sum = 0;
  for (QChar c : text) {
    char16_t u = c.unicode();
    bool threeBytes = u >= 0x0800 && !c.isSurrogate();
    sum += threeBytes ? 1.0 : 0.5;
  }
  return int(std::ceil(sum));
}

// Tests each view by itself, since a window may have destroyed some of them. New views start at
// alpha 0, because a backdrop with an alpha above 0 is how the other methods tell that a box
// shows.
void LYHudView::ensureContent() {
  if (!backdrop_) {
    backdrop_ = new View;
    backdrop_->setObjectName("hudBackdrop");
    backdrop_->setBackgroundColor(QColor(0, 0, 0, 200));
    backdrop_->setCornerRadius(5);
    backdrop_->setUserInteractionEnabled(false);
    setAlpha(backdrop_, 0);
  }
  if (!picture_) {
    picture_ = new ImageView;
    picture_->setObjectName("hudPicture");
    picture_->setContentMode(ImageView::ScaleAspectFit);
    picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAlpha(picture_, 0);
  }
  if (!label_) {
    label_ = new Label;
    label_->setObjectName("hudLabel");
    label_->setTextColor(Qt::white);
    label_->setAlignment(Qt::AlignCenter);
    label_->setNumberOfLines(0);
    label_->setAdjustsFontSizeToFitWidth(true);
    label_->setFontSize(16);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAlpha(label_, 0);
  }
  if (!spinner_) {
    spinner_ = new ActivityIndicatorView(ActivityIndicatorView::WhiteLarge);
    spinner_->setObjectName("hudSpinner");
  }
}

void LYHudView::showHUDWithText(const QString& text, unsigned type, bool enabled, const QColor& backColor) {
  // Comes before the test of panel_, because the end of a dismissal sets panel_ to null and a new
  // panel is then needed.
  finishPendingDismiss();
  isNowShow_ = type != Dismiss;
  if (!panel_) {
    panel_ = new View;
    panel_->setObjectName("hudPanel");
    panel_->setGeometry(0, 0, 100, 100);
    panelWidth_ = 100;
    panel_->setBorder(0.5, Qt::transparent);
    panel_->setCornerRadius(5);
    // The colour is applied when the panel is made; a panel that already stands is not recoloured
    // here.
    panel_->setBackgroundColor(backColor);
  }
  showHUDWithText(text, type, enabled, QRectF(0, 0, 100, 100), QPointF(50, 50), 1.0, 0.15, 1.0, 0.15);
}

void LYHudView::showHUDWithText(const QString& text, unsigned type, bool enabled, const QRectF& bounds,
                                const QPointF& centre, double backgroundAlpha, double comeTime, double stayTime,
                                double goTime) {
  if (type != Dismiss) finishPendingDismiss();
  if (!panel_) {
    panel_ = new View;
    panel_->setObjectName("hudPanel");
    panel_->setGeometry(0, 0, 100, 100);
    panel_->setCornerRadius(5);
    panelWidth_ = 100;
  }
  ensureContent();
  // The words the box will show: a loading box, or a success or failure box, that already shows
  // keeps its own (see showLoadingWithText and showPhoto).
  const bool keeps = type != Dismiss && alpha(backdrop_) > 0 && (type == Loading || !spinner_->isAnimating());
  const QString words = keeps ? label_->text() : text;
  // Allows 17 points for each full-width character and 10 for the sides: in a box 100 wide, five
  // give 95 and keep the size, six give 112 and go to 15. This must precede the measuring below,
  // which uses the label's font.
  if (type != Dismiss && 17 * textLength(words) + 10 >= bounds.width()) label_->setFontSize(15);
  // The words keep kTextInset inside the box: a box too narrow for them on one line grows about
  // its centre as far as the window lets it; what still does not fit wraps.
  Window* keyWindow = Application::sharedApplication().keyWindow();
  const int windowWidth = keyWindow ? keyWindow->width() : Application::sharedApplication().mainScreenSize().width();
  // Never less than the width asked for, so the upper limit of the clamp below cannot be negative,
  // even in a very narrow window.
  const double widest = std::max(bounds.width(), windowWidth - 2.0 * kWindowMargin);
  const int wordsWidth = int(std::ceil(QFontMetricsF(label_->font()).horizontalAdvance(words)));
  if (type != Dismiss) {
    // Grown by whole points on each side, so that the box and its words stay centred on a point.
    const double need = std::ceil((wordsWidth + 2.0 * kTextInset + 2 - bounds.width()) / 2) * 2;
    // With a box of 100, words of 121 and a window of 320, `need` is ceil(31 / 2) * 2 = 32 and the
    // limit is 188, so the box grows by 32. Words that already fit give a negative need and no
    // growth. A dismissal keeps the last value, so the box leaves at the size it was shown with.
    grownBy_ = std::clamp(need, 0.0, std::floor((widest - bounds.width()) / 2) * 2);
  }
  const QRectF box(bounds.x(), bounds.y(), bounds.width() + grownBy_, bounds.height());
  // The box keeps its origin and gains its width on the right, so its centre moves by half: a
  // growth of 32 takes 50 to 66, the middle of a panel of 132.
  const QPointF c = centre + QPointF(grownBy_ / 2, 0);
  // Starts from the width before any growth, so that repeated calls do not add up.
  if (type != Dismiss) panel_->resize(int(std::lround(panelWidth_ + grownBy_)), panel_->height());
  showBox(text, type, enabled, box, c, backgroundAlpha, comeTime, stayTime, goTime, wordsWidth);
}

void LYHudView::showBox(const QString& text, unsigned type, bool enabled, const QRectF& bounds, const QPointF& c,
                        double backgroundAlpha, double comeTime, double stayTime, double goTime, int wordsWidth) {
  const double w = bounds.width(), h = bounds.height();
  if (type == Dismiss) {
    panel_->setBackgroundColor(Qt::transparent);
  } else {
    // Qt hides a widget that gets a new parent, so each is shown again. The backdrop comes first
    // in order to lie beneath the others.
    for (QWidget* v : std::initializer_list<QWidget*>{backdrop_, picture_, spinner_, label_}) {
      v->setParent(panel_);
      v->show();
    }
    // The loop above showed the spinner along with the rest; an idle one must not be seen.
    if (!spinner_->isAnimating()) spinner_->hide();
    setCenter(backdrop_, c);
    // In a box 100 high the words centre at about 78.6 and, being 40 high, reach from 58.6 to
    // 98.6; the picture centres at about 33.3 and, 35 high at rest, ends near 50.8. The two
    // therefore do not overlap.
    setCenter(label_, c + QPointF(0, h / 3.5));
    setCenter(picture_, c - QPointF(0, h / 6));
    setCenter(spinner_, c - QPointF(0, h / 6));
    goTimeBounds(bounds);
    Window* window = Application::sharedApplication().keyWindow();
    if (!shade_) {
      shade_ = new View;
      shade_->setObjectName("hudShade");
      // The shade goes with its window (and the box with it): what fades stops there.
      connect(shade_, &QObject::destroyed, this, [this] {
        cancelFades();
        isNowShow_ = false;
      });
    }
    shade_->setBackgroundColor(QColor(0, 0, 0, 178));
    // Without a key window the shade is left where it is, and the panel is still prepared inside
    // it.
    if (window) {
      window->addSubview(shade_);
      shade_->setGeometry(QRect(QPoint(0, 0), Application::sharedApplication().mainScreenSize()));
      setCenter(shade_, QPointF(window->width() / 2.0, window->height() / 2.0));
    }
    panel_->setParent(shade_);
    panel_->show();
    setCenter(panel_, QPointF(shade_->width() / 2.0, shade_->height() / 2.0));
  }
  // Must come before the choice of line count, which reads the new width. In the box grown to 132
  // the label gets 124, enough for words of 121 on one line.
  setBoundsSize(label_, QSize(int(std::lround(w)) - 2 * kTextInset, int(std::lround(h / 2 - 10))));
  // Words that fit one line keep to it: a wrapped line may break a Chinese text anywhere, inside a
  // word ("正在重新连" over "接..."). Only words wider than the widest box wrap.
  label_->setNumberOfLines(wordsWidth <= label_->width() ? 1 : 0);
  enabled_ = enabled;
  switch (type) {
    case Loading:
      showLoadingWithText(text, type, enabled, bounds, c, backgroundAlpha, comeTime, stayTime, goTime);
      break;
    case PhotoYes:
      showPhotoYesWithText(text, type, enabled, bounds, c, backgroundAlpha, comeTime, stayTime, goTime);
      break;
    case PhotoNo:
      showPhotoNoWithText(text, type, enabled, bounds, c, backgroundAlpha, comeTime, stayTime, goTime);
      break;
    case Dismiss:
      showDismissWithText(text, type, enabled, bounds, c, backgroundAlpha, comeTime, stayTime, goTime);
      break;
    default:
      break;  // not a kind: the shade stands, nothing more shows
  }
}

void LYHudView::comeTimeBounds(const QRectF& r) {
  setBoundsSize(backdrop_, sizeOf(r.width(), r.height()));
  setBoundsSize(picture_, pictureCome(r));
}

void LYHudView::goTimeBounds(const QRectF& r) {
  setBoundsSize(backdrop_, sizeOf(1.5 * r.width(), 1.5 * r.height()));
  setBoundsSize(picture_, pictureGo(r));
}

// Has the same targets as comeTimeBounds, but as tracks to animate; goTracks matches goTimeBounds
// in the same way. Each pair has to change together, or a fade would end at a different size from
// the one set directly.
std::vector<AnimationTrack> LYHudView::comeTracks(const QRectF& r) {
  return {animateBoundsSize(backdrop_, sizeOf(r.width(), r.height())), animateBoundsSize(picture_, pictureCome(r))};
}

std::vector<AnimationTrack> LYHudView::goTracks(const QRectF& r) {
  return {animateBoundsSize(backdrop_, sizeOf(1.5 * r.width(), 1.5 * r.height())),
          animateBoundsSize(picture_, pictureGo(r))};
}

// Also leaves the box free for the next show, since a backdrop at alpha 0 counts as nothing
// showing.
void LYHudView::goTimeInit() {
  // A view may have gone with its window while a fade ran: nothing of it is left to clear.
  for (QWidget* v : std::initializer_list<QWidget*>{backdrop_, picture_, label_})
    if (v) setAlpha(v, 0);
  if (spinner_) spinner_->stopAnimating();
}

void LYHudView::cancelFades() {
  // Ids are not removed as their animations end, so this also passes ids of animations that are
  // already over.
  for (AnimationId id : chain_) cancelAnimation(id);
  chain_.clear();
  if (dismiss_) cancelAnimation(dismiss_);
  dismiss_ = 0;
}

void LYHudView::comeTimeAlpha(double a, bool withImage) {
  setAlpha(backdrop_, a);
  setAlpha(label_, 1);
  if (withImage) setAlpha(picture_, 1);
}

void LYHudView::stayTimeAlpha(double a) { setAlpha(backdrop_, a - 0.01); }

void LYHudView::showLoadingWithText(const QString& text, unsigned, bool, const QRectF& bounds, const QPointF&,
                                    double backgroundAlpha, double comeTime, double, double) {
  ensureContent();
  if (alpha(backdrop_) > 0) return;  // something shows already: keep it
  label_->setText(text);
  spinner_->stopAnimating();
  setAlpha(picture_, 0);
  comeTimeBounds(bounds);
  // The sizes are already final, so only the alphas run. No callback follows: a loading box has no
  // end of its own, and the stay and go times are not used.
  chain_.push_back(animate(comeTime, {animateAlpha(backdrop_, backgroundAlpha), animateAlpha(label_, 1)}));
  spinner_->startAnimating();
}

void LYHudView::showPhotoYesWithText(const QString& text, unsigned, bool, const QRectF& bounds, const QPointF&,
                                     double backgroundAlpha, double comeTime, double stayTime, double goTime) {
  showPhoto("HUD_YES", text, bounds, backgroundAlpha, comeTime, stayTime, goTime);
}

void LYHudView::showPhotoNoWithText(const QString& text, unsigned, bool, const QRectF& bounds, const QPointF&,
                                    double backgroundAlpha, double comeTime, double stayTime, double goTime) {
  showPhoto("HUD_NO", text, bounds, backgroundAlpha, comeTime, stayTime, goTime);
}

void LYHudView::showPhoto(const QString& pictureName, const QString& text, const QRectF& bounds,
                          double backgroundAlpha, double comeTime, double stayTime, double goTime) {
  ensureContent();
  // A loading box turns into the result: its backdrop stays as it is and the picture starts at
  // twice its resting size. With nothing showing, everything starts large and invisible.
  if (spinner_->isAnimating()) {
    spinner_->stopAnimating();
    setBoundsSize(picture_, pictureGo(bounds));
  } else if (alpha(backdrop_) > 0) {
    return;  // another success or failure shows
  } else {
    goTimeBounds(bounds);
    goTimeInit();
  }
  label_->setText(text);
  // Asks for twice the largest size the picture takes on screen, 140 by 140 for a box of 100.
  picture_->setImage(imageNamed(pictureName, pictureGo(bounds) * 2));
  auto come = comeTracks(bounds);
  come.push_back(animateAlpha(backdrop_, backgroundAlpha));
  come.push_back(animateAlpha(label_, 1));
  come.push_back(animateAlpha(picture_, 1));
  QPointer<LYHudView> self(this);
  // Each stage starts the next from its completion callback, so the times add up: 0.15 + 1.0 +
  // 0.15 = 1.3 with the default values. Each id goes into chain_, so that a dismissal can cancel
  // whichever stage is running.
  chain_.push_back(animate(comeTime, std::move(come), [self, bounds, backgroundAlpha, stayTime, goTime] {
    if (!self || !self->backdrop_) return;
    // The alpha falls by only 0.01, which is hardly visible; this stage serves to hold the box for
    // `stayTime` before its callback begins the leaving.
    self->chain_.push_back(
        animate(stayTime, {animateAlpha(self->backdrop_, backgroundAlpha - 0.01)}, [self, bounds, goTime] {
          if (!self || !self->backdrop_) return;
          auto go = self->goTracks(bounds);
          go.push_back(animateAlpha(self->backdrop_, 0));
          go.push_back(animateAlpha(self->picture_, 0));
          go.push_back(animateAlpha(self->label_, 0));
          self->chain_.push_back(animate(goTime, std::move(go)));
        }));
  }));
}

void LYHudView::showDismissWithText(const QString&, unsigned, bool, const QRectF& bounds, const QPointF&, double,
                                    double, double, double goTime) {
  ensureContent();
  // The running stages go first, since otherwise they would animate the same views as the tracks
  // below.
  for (AnimationId id : chain_) cancelAnimation(id);
  chain_.clear();
  if (spinner_->isAnimating()) spinner_->stopAnimating();
  // The words and the picture vanish at once; what is seen to fade is the backdrop and the shade.
  label_->clear();
  picture_->setImage(QPixmap());
  auto go = goTracks(bounds);
  go.push_back(animateAlpha(backdrop_, 0));
  go.push_back(animateAlpha(picture_, 0));
  go.push_back(animateAlpha(label_, 0));
  if (panel_) {
    QPointer<View> panel = panel_;
    go.push_back(animateColor(panel_->backgroundColor(), Qt::transparent, [panel](QColor c) {
      if (panel) panel->setBackgroundColor(c);
    }));
  }
  if (shade_) {
    QPointer<View> shade = shade_;
    // The shade fades only to an alpha of 25 and is then taken out of the window. The next show
    // sets its full colour again.
    go.push_back(animateColor(shade_->backgroundColor(), QColor(0, 0, 0, 25), [shade](QColor c) {
      if (shade) shade->setBackgroundColor(c);
    }));
  }
  QPointer<LYHudView> self(this);
  // Remembers the panel that this dismissal belongs to, so that its end clears panel_ only if no
  // other panel has taken its place.
  QPointer<View> panel = panel_;
  dismiss_ = animate(goTime, std::move(go), [self, panel] {
    if (!self) return;
    self->dismiss_ = 0;
    if (!panel && !self->shade_) return;  // gone with the window
    // Whatever the fade reached, the content is gone now.
    self->goTimeInit();
    // The content must leave the panel before the panel is deleted, because a widget deletes its
    // children and these views are used again.
    for (QWidget* v : std::initializer_list<QWidget*>{self->backdrop_, self->picture_, self->spinner_, self->label_})
      detach(v);
    if (panel) {
      detach(panel);
      panel->deleteLater();
    }
    if (self->panel_ == panel) self->panel_ = nullptr;
    // The shade is kept for the next show, unlike the panel. Without a parent it is also passed
    // over by orientationChanged.
    detach(self->shade_);
  });
}

void LYHudView::finishPendingDismiss() {
  if (dismiss_ && isAnimationRunning(dismiss_)) cancelAnimation(dismiss_, true);
  // Cleared whether or not the animation was still running, so that an old id is not tested again.
  dismiss_ = 0;
}

void LYHudView::orientationChanged(int orientation) {
  currentInterfaceOrientation_ = orientation;
  // A detached shade has nothing to turn; the orientation has been noted all the same.
  if (!shade_ || !shade_->parentWidget()) return;
  auto& app = Application::sharedApplication();
  // The notification comes before the change, so the size follows from the new orientation and not
  // from the present screen: sides of 390 and 844 give 844 by 390 in landscape.
  QSize size = isPortrait(orientation) ? QSize(app.mainScreenShorterSide(), app.mainScreenLongerSide())
                                       : QSize(app.mainScreenLongerSide(), app.mainScreenShorterSide());
  QWidget* window = shade_->parentWidget();
  QRect to(QPoint(0, 0), size);
  to.moveCenter(window->rect().center());
  std::vector<AnimationTrack> tracks{animateGeometry(shade_, to)};
  // The panel's centre is in the shade's coordinates, hence half of the new size and not the
  // window's centre. This animation is not entered in chain_, so cancelling the fades leaves it
  // running.
  if (panel_) tracks.push_back(animateCenter(panel_, QPointF(size.width() / 2.0, size.height() / 2.0)));
  animate(app.statusBarOrientationAnimationDuration(), std::move(tracks));
}

void LYHudView::resetForTests() {
  // Comes first, while the views that the fades work on still exist.
  cancelFades();
  isNowShow_ = false;
  enabled_ = true;
  grownBy_ = 0;
  panelWidth_ = 100;
  currentInterfaceOrientation_ = 1;
  for (QPointer<QWidget> v : std::initializer_list<QPointer<QWidget>>{
           QPointer<QWidget>(backdrop_.data()), QPointer<QWidget>(picture_.data()), QPointer<QWidget>(spinner_.data()),
           QPointer<QWidget>(label_.data()), QPointer<QWidget>(panel_.data()), QPointer<QWidget>(shade_.data())})
    if (v) {
      // The content is taken out before the panel is deleted, and the panel before the shade, so
      // that no parent deletes a view this loop has yet to reach.
      detach(v);
      delete v.data();
    }
}
