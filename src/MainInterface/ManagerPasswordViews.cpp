/*
 * Asks for the gateway's manager password in two pop-ups, one that checks it and one that replaces
 * it. Each sits on a dimmed backdrop that owns it, so deleting the faded backdrop frees both. A
 * check goes through fetchUserString, which clears the stored string, sends the request on a
 * worker queue and then looks for the answer on the main thread until it comes or the polls run
 * out. The callbacks compare the answer with the typed text; a match switches the login mode or
 * sends the new string.
 */
#include "MainInterface/ManagerPasswordViews.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMetaMethod>
#include <algorithm>
#include <any>

#include "Common/Toast.h"
#include "platform/log.h"
#include "platform/qt/localized_text.h"
#include "platform/queues.h"
#include "platform/strings.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/text_style.h"
#include "platform/ui/window.h"
#include "platform/ui/click_burst.h"

namespace ui = lintel::platform;

namespace {

constexpr char kManagerPassTag[] = "managerpass";

// The buttons' teal, a shade darker than the login screen's so that their white titles read
// (4.5:1 at least).
const QColor kButtonTeal(11, 120, 130);

using ui::text;
// The key names an entry of the text tables; it is not the words shown.
void toast(const char* key) { Toast::alertWithDefaultColorMSG(text(key)); }

// The parent owns the field. The caller must set its geometry before fitPlaceholder measures it.
QLineEdit* makeField(QWidget* parent, const char* name) {
  auto* f = new QLineEdit(parent);
  f->setObjectName(name);
  f->setEchoMode(QLineEdit::Password);
  // The text colours through the palette: a "color" in the style sheet would also give the
  // placeholder its half-transparent shade, which does not read on white.
  QPalette palette = f->palette();
  palette.setColor(QPalette::Text, Qt::black);
  palette.setColor(QPalette::PlaceholderText, ui::kSecondaryTextColor);
  f->setPalette(palette);
  f->setStyleSheet("QLineEdit { background: white; border: 1px solid #C8C8C8; border-radius: 4px; }");
  return f;
}

// The field's font, down to the kit's least size, so that its placeholder (a text of the tables)
// reads whole in the field's width.
void fitPlaceholder(QLineEdit* field) {
  QFont f = field->font();
  const int room = field->width() - 12;  // the border and the field's own margins
  int px = 14;
  // Stops at the first size that fits. When none above the least size does, the loop ends with px
  // at that least size, which is then used without being measured.
  for (; px > ui::kLeastFontSize; --px) {
    f.setPixelSize(px);
    if (QFontMetrics(f).horizontalAdvance(field->placeholderText()) <= room) break;
  }
  f.setPixelSize(px);
  field->setFont(f);
}

// The constructors pass an empty title and resetContent fills it in; the shrinking font lets a
// long title fit the fixed width.
ui::Button* makeButton(QWidget* parent, const char* name, const QString& title) {
  auto* b = new ui::Button(parent);
  b->setObjectName(name);
  b->setTitle(title);
  b->setTitleColor(Qt::white);
  b->setBackgroundColor(kButtonTeal);
  b->setCornerRadius(5);
  b->setTitleAdjustsFontSizeToFitWidth(true);
  return b;
}

ui::Label* makeLabel(QWidget* parent, const char* name, const QString& title, double size) {
  auto* l = new ui::Label(title, parent);
  l->setObjectName(name);
  l->setTextColor(Qt::black);
  l->setFontSize(size);
  l->setAdjustsFontSizeToFitWidth(true);
  return l;
}

// Calls the screen's reload operation when it declares one.
void invokeReload(QObject* screen, const char* method) {
  // Callers hold the screen in a QPointer, so a screen deleted while the gateway was answering
  // arrives here as null.
  if (!screen) return;
  const QMetaObject* meta = screen->metaObject();
  // indexOfMethod needs the full signature with its brackets, while invokeMethod below takes the
  // bare name.
  const QByteArray signature = QByteArray(method) + "()";
  if (meta->indexOfMethod(signature.constData()) < 0) {
    LINTEL_LOGD(kManagerPassTag, "%s has no %s", meta->className(), method);
    return;
  }
  // A direct call runs in the caller's thread and is finished on return, so this function must be
  // called on the main thread.
  QMetaObject::invokeMethod(screen, method, Qt::DirectConnection);
}

}  // namespace

// One set of hooks for the whole process, filled by ViewController::connectToApplication. A hook
// may be empty, so callers test it before the call.
ManagerPasswordNeighbours& ManagerPasswordNeighbours::shared() {
  static ManagerPasswordNeighbours n;
  return n;
}

// --- shared pop-up behaviour ---------------------------------------------------------------------

ManagerPasswordPopup::ManagerPasswordPopup(QWidget* parent) : View(parent) {
  setBackgroundColor(Qt::white);
  setCornerRadius(8);
}

// Runs when the backdrop is deleted, since showOver makes the pop-up its child.
ManagerPasswordPopup::~ManagerPasswordPopup() { *alive_ = false; }

// Puts the pop-up on the key window. The type is kept for the end of the check, where it picks the
// screen's reload method.
void ManagerPasswordPopup::showOver(ZqDefaultViewController* screen, std::uint64_t type, QLineEdit* focus) {
  theViewController_ = screen;
  theInputPasswdType_ = type;
  isPortrait_ = screen ? ui::isPortrait(screen->interfaceOrientation()) : true;
  ui::Window* window = ui::Application::sharedApplication().keyWindow();

  modelView_ = new ui::View;
  modelView_->setObjectName("managerPasswdBackdrop");
  modelView_->setBackgroundColor(QColor(0, 0, 0, 102));
  // From here the backdrop owns the pop-up. Qt hides a widget whose parent changes, hence the
  // explicit show further down; it appears once the backdrop itself is shown.
  setParent(modelView_);
  QPointer<ManagerPasswordPopup> self(this);
  connect(modelView_, &ui::View::tapped, this, [self] {
    if (self) self->tapGesture();
  });
  QWidget::show();

  // The observers hold a QPointer, so a notice that arrives after the pop-up is gone does nothing.
  keyboardShow_ = ui::ScopedObserver(ui::kKeyboardDidShowNotification, [self](const ui::Notification& n) {
    if (!self) return;
    auto it = n.userInfo.find(ui::kKeyboardFrameUserInfoKey);
    if (it == n.userInfo.end()) return;
    if (const QRect* frame = std::any_cast<QRect>(&it->second)) self->keyboardDidShowWithFrame(*frame);
  });
  keyboardHide_ = ui::ScopedObserver(ui::kKeyboardDidHideNotification, [self](const ui::Notification&) {
    if (self) self->theKeyboardDidHide();
  });

  if (window) {
    window->addSubview(modelView_);
    // Lets eventFilter see the window's resizes; hide takes the filter off again.
    window->installEventFilter(this);
  }
  // The backdrop takes its size from its parent, so this has to follow addSubview.
  layoutOnWindow();
  modelView_->show();
  modelView_->raise();
  if (focus) focus->setFocus();
  // The rest of the burst that opened it reaches nothing (neither its backdrop nor its keys).
  lintel::platform::endClickBurst();
}

// In a 320 by 480 window the backdrop covers it all and the pop-up's centre becomes (160, 240),
// which is also kept as the place to return to when the keyboard goes.
void ManagerPasswordPopup::layoutOnWindow() {
  if (!modelView_) return;
  QWidget* window = modelView_->parentWidget();
  if (window) modelView_->setGeometry(window->rect());
  ui::setCenter(this, QPointF(modelView_->width() / 2.0, modelView_->height() / 2.0));
  oldCenter_ = ui::center(this);
}

bool ManagerPasswordPopup::eventFilter(QObject* watched, QEvent* event) {
  if (modelView_ && watched == modelView_->parentWidget() && event->type() == QEvent::Resize) {
    // A rotation: the backdrop follows the window and the pop-up stays in its middle.
    isPortrait_ = ui::isPortrait(ui::Application::sharedApplication().statusBarOrientation());
    layoutOnWindow();
  }
  return View::eventFilter(watched, event);
}

// Lifts the pop-up only when the keyboard would cover its lower edge. With the keyboard's top at
// 400, a pop-up 170 high at y 250 ends at 420, so its top moves to 400 - 5 - 170 = 225 and its
// centre to 310.
void ManagerPasswordPopup::keyboardDidShowWithFrame(const QRect& frame) {
  isKeyboardHide_ = false;
  oldCenter_ = ui::center(this);
  const double bottom = y() + height();
  if (bottom <= frame.top()) return;
  double top = frame.top() - 5 - height();
  // A tall pop-up over a high keyboard keeps its top at 10 or lower: with the keyboard at 150 and
  // a height of 170 the sum gives -25, which becomes 10.
  top = std::max(top, 10.0);
  ui::animate(0.5, {ui::animateCenter(this, QPointF(oldCenter_.x(), top + height() / 2.0))}, {}, this);
}

void ManagerPasswordPopup::theKeyboardDidHide() { isKeyboardHide_ = true; }

void ManagerPasswordPopup::endEditing() {
  if (QWidget* f = focusWidget()) f->clearFocus();
}

// With the keyboard up, a tap outside only puts it away and brings the pop-up back to its centre;
// the next tap closes the pop-up.
void ManagerPasswordPopup::tapGesture() {
  if (hiding_) return;
  if (!isKeyboardHide_) {
    endEditing();
    isKeyboardHide_ = true;
    ui::animate(0.4, {ui::animateCenter(this, oldCenter_)}, {}, this);
    return;
  }
  hide();
}

// Closes the pop-up for good: hiding_ stays set, so a second call or a tap during the fade does
// nothing, and the next showing needs a new object.
void ManagerPasswordPopup::hide() {
  if (hiding_) return;
  hiding_ = true;
  isKeyboardHide_ = true;
  // Empty observers replace the keyboard ones, so that no keyboard notice moves the pop-up while
  // it fades.
  keyboardShow_ = ui::ScopedObserver();
  keyboardHide_ = ui::ScopedObserver();
  if (modelView_ && modelView_->parentWidget()) modelView_->parentWidget()->removeEventFilter(this);
  endEditing();
  QPointer<ui::View> backdrop = modelView_;
  // Deleting the backdrop deletes the pop-up with it. deleteLater puts that off to the event loop,
  // so the pop-up is not destroyed inside the end of its own animation.
  ui::animate(0.4, {ui::animateAlpha(this, 0)}, [backdrop] {
    if (backdrop) backdrop->deleteLater();
  });
}

// Call on the main thread. `decide` runs there too, exactly once: with the string, or with nullopt
// when the request was not sent or no answer came in time.
void ManagerPasswordPopup::fetchUserString(int polls, std::function<void(std::optional<QString>)> decide) {
  auto& n = ManagerPasswordNeighbours::shared();
  // Must come before the request: any value found later is then an answer that came after this
  // point, not one left from an earlier check.
  if (n.clearUseString) n.clearUseString();
  auto getter = n.getUserString;
  // The answer is looked for on the main thread only, where the hub stores it.
  auto look = std::make_shared<std::function<void(int)>>();
  // The function holds itself only weakly, as a strong reference would form a cycle and never be
  // freed. The posted task carries the strong one, so the function goes with its last look.
  std::weak_ptr<std::function<void(int)>> weakLook = look;
  *look = [decide, weakLook](int left) {
    auto& n = ManagerPasswordNeighbours::shared();
    std::optional<QString> value = n.useString ? n.useString() : std::nullopt;
    // An empty but present string counts as an answer; only nullopt leads to another look.
    if (value || left <= 0) {
      decide(value);
      return;
    }
    auto self = weakLook.lock();
    ui::mainQueue().postAfter(kPollInterval, [self, left] { (*self)(left - 1); });
  };
  ui::dispatchGlobal(ui::QueuePriority::Default, [getter, look, polls, decide] {
    // Runs off the main thread so that sending does not hold up the screen. A missing hook gives
    // -1 and ends as a request that was not sent.
    const int sent = getter ? getter() : -1;
    ui::mainQueue().post([look, polls, sent, decide] {
      if (sent <= 0) {
        LINTEL_LOGW(kManagerPassTag, "user string request not sent (%d)", sent);
        decide(std::nullopt);
        return;
      }
      // The first look comes one interval after the send. With polls at 3 the looks run with 2, 1
      // and 0 left, and the one at 0 decides whatever it finds.
      ui::mainQueue().postAfter(kPollInterval, [look, polls] { (*look)(polls - 1); });
    });
  });
}

// --- the prompt ----------------------------------------------------------------------------------

InputManagerPasswdView::InputManagerPasswdView() {
  setObjectName("InputManagerPasswdView");
  resize(270, 170);
  alertLabel_ = makeLabel(this, "alertLabel", QString(), 17);
  alertLabel_->setAlignment(Qt::AlignCenter);
  alertLabel_->setGeometry(15, 12, 240, 30);
  textField_ = makeField(this, "textField");
  textField_->setGeometry(15, 54, 240, 36);
  sureBtn_ = makeButton(this, "sureBtn", QString());
  // Three buttons of 72 with gaps of 12 start at 15, 99 and 183; the last ends at 255, leaving the
  // same margin of 15 on the right.
  sureBtn_->setGeometry(15, 106, 72, 40);
  changePassBtn_ = makeButton(this, "changePassBtn", QString());
  changePassBtn_->setGeometry(99, 106, 72, 40);
  cancelBtn_ = makeButton(this, "cancelBtn", QString());
  cancelBtn_->setGeometry(183, 106, 72, 40);
  QPointer<InputManagerPasswdView> self(this);
  connect(sureBtn_, &QAbstractButton::clicked, this, [self] {
    if (self) self->sureBtn();
  });
  connect(cancelBtn_, &QAbstractButton::clicked, this, [self] {
    if (self) self->cancelBtn();
  });
  connect(changePassBtn_, &QAbstractButton::clicked, this, [self] {
    if (self) self->changePasswd();
  });
}

// The new view has no parent until showOver gives it to a backdrop; a caller that does not show it
// must delete it.
InputManagerPasswdView* InputManagerPasswdView::instanceInputManagerPasswdView() { return new InputManagerPasswdView; }

// Sets the texts at each showing, placeholder before fitPlaceholder, which measures it.
void InputManagerPasswdView::resetContent() {
  alertLabel_->setText(text("inputAdminPass"));
  textField_->setPlaceholderText(text("inputAdminPass"));
  fitPlaceholder(textField_);
  sureBtn_->setTitle(text("sure"));
  cancelBtn_->setTitle(text("cancel"));
  changePassBtn_->setTitle(text("changePass"));
}

void InputManagerPasswdView::showInViewController(ZqDefaultViewController* screen, std::uint64_t type) {
  resetContent();
  showOver(screen, type, textField_);
}

void InputManagerPasswdView::sureBtn() {
  const QString typed = textField_->text();
  if (typed.isEmpty()) {
    toast("inputAdminPass");
    return;
  }
  // The pop-up closes before the answer is known, so the callback works from copies of the text,
  // screen and type and does not touch the pop-up.
  hide();
  QPointer<ZqDefaultViewController> screen = theViewController_;
  const std::uint64_t type = theInputPasswdType_;
  fetchUserString(kPromptPolls, [typed, screen, type](std::optional<QString> stored) {
    if (!stored) {
      toast("getUserStrFail");
      return;
    }
    if (*stored != typed) {
      toast("passWrong");
      return;
    }
    auto& n = ManagerPasswordNeighbours::shared();
    // The mode is set before the reload, which runs at once and so already finds manager mode 1.
    if (n.setTheCurrentLoginMode) n.setTheCurrentLoginMode(1);
    toast("passCorrect");
    static const char* const kReloads[] = {"reloadGroupManagerType", "reloadSceneManagerType",
                                           "reloadDeviceManagerType", "reloadMonitorManagerType"};
    // The type is the index into the table, so 2 calls reloadDeviceManagerType; the test keeps
    // other values from reading past its end.
    if (type < 4) invokeReload(screen, kReloads[type]);
  });
}

void InputManagerPasswdView::cancelBtn() { hide(); }

// The screen and type pass on to the change dialog, so that it can reload the same screen.
void InputManagerPasswdView::changePasswd() {
  auto* change = ChangeManagerPasswordView::instanceChangeManagerPasswordView();
  change->showInViewController(theViewController_, theInputPasswdType_);
  hide();
}

// --- the change dialog -----------------------------------------------------------------------------

ChangeManagerPasswordView::ChangeManagerPasswordView() {
  setObjectName("ChangeManagerPasswordView");
  resize(290, 262);
  alertLabel_ = makeLabel(this, "alertLabel", QString(), 17);
  alertLabel_->setAlignment(Qt::AlignCenter);
  alertLabel_->setGeometry(15, 12, 260, 30);
  int y = 54;
  // Places one label and field and moves y down by 46. The rows stand at 54, 100 and 146, which
  // leaves y at 192 and the buttons at 202.
  auto row = [&](ui::Label*& label, const char* labelName, QLineEdit*& field, const char* fieldName) {
    label = makeLabel(this, labelName, QString(), 14);
    label->setGeometry(15, y, 80, 36);
    field = makeField(this, fieldName);
    field->setGeometry(100, y, 175, 36);
    y += 46;
  };
  row(currentLabel_, "currentLabel", currentPasswdText_, "currentPasswdText");
  row(aNewLabel_, "aNewLabel", aNewPasswdText_, "aNewPasswdText");
  row(insureLabel_, "insureLabel", insurePasswdText_, "insurePasswdText");
  sureBtn_ = makeButton(this, "sureBtn", QString());
  sureBtn_->setGeometry(15, y + 10, 120, 40);
  cancelBtn_ = makeButton(this, "cancelBtn", QString());
  cancelBtn_->setGeometry(155, y + 10, 120, 40);
  QPointer<ChangeManagerPasswordView> self(this);
  connect(sureBtn_, &QAbstractButton::clicked, this, [self] {
    if (self) self->sureBtn();
  });
  connect(cancelBtn_, &QAbstractButton::clicked, this, [self] {
    if (self) self->cancelBtn();
  });
}

ChangeManagerPasswordView* ChangeManagerPasswordView::instanceChangeManagerPasswordView() {
  return new ChangeManagerPasswordView;
}

void ChangeManagerPasswordView::resetContent() {
  alertLabel_->setText(text("changePass"));
  currentLabel_->setText(text("currentPass"));
  aNewLabel_->setText(text("newPass"));
  insureLabel_->setText(text("insurePass"));
  sureBtn_->setTitle(text("sure"));
  cancelBtn_->setTitle(text("cancel"));
  currentPasswdText_->setPlaceholderText(text("inputAdminPass"));
  aNewPasswdText_->setPlaceholderText(text("inputNewPass"));
  insurePasswdText_->setPlaceholderText(text("inputPassAgain"));
  for (QLineEdit* field : {currentPasswdText_, aNewPasswdText_, insurePasswdText_}) fitPlaceholder(field);
}

void ChangeManagerPasswordView::showInViewController(ZqDefaultViewController* screen, std::uint64_t type) {
  resetContent();
  showOver(screen, type, currentPasswdText_);
}

void ChangeManagerPasswordView::sureBtn() {
  // One check at a time: a second press while the gateway is answering would clear the string the
  // first is waiting for.
  if (checking_) return;
  endEditing();
  isKeyboardHide_ = true;
  ui::animate(0.4, {ui::animateCenter(this, oldCenter_)}, {}, this);
  const QString current = currentPasswdText_->text();
  const QString fresh = aNewPasswdText_->text();
  // The input is checked before anything is sent; each failure leaves the dialog open with its
  // texts.
  if (current.toUtf8().isEmpty()) {
    toast("inputAdminPass");
    return;
  }
  if (fresh.toUtf8().isEmpty()) {
    toast("passNull");
    return;
  }
  if (fresh != insurePasswdText_->text()) {
    toast("passNotMatch");
    return;
  }
  checking_ = true;
  QPointer<ChangeManagerPasswordView> self(this);
  fetchUserString(kChangePolls, [self, current, fresh](std::optional<QString> stored) {
    // If the dialog was closed and deleted during the wait, the answer is dropped and no new
    // password is sent.
    if (!self) return;
    // Cleared before the tests below, so that after a failed fetch or a wrong password the user
    // can try again.
    self->checking_ = false;
    if (!stored) {
      toast("getUserStrFail");
      return;
    }
    if (*stored != current) {
      toast("passWrong");
      return;
    }
    QPointer<ZqDefaultViewController> screen = self->theViewController_;
    const std::uint64_t type = self->theInputPasswdType_;
    auto setter = ManagerPasswordNeighbours::shared().setUserString;
    const std::string bytes = fresh.toStdString();
    // The task holds copies and no pointer to the dialog, which starts to close below without
    // waiting for the result.
    ui::dispatchGlobal(ui::QueuePriority::Default, [setter, bytes, screen, type] {
      const int result = setter ? setter(bytes) : -1;
      ui::mainQueue().post([result, screen, type] {
        // Only a positive result counts as success; a missing hook gives -1 and shows the failure
        // text.
        toast(result > 0 ? "changeSuccess" : "changeFail");
        static const char* const kReloads[] = {"reloadGroupManagerType", "reloadSceneManagerType",
                                               "reloadDeviceManagerType"};
        if (type < 3) invokeReload(screen, kReloads[type]);
      });
    });
    self->hide();
  });
}

void ChangeManagerPasswordView::cancelBtn() { hide(); }
