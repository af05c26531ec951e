#include "platform/ui/alert_view.h"
#include "platform/ui/text_style.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>

#include "platform/log.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "platform/table_texts.h"

#include <QTextLayout>

namespace {

// Whether `text` wraps onto lines of `width` without a word wider than a line. A name (a text
// that is not one of the system's own) with such a word, which wrapping would cut, is drawn on
// one line instead, where it loses only its middle.
bool wrapsWhole(const QString& text, const QFont& font, int width) {
  if (lintel::platform::isTableText(text.toStdString())) return true;
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  bool whole = true;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    if (line.naturalTextWidth() > width) whole = false;
  }
  layout.endLayout();
  return whole;
}

}  // namespace

namespace lintel::platform {
namespace {

constexpr int kAlertWidth = 270;
constexpr int kButtonHeight = 44;
const QColor kBlue = kTintTextColor;
const QColor kSeparator(0, 0, 0, 50);

// The dimmed backdrop both kinds paint behind their panel, `shade` of the way dark.
void paintBackdrop(QWidget* w, double shade) {
  QPainter p(w);
  p.fillRect(w->rect(), QColor(0, 0, 0, int(std::lround(102 * std::clamp(shade, 0.0, 1.0)))));
}

// The backdrop darkens as a pop-up comes in; the panel on it shows at full strength at once
// (no fading effect lies over it, so nothing else that fades on the window can leave it pale).
AnimationTrack darken(QWidget* popUp, double* shade) {
  QPointer<QWidget> p(popUp);
  *shade = 0;
  return animateValue(0, 1, [p, shade](double v) {
    if (!p) return;
    *shade = v;
    p->update();
  }, popUp);
}

class Hairline : public QWidget {
 public:
  explicit Hairline(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), kSeparator);
  }
};

// Keeps an overlay the size of its window.
bool followWindow(QWidget* overlay, QObject* watched, QEvent* e) {
  if (e->type() == QEvent::Resize && watched == overlay->parentWidget())
    overlay->setGeometry(overlay->parentWidget()->rect());
  return false;
}

}  // namespace

// ---- AlertView

AlertView::AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
                     const QString& cancelButtonTitle, const QStringList& otherButtonTitles)
    : title_(title), message_(message) {
  setObjectName("alertView");
  delegate_.set(delegate);
  if (!cancelButtonTitle.isEmpty()) {
    buttons_.push_back(cancelButtonTitle);
    cancelIndex_ = 0;
  }
  for (const QString& t : otherButtonTitles) buttons_.push_back(t);
}

void AlertView::setMessage(const QString& m) {
  message_ = m;
  if (box_) build();
}

int AlertView::addButtonWithTitle(const QString& title) {
  buttons_.push_back(title);
  if (box_) build();
  return int(buttons_.size()) - 1;
}

QString AlertView::buttonTitleAtIndex(int index) const {
  return index >= 0 && index < int(buttons_.size()) ? buttons_[index] : QString();
}

void AlertView::setAlertViewStyle(Style s) {
  style_ = s;
  fields_.clear();
  int n = s == Default ? 0 : s == LoginAndPasswordInput ? 2 : 1;
  for (int i = 0; i < n; ++i) {
    auto* f = new QLineEdit;
    f->setObjectName(QString("alertTextField%1").arg(i));
    if (s == SecureTextInput || (s == LoginAndPasswordInput && i == 1)) f->setEchoMode(QLineEdit::Password);
    fields_.emplace_back(f);
  }
  if (box_) build();
}

QLineEdit* AlertView::textFieldAtIndex(int index) const {
  return index >= 0 && index < int(fields_.size()) ? fields_[index].data() : nullptr;
}

void AlertView::build() {
  if (box_) {
    // Keep the text fields across a rebuild.
    for (auto& f : fields_)
      if (f) f->setParent(nullptr);
    delete box_;
  }
  box_ = new View(this);
  box_->setObjectName("alertBox");
  box_->setBackgroundColor(QColor(0xFA, 0xFA, 0xFA));
  box_->setCornerRadius(12);
  int y = 20;
  int inner = kAlertWidth - 32;
  if (!title_.isEmpty()) {
    auto* t = new Label(title_, box_);
    t->setObjectName("alertTitle");
    t->setFontSize(17, true);
    t->setTextColor(textColor_);
    t->setAlignment(Qt::AlignCenter);
    t->setNumberOfLines(wrapsWhole(title_, t->font(), inner) ? 0 : 1);
    int h = t->heightForWidth(inner);
    t->setGeometry(16, y, inner, std::max(h, 22));
    y += t->height() + 4;
  }
  if (!message_.isEmpty()) {
    auto* m = new Label(message_, box_);
    m->setObjectName("alertMessage");
    m->setFontSize(13);
    m->setTextColor(textColor_);
    m->setAlignment(Qt::AlignCenter);
    m->setNumberOfLines(wrapsWhole(message_, m->font(), inner) ? 0 : 1);
    int h = m->heightForWidth(inner);
    m->setGeometry(16, y, inner, std::max(h, 18));
    y += m->height() + 4;
  }
  for (auto& f : fields_) {
    if (!f) continue;
    f->setParent(box_);
    f->setGeometry(16, y + 6, inner, 28);
    f->setStyleSheet("QLineEdit { border: 0.5px solid #C8C7CC; border-radius: 4px; background: white; padding: 0 4px; }");
    f->show();
    y += 34;
  }
  y += 16;
  // Without a title, message or field the buttons begin at the top: no empty band above them.
  if (title_.isEmpty() && message_.isEmpty() && std::none_of(fields_.begin(), fields_.end(), [](auto& f) { return bool(f); }))
    y = 0;
  int n = int(buttons_.size());
  auto makeButton = [this](int index, QRect r) {
    auto* b = new Button(box_);
    b->setObjectName(QString("alertButton%1").arg(index));
    b->setTitle(buttons_[index]);
    b->setTitleColor(kBlue);
    b->setFontSize(17, index == cancelIndex_);
    b->setGeometry(r);
    connect(b, &Button::clicked, this, [this, index] { clickButton(index); });
    auto* line = new Hairline(box_);
    line->setGeometry(r.x(), r.y(), r.width(), 1);
  };
  if (n == 2) {
    // Side by side, the cancel button on the left.
    int first = cancelIndex_ == 0 ? 0 : 0;
    makeButton(first, QRect(0, y, kAlertWidth / 2, kButtonHeight));
    makeButton(1 - first, QRect(kAlertWidth / 2, y, kAlertWidth - kAlertWidth / 2, kButtonHeight));
    auto* v = new Hairline(box_);
    v->setGeometry(kAlertWidth / 2, y, 1, kButtonHeight);
    y += kButtonHeight;
  } else {
    // Stacked, the cancel button last.
    for (int i = 0; i < n; ++i) {
      if (i == cancelIndex_) continue;
      makeButton(i, QRect(0, y, kAlertWidth, kButtonHeight));
      y += kButtonHeight;
    }
    if (cancelIndex_ >= 0) {
      makeButton(cancelIndex_, QRect(0, y, kAlertWidth, kButtonHeight));
      y += kButtonHeight;
    }
  }
  box_->resize(kAlertWidth, y);
  box_->show();
  layoutBox();
}

void AlertView::layoutBox() {
  if (!box_) return;
  setCenter(box_, QPointF(width() / 2.0, height() / 2.0));
}

void AlertView::resizeEvent(QResizeEvent*) { layoutBox(); }
void AlertView::paintEvent(QPaintEvent*) { paintBackdrop(this, shade_); }
bool AlertView::eventFilter(QObject* watched, QEvent* e) { return followWindow(this, watched, e); }

void AlertView::show() {
  Window* w = Application::sharedApplication().keyWindow();
  if (!w) {
    LINTEL_LOGW("ui", "no window to show an alert in");
    return;
  }
  shown_ = true;
  build();
  w->addSubview(this);
  setGeometry(w->rect());
  QWidget::show();
  // Follow the window's size (rotations).
  w->installEventFilter(this);
  setAlpha(this, 1);
  animate(0.2, {darken(this, &shade_)}, {}, this);
  if (!fields_.empty() && fields_[0]) fields_[0]->setFocus();
}

void AlertView::mousePressEvent(QMouseEvent* e) {
  if (box_ && box_->geometry().contains(e->position().toPoint())) return;
  if (tapOutside_) dismissWithClickedButtonIndex(cancelIndex_, true);
}

void AlertView::clickButton(int index) {
  if (dismissing_ || index < 0 || index >= numberOfButtons()) return;
  QPointer<AlertView> self(this);
  if (auto* d = delegate_.get()) d->alertViewClickedButtonAtIndex(this, index);
  if (self) dismissWithClickedButtonIndex(index, true);
}

void AlertView::dismissWithClickedButtonIndex(int index, bool animated) {
  if (dismissing_) return;
  dismissing_ = true;
  if (auto* d = delegate_.get()) d->alertViewWillDismissWithButtonIndex(this, index);
  QPointer<AlertView> self(this);
  auto done = [self, index] {
    if (!self) return;
    self->hide();
    self->shown_ = false;
    self->setParent(nullptr);
    if (auto* d = self->delegate_.get()) d->alertViewDidDismissWithButtonIndex(self, index);
    self->deleteLater();
  };
  animate(animated ? 0.2 : 0.0, {animateAlpha(this, 0)}, done);
}

// ---- ActionSheet

ActionSheet::ActionSheet(const QString& title, ActionSheetDelegate* delegate, const QString& cancelButtonTitle,
                         const QString& destructiveButtonTitle, const QStringList& otherButtonTitles)
    : title_(title) {
  setObjectName("actionSheet");
  delegate_.set(delegate);
  if (!destructiveButtonTitle.isEmpty()) {
    destructiveIndex_ = 0;
    buttons_.push_back(destructiveButtonTitle);
  }
  for (const QString& t : otherButtonTitles) buttons_.push_back(t);
  if (!cancelButtonTitle.isEmpty()) {
    cancelIndex_ = int(buttons_.size());
    buttons_.push_back(cancelButtonTitle);
  }
}

QString ActionSheet::buttonTitleAtIndex(int index) const {
  return index >= 0 && index < int(buttons_.size()) ? buttons_[index] : QString();
}

void ActionSheet::layoutPanel() {
  if (!panel_) return;
  int w = width() - 16;
  int y = 0;
  auto* group = panel_->findChild<View*>("actionSheetGroup", Qt::FindDirectChildrenOnly);
  auto* cancel = panel_->findChild<View*>("actionSheetCancelGroup", Qt::FindDirectChildrenOnly);
  if (group) {
    int gy = 0;
    for (QWidget* c : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      c->setGeometry(0, gy, w, c->height());
      gy += c->height();
    }
    group->setGeometry(0, 0, w, gy);
    y = gy;
  }
  if (cancel) {
    y += 8;
    for (QWidget* c : cancel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) c->setGeometry(0, 0, w, 57);
    cancel->setGeometry(0, y, w, 57);
    y += 57;
  }
  panel_->setGeometry(8, height() - y - 8, w, y);
}

void ActionSheet::resizeEvent(QResizeEvent*) {
  // A resize while the panel slides in places it at once where it belongs in the new size.
  if (panel_ && !dismissing_) {
    cancelAnimation(panel_->property("slide").value<AnimationId>());
    panel_->setProperty("slide", QVariant());
  }
  layoutPanel();
}
void ActionSheet::paintEvent(QPaintEvent*) { paintBackdrop(this, shade_); }
bool ActionSheet::eventFilter(QObject* watched, QEvent* e) { return followWindow(this, watched, e); }

void ActionSheet::showInView(QWidget* view) {
  (void)view;
  Window* win = Application::sharedApplication().keyWindow();
  if (!win) {
    LINTEL_LOGW("ui", "no window to show an action sheet in");
    return;
  }
  panel_ = new QWidget(this);
  auto* group = new View(panel_);
  group->setObjectName("actionSheetGroup");
  group->setBackgroundColor(QColor(0xFA, 0xFA, 0xFA));
  group->setCornerRadius(13);
  auto addRow = [this](QWidget* parent, int index) {
    auto* b = new Button(parent);
    b->setObjectName(QString("actionSheetButton%1").arg(index));
    b->setTitle(buttons_[index]);
    b->setTitleColor(index == destructiveIndex_ ? kDestructiveColor : kTintTextColor);
    b->setFontSize(20, index == cancelIndex_);
    b->resize(100, 57);
    connect(b, &Button::clicked, this, [this, index] { clickButton(index); });
  };
  if (!title_.isEmpty()) {
    auto* t = new Label(title_, group);
    t->setObjectName("actionSheetTitle");
    t->setFontSize(13);
    t->setTextColor(kSecondaryTextColor);
    t->setAlignment(Qt::AlignCenter);
    t->resize(100, 44);
  }
  for (int i = 0; i < numberOfButtons(); ++i)
    if (i != cancelIndex_) addRow(group, i);
  if (cancelIndex_ >= 0) {
    auto* cancel = new View(panel_);
    cancel->setObjectName("actionSheetCancelGroup");
    cancel->setBackgroundColor(Qt::white);
    cancel->setCornerRadius(13);
    addRow(cancel, cancelIndex_);
  }
  // Hairlines between the rows of the group.
  win->addSubview(this);
  setGeometry(win->rect());
  win->installEventFilter(this);
  QWidget::show();
  layoutPanel();
  auto rows = group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (qsizetype i = 1; i < rows.size(); ++i) {
    auto* line = new Hairline(group);
    line->setGeometry(0, rows[i]->y(), group->width(), 1);
    line->show();
  }
  QRect end = panel_->geometry();
  panel_->move(end.x(), height());
  setAlpha(this, 1);
  panel_->setProperty(
      "slide", QVariant::fromValue(animate(0.3, {animateGeometry(panel_, end)}, {}, nullptr, QEasingCurve(QEasingCurve::OutCubic))));
  animate(0.3, {darken(this, &shade_)}, {}, this, QEasingCurve(QEasingCurve::OutCubic));
}

void ActionSheet::mousePressEvent(QMouseEvent* e) {
  if (panel_ && panel_->geometry().contains(e->position().toPoint())) return;
  if (cancelIndex_ >= 0)
    clickButton(cancelIndex_);
  else
    dismissWithClickedButtonIndex(-1, true);
}

void ActionSheet::clickButton(int index) {
  if (dismissing_ || index < 0 || index >= numberOfButtons()) return;
  QPointer<ActionSheet> self(this);
  if (auto* d = delegate_.get()) d->actionSheetClickedButtonAtIndex(this, index);
  if (self) dismissWithClickedButtonIndex(index, true);
}

void ActionSheet::dismissWithClickedButtonIndex(int index, bool animated) {
  if (dismissing_) return;
  dismissing_ = true;
  QPointer<ActionSheet> self(this);
  auto done = [self, index] {
    if (!self) return;
    self->hide();
    self->setParent(nullptr);
    if (auto* d = self->delegate_.get()) d->actionSheetDidDismissWithButtonIndex(self, index);
    self->deleteLater();
  };
  std::vector<AnimationTrack> tracks{animateAlpha(this, 0)};
  if (panel_) tracks.push_back(animateGeometry(panel_, panel_->geometry().translated(0, height() - panel_->y())));
  animate(animated ? 0.25 : 0.0, std::move(tracks), done);
}

}  // namespace lintel::platform
