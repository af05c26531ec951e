#include "MainInterface/DetailViewControllers/DoorLock/KeyBoardView.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <random>

#include "Common/Toast.h"
#include "platform/log.h"
#include "platform/strings.h"
#include "platform/qt/pictures.h"
#include "platform/ui/application.h"
#include "platform/ui/backdrop.h"
#include "platform/ui/text_style.h"
#include "platform/ui/window.h"

using namespace lintel::platform;

namespace {
QString textOf(const char* key) { return QString::fromStdString(localizedString(key)); }

const QColor kGridLine(240, 246, 243);
const QColor kBackdrop(0, 0, 0, 102);

// A key with its grid lines drawn over it.
class KeyButton : public Button {
 public:
  KeyButton(bool top, bool bottom, QWidget* parent) : Button(parent), top_(top), bottom_(bottom) {}

 protected:
  void paintEvent(QPaintEvent* e) override {
    Button::paintEvent(e);
    QPainter p(this);
    p.setPen(QPen(kGridLine, 1));
    const int r = width() - 1, b = height() - 1;
    p.drawLine(r, 0, r, b);
    if (bottom_) p.drawLine(0, b, r, b);
    if (top_) p.drawLine(0, 0, r, 0);
  }

 private:
  bool top_, bottom_;
};

}  // namespace

QRect pixelRect(const QRectF& f) {
  const int left = int(std::lround(f.left())), top = int(std::lround(f.top()));
  return QRect(left, top, int(std::lround(f.right())) - left, int(std::lround(f.bottom())) - top);
}

KeyBoardView::KeyBoardView(const QRectF& frame, QWidget* parent) : View(parent), frame_(frame) {
  setObjectName(QStringLiteral("KeyBoardView"));
  setGeometry(pixelRect(frame));
  setBackgroundColor(Qt::white);
  numberArray_ = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
  setUpMyKeyBoard();
  resetKeyboardNumber();
}

// A part's rectangle in the keypad for its rectangle `r` in the keypad's frame: rounded where it
// lies in the window, so that the parts meet the keypad's own rounded edges.
QRect KeyBoardView::partRect(const QRectF& r) const {
  return pixelRect(r.translated(frame_.topLeft())).translated(-pixelRect(frame_).topLeft());
}

void KeyBoardView::setUpMyKeyBoard() {
  const double w = frame_.width(), u = w / 6, third = w / 3;
  auto* field = new QLineEdit(this);
  field->setObjectName(QStringLiteral("keyboardTextField"));
  field->setGeometry(partRect(QRectF(0, 0, w - u, u)));
  field->setPlaceholderText(textOf("lockPasswordPlaceholder"));
  field->setAlignment(Qt::AlignCenter);
  field->setEchoMode(QLineEdit::Password);
  field->setFrame(false);
  // The text colours by the palette: a style sheet colour would also make the hint its
  // half-transparent shade, too pale on white.
  field->setStyleSheet(QStringLiteral("QLineEdit { background: white; }"));
  QPalette colours = field->palette();
  colours.setColor(QPalette::Text, Qt::black);
  colours.setColor(QPalette::PlaceholderText, kSecondaryTextColor);
  field->setPalette(colours);
  // The field never takes the system keyboard: it changes only through the keys.
  field->setReadOnly(true);
  field->setFocusPolicy(Qt::NoFocus);
  field->setAttribute(Qt::WA_TransparentForMouseEvents);
  keyboardTextField_ = field;

  auto* del = new Button(this);
  del->setObjectName(QStringLiteral("deleteButton"));
  del->setGeometry(partRect(QRectF(w - u, 0, u, u)));
  del->setBackgroundColor(Qt::white);
  del->setImage(imageNamed(QStringLiteral("ic_keyboard_delete"), QSize(24, 24)));
  connect(del, &Button::touchUpInside, this, [this] { deleteButtonClick(); });
  deleteButton_ = del;

  const QPixmap normal = imageNamed(QStringLiteral("ic_keyboard_normal"), pixelRect(QRectF(0, 0, third, u)).size());
  const QPixmap pressed = imageNamed(QStringLiteral("ic_keyboard_pressed"), pixelRect(QRectF(0, 0, third, u)).size());
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) {
      const int tag = 1000 + 3 * r + c;
      auto* key = new KeyButton(tag <= 1002, tag <= 1008, this);
      key->setTag(tag);
      key->setObjectName(QStringLiteral("key%1").arg(tag));
      key->setGeometry(partRect(QRectF(c * third, (r + 1) * u, third, u)));
      key->setTitleColor(Qt::black);
      key->setTitleColor(Qt::red, StateHighlighted);
      key->setFontSize(20);
      key->setBackgroundImage(normal);
      key->setBackgroundImage(pressed, StateHighlighted);
      connect(key, &Button::touchUpInside, this, [this, key] { clickAction(key); });
      keys_.append(key);
      // The two action keys read in the table's language ("确定", "关闭").
      if (tag == kConfirmTag)
        key->setTitle(textOf("sure"));
      else if (tag == kCloseTag)
        key->setTitle(textOf("close"));
      else
        numberButtonArray_.append(key);
    }
  }
}

void KeyBoardView::layoutParts() {
  const double w = frame_.width(), u = w / 6, third = w / 3;
  if (keyboardTextField_) keyboardTextField_->setGeometry(partRect(QRectF(0, 0, w - u, u)));
  if (deleteButton_) deleteButton_->setGeometry(partRect(QRectF(w - u, 0, u, u)));
  for (auto* key : keys_) {
    const int k = key->tag() - 1000, r = k / 3, c = k % 3;
    key->setGeometry(partRect(QRectF(c * third, (r + 1) * u, third, u)));
  }
}

// Every digit lands on exactly one key, in a uniformly random order drawn for this keypad.
void KeyBoardView::resetKeyboardNumber() {
  static std::mt19937 random{std::random_device{}()};
  QStringList left = numberArray_;
  for (Button* key : numberButtonArray_) {
    std::uniform_int_distribution<qsizetype> pick(0, left.size() - 1);
    key->setTitle(left.takeAt(pick(random)));
  }
}

Button* KeyBoardView::button(int tag) const {
  for (Button* key : keys_)
    if (key->tag() == tag) return key;
  return nullptr;
}

Button* KeyBoardView::digitButton(const QString& digit) const {
  for (Button* key : numberButtonArray_)
    if (key->title() == digit) return key;
  return nullptr;
}

void KeyBoardView::clickAction(Button* key) {
  QLineEdit* field = keyboardTextField_;
  if (!key || !field) return;
  if (key->tag() == kConfirmTag) {
    if (field->text().isEmpty()) {
      Toast::alertWithDefaultColorMSG(textOf("lockEnterPassword"));
      return;
    }
    KeyBoardViewDelegate* d = delegate_.get();
    if (!d || !d->respondsToPassValueWithText()) return;
    QPointer<KeyBoardView> self(this);
    d->passValueWithText(field->text());
    if (self) hideKeyboard();
    return;
  }
  if (key->tag() == kCloseTag) {
    hideKeyboard();
    return;
  }
  if (field->text().size() < kMaxDigits) field->setText(field->text() + key->title());
}

void KeyBoardView::deleteButtonClick() {
  if (QLineEdit* field = keyboardTextField_; field && !field->text().isEmpty()) field->setText(field->text().chopped(1));
}

void KeyBoardView::showInViewController(ViewController*) {
  Window* window = Application::sharedApplication().keyWindow();
  if (!window) {
    LINTEL_LOGW("doorlock", "no window to show the keypad in");
    return;
  }
  if (modelView_) return;  // shown once
  auto* back = new Backdrop(window, kBackdrop);
  back->setObjectName(QStringLiteral("keyboardBackdrop"));
  modelView_ = back;
  setParent(back);
  show();
  window_ = window;
  window->installEventFilter(this);
  fitToWindow();
}

// The backdrop covers the whole window, so that nothing beside the keypad can be reached. The
// keypad's frame is taken from the window's size at each layout: the frame it was given, for the
// window it was shown in, is scaled by the window's shorter side, centred across, and keeps its
// gap to the window's foot (scaled by the window's height); in a window turned or resized since,
// it is bounded by the window, so that confirm and close are always inside it and pressable.
void KeyBoardView::fitToWindow() {
  QWidget* window = window_;
  if (!window || !modelView_) return;
  modelView_->setGeometry(window->rect());
  const QSize size = window->size();
  const double w = size.width(), h = size.height();
  const double s = std::min(w, h), l = std::max(w, h);
  if (givenScreen_.isEmpty()) {
    // The caller's frame is in an upright screen (S by L) centred on this window: in the
    // window's own coordinates it lies (w - s)/2 right and (h - l)/2 down of that.
    givenScreen_ = size;
    givenFrame_ = frame_.translated((w - s) / 2, (h - l) / 2);
  }
  const double givenW = givenScreen_.width(), givenH = givenScreen_.height();
  const double k = s / std::min(givenW, givenH);
  double width = givenFrame_.width() * k, height = givenFrame_.height() * k;
  // Never higher or wider than the window: the keys keep their shape.
  const double fit = std::min({1.0, h / std::max(height, 1.0), w / std::max(width, 1.0)});
  width *= fit;
  height *= fit;
  const double gap = std::max(0.0, givenH - givenFrame_.bottom()) * h / givenH;
  const double middle = (givenFrame_.center().x() - givenW / 2) * k;
  const double left = std::clamp(w / 2 + middle - width / 2, 0.0, w - width);
  const double top = std::clamp(h - gap - height, 0.0, h - height);
  const QRectF frame(left, top, width, height);
  if (frame.size() != frame_.size() || frame.topLeft() != frame_.topLeft()) {
    frame_ = frame;
    layoutParts();
  }
  setGeometry(pixelRect(frame_));
}

bool KeyBoardView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == window_) fitToWindow();
  if (watched == view_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move ||
                           event->type() == QEvent::Show || event->type() == QEvent::Hide))
    fitToView();
  return View::eventFilter(watched, event);
}

QRectF KeyBoardView::frameInView(QSize size, double underTheBar) {
  const double w = size.width(), h = size.height();
  const double room = h - 70 - std::max(0.0, underTheBar);
  const double keypadWidth = std::max(0.0, std::min(std::min(w, h), 6 * room / 5));
  const double keypadHeight = 5 * keypadWidth / 6;
  return QRectF((w - keypadWidth) / 2, h - keypadHeight - 70, keypadWidth, keypadHeight);
}

double KeyBoardView::underTheStatusBar(const QWidget* view) {
  auto* window = view ? qobject_cast<const Window*>(view->window()) : nullptr;
  const QWidget* bar = window ? window->statusBar() : nullptr;
  if (!bar || bar->isHidden()) return 0;
  const int top = view->mapTo(window, QPoint(0, 0)).y();
  return std::clamp(bar->geometry().bottom() + 1 - top, 0, view->height());
}

void KeyBoardView::showInView(QWidget* view) {
  if (!view) {
    LINTEL_LOGW("doorlock", "no view to show the keypad in");
    return;
  }
  if (modelView_) return;  // shown once
  // The backdrop covers the whole window, the view's bar and the window's other parts too; the
  // keypad takes its place in the view.
  auto* back = new Backdrop(view, kBackdrop);
  back->setObjectName(QStringLiteral("keyboardBackdrop"));
  modelView_ = back;
  setParent(back);
  view_ = view;
  view->installEventFilter(this);
  connect(back, &Backdrop::followed, this, &KeyBoardView::fitToView);
  // The view goes (its call ended): the keypad and its backdrop with it.
  connect(view, &QObject::destroyed, this, [this] { hideKeyboard(); });
  fitToView();
  show();
}

// Inside a view that changed its size or its place: the keypad in its place there, in the
// backdrop's (the window's) coordinates; the backdrop shows while the view does.
void KeyBoardView::fitToView() {
  QWidget* view = view_;
  auto* back = qobject_cast<Backdrop*>(modelView_.data());
  if (!view || !back) return;
  back->setVisible(view->isVisible() || !view->window()->isVisible());
  // The view may run under the window's status bar (a call's view does): the keypad lies below it.
  frame_ = frameInView(view->size(), underTheStatusBar(view)).translated(back->placeOf(view).topLeft());
  layoutParts();
  setGeometry(pixelRect(frame_));
}

// The keypad goes with its backdrop; the deletion waits for the key's touch to finish.
void KeyBoardView::hideKeyboard() {
  hide();
  if (QWidget* window = window_) window->removeEventFilter(this);
  if (QWidget* view = view_) view->removeEventFilter(this);
  window_ = nullptr;
  view_ = nullptr;
  QPointer<View> back = modelView_;
  modelView_ = nullptr;
  if (!back) return;  // never shown
  back->hide();
  back->deleteLater();
}
