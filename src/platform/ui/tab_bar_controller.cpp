/*
 * Shows one of several screens above a bar of tabs and keeps the bar, the screens and the
 * selection in step. A tap on a tab button asks the delegate, changes the selection, then shows
 * the chosen view, lays it out and tells the delegate; selection from code takes the same path
 * without the delegate. Buttons hold just an index and read their controller's item at each paint,
 * so the bar must be refreshed when the list changes. The view is built late: a selection made
 * earlier is kept as a number and shown once the view loads.
 */
#include "platform/ui/tab_bar_controller.h"

#include <QAbstractButton>
#include <QPainter>

#include "platform/qt/pictures.h"
#include "platform/ui/controls.h"
#include "platform/ui/covered_layout.h"
#include "platform/ui/navigation_controller.h"

namespace lintel::platform {

// One tab: picture above title, badge at the picture's top right.
class TabButton : public QAbstractButton {
 public:
  TabButton(TabBar* bar, int index) : QAbstractButton(bar), bar_(bar), index_(index) {
    setObjectName(QString("tabBarItem%1").arg(index));
  }
  int index() const { return index_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    auto vcs = bar_->owner_->viewControllers();
    // The list leaves out destroyed controllers, and a surplus button lives on until its deferred
    // deletion, so a paint can come with an index past the end.
    if (index_ >= int(vcs.size())) return;
    TabBarItem* item = vcs[index_]->tabBarItem();
    bool selected = bar_->owner_->selectedIndex() == index_;
    QColor c = selected ? bar_->tint_ : bar_->unselectedTint_;
    clearDrawnPictures(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QRectF icon(width() / 2.0 - 13, 5, 26, 26);
    QString name = selected && !item->selectedImageName().isEmpty() ? item->selectedImageName() : item->imageName();
    if (!name.isEmpty()) {
      QPixmap pm = imageNamed(name, QSize(52, 52));
      if (!selected && item->selectedImageName().isEmpty()) {
        // One picture serves both states: draw it in the tab's colour.
        QPixmap tinted(pm.size());
        tinted.fill(Qt::transparent);
        QPainter tp(&tinted);
        tp.drawPixmap(0, 0, pm);
        // SourceIn keeps the picture's alpha and replaces its colours, so the fill colours the
        // shape and leaves the transparent parts clear.
        tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tp.fillRect(tinted.rect(), c);
        tp.end();
        pm = tinted;
      }
      // At its own shape in the icon's square (the tinted copy has the picture's shape).
      const QSizeF own = pm.deviceIndependentSize().scaled(icon.size(), Qt::KeepAspectRatio);
      // Centred in the square: a 40 x 20 picture scales to 26 x 13 and starts at y = 18 - 6.5 =
      // 11.5.
      const QRectF drawn(icon.center().x() - own.width() / 2, icon.center().y() - own.height() / 2, own.width(),
                         own.height());
      p.drawPixmap(drawn, pm, QRectF(pm.rect()));
      noteDrawnPicture(this, {pm.deviceIndependentSize(), drawn, false});
    }
    QFont f = font();
    f.setPixelSize(TabBar::kTitleSize);
    p.setFont(f);
    p.setPen(c);
    p.drawText(TabBar::titleRect(width()), Qt::AlignCenter, item->title());
    QString badge = item->badgeValue();
    if (!badge.isEmpty()) {
      QFont bf = font();
      bf.setPixelSize(12);
      // Text 6 wide would give 16, so the minimum of 18 applies and the badge is as wide as high;
      // text 20 wide gives 30.
      double w = std::max(18.0, QFontMetricsF(bf).horizontalAdvance(badge) + 10);
      BadgeView::paintBadge(p, QRectF(icon.right() - 7, 1, w, 18), badge, QColor(0xFF, 0x3B, 0x30));
    }
  }

 private:
  TabBar* bar_;
  int index_;
};

TabBar::TabBar(TabBarController* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
  setObjectName("tabBar");
}

void TabBar::refresh() {
  auto vcs = owner_->viewControllers();
  // Surplus buttons go from the end, so those that stay keep the index they were made with.
  // Deletion is deferred because a button's own click can lead here through the delegate.
  while (int(buttons_.size()) > int(vcs.size())) {
    if (buttons_.back()) buttons_.back()->deleteLater();
    buttons_.pop_back();
  }
  while (buttons_.size() < vcs.size()) {
    int index = int(buttons_.size());
    auto* b = new TabButton(this, index);
    connect(b, &QAbstractButton::clicked, this, [this, index] { owner_->userSelectedIndex(index); });
    b->show();
    buttons_.emplace_back(b);
  }
  // Refreshing runs again for controllers that stay; the unique connection keeps one change from
  // asking for several repaints.
  for (auto* vc : vcs)
    connect(vc->tabBarItem(), &TabBarItem::changed, this, qOverload<>(&QWidget::update), Qt::UniqueConnection);
  // A new number of buttons changes the tab widths without any resize of the bar, so the layout is
  // called directly; it ignores its event, and null will do.
  resizeEvent(nullptr);
  update();
  for (auto& b : buttons_)
    if (b) b->update();
}

QWidget* TabBar::buttonAt(int index) const {
  return index >= 0 && index < int(buttons_.size()) ? buttons_[index].data() : nullptr;
}

QString TabBar::titleAt(int index) const {
  auto vcs = owner_->viewControllers();
  return index >= 0 && index < int(vcs.size()) ? vcs[index]->tabBarItem()->title() : QString();
}

QColor TabBar::titleColorAt(int index) const { return owner_->selectedIndex() == index ? tint_ : unselectedTint_; }

void TabBar::resizeEvent(QResizeEvent*) {
  int n = int(buttons_.size());
  if (n == 0) return;
  for (int i = 0; i < n; ++i) {
    // Both edges come from the full width, so rounding leaves no gap: 320 over 3 tabs gives edges
    // 0, 106, 213, 320.
    int x0 = width() * i / n, x1 = width() * (i + 1) / n;
    if (buttons_[i]) buttons_[i]->setGeometry(x0, 0, x1 - x0, height());
  }
}

void TabBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), barTint_);
  p.fillRect(QRectF(0, 0, width(), 0.5), QColor(0, 0, 0, 70));
}

TabBarController::TabBarController(QObject* parent) : ViewController(parent) {}

void TabBarController::loadView() {
  auto* v = new View;
  v->setBackgroundColor(Qt::white);
  content_ = new QWidget(v);
  content_->setObjectName("tabContent");
  bar_ = new TabBar(this, v);
  // Set before the selected screen is shown, since the layout that follows asks for this view.
  setView(v);
  bar_->refresh();
  if (selected_ >= 0) show(selected_);
}

TabBar* TabBarController::tabBar() {
  // Asked for its side effect: loading the view creates the bar.
  view();
  return bar_;
}

void TabBarController::setViewControllers(std::vector<ViewController*> vcs) {
  ViewController* old = selectedViewController();
  bool onScreen = isVisible();
  // The old screen leaves while the old list still stands, because the selected controller is
  // looked up in it.
  if (old && onScreen) old->beginAppearanceTransition(false, false);
  if (old && old->isViewLoaded()) old->view()->hide();
  if (old && onScreen) old->endAppearanceTransition();
  for (auto& v : vcs_)
    if (v && std::find(vcs.begin(), vcs.end(), v.data()) == vcs.end()) {
      v->setParentViewController(nullptr);
      releaseController(v, this);
    }
  vcs_.clear();
  for (auto* v : vcs) {
    if (!v) continue;
    adoptController(v, this);
    v->setParentViewController(this);
    vcs_.emplace_back(v);
    if (auto* nav = qobject_cast<NavigationController*>(v)) {
      // A controller kept from the former list is already connected, and a lambda cannot be
      // connected uniquely; without this, each call would add another visibility update.
      QObject::disconnect(nav, nullptr, this, nullptr);
      connect(nav, &NavigationController::didShowViewController, this, [this] { updateTabBarVisibility(); });
    }
  }
  // Set directly: setSelectedIndex() would return early if the index were 0 already, though the
  // controller there may be new.
  selected_ = vcs_.empty() ? -1 : 0;
  if (bar_) bar_->refresh();
  if (selected_ >= 0 && isViewLoaded()) {
    show(selected_);
    if (onScreen) {
      selectedViewController()->beginAppearanceTransition(true, false);
      selectedViewController()->endAppearanceTransition();
    }
  }
}

std::vector<ViewController*> TabBarController::viewControllers() const {
  std::vector<ViewController*> out;
  for (auto& v : vcs_)
    if (v) out.push_back(v);
  return out;
}

ViewController* TabBarController::selectedViewController() const {
  auto v = viewControllers();
  return selected_ >= 0 && selected_ < int(v.size()) ? v[selected_] : nullptr;
}

void TabBarController::setSelectedViewController(ViewController* vc) {
  auto v = viewControllers();
  auto it = std::find(v.begin(), v.end(), vc);
  if (it != v.end()) setSelectedIndex(int(it - v.begin()));
}

void TabBarController::setSelectedIndex(int index) {
  auto v = viewControllers();
  if (index < 0 || index >= int(v.size()) || index == selected_) return;
  ViewController* old = selectedViewController();
  ViewController* now = v[index];
  bool onScreen = isVisible();
  // Both transitions begin before the views are swapped and end after it, so the screens'
  // callbacks enclose the change.
  if (onScreen) {
    if (old) old->beginAppearanceTransition(false, false);
    now->beginAppearanceTransition(true, false);
  }
  selected_ = index;
  if (isViewLoaded()) {
    if (old && old->isViewLoaded()) old->view()->hide();
    show(index);
    bar_->update();
  }
  if (onScreen) {
    if (old) old->endAppearanceTransition();
    now->endAppearanceTransition();
  }
}

void TabBarController::userSelectedIndex(int index) {
  auto v = viewControllers();
  if (index < 0 || index >= int(v.size())) return;
  if (auto* d = delegate_.get())
    if (!d->tabBarControllerShouldSelectViewController(this, v[index])) return;
  setSelectedIndex(index);
  // Reached also when the chosen tab is tapped again, although the selection then stays as it was.
  // The delegate is fetched anew because the calls before may have changed it.
  if (auto* d = delegate_.get()) d->tabBarControllerDidSelectViewController(this, v[index]);
}

void TabBarController::show(int index) {
  auto v = viewControllers();
  if (index < 0 || index >= int(v.size())) return;
  QWidget* w = v[index]->view();
  w->setParent(content_);
  // Changing a widget's parent hides it, so it must be shown after that. Hiding the previous
  // screen is left to the callers.
  w->show();
  updateTabBarVisibility();
  // The visibility update lays out just when the bar's state changes; this call places the new
  // screen in the other cases.
  viewDidLayoutSubviews();
}

void TabBarController::updateTabBarVisibility() {
  bool hide = false;
  if (auto* nav = qobject_cast<NavigationController*>(selectedViewController())) {
    auto stack = nav->viewControllers();
    // The size test comes first, which also keeps back() from being called on an empty stack.
    hide = stack.size() > 1 && stack.back()->hidesBottomBarWhenPushed();
  }
  if (hide != tabBarHidden_) {
    tabBarHidden_ = hide;
    if (isViewLoaded()) viewDidLayoutSubviews();
  }
}

void TabBarController::viewDidLayoutSubviews() {
  // Without the content widget the view has not been built, and the bar below would be null too.
  if (!content_) return;
  QWidget* v = view();
  // In a view 568 high the content gets 519 with the bar and all 568 when it is hidden.
  int barH = tabBarHidden_ ? 0 : TabBar::kHeight;
  bar_->setGeometry(0, v->height() - TabBar::kHeight, v->width(), TabBar::kHeight);
  bar_->setVisible(!tabBarHidden_);
  bar_->raise();
  content_->setGeometry(0, 0, v->width(), v->height() - barH);
  // Every tab that has been shown, the others too: each shows laid out for the window of the
  // moment when it is selected again.
  for (ViewController* s : viewControllers())
    if (s && s->isViewLoaded() && (s == selectedViewController() || s->view()->parentWidget() == content_))
      detail::layOutEvenIfHidden(s->view(), content_->rect());
}

std::vector<ViewController*> TabBarController::visibleChildViewControllers() const {
  ViewController* s = selectedViewController();
  return s ? std::vector<ViewController*>{s} : std::vector<ViewController*>{};
}

}  // namespace lintel::platform
