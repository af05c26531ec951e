/*
 * Builds a small form, a heading over a text field and two buttons, and turns a button press into
 * one change to the lock's users file followed by a return to the previous screen. Its views are
 * created once, when the view loads, and are placed again by resetViewsFrame at each appearance
 * and layout pass. Before loading, the nickname waits in userNickName_; from then on the field
 * holds the edited text, and typing never flows back into that member. The device has to be set
 * before a button is pressed, otherwise the press only goes back.
 */
#include "MainInterface/DetailViewControllers/DoorLock/UserEditingViewController.h"

#include <algorithm>

#include "MainInterface/DetailViewControllers/Device/HistoryText.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockTools.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockBarButtons.h"
#include "gateway/GatewayModels.h"
#include "platform/log.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;
using lintel::history::text;

namespace {

// Where the field's text starts, and the heading above it.
constexpr int kTextInset = 20;

// titleKey is a key looked up through text(), not the words shown. The parent owns the button, and
// the caller connects its click.
Button* whiteButton(const char* name, const char* titleKey, QWidget* parent) {
  auto* b = new Button(parent);
  b->setObjectName(name);
  b->setTitle(text(titleKey));
  b->setTitleColor(Qt::black);
  b->setBackgroundColor(Qt::white);
  return b;
}

}  // namespace

UserEditingViewController::UserEditingViewController(const QString& userID, QObject* parent)
    : ZqDefaultViewController(parent), userID_(userID) {}

UserEditingViewController::~UserEditingViewController() = default;

// The new screen has no parent, so no Qt parent deletes it until it is given one.
UserEditingViewController* UserEditingViewController::initWithUser(const QString& userID) {
  return new UserEditingViewController(userID);
}

// Works before and after loading: early on, the name is only stored and addSubviews fills the
// field from it; later, it also replaces whatever has been typed.
void UserEditingViewController::setUserNickName(const QString& name) {
  userNickName_ = name;
  if (userNickNameTextField_) userNickNameTextField_->setText(name);
}

void UserEditingViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  QWidget* v = view();
  // Without this, Qt would not paint the palette's window colour set below on a plain child
  // widget.
  v->setAutoFillBackground(true);
  QPalette p = v->palette();
  p.setColor(QPalette::Window, QColor(216, 216, 216));
  v->setPalette(p);
  setTheNavigationView();
  addSubviews();
}

void UserEditingViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  isGoingToPortrait_ = isPortrait(interfaceOrientation());
  resetViewsFrame();
}

void UserEditingViewController::viewDidAppear(bool animated) {
  ZqDefaultViewController::viewDidAppear(animated);
  // The keyboard opens at once.
  if (userNickNameTextField_) userNickNameTextField_->setFocus(Qt::OtherFocusReason);
}

void UserEditingViewController::viewDidLayoutSubviews() {
  ZqDefaultViewController::viewDidLayoutSubviews();
  resetViewsFrame();
}

void UserEditingViewController::setTheNavigationView() {
  NavigationItem* item = navigationItem();
  item->setTitle(text("editUserInfo"));
  item->setHidesBackButton(true);
  Button* back = lintel::doorlock::lockBarButton("comeBackButton", "icon_back_normal", "icon_back_pressed", "goback");
  connect(back, &Button::touchUpInside, this, [this] { comeBack(); });
  item->setLeftBarButtonItem(new BarButtonItem(back));
}

void UserEditingViewController::addSubviews() {
  QWidget* v = view();
  userNickNameLabel_ = new Label(text("userNickName"), v);
  userNickNameLabel_->setObjectName("userNickNameLabel");
  userNickNameLabel_->setFontSize(14);
  userNickNameLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  userNickNameTextField_ = new QLineEdit(v);
  userNickNameTextField_->setObjectName("userNickNameTextField");
  userNickNameTextField_->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: none; }"));
  QFont f = userNickNameTextField_->font();
  f.setPointSizeF(20);
  userNickNameTextField_->setFont(f);
  userNickNameTextField_->setTextMargins(kTextInset, 0, 0, 0);  // the empty left margin view
  userNickNameTextField_->setText(userNickName_);
  // Return only ends the editing; nothing is saved until the sure button is pressed.
  connect(userNickNameTextField_, &QLineEdit::returnPressed, this, [this] { textFieldShouldReturn(); });
  sureButton_ = whiteButton("sureButton", "sure", v);
  connect(sureButton_, &Button::touchUpInside, this, [this] { sureButtonClick(); });
  cancelButton_ = whiteButton("cancelButton", "delete", v);
  connect(cancelButton_, &Button::touchUpInside, this, [this] { cancelButtonClick(); });
}

void UserEditingViewController::resetViewsFrame() {
  // A layout pass may come before addSubviews has run. The four views are created together under
  // one parent, so testing one stands for all.
  if (!sureButton_) return;
  // The screen lies under the navigation bar (64 points).
  const int W = view()->width();
  // The heading starts where the field's text does (its margin), not on the window's edge.
  userNickNameLabel_->setGeometry(kTextInset, 0, std::max(0, W - 2 * kTextInset), 40);
  // The rows are fixed: field 40 to 90, then buttons 100 to 140 and 150 to 190. A view 320 wide
  // gives a 320 wide field and 300 wide buttons.
  userNickNameTextField_->setGeometry(0, 40, W, 50);
  sureButton_->setGeometry(10, 100, W - 20, 40);
  cancelButton_->setGeometry(10, 150, W - 20, 40);
}

bool UserEditingViewController::textFieldShouldReturn() {
  if (userNickNameTextField_) userNickNameTextField_->clearFocus();
  return true;
}

// A screen no longer on top of its stack is leaving: a second click on its buttons (a double
// click) changes nothing more and pops nothing more.
bool UserEditingViewController::isLeaving() const {
  // Without a navigation controller this is false, so a press still changes the file but pops
  // nothing.
  NavigationController* nav = navigationController();
  return nav && nav->topViewController() != this;
}

void UserEditingViewController::sureButtonClick() {
  // This check must precede the write as well as the pop, or a second click would write again and
  // take another screen off the stack.
  if (isLeaving()) return;
  textFieldShouldReturn();
  if (currentDeviceInfo_) {
    // Saved exactly as typed: no trimming, no limit, an empty text is an empty nickname.
    DoorLockTools::defaultTools().saveUserTolocalFileWithDeviceInfo(
        *currentDeviceInfo_, userID_.toStdString(), userNickNameTextField_->text().toStdString());
  }
  if (navigationController()) navigationController()->popViewControllerAnimated(true);
}

void UserEditingViewController::cancelButtonClick() {
  if (isLeaving()) return;
  textFieldShouldReturn();
  // A missing device skips both the removal and the log line. A failed removal is only logged, and
  // the screen goes back all the same.
  if (currentDeviceInfo_ &&
      !DoorLockTools::defaultTools().removeUserFromLocalFileWithDeviceInfo(*currentDeviceInfo_, userID_.toStdString()))
    LINTEL_LOGI("doorlock", "user %s of lock %u not removed (no users file or no write)", qPrintable(userID_),
                currentDeviceInfo_->uId());
  if (navigationController()) navigationController()->popViewControllerAnimated(true);
}

void UserEditingViewController::comeBack() {
  // Typed text is dropped here, as only sureButtonClick writes the field's content.
  textFieldShouldReturn();
  if (navigationController()) navigationController()->popViewControllerAnimated(true);
}
