/*
 * Asks for a new name in a small panel over a window-wide backdrop and hands the answer to a
 * delegate. showInViewController does the set-up: it records the kind, starts listening for
 * keyboard and orientation changes, and makes the panel a child of a new backdrop. The buttons,
 * the Return key and taps on the backdrop then lead to hide, which drops the listeners and the
 * delegate and deletes the backdrop with the panel in it, so an instance serves one showing.
 * keyboardHidden_ and centerBeforeKeyboard_ tie the keyboard, tap and resize handling together.
 */
#include "Common/ChangeNameView.h"

#include <QEvent>
#include <QMouseEvent>

#include "platform/log.h"
#include "platform/qt/localized_text.h"
#include "platform/queues.h"
#include "platform/strings.h"
#include "platform/ui/backdrop.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

using namespace lintel::platform;

namespace {

constexpr int kWidth = 270;
constexpr int kHeight = 172;

}  // namespace

// The new pop-up has no parent: it belongs to the caller until showInViewController puts it in a
// backdrop, and stays the caller's if that call finds no window or host.
ChangeNameView* ChangeNameView::instanceChangeNameView() { return new ChangeNameView; }

ChangeNameView::ChangeNameView() {
  setObjectName("changeNameView");
  resize(kWidth, kHeight);
  setBackgroundColor(QColor(0xFA, 0xFA, 0xFA));
  alertLabel_ = new Label(this);
  alertLabel_->setObjectName("alertLabel");
  alertLabel_->setGeometry(16, 16, kWidth - 32, 24);
  alertLabel_->setFontSize(17, true);
  alertLabel_->setAlignment(Qt::AlignCenter);
  inputNewName_ = new Label(this);
  inputNewName_->setObjectName("inputNewName");
  inputNewName_->setGeometry(16, 44, kWidth - 32, 20);
  inputNewName_->setFontSize(13);
  inputNewName_->setTextColor(QColor(0x55, 0x55, 0x5A));
  inputNewName_->setAlignment(Qt::AlignCenter);
  nameTextField_ = new QLineEdit(this);
  nameTextField_->setObjectName("nameTextField");
  nameTextField_->setGeometry(16, 74, kWidth - 32, 34);
  nameTextField_->setStyleSheet(
      "QLineEdit { border: 1px solid #C8C7CC; border-radius: 5px; background: white; padding: 0 6px;"
      " font-size: 15px; }");
  auto* line = new View(this);
  line->setBackgroundColor(QColor(0, 0, 0, 40));
  // The foot of the panel: with a height of 172 the rule is at y 127 and the two 44-high buttons
  // fill 128 to 172.
  line->setGeometry(0, kHeight - 45, kWidth, 1);
  auto* mid = new View(this);
  mid->setBackgroundColor(QColor(0, 0, 0, 40));
  mid->setGeometry(kWidth / 2, kHeight - 44, 1, 44);
  cancelBtn_ = new Button(this);
  cancelBtn_->setObjectName("cancelBtn");
  cancelBtn_->setGeometry(0, kHeight - 44, kWidth / 2, 44);
  cancelBtn_->setFontSize(17);
  sureBtn_ = new Button(this);
  sureBtn_->setObjectName("sureBtn");
  sureBtn_->setGeometry(kWidth / 2, kHeight - 44, kWidth - kWidth / 2, 44);
  sureBtn_->setFontSize(17, true);
  connect(sureBtn_, &Button::clicked, this, [this] { sureBtnClick(); });
  connect(cancelBtn_, &Button::clicked, this, [this] { cancelBtnClick(); });
  connect(nameTextField_, &QLineEdit::returnPressed, this, [this] { sureBtnClick(); });
}

int ChangeNameView::byteLimit(quint8 type) {
  switch (type) {
    case Scene:
    case Device:
    case Camera:
      return 18;
    case IRData:
      return 20;
    default:
      return -1;
  }
}

QString ChangeNameView::lengthMessageKey(quint8 type) {
  switch (type) {
    case Scene:
      return "sceneNameLen";
    case Device:
      return "deviceNameLen";
    case IRData:
      return "irDataNameLen";
    case Camera:
      return "cameraNameLen";
    default:
      return {};
  }
}

void ChangeNameView::resetContent() {
  alertLabel_->setText(text("alert"));
  alertLabel_->setAdjustsFontSizeToFitWidth(true);
  inputNewName_->setText(text("inputNewName"));
  inputNewName_->setAdjustsFontSizeToFitWidth(true);
  sureBtn_->setTitle(text("sure"));
  sureBtn_->setTitleAdjustsFontSizeToFitWidth(true);
  cancelBtn_->setTitle(text("cancel"));
  cancelBtn_->setTitleAdjustsFontSizeToFitWidth(true);
  setBorder(0.5, QColor(0xD3, 0xD3, 0xD3));
  setCornerRadius(5);
  nameTextField_->setPlaceholderText(text("inputNewName"));
  nameTextField_->setInputMethodHints(Qt::ImhNoAutoUppercase);
}

QSize ChangeNameView::screenSize(bool portrait) const {
  auto& app = Application::sharedApplication();
  return portrait ? QSize(app.mainScreenShorterSide(), app.mainScreenLongerSide())
                  : QSize(app.mainScreenLongerSide(), app.mainScreenShorterSide());
}

void ChangeNameView::showInViewController(ZqDefaultViewController* host, quint8 type) {
  Window* window = Application::sharedApplication().keyWindow();
  if (!window || !host) {
    LINTEL_LOGW("rename", "no window to show the rename pop-up in");
    return;
  }
  changeNameType_ = type;
  resetContent();
  host_ = host;
  portrait_ = isPortrait(host->interfaceOrientation());
  keyboardShow_ = ScopedObserver(kKeyboardDidShowNotification, [this](const Notification& n) {
    auto it = n.userInfo.find(kKeyboardFrameUserInfoKey);
    if (it != n.userInfo.end()) keyboardDidShow(std::any_cast<QRect>(it->second));
  });
  keyboardHide_ = ScopedObserver(kKeyboardDidHideNotification, [this](const Notification&) { keyboardHidden_ = true; });
  // The host is the sender and this the receiver, so Qt drops the connection when either is
  // destroyed; hide cuts it earlier, because the pop-up lives on while it fades.
  hostConnection_ = connect(host, &ZqDefaultViewController::currentOrientationChanged, this,
                            [this](qint64 o) { hostOrientationChanged(o, 0); });
  // A kit backdrop: it covers the whole window and follows it at every change of its size.
  auto* backdrop = new Backdrop(window, QColor(0, 0, 0, 102));
  backdrop->setObjectName("changeNameBackdrop");
  backdrop_ = backdrop;
  setParent(backdrop);
  backdrop->installEventFilter(this);
  // setParent hides a widget, so it has to be shown again after the move into the backdrop.
  QWidget::show();
  raise();
  setCenter(this, QPointF(backdrop->width() / 2.0, backdrop->height() / 2.0));
  nameTextField_->setFocus();
}

bool ChangeNameView::eventFilter(QObject* watched, QEvent* e) {
  if (watched == backdrop_ && e->type() == QEvent::Resize) {
    // The backdrop follows the window (resized, turned): the pop-up's place is its new middle,
    // also the place it goes back to when the keyboard goes.
    centerBeforeKeyboard_ = QPointF(backdrop_->width() / 2.0, backdrop_->height() / 2.0);
    if (keyboardHidden_) setCenter(this, centerBeforeKeyboard_);
  }
  if (watched == backdrop_ && e->type() == QEvent::MouseButtonRelease) {
    auto* me = static_cast<QMouseEvent*>(e);
    backdropTapped(me->position().toPoint());
  }
  return false;
}

void ChangeNameView::backdropTapped(QPoint pos) {
  // While the keyboard is up, a tap on the backdrop just puts it away; closing takes another tap,
  // outside the panel.
  if (!keyboardHidden_) {
    // The keyboard goes, and the pop-up back where it was.
    nameTextField_->clearFocus();
    keyboardHidden_ = true;
    animate(0.4, {animateCenter(this, centerBeforeKeyboard_)});
    return;
  }
  if (geometry().contains(pos)) return;
  hide();
}

void ChangeNameView::keyboardDidShow(const QRect& keyboard) {
  keyboardHidden_ = false;
  centerBeforeKeyboard_ = center(this);
  if (host_) portrait_ = isPortrait(host_->interfaceOrientation());
  double screenH = screenSize(portrait_).height();
  double kbH = keyboard.height();
  // For example, on a screen 667 high with a keyboard of 258 the keyboard's top is at 409. A
  // centred panel ends near 420, so its centre goes to 409 - 86 - 5 = 318, which leaves 5 below
  // it.
  if (geometry().bottom() + 1 > screenH - kbH) {
    double cy = screenH - kbH - height() / 2.0 - 5;
    // Little room: with a screen of 375 and a keyboard of 200 the centre would be 84 and the top
    // at -2, so the centre becomes 96 and the top stays 10 from the edge, even though the keyboard
    // then covers the foot.
    if (cy - height() / 2.0 <= 10) cy = 10 + height() / 2.0;
    animate(0.5, {animateCenter(this, QPointF(center(this).x(), cy))});
  }
}

void ChangeNameView::hostOrientationChanged(qint64 o, int attempt) {
  if (!host_ || !backdrop_) return;
  portrait_ = isPortrait(int(o));
  if (host_->interfaceOrientation() != o) {
    // The screen has not turned yet: look again shortly (a few times at most).
    if (attempt >= 5) return;
    // Looks are numbered 0 to 5, 200 ms apart, so the waiting ends after about a second. The
    // QPointer covers a pop-up deleted in between.
    QPointer<ChangeNameView> self(this);
    mainQueue().postAfter(Millis(200), [self, o, attempt] {
      if (self) self->hostOrientationChanged(o, attempt + 1);
    });
    return;
  }
  QWidget* window = backdrop_->parentWidget();
  if (!window) return;
  // The backdrop follows the window by itself; the pop-up goes to its new middle.
  const QSize s = window->size();
  centerBeforeKeyboard_ = QPointF(s.width() / 2.0, s.height() / 2.0);
  animate(Application::sharedApplication().statusBarOrientationAnimationDuration(),
          {animateCenter(this, centerBeforeKeyboard_)});
}

void ChangeNameView::showAlert(const QString& message) {
  auto* alert = new AlertView("", message, nullptr, text("sure"));
  alert->show();
}

void ChangeNameView::sureBtnClick() {
  QString name = nameTextField_->text();
  qsizetype n = name.toUtf8().size();
  if (n == 0) {
    showAlert(text("nameNotNull"));
    return;
  }
  int limit = byteLimit(changeNameType_);
  // The limit counts UTF-8 bytes, and a name exactly at it passes: six Han characters of three
  // bytes make 18 and fit a scene, seven make 21 and are refused. A limit of -1 skips the test.
  if (limit >= 0 && n > limit) {
    QString message = QString::fromStdString(localizedString(lengthMessageKey(changeNameType_).toStdString()));
    message.replace("%d", QString::number(limit));
    showAlert(message);
    return;
  }
  // The delegate is told before hide, since hide clears it.
  if (auto* d = changeNameDelegate_.get()) d->changeNameWithName(name);
  hide();
}

void ChangeNameView::hide() {
  keyboardHidden_ = true;
  keyboardShow_.reset();
  keyboardHide_.reset();
  changeNameDelegate_.set(nullptr);
  disconnect(hostConnection_);
  QPointer<View> backdrop = backdrop_;
  // Cleared at once, so a second hide during the fade stops at the test below.
  backdrop_ = nullptr;
  if (!backdrop) return;
  backdrop->removeEventFilter(this);
  setEnabled(false);  // no second confirm while it fades
  // The backdrop may be destroyed with its window during the fade, so the end step checks the
  // QPointer first.
  animate(0.4, {animateAlpha(backdrop, 0)}, [backdrop] {
    if (!backdrop) return;
    backdrop->hide();
    backdrop->setParent(nullptr);
    backdrop->deleteLater();  // the pop-up goes with it
  });
}
