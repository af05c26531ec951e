#include "platform/ui/alert_view.h"
#include "platform/ui/text_style.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "platform/log.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/click_burst.h"
#include "platform/ui/scroll_list.h"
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
// The margin a pop-up keeps inside the room below the status bar.
constexpr int kRoomMargin = 10;
// The room the slim bar of a scroll view takes at its right (platform/ui/scroll_list.h).
constexpr int kScrollBarWidth = 8;
// Between a button's words and the box's sides (the scroll bar's, where the buttons scroll): the
// same whether they scroll or not, so that a name shortened to its button starts and ends inside
// the box.
constexpr int kButtonWordInset = 6;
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
  head_.clear();
  box_ = new View(this);
  box_->setObjectName("alertBox");
  box_->setBackgroundColor(QColor(0xFA, 0xFA, 0xFA));
  box_->setCornerRadius(12);
  const int inner = kAlertWidth - 32;
  if (!title_.isEmpty()) {
    auto* t = new Label(title_, box_);
    t->setObjectName("alertTitle");
    t->setFontSize(17, true);
    t->setTextColor(textColor_);
    t->setAlignment(Qt::AlignCenter);
    t->setNumberOfLines(wrapsWhole(title_, t->font(), inner) ? 0 : 1);
    head_.emplace_back(t);
  }
  if (!message_.isEmpty()) {
    auto* m = new Label(message_, box_);
    m->setObjectName("alertMessage");
    m->setFontSize(13);
    m->setTextColor(textColor_);
    m->setAlignment(Qt::AlignCenter);
    m->setNumberOfLines(wrapsWhole(message_, m->font(), inner) ? 0 : 1);
    head_.emplace_back(m);
  }
  for (auto& f : fields_) {
    if (!f) continue;
    f->setParent(box_);
    f->setStyleSheet("QLineEdit { border: 0.5px solid #C8C7CC; border-radius: 4px; background: white; padding: 0 4px; }");
    f->show();
    head_.emplace_back(f.data());
  }
  // The buttons lie in a scroll view on the box's own ground: it scrolls only where the window is
  // too low for them.
  buttonsArea_ = new QScrollArea(box_);
  buttonsArea_->setObjectName("alertButtons");
  setUpVerticalPage(buttonsArea_);
  buttonsArea_->setStyleSheet("QScrollArea#alertButtons { background: transparent; }");
  // The bar's track ends short of the box's rounded foot.
  buttonsArea_->verticalScrollBar()->setStyleSheet(
      "QScrollBar:vertical { width: 8px; background: transparent; margin: 0 0 10px 0; }"
      "QScrollBar::handle:vertical { background: rgba(0,0,0,110); border-radius: 3px; min-height: 24px; margin: 0 1px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }");
  buttonsArea_->viewport()->setAutoFillBackground(false);
  buttonsPage_ = new QWidget;
  buttonsPage_->setObjectName("alertButtonsPage");
  buttonsArea_->setWidget(buttonsPage_);
  buttonsPage_->setAutoFillBackground(false);  // the box's own ground shows through
  const int n = int(buttons_.size());
  auto makeButton = [this](int index) {
    auto* b = new Button(buttonsPage_);
    b->setObjectName(QString("alertButton%1").arg(index));
    b->setTitle(buttons_[index]);
    b->setTitleColor(kBlue);
    b->setFontSize(17, index == cancelIndex_);
    b->setContentEdgeInsets(EdgeInsets{0, kButtonWordInset, 0, kButtonWordInset});
    connect(b, &Button::clicked, this, [this, index] { clickButton(index); });
    auto* line = new Hairline(buttonsPage_);
    line->setObjectName(QString("alertLine%1").arg(index));
  };
  // Two side by side, the cancel button on the left; more stacked, the cancel button last.
  for (int i = 0; i < n; ++i)
    if (n == 2 || i != cancelIndex_) makeButton(i);
  if (n != 2 && cancelIndex_ >= 0) makeButton(cancelIndex_);
  if (n == 2) (new Hairline(buttonsPage_))->setObjectName("alertLineBetween");
  dragsMoveThePage(buttonsArea_);
  edge_ = new Hairline(box_);
  box_->show();
  layoutBox();
}

QRect popUpRoom(const QWidget* overlay, int margin) {
  int top = 0;
  if (auto* window = overlay ? qobject_cast<const Window*>(overlay->parentWidget()) : nullptr) {
    const QWidget* bar = window->statusBar();
    if (bar && !bar->isHidden())
      top = std::max(0, overlay->mapFrom(window, QPoint(0, bar->geometry().bottom() + 1)).y());
  }
  return QRect(0, top, overlay->width(), std::max(0, overlay->height() - top)).adjusted(margin, margin, -margin, -margin);
}

void AlertView::layoutBox() {
  if (!box_) return;
  const QRect room = popUpRoom(this, kRoomMargin);
  const int width = std::max(0, std::min(kAlertWidth, room.width()));
  const int inner = std::max(0, width - 32);
  // The column, top to bottom: the head's parts and then the buttons.
  std::vector<int> tops, ends;
  int y = 20;
  for (const auto& part : head_) {
    tops.push_back(y);
    if (!part) {
    } else if (qobject_cast<QLineEdit*>(part)) {
      y += 34;
    } else {
      const int h = std::max(static_cast<Label*>(part.data())->heightForWidth(inner), part->objectName() == "alertTitle" ? 22 : 18);
      part->resize(inner, h);
      y += h + 4;
    }
    ends.push_back(y);
  }
  // Without a title, message or field the buttons begin at the top: no empty band above them.
  const int buttonsTop = head_.empty() ? 0 : y + 16;
  const int n = int(buttons_.size());
  const int buttonsHeight = n == 2 ? kButtonHeight : n * kButtonHeight;
  const int total = buttonsTop + buttonsHeight;
  // What stays: the head's parts from the top while the buttons keep room for two rows under
  // them (all of them where everything fits).
  size_t kept = head_.size();
  if (total > room.height()) {
    const int leave = std::min(buttonsHeight, 2 * kButtonHeight);
    while (kept > 0 && ends[kept - 1] + leave > room.height()) --kept;
  }
  const int split = kept == head_.size() ? buttonsTop : kept == 0 ? 0 : tops[kept];
  const int height = std::min(total, std::max(room.height(), split + kButtonHeight));
  const bool scrolls = total > height;
  const int pageWidth = scrolls ? width - kScrollBarWidth : width;
  for (size_t i = 0; i < head_.size(); ++i) {
    QWidget* part = head_[i];
    if (!part) continue;
    QWidget* holder = i < kept ? static_cast<QWidget*>(box_) : buttonsPage_;
    const bool focused = part->hasFocus();
    if (part->parentWidget() != holder) {
      part->setParent(holder);
      part->show();
      if (focused) part->setFocus();
    }
    const int at = i < kept ? tops[i] : tops[i] - split;
    if (qobject_cast<QLineEdit*>(part))
      part->setGeometry(16, at + 6, inner, 28);
    else
      part->move(16, at);
  }
  // The buttons and the line over each.
  int by = buttonsTop - split;
  auto place = [&](int index, QRect r) {
    if (auto* b = buttonsPage_->findChild<QWidget*>(QString("alertButton%1").arg(index), Qt::FindDirectChildrenOnly))
      b->setGeometry(r);
    if (auto* l = buttonsPage_->findChild<QWidget*>(QString("alertLine%1").arg(index), Qt::FindDirectChildrenOnly))
      l->setGeometry(r.x(), r.y(), r.width(), 1);
  };
  if (n == 2) {
    place(0, QRect(0, by, pageWidth / 2, kButtonHeight));
    place(1, QRect(pageWidth / 2, by, pageWidth - pageWidth / 2, kButtonHeight));
    if (auto* v = buttonsPage_->findChild<QWidget*>("alertLineBetween", Qt::FindDirectChildrenOnly))
      v->setGeometry(pageWidth / 2, by, 1, kButtonHeight);
  } else {
    for (int i = 0; i < n; ++i) {
      if (i == cancelIndex_) continue;
      place(i, QRect(0, by, pageWidth, kButtonHeight));
      by += kButtonHeight;
    }
    if (cancelIndex_ >= 0) place(cancelIndex_, QRect(0, by, pageWidth, kButtonHeight));
  }
  buttonsArea_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  buttonsPage_->resize(pageWidth, total - split);
  buttonsArea_->setGeometry(0, split, width, height - split);
  // A line under what stays where the buttons scroll beneath it.
  edge_->setGeometry(0, split, width, 1);
  edge_->setVisible(scrolls && split > 0);
  edge_->raise();
  box_->resize(width, height);
  box_->move(room.left() + (room.width() - width) / 2, room.top() + std::max(0, (room.height() - height) / 2));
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
  // Laid on the window: the rest of the burst that opened it reaches nothing (neither the
  // backdrop nor a button that comes under the pointer).
  endClickBurst();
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
  endClickBurst();  // it uncovers the screen: the rest of the burst does not reach it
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
  constexpr int kRow = 57, kTitle = 44, kGap = 8;
  const QRect room = popUpRoom(this, kGap);
  const int w = room.width();
  const int cancelPart = cancelGroup_ ? kGap + kRow : 0;
  const int titleHeight = title_.isEmpty() ? 0 : kTitle;
  const int rowsHeight = int(rows_.size()) * kRow;
  // The group takes the room the cancel button leaves; its rows scroll under its title where
  // they do not fit (one row at least shows).
  const int groupHeight =
      std::min(titleHeight + rowsHeight, std::max(room.height() - cancelPart, titleHeight + std::min(rowsHeight, kRow)));
  const bool scrolls = titleHeight + rowsHeight > groupHeight;
  const int pageWidth = scrolls ? w - kScrollBarWidth : w;
  if (auto* t = group_->findChild<QWidget*>("actionSheetTitle", Qt::FindDirectChildrenOnly)) t->setGeometry(0, 0, w, kTitle);
  for (size_t i = 0; i < rows_.size(); ++i) rows_[i]->setGeometry(0, int(i) * kRow, pageWidth, kRow);
  for (size_t i = 0; i < lines_.size(); ++i) {
    // The line over each row that follows another part of the group.
    const size_t row = rows_.size() - lines_.size() + i;
    lines_[i]->setGeometry(0, int(row) * kRow, pageWidth, 1);
  }
  rowsArea_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  rowsPage_->resize(pageWidth, rowsHeight);
  rowsArea_->setGeometry(0, titleHeight, w, groupHeight - titleHeight);
  group_->setGeometry(0, 0, w, groupHeight);
  if (cancelGroup_) {
    for (QWidget* c : cancelGroup_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) c->setGeometry(0, 0, w, kRow);
    cancelGroup_->setGeometry(0, groupHeight + kGap, w, kRow);
  }
  const int panelHeight = groupHeight + cancelPart;
  panel_->setGeometry(room.left(), room.bottom() + 1 - panelHeight, w, panelHeight);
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
  group_ = new View(panel_);
  group_->setObjectName("actionSheetGroup");
  group_->setBackgroundColor(QColor(0xFA, 0xFA, 0xFA));
  group_->setCornerRadius(13);
  if (!title_.isEmpty()) {
    auto* t = new Label(title_, group_);
    t->setObjectName("actionSheetTitle");
    t->setFontSize(13);
    t->setTextColor(kSecondaryTextColor);
    t->setAlignment(Qt::AlignCenter);
  }
  // The rows lie in a scroll view on the group's own ground, under the title.
  rowsArea_ = new QScrollArea(group_);
  rowsArea_->setObjectName("actionSheetButtons");
  setUpVerticalPage(rowsArea_);
  rowsArea_->setStyleSheet("QScrollArea#actionSheetButtons { background: transparent; }");
  rowsArea_->viewport()->setAutoFillBackground(false);
  rowsPage_ = new QWidget;
  rowsPage_->setObjectName("actionSheetButtonsPage");
  rowsArea_->setWidget(rowsPage_);
  rowsPage_->setAutoFillBackground(false);  // the group's own ground shows through
  auto addRow = [this](QWidget* parent, int index) {
    auto* b = new Button(parent);
    b->setObjectName(QString("actionSheetButton%1").arg(index));
    b->setTitle(buttons_[index]);
    b->setTitleColor(index == destructiveIndex_ ? kDestructiveColor : kTintTextColor);
    b->setFontSize(20, index == cancelIndex_);
    b->setContentEdgeInsets(EdgeInsets{0, kButtonWordInset, 0, kButtonWordInset});
    connect(b, &Button::clicked, this, [this, index] { clickButton(index); });
    return b;
  };
  for (int i = 0; i < numberOfButtons(); ++i)
    if (i != cancelIndex_) rows_.push_back(addRow(rowsPage_, i));
  // Hairlines between the parts of the group (over each row below the title or another row).
  for (size_t i = title_.isEmpty() ? 1 : 0; i < rows_.size(); ++i) {
    auto* line = new Hairline(rowsPage_);
    lines_.push_back(line);
  }
  dragsMoveThePage(rowsArea_);
  if (cancelIndex_ >= 0) {
    cancelGroup_ = new View(panel_);
    cancelGroup_->setObjectName("actionSheetCancelGroup");
    cancelGroup_->setBackgroundColor(Qt::white);
    cancelGroup_->setCornerRadius(13);
    addRow(cancelGroup_, cancelIndex_);
  }
  win->addSubview(this);
  setGeometry(win->rect());
  win->installEventFilter(this);
  QWidget::show();
  layoutPanel();
  QRect end = panel_->geometry();
  panel_->move(end.x(), height());
  setAlpha(this, 1);
  panel_->setProperty(
      "slide", QVariant::fromValue(animate(0.3, {animateGeometry(panel_, end)}, {}, nullptr, QEasingCurve(QEasingCurve::OutCubic))));
  animate(0.3, {darken(this, &shade_)}, {}, this, QEasingCurve(QEasingCurve::OutCubic));
  endClickBurst();  // as the alert's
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
  endClickBurst();  // as the alert's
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
