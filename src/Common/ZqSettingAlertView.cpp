#include "Common/ZqSettingAlertView.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/click_burst.h"
#include "platform/ui/window.h"

using namespace lintel::platform;

namespace {
const QColor kItemGrey(211, 210, 211);
const QColor kItemPressed(78, 159, 250);
const QColor kLightGrey(170, 170, 170);
}  // namespace

ZqSettingAlertView* ZqSettingAlertView::alertView() { return new ZqSettingAlertView; }

ZqSettingAlertView::ZqSettingAlertView() {
  setObjectName("settingAlertView");
  setBackgroundColor(kItemGrey);
}

int ZqSettingAlertView::screenWidth() const {
  // The window the menu is shown in, else the one it will be shown in.
  QWidget* window = modelView_ && modelView_->parentWidget() ? modelView_->parentWidget()
                                                             : Application::sharedApplication().keyWindow();
  const int width = window ? window->width() : Application::sharedApplication().mainScreenSize().width();
  return std::min(width, kWidestScreen);
}

Button* ZqSettingAlertView::buttonAt(int index) const {
  for (auto* b : findChildren<Button*>(Qt::FindDirectChildrenOnly))
    if (b->tag() == index) return b;
  return nullptr;
}

void ZqSettingAlertView::addButtonForTheAlertViewWithTitle(const QString& title, const QPixmap& image) {
  auto* b = new Button(this);
  b->setObjectName(QString("settingItem%1").arg(count_));
  b->setTag(count_);
  b->setGeometry(0, 40 * count_, screenWidth() / 2, 40);
  b->setContentHorizontalAlignment(Button::AlignLeft);
  b->setContentEdgeInsets({0, 20, 0, 0});  // keeps the picture clear of the left edge
  b->setTitle(title);
  b->setTitleColor(Qt::black);
  b->setTitleColor(Qt::black, StateHighlighted);
  b->setFontSize(14);
  // The picture and the title both move 10 to the left; the title keeps kIconGap from the
  // picture's right edge.
  b->setTitleEdgeInsets({5, -10 + kIconGap, 5, 5});
  b->setImage(image);
  b->setImageEdgeInsets({5, -10, 5, 5});
  b->setImageScalesToFit(true);
  b->setBackgroundColor(kItemGrey);
  b->setAdjustsImageWhenHighlighted(false);
  connect(b, &Button::touchUpInside, this, [this, b] { buttonClick(b); });
  connect(b, &Button::touchDown, this, [this, b] { changeColor(b); });
  connect(b, &Button::touchDragExit, this, [this, b] { changeToOriginColor(b); });
  ++count_;
  height_ = 40.0 * count_;
}

void ZqSettingAlertView::changeColor(Button* b) { b->setBackgroundColor(kItemPressed); }
void ZqSettingAlertView::changeToOriginColor(Button* b) { b->setBackgroundColor(kLightGrey); }

void ZqSettingAlertView::buttonClick(Button* b) {
  auto* d = delegate_.get();
  if (!d) return;  // nobody to tell: the menu stays
  QPointer<ZqSettingAlertView> self(this);
  d->settingAlertView(this, b->tag());
  if (self) hide();
}

void ZqSettingAlertView::showInViewController(ZqDefaultViewController* vc) {
  Window* window = Application::sharedApplication().keyWindow();
  if (!window || !vc) {
    LINTEL_LOGW("menu", "no window to show the menu in");
    return;
  }
  theViewController_ = vc;
  isPortrait_ = lintel::platform::isPortrait(vc->interfaceOrientation());
  auto* backing = new View;
  backing->setObjectName("settingBacking");
  backing->setBackgroundColor(QColor(0, 0, 0, 102));
  modelView_ = backing;
  setParent(backing);
  QPointer<ZqSettingAlertView> self(this);
  // A tap on the backing beside the menu closes it; taps on the menu stay with the menu.
  connect(backing, &View::tapped, this, [self](QPoint pos) {
    if (self && !self->geometry().contains(pos)) self->hide();
  });
  window->addSubview(backing);
  // Laid out again at every change of the window's size, once the window has taken its new
  // size and orientation.
  connect(window, &Window::laidOut, this, &ZqSettingAlertView::layoutInWindow, Qt::UniqueConnection);
  layoutInWindow();
  QWidget::show();
  raise();
  // A panel laid on the window: the rest of the burst that opened it reaches nothing (neither
  // the backing, which would close it, nor the button below, which would open another).
  endClickBurst();
}

void ZqSettingAlertView::layoutInWindow() {
  View* backing = modelView_;
  if (!backing || !backing->parentWidget()) return;
  QWidget* window = backing->parentWidget();
  // The backing dims the whole window at its size of the moment, so that a tap anywhere beside
  // the menu reaches the backing and never a control of the screen below.
  backing->setGeometry(window->rect());
  if (auto* kit = qobject_cast<Window*>(window)) isPortrait_ = lintel::platform::isPortrait(kit->interfaceOrientation());
  const double W = screenWidth();
  // The rows keep 40 points where the window has the room; in a low window (a phone turned)
  // they share the room below the status bar, so that the whole menu shows.
  const int room = std::max(0, backing->QWidget::height() - Window::kStatusBarHeight - 2 * 10);
  int row = 40;
  if (count_ > 0 && 40 * count_ > room) row = std::max(28, room / count_);
  resize(int(std::lround(W * (scale_ == 0 ? 0.8 : scale_))), count_ > 0 ? row * count_ : int(std::lround(height_)));
  // Items as wide as the scale makes them, else half the screen's width (of this layout).
  const int itemWidth = int(std::lround(W * (scale_ != 0 ? scale_ : 0.5)));
  for (auto* b : findChildren<Button*>(Qt::FindDirectChildrenOnly))
    b->setGeometry(b->x(), b->tag() * row, itemWidth, row);
  const double middle = backing->QWidget::height() / 2.0;
  const double lowest = Window::kStatusBarHeight + 10 + QWidget::height() / 2.0;
  setCenter(this, QPointF(backing->width() / 2.0, std::max(middle, lowest)));
  update();
}

void ZqSettingAlertView::hide() {
  QWidget::hide();
  if (QWidget* w = modelView_ ? modelView_->parentWidget() : nullptr) disconnect(w, nullptr, this, nullptr);
  if (!modelView_) return;  // hidden already (the backing's tap may ask twice)
  QPointer<View> backing = modelView_;
  modelView_ = nullptr;
  endClickBurst();  // uncovers the screen: the rest of the burst does not reach it
  // The dimming fades for 0.4 s and then leaves the window, taking the menu with it; taps
  // during the fade go to the screen below.
  backing->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  lintel::platform::animate(0.4, {lintel::platform::animateAlpha(backing, 0)}, [backing] {
    if (!backing) return;
    backing->hide();
    backing->setParent(nullptr);
    backing->deleteLater();
  });
}
