#include "platform/ui/navigation_controller.h"

#include <qdrawutil.h>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "platform/log.h"
#include "platform/queues.h"
#include "platform/strings.h"
#include "platform/ui/animation.h"
#include "platform/ui/click_burst.h"
#include "platform/ui/controls.h"
#include "platform/ui/covered_layout.h"

namespace lintel::platform {
namespace {

QPixmap chevron(QColor color) {
  const qreal dpr = 2.0;
  QPixmap pm(QSize(13, 22) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPainterPath path;
  path.moveTo(10.5, 2.5);
  path.lineTo(2.5, 11);
  path.lineTo(10.5, 19.5);
  p.drawPath(path);
  return pm;
}

}  // namespace

// ---- NavigationBar

NavigationBar::NavigationBar(NavigationController* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
  setObjectName("navigationBar");
  titleFont_ = font();
  titleFont_.setPixelSize(17);
  titleFont_.setBold(true);
  title_ = new Label(this);
  title_->setObjectName("navigationTitle");
  title_->setAlignment(Qt::AlignCenter);
  title_->setFont(titleFont_);
  title_->setTextColor(titleColor_);
  title_->setAdjustsFontSizeToFitWidth(true);
  // It lies under the controls, and so does a screen's title view: a tap on the part of a tap
  // frame the title takes reaches the control.
  title_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NavigationBar::setBarTintColor(QColor c) {
  barTint_ = c;
  update();
}
void NavigationBar::setTintColor(QColor c) {
  tint_ = c;
  refresh();
}
void NavigationBar::setTitleTextAttributes(QColor color, QFont font) {
  titleColor_ = color;
  titleFont_ = font;
  title_->setFont(font);
  title_->setTextColor(color);
  layoutItems();
}
void NavigationBar::setBackgroundImage(const QPixmap& image, QMargins caps) {
  background_ = image;
  caps_ = caps;
  update();
}

namespace {
constexpr char kHiddenByBar[] = "lintelHiddenByBar";
constexpr char kScreenSubview[] = "lintelScreenSubviewOfBar";
}  // namespace

void NavigationBar::addSubview(QWidget* v, const QRect& barFrame) {
  v->setParent(this);
  v->setGeometry(fromBarRect(barFrame));
  v->show();
  // The title keeps clear of it wherever it goes, and takes its room back when it goes.
  v->setProperty(kScreenSubview, true);
  v->installEventFilter(this);
  connect(v, &QObject::destroyed, this, [this] { QMetaObject::invokeMethod(this, [this] { layoutItems(); }, Qt::QueuedConnection); });
  layoutItems();
}

QWidget* NavigationBar::titleWidget() const { return titleView_ ? titleView_.data() : title_; }


QWidget* NavigationBar::buttonFor(BarButtonItem* item) {
  if (QWidget* v = item->customView()) {
    // A view its screen has hidden stays hidden when the bar is laid out again.
    const bool hidden = v->isHidden() && v->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
                        !v->property(kHiddenByBar).toBool();
    v->setProperty(kHiddenByBar, QVariant());
    v->setParent(this);
    v->installEventFilter(this);
    if (v->size().isEmpty()) v->resize(v->sizeHint());
    if (!hidden) v->show();
    return v;
  }
  auto* b = new Button(this);
  if (!item->objectName().isEmpty()) b->setObjectName(item->objectName());
  if (!item->image().isNull()) b->setImage(item->image());
  if (!item->title().isEmpty()) b->setTitle(item->title());
  b->setTitleColor(tint_);
  b->setFontSize(16);
  b->setEnabled(item->isEnabled());
  QPointer<BarButtonItem> it(item);
  connect(b, &Button::clicked, this, [it] {
    if (it) it->trigger();
  });
  QSize s = b->sizeHint();
  b->resize(std::max(s.width(), 36), 36);
  b->show();
  generated_.emplace_back(b);
  return b;
}

void NavigationBar::refresh() {
  for (auto& g : generated_)
    if (g) {
      g->hide();
      g->setParent(nullptr);
      g->deleteLater();
    }
  generated_.clear();
  if (backButton_) {
    backButton_->hide();
    backButton_->setParent(nullptr);
    backButton_->deleteLater();
    backButton_ = nullptr;  // gone from the bar now, not only once the deletion has run
  }
  // Custom views of items no longer shown stay with their items, hidden; those the top item
  // still shows keep the visibility their screen gave them. The bar marks what it hides
  // itself, so that a view shown again on this bar is not taken for one its screen hid.
  std::vector<QWidget*> stillShown;
  if (ViewController* top = owner_->topViewController()) {
    for (auto* i : top->navigationItem()->leftBarButtonItems()) stillShown.push_back(i->customView());
    for (auto* i : top->navigationItem()->rightBarButtonItems()) stillShown.push_back(i->customView());
  }
  auto dropped = [&](QWidget* w) { return std::find(stillShown.begin(), stillShown.end(), w) == stillShown.end(); };
  for (auto* views : {&left_, &right_})
    for (auto& w : *views)
      if (w && dropped(w) && !w->isHidden()) {
        w->hide();
        w->setProperty(kHiddenByBar, true);
      }
  left_.clear();
  right_.clear();
  if (titleView_) titleView_->hide();
  titleView_ = nullptr;

  ViewController* top = owner_->topViewController();
  if (!top) {
    title_->clear();
    return;
  }
  NavigationItem* item = top->navigationItem();
  disconnect(itemConnection_);
  itemConnection_ = connect(item, &NavigationItem::changed, this, &NavigationBar::refresh);
  auto stack = owner_->viewControllers();
  auto lefts = item->leftBarButtonItems();
  if (stack.size() > 1 && !item->hidesBackButton() && lefts.empty()) {
    ViewController* below = stack[stack.size() - 2];
    QString t = below->navigationItem()->backButtonTitle();
    if (t.isEmpty()) t = QString::fromStdString(localizedString("goback"));
    auto* b = new Button(this);
    b->setObjectName("backButton");
    b->setImage(chevron(tint_));
    b->setTitle(t);
    b->setTitleColor(tint_);
    b->setFontSize(16);
    b->setTitleEdgeInsets({0, 6, 0, -6});
    b->setContentHorizontalAlignment(Button::AlignLeft);
    b->resize(b->sizeHint().width() + 8, 36);
    // The bar dims its back button while it is pressed.
    connect(b, &Button::touchDown, b, [b] { setAlpha(b, 0.4); });
    connect(b, &Button::clicked, this, [this] { owner_->backTapped(); });
    b->show();
    backButton_ = b;
  }
  for (auto* l : lefts) left_.emplace_back(buttonFor(l));
  for (auto* r : item->rightBarButtonItems()) right_.emplace_back(buttonFor(r));
  if (QWidget* tv = item->titleView()) {
    tv->setParent(this);
    // Below the bar's controls: the title may take the part of a tap frame its word leaves
    // empty, and a tap there still reaches the control.
    tv->lower();
    if (tv->size().isEmpty()) tv->resize(tv->sizeHint());
    tv->show();
    titleView_ = tv;
    title_->hide();
  } else {
    title_->setText(item->title());
    title_->show();
  }
  layoutItems();
}

void NavigationBar::layoutItems() {
  QRect bar = barRect();
  int x = 8;
  if (backButton_) {
    backButton_->move(x, bar.top() + (bar.height() - backButton_->height()) / 2);
    x += backButton_->width() + 4;
  }
  // A view its screen has hidden keeps its place in the row but gives its room to the title.
  for (auto& w : left_) {
    if (!w) continue;
    w->move(x, bar.top() + (bar.height() - w->height()) / 2);
    if (!w->isHidden()) x += w->width() + 4;
  }
  int r = width() - 8;
  for (auto& w : right_) {
    if (!w) continue;
    w->move(r - w->width(), bar.top() + (bar.height() - w->height()) / 2);
    if (!w->isHidden()) r -= w->width() + 4;
  }
  if (titleView_) {
    const QRect f = titleFrame(titleView_->width());
    titleView_->move(f.x(), bar.top() + (bar.height() - titleView_->height()) / 2);
    return;
  }
  // The title is centred in the bar where it shows whole there; else it takes the whole room
  // between what the controls draw, so that it shrinks or loses letters only where that is too
  // small.
  const QRect room = titleRoom();
  const int side = std::max(room.left(), width() - room.right() - 1);
  const int centred = std::max(40, width() - 2 * side);
  title_->setGeometry((width() - centred) / 2, bar.top(), centred, bar.height());
  const QString drawn = title_->drawnText();
  const bool whole = drawn.count(QChar(0x2026)) <= title_->text().count(QChar(0x2026)) &&
                     title_->fittedFont().pixelSize() >= title_->font().pixelSize();
  if (!whole && room.width() > centred) title_->setGeometry(room);
}

namespace {
// What `c` draws, in its parent's coordinates: a kit button's picture and words, else its frame.
QRect drawnPart(const QWidget* c) {
  if (auto* b = qobject_cast<const Button*>(c)) {
    const QRectF d = b->drawnContentRect();
    if (!d.isEmpty()) return d.toAlignedRect().translated(c->pos());
  }
  return c->geometry();
}
}  // namespace

QRect NavigationBar::titleRoom() const {
  const QRect bar = barRect();
  int left = kTitleGap, right = width() - kTitleGap;  // the room's edges: [left, right)
  auto bound = [&](const QWidget* c, bool onLeft) {
    if (!c || c->isHidden()) return;
    const QRect d = drawnPart(c);
    if (onLeft)
      left = std::max(left, d.right() + 1 + kTitleGap);
    else
      right = std::min(right, d.left() - kTitleGap);
  };
  bound(backButton_, true);
  for (const auto& w : left_) bound(w, true);
  for (const auto& w : right_) bound(w, false);
  // A control a screen puts on the bar by itself (not as an item) bounds the title's room too.
  for (QWidget* c : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (c == title_ || c == titleView_ || c == backButton_ || c->isHidden() || c->width() * 3 > width()) continue;
    if (std::find(left_.begin(), left_.end(), c) != left_.end() ||
        std::find(right_.begin(), right_.end(), c) != right_.end())
      continue;
    if (!c->geometry().intersects(QRect(0, bar.top(), width(), bar.height()))) continue;
    bound(c, c->geometry().center().x() <= width() / 2);
  }
  return QRect(left, bar.top(), std::max(0, right - left), bar.height());
}

QRect NavigationBar::titleFrame(int w) const {
  const QRect room = titleRoom();
  w = std::max(0, std::min(w, std::max(room.width(), 0)));
  const int centred = (width() - w) / 2;
  const int x = std::clamp(centred, room.left(), std::max(room.left(), room.left() + room.width() - w));
  return QRect(x, room.top(), w, room.height());
}

bool NavigationBar::eventFilter(QObject* watched, QEvent* e) {
  // A bar view shown or hidden by its screen: the title's room changes.
  if (watched->property(kScreenSubview).toBool() &&
      (e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::ShowToParent ||
       e->type() == QEvent::HideToParent)) {
    layoutItems();
    return false;
  }
  if (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent)
    for (const auto* views : {&left_, &right_})
      for (const auto& w : *views)
        if (w == watched) {
          layoutItems();
          return false;
        }
  return QWidget::eventFilter(watched, e);
}

void NavigationBar::resizeEvent(QResizeEvent*) { layoutItems(); }

void NavigationBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!background_.isNull()) {
    qDrawBorderPixmap(&p, rect(), caps_, background_);
  } else {
    p.fillRect(rect(), barTint_);
  }
  p.fillRect(QRect(0, height() - 1, width(), 1), QColor(0, 0, 0, 40));
}

// ---- NavigationController

NavigationController::NavigationController(ViewController* root, QObject* parent) : ViewController(parent) {
  if (root) {
    adoptController(root, this);
    root->setParentViewController(this);
    stack_.emplace_back(root);
    barItems_ = 1;
  }
}

std::vector<ViewController*> NavigationController::viewControllers() const {
  std::vector<ViewController*> out;
  for (auto& v : stack_)
    if (v) out.push_back(v);
  return out;
}

ViewController* NavigationController::topViewController() const {
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
    if (*it) return *it;
  return nullptr;
}

ViewController* NavigationController::visibleViewController() const {
  ViewController* top = topViewController();
  if (top && top->presentedViewController()) return top->presentedViewController();
  return top;
}

NavigationBar* NavigationController::navigationBar() {
  view();
  return bar_;
}

void NavigationController::loadView() {
  auto* v = new View;
  v->setBackgroundColor(Qt::white);
  bar_ = new NavigationBar(this, v);
  content_ = new QWidget(v);
  content_->setObjectName("navigationContent");
  setView(v);
  if (ViewController* top = topViewController()) {
    QWidget* tv = top->view();
    tv->setParent(content_);
    tv->show();
  }
  bar_->refresh();
  bar_->raise();
}

QRect NavigationController::contentRect() const {
  if (!content_) return {};
  return QRect(QPoint(0, 0), content_->size());
}

void NavigationController::viewDidLayoutSubviews() {
  QWidget* v = view();
  int barH = NavigationBar::kBandHeight + NavigationBar::kBarHeight;
  bar_->setGeometry(0, 0, v->width(), barH);
  bar_->setVisible(!barHidden_);
  int top = barHidden_ ? 0 : barH;
  content_->setGeometry(0, top, v->width(), std::max(0, v->height() - top));
  if (transition_) finishTransitionNow();
  // Every screen of the stack, the covered ones too: one the user comes back to shows laid out
  // for the window of that moment, whether or not its own code lays it out again as it appears.
  const QRect cr = contentRect();
  for (auto& s : stack_)
    if (s && s->isViewLoaded()) detail::layOutEvenIfHidden(s->view(), cr);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
  (void)animated;
  barHidden_ = hidden;
  if (isViewLoaded()) viewDidLayoutSubviews();
}

std::vector<ViewController*> NavigationController::visibleChildViewControllers() const {
  ViewController* t = topViewController();
  return t ? std::vector<ViewController*>{t} : std::vector<ViewController*>{};
}

void NavigationController::finishTransitionNow() {
  if (finishNow_) {
    auto f = std::move(finishNow_);
    finishNow_ = nullptr;
    f();
  }
}

void NavigationController::transition(ViewController* from, ViewController* to, bool push, bool animated,
                                      std::vector<QPointer<ViewController>> removed) {
  QPointer<ViewController> f(from), t(to);
  if (!isViewLoaded()) {
    for (auto& r : removed)
      if (r) {
        if (r->parentViewController() == this) r->setParentViewController(nullptr);
        releaseController(r, this);
      }
    return;
  }
  bar_->refresh();
  QRect cr = contentRect();
  bool onScreen = isVisible() || appearance_ == Appearing;
  // The rest of the clicks that changed the screens go nowhere, on the screen that comes or the
  // one uncovered (click_burst.h).
  if (onScreen && f != t) endClickBurst();
  if (t) {
    QWidget* tv = t->view();
    tv->setParent(content_);
    tv->setGeometry(animated ? cr.translated(push ? cr.width() : -cr.width() * 3 / 10, 0) : cr);
    tv->show();
    if (push) tv->raise();
  }
  if (f && f->isViewLoaded() && !push) f->view()->raise();
  if (onScreen) {
    if (f && f != t) f->beginAppearanceTransition(false, animated);
    if (t) t->beginAppearanceTransition(true, animated);
  }
  std::uint64_t id = ++transition_;
  AnimationId anim = 0;
  // The screen going away takes no touches while it slides: a second tap on what opened the
  // new screen (a double click on a tile, say) reaches nothing, instead of opening it again.
  QPointer<QWidget> leaving = animated && f && f != t && f->isViewLoaded() ? f->view() : nullptr;
  const bool leavingWasTransparent = leaving && leaving->testAttribute(Qt::WA_TransparentForMouseEvents);
  if (leaving) leaving->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  auto done = [this, f, t, onScreen, removed, id, leaving, leavingWasTransparent] {
    if (leaving && !leavingWasTransparent) leaving->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    if (transition_ != id) return;
    transition_ = 0;
    finishNow_ = nullptr;
    // The content's frame of this moment, not the one the slide began with: where animations
    // are instant the end of the slide is posted, and the window may have been resized (and
    // the screens laid out for it) before it runs.
    const QRect now = contentRect();
    if (f && f != t && f->isViewLoaded()) {
      f->view()->hide();
      f->view()->setGeometry(now);
    }
    if (t && t->isViewLoaded()) t->view()->setGeometry(now);
    if (onScreen) {
      if (f && f != t) f->endAppearanceTransition();
      if (t) t->endAppearanceTransition();
    }
    for (auto& r : removed)
      if (r) {
        if (r->parentViewController() == this) r->setParentViewController(nullptr);
        releaseController(r, this);
      }
    if (t) emit didShowViewController(t);
  };
  if (!animated) {
    done();
    return;
  }
  std::vector<AnimationTrack> tracks;
  if (t) tracks.push_back(animateGeometry(t->view(), cr));
  if (f && f != t && f->isViewLoaded())
    tracks.push_back(animateGeometry(f->view(), cr.translated(push ? -cr.width() * 3 / 10 : cr.width(), 0)));
  anim = animate(0.3, std::move(tracks), done, this, QEasingCurve(QEasingCurve::OutCubic));
  finishNow_ = [anim] { cancelAnimation(anim, true); };
}

void NavigationController::pushViewController(ViewController* vc, bool animated) {
  if (!vc) return;
  for (auto& s : stack_)
    if (s == vc) {
      LINTEL_LOGW("ui", "a screen cannot be pushed twice");
      return;
    }
  finishTransitionNow();
  ViewController* from = topViewController();
  adoptController(vc, this);
  vc->setParentViewController(this);
  stack_.emplace_back(vc);
  ++barItems_;
  transition(from, vc, true, animated, {});
}

ViewController* NavigationController::popViewControllerAnimated(bool animated) {
  if (viewControllers().size() <= 1) return nullptr;
  finishTransitionNow();
  QPointer<ViewController> gone = stack_.back();
  stack_.pop_back();
  // The bar's own check: the stack is now shorter than the bar's items, so the item goes.
  if (navigationBarShouldPopItem()) --barItems_;
  transition(gone, topViewController(), false, animated, {gone});
  return gone;
}

std::vector<ViewController*> NavigationController::popToViewController(ViewController* vc, bool animated) {
  std::vector<ViewController*> out;
  auto it = std::find(stack_.begin(), stack_.end(), vc);
  if (it == stack_.end() || it + 1 == stack_.end()) return out;
  finishTransitionNow();
  QPointer<ViewController> from = stack_.back();
  std::vector<QPointer<ViewController>> removed(it + 1, stack_.end());
  stack_.erase(it + 1, stack_.end());
  barItems_ = int(stack_.size());
  for (auto& r : removed)
    if (r) out.push_back(r);
  transition(from, vc, false, animated, removed);
  return out;
}

std::vector<ViewController*> NavigationController::popToRootViewControllerAnimated(bool animated) {
  if (stack_.empty()) return {};
  return popToViewController(stack_.front(), animated);
}

void NavigationController::setViewControllers(std::vector<ViewController*> vcs, bool animated) {
  finishTransitionNow();
  QPointer<ViewController> from = topViewController();
  std::vector<QPointer<ViewController>> removed;
  for (auto& s : stack_)
    if (s && std::find(vcs.begin(), vcs.end(), s.data()) == vcs.end()) removed.push_back(s);
  bool wasIn = false;
  stack_.clear();
  for (auto* v : vcs) {
    if (!v) continue;
    if (v == vcs.back() && from == v) wasIn = true;
    adoptController(v, this);
    v->setParentViewController(this);
    stack_.emplace_back(v);
  }
  barItems_ = int(stack_.size());
  ViewController* to = topViewController();
  if (wasIn) {
    if (bar_) bar_->refresh();
    for (auto& r : removed)
      if (r) {
        if (r->parentViewController() == this) r->setParentViewController(nullptr);
        releaseController(r, this);
      }
    return;
  }
  transition(from, to, true, animated, removed);
}

bool NavigationController::navigationBarShouldPopItem() {
  // A pop started in code has already happened: let the bar take its item.
  if (int(viewControllers().size()) < barItems_) return true;
  ViewController* top = topViewController();
  if (!top) return true;
  if (top->navigationShouldPopOnBackButton()) {
    QPointer<NavigationController> self(this);
    mainQueue().post([self] {
      if (self) self->popViewControllerAnimated(true);
    });
    return false;
  }
  // The screen stays: bring back what the bar began to dim.
  std::vector<AnimationTrack> tracks;
  for (QWidget* w : bar_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (alpha(w) < 1.0) tracks.push_back(animateAlpha(w, 1.0));
  if (!tracks.empty()) animate(0.25, std::move(tracks));
  return false;
}

void NavigationController::backTapped() {
  if (transition_) return;
  navigationBarShouldPopItem();
}

}  // namespace lintel::platform
