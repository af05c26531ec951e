#include "MainInterface/UpgradeViews.h"

#include <algorithm>
#include <QEvent>
#include <QPainterPath>
#include <QRegion>
#include <cstring>
#include <cmath>

#include "MainInterface/DetailTabBarViewController.h"
#include "platform/log.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/click_burst.h"
#include "platform/ui/window.h"

using namespace lintel::platform;

namespace {

const QColor kPromptBlue(10, 80, 161);
const QColor kUpgradeBorderGrey(211, 211, 211);
constexpr double kFadeIn = 0.4;
constexpr double kFadeOut = 0.3;


// A string-table format with its "%@", "%lu", "%llu" and "%d" places filled in order.
QString fillFormat(QString format, const QStringList& values) {
  static const char* const kPlaces[] = {"%@", "%llu", "%lu", "%d"};
  int from = 0;
  for (const QString& value : values) {
    int at = -1;
    int length = 0;
    for (const char* place : kPlaces) {
      const int i = format.indexOf(QLatin1String(place), from);
      if (i >= 0 && (at < 0 || i < at)) {
        at = i;
        length = static_cast<int>(std::strlen(place));
      }
    }
    if (at < 0) break;
    format.replace(at, length, value);
    from = at + value.size();
  }
  return format;
}

View* makeDimmingLayer(const char* name) {
  auto* layer = new View;
  layer->setObjectName(name);
  layer->setBackgroundColor(QColor(0, 0, 0, 128));
  return layer;
}

DetailTabBarViewController* hubOr(DetailTabBarViewController* hub) {
  return hub ? hub : DetailTabBarViewController::defaultDetailTabBarViewController();
}

// Fades the layer and the panel out, then takes both off the window (the panel is kept,
// unless it was shown again meanwhile).
void fadeOut(View* panel, QPointer<View> layer, std::function<bool()> shownAgain, std::function<void()> done) {
  animate(kFadeOut, {animateAlpha(layer, 0), animateAlpha(panel, 0.05)}, [panel = QPointer<View>(panel), layer,
                                                                          shownAgain, done] {
    if (panel && !shownAgain()) {
      panel->QWidget::hide();
      panel->setParent(nullptr);
    }
    if (layer) {
      layer->hide();
      layer->deleteLater();
    }
    if (done) done();
  });
}

}  // namespace

// --- the panel on its dimming layer -------------------------------------------------------------

void UpgradeOverlay::presentOn(Window* window, const char* layerName, std::function<void()> tapped) {
  if (backView_) backView_->deleteLater();  // shown already: a new layer, the same panel
  backView_ = makeDimmingLayer(layerName);
  connect(backView_, &View::tapped, this, [tapped = std::move(tapped)](QPoint) { tapped(); });
  window->addSubview(backView_);
  window->addSubview(this);
  // Laid out again once the window has taken each new size, also while fading out.
  disconnect(laidOut_);
  laidOut_ = connect(window, &Window::laidOut, this, [this] { layoutInWindow(); });
  layoutInWindow();
  setAlpha(this, 1);
  backView_->show();
  QWidget::show();
  raise();
  showing_ = true;
  setAlpha(backView_, 0.1);
  animate(kFadeIn, {animateAlpha(backView_, 1)});
}

void UpgradeOverlay::dismiss(std::function<void()> done) {
  showing_ = false;
  QPointer<View> layer = backView_;
  fadingLayer_ = layer;
  backView_ = nullptr;
  QPointer<UpgradeOverlay> self(this);
  fadeOut(this, layer, [self] { return self && self->showing_; }, std::move(done));
}

// The layer covers the window as it is now and the panel lies in its middle; a panel fading out
// keeps to the middle with its layer until both are taken off.
void UpgradeOverlay::layoutInWindow() {
  QWidget* window = parentWidget();
  if (!window) return;
  for (View* layer : {backView_.data(), fadingLayer_.data()})
    if (layer && layer->parentWidget() == window) layer->setGeometry(window->rect());
  layoutPanel();
  setCenter(this, QPointF(window->width() / 2.0, window->height() / 2.0));
  if (showing_) raise();
}

// --- the offer ----------------------------------------------------------------------------------

ShouldUpgradeView* ShouldUpgradeView::defaultShouldShowUpgradeView() {
  static QPointer<ShouldUpgradeView> view;
  if (!view) view = new ShouldUpgradeView;
  return view;
}

ShouldUpgradeView::ShouldUpgradeView() {
  setObjectName("shouldUpgradeView");
  resize(300, 200);
  setBackgroundColor(Qt::white);
  setBorder(0.5, kUpgradeBorderGrey);
  setCornerRadius(5);

  msgLabel_ = new Label(this);
  msgLabel_->setObjectName("msgLabel");
  msgLabel_->setGeometry(5, 20, 290, 80);
  msgLabel_->setTextColor(kPromptBlue);
  msgLabel_->setAlignment(Qt::AlignCenter);
  msgLabel_->setNumberOfLines(0);

  shouldUpgradeLabel_ = new Label(this);
  shouldUpgradeLabel_->setObjectName("shouldUpgradeLabel");
  shouldUpgradeLabel_->setGeometry(5, 100, 290, 40);
  shouldUpgradeLabel_->setTextColor(kPromptBlue);
  shouldUpgradeLabel_->setAlignment(Qt::AlignCenter);

  auto button = [this](const char* name, int x, const char* titleKey) {
    auto* b = new Button(this);
    b->setObjectName(name);
    b->setGeometry(x, 150, 120, 40);
    b->setBackgroundImage(imageNamed("bg_button_normal", QSize(120, 40)), StateNormal);
    b->setBackgroundImage(imageNamed("bg_button_pressed", QSize(120, 40)), StateHighlighted);
    b->setTitle(text(titleKey));
    b->setTitleColor(kPromptBlue);
    b->setTitleColor(kPromptBlue.darker(140), StateHighlighted);  // reads on the darker pressed picture too
    return b;
  };
  upgradeBtn_ = button("upgradeBtn", 20, "updateGateway");
  cancelBtn_ = button("cancelBtn", 160, "cancel");
  connect(upgradeBtn_, &Button::touchUpInside, this, [this] { upgradeBtnTouchUpInside(); });
  connect(cancelBtn_, &Button::touchUpInside, this, [this] { cancelBtnTouchUpInside(); });
}

void ShouldUpgradeView::showWithNewVersion(const QString& newVersion, const QString& andOldVersion,
                                           std::uint64_t type) {
  Window* window = Application::sharedApplication().keyWindow();
  if (!window) {
    LINTEL_LOGW("upgrade", "no window to offer the upgrade in");
    return;
  }
  type_ = type;
  msgLabel_->setText(fillFormat(text("findNewGatewayVer"), {andOldVersion, newVersion}));
  shouldUpgradeLabel_->setText(text("shouldUp"));
  presentOn(window, "upgradeOfferBackView", [this] { hide(); });
}

void ShouldUpgradeView::upgradeBtnTouchUpInside() {
  // One upgrade per offer: the offer goes as the progress comes up where the clicks were, and
  // the rest of them reach neither (the progress's own cancel among them).
  if (!isShowing()) return;
  endClickBurst();
  DetailTabBarViewController* hub = hubOr(hub_);
  // The overlay first, so that a transfer that ends at once (no image) can show its failure.
  auto* progress = UpgradeProgressView::defaultUpgradeProgressView();
  progress->setHub(hub);
  progress->showTheUpgradeProgress();
  hub->sendGatewayUpgradePackagesFromBinaryFileByType(type_);
  hide();
}

void ShouldUpgradeView::cancelBtnTouchUpInside() {
  DetailTabBarViewController* hub = hubOr(hub_);
  if (hub->neighbours().setShouldUpdateGateway) hub->neighbours().setShouldUpdateGateway(false);
  hide();
}

void ShouldUpgradeView::hide() {
  if (isShowing()) dismiss({});
}

// --- the progress overlay -------------------------------------------------------------------------

UpgradeProgressView* UpgradeProgressView::defaultUpgradeProgressView() {
  static QPointer<UpgradeProgressView> view;
  if (!view) view = new UpgradeProgressView;
  return view;
}

UpgradeProgressView::UpgradeProgressView() {
  setObjectName("upgradeProgressView");
  // Opaque: a tile's caption beneath must not read through the panel's message. The grey is
  // what the dimmed window under 60 % black looked like.
  setBackgroundColor(QColor(0x33, 0x33, 0x33));
  setBorder(0.5, kUpgradeBorderGrey);
  setCornerRadius(5);

  msgLabel_ = new Label(this);
  msgLabel_->setObjectName("msgLabel");
  msgLabel_->setTextColor(Qt::white);
  msgLabel_->setAlignment(Qt::AlignCenter);
  msgLabel_->setFontSize(20);
  // The final word is large: it takes two lines, and a smaller size where it still does not fit.
  msgLabel_->setNumberOfLines(0);
  msgLabel_->setAdjustsFontSizeToFitWidth(true);

  progressView_ = new View(this);
  progressView_->setObjectName("progressView");
  progressView_->setBackgroundColor(Qt::white);
  progressView_->setCornerRadius(20);
  progressView_->setBorder(0.5, Qt::transparent);
  topView_ = new View(progressView_);
  topView_->setObjectName("topView");
  topView_->setBackgroundColor(Qt::yellow);

  persentLabel_ = new Label(this);
  persentLabel_->setObjectName("persentLabel");
  persentLabel_->setTextColor(Qt::green);
  persentLabel_->setAlignment(Qt::AlignCenter);
  // The percentage keeps a ground of its own, darker than the panel's.
  persentLabel_->setBackgroundColor(QColor(0, 0, 0, 220));
  persentLabel_->setCornerRadius(4);

  cancelUpgradeBtn_ = new Button(this);
  cancelUpgradeBtn_->setObjectName("cancelUpgradeBtn");
  cancelUpgradeBtn_->setBackgroundColor(Qt::white);
  cancelUpgradeBtn_->setCornerRadius(20);
  cancelUpgradeBtn_->setImage(imageNamed("close_normal", QSize(40, 40)), StateNormal);
  cancelUpgradeBtn_->setImage(imageNamed("close_pressed", QSize(40, 40)), StateHighlighted);
  cancelUpgradeBtn_->setImageScalesToFit(true);
  connect(cancelUpgradeBtn_, &Button::touchUpInside, this, [this] { cancelClick(); });
}

void UpgradeProgressView::layoutPanel() {
  auto& app = Application::sharedApplication();
  const int w = static_cast<int>(std::lround(0.8 * app.mainScreenShorterSide()));
  const int h = static_cast<int>(std::lround(0.25 * app.mainScreenLongerSide()));
  resize(w, h);
  const int inner = static_cast<int>(std::lround(0.9 * w));
  progressView_->resize(inner, 40);
  setCenter(progressView_, QPointF(w / 2.0, 0.65 * h));
  // The message has the room above the bar, 8 points clear of the close button (and as much on
  // the other side, so that it stays centred).
  const int barTop = progressView_->y();
  constexpr int kMessageSide = 45 + 8;
  msgLabel_->setGeometry(kMessageSide, 5, w - 2 * kMessageSide, std::max(40, barTop - 9));
  // The fill is cut to the bar's rounded ends.
  QPainterPath rounded;
  rounded.addRoundedRect(QRectF(progressView_->rect()), 20, 20);
  progressView_->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
  topView_->setGeometry(0, 0, static_cast<int>(std::lround(value_ * progressView_->width())), 40);
  const QRect bar = progressView_->geometry();
  // Under the bar's right end, inside the panel.
  const int below = std::min(bar.y() + bar.height() + 4, h - 24);
  persentLabel_->setGeometry(bar.x() + bar.width() - 120, below, 100, 22);
  cancelUpgradeBtn_->setGeometry(w - 45, 5, 40, 40);
}

void UpgradeProgressView::showTheUpgradeProgress() {
  Window* window = Application::sharedApplication().keyWindow();
  if (!window) {
    LINTEL_LOGW("upgrade", "no window to show the upgrade in");
    return;
  }
  closesOnTap_ = false;
  value_ = 0;
  msgLabel_->setFontSize(20);
  msgLabel_->setText(text("prepareSendPackage"));
  persentLabel_->setText(QString::asprintf("%.2f%%", 0.0));
  layoutPanel();
  presentOn(window, "upgradeProgressBackView", [this] {
    if (closesOnTap_) hide();
  });
}

void UpgradeProgressView::progressHasChangedWithPackageCount(std::uint64_t count, std::uint64_t packageSended) {
  msgLabel_->setText(
      fillFormat(text("sendingPackage:%lu/%lu"), {QString::number(packageSended), QString::number(count)}));
  setProgressValue(count == 0 ? 0.0 : static_cast<double>(packageSended) / static_cast<double>(count));
}

void UpgradeProgressView::setProgressValue(double value) {
  value_ = value;
  persentLabel_->setText(QString::asprintf("%.2f%%", value * 100));
  topView_->setGeometry(0, 0, static_cast<int>(std::lround(value * progressView_->width())), 40);
}

void UpgradeProgressView::showFinalText(const char* key) {
  msgLabel_->setFontSize(28);
  msgLabel_->setText(text(key));
  closesOnTap_ = true;
}

void UpgradeProgressView::updateSuccess() { showFinalText("upgradeSuccessRestrt"); }

void UpgradeProgressView::updateFailed() { showFinalText("failedUpgrade"); }

void UpgradeProgressView::cancelClick() {
  hubOr(hub_)->stopUpgradeGateway();
  hide();
}

void UpgradeProgressView::hide() {
  if (!isShowing()) return;
  closesOnTap_ = false;
  QPointer<UpgradeProgressView> self(this);
  dismiss([self] {
    if (self && !self->isShowing()) self->msgLabel_->setFontSize(20);
  });
}
