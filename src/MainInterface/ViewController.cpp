/*
 * Runs the login screen: it builds and places the controls, logs in to a gateway through the cloud
 * relay or on the home network, and then brings up the main interface. Connects block, so they run
 * on a global queue with copies of their input and post the result to the main queue, where the
 * screen is checked to be still alive. Both kinds of login end in
 * presentToTheMainViewController(). The rest of the application is reached through the optional
 * hooks of neighbours(). The saved accounts fill the fields and the drop-down list, and are
 * changed in place and then stored.
 */
#include "MainInterface/ViewController.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <algorithm>

#include "Common/HelpInfoViewController.h"
#include "Common/InstructionsViewController.h"
#include "Common/Toast.h"
#include "Common/ZqActivityIndicatorview.h"
#include "MainInterface/LoginCode.h"
#include "MainInterface/SavedAccounts.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/log.h"
#include "platform/qt/composed_text.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/queues.h"
#include "platform/strings.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"

namespace ui = lintel::platform;

namespace {

constexpr char kTag[] = "login";
const QColor kTeal(15, 136, 148);
const QColor kLightGrey(0xD3, 0xD3, 0xD3);

using ui::text;

// The QPointer turns null by itself when the screen is destroyed, so defaultViewController() then
// creates a new one instead of returning a dangling pointer.
QPointer<ViewController>& defaultScreen() {
  static QPointer<ViewController> screen;
  return screen;
}

// A saved account's row: its text over the row picture, which covers the row at every width
// the list takes (also a list left open while the window is resized).
class AccountRowCell : public ui::TableViewCell {
 public:
  explicit AccountRowCell(const QString& identifier) : TableViewCell(StyleDefault, identifier) {
    ground_ = new ui::ImageView(this);
    ground_->setObjectName("cellBackImage");
    ground_->setImageNamed("cell_backImage");
    // The picture is lowered here and again at each layout, so that it stays beneath the row's
    // text.
    ground_->lower();
    setBackgroundColor(Qt::transparent);
  }
  void layoutSubviews() override {
    TableViewCell::layoutSubviews();
    // ground_ is null until the constructor has created the picture; a layout that comes before
    // that has nothing to place.
    if (!ground_) return;
    ground_->setGeometry(rect());
    ground_->lower();
  }

 private:
  ui::ImageView* ground_ = nullptr;
};

}  // namespace

// --- QRTextView ------------------------------------------------------------------------------

QRTextView::QRTextView(QWidget* parent) : View(parent) {
  setBorder(1, kLightGrey);
  setCornerRadius(10);
  button_ = new ui::Button(this);
  button_->setObjectName("imageButton");
  button_->setImageScalesToFit(true);
  field_ = new QLineEdit(this);
  field_->setObjectName("textField");
  field_->setFrame(false);
  field_->setStyleSheet("QLineEdit { background: white; border-radius: 2px; color: black; }");
}

void QRTextView::setImage(const QPixmap& image) { button_->setImage(image); }
QString QRTextView::text() const { return field_->text(); }
void QRTextView::setText(const QString& text) { field_->setText(text); }
void QRTextView::setPlaceHolder(const QString& placeholder) { field_->setPlaceholderText(placeholder); }
void QRTextView::setSecureTextEntry(bool secure) {
  field_->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}
void QRTextView::setKeyboardType(Qt::InputMethodHints hints) { field_->setInputMethodHints(hints); }

void QRTextView::resizeEvent(QResizeEvent* e) {
  View::resizeEvent(e);
  const double h = height(), w = width();
  // Everything is derived from the height. A field of 360 x 40 gets a 20 x 20 icon at (10, 10) and
  // a text box at x = 40 that is 310 wide, which leaves 10 at the right. The width is held at 0
  // when the view is narrower than 5/4 of its height.
  button_->setGeometry(QRectF(h / 4, h / 4, h / 2, h / 2).toRect());
  const double x = h / 4 + h / 2 + h / 4;
  field_->setGeometry(QRectF(x, h / 4, std::max(0.0, w - h / 2 - 3 * h / 4), h / 2).toRect());
}

// --- the screen ------------------------------------------------------------------------------

LoginNeighbours& ViewController::neighbours() {
  // One set of hooks for the whole process. A hook may be empty, so each call in this code tests
  // it first; keep to that when adding one.
  static LoginNeighbours n;
  return n;
}

ViewController* ViewController::defaultViewController() {
  auto& screen = defaultScreen();
  // Lives for the process: parented to the application, so that no window adopts (and deletes) it.
  if (!screen) screen = new ViewController(nullptr, QCoreApplication::instance());
  return screen;
}

ViewController::ViewController(JNI_iOS_SDK* link, QObject* parent)
    : ZqDefaultViewController(parent), link_(link ? link : &JNI_iOS_SDK::defaultJNI_iOS_SDK()) {
  // Without the application delegate's list the screen keeps its own, read from where it is stored.
  ownAccounts_ = ui::UserDefaults::standardUserDefaults().arrayForKey(SavedAccounts::kUserDefaultsKey);
}

ViewController::~ViewController() { *alive_ = false; }

// Returns the live list and not a copy. Whoever changes it must call storeSavedAccounts()
// afterwards, or the change is not written to the user defaults.
ui::Array& ViewController::savedAccounts() {
  if (auto& get = neighbours().userNameAndPassArray)
    if (ui::Array* list = get()) return *list;
  return ownAccounts_;
}

// The hook's answer wins over the screen's own flag, which is why setters write both.
bool ViewController::remindThePasswd() const {
  if (neighbours().remindThePasswd) return neighbours().remindThePasswd();
  return ownRemember_;
}

void ViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  // The controls have to exist before the steps below, which set the remember picture and fill the
  // text fields.
  buildControls();

  // The main navigation controller around the hub, built once; the screen keeps it.
  ui::ViewController* hub = nullptr;
  if (neighbours().initTabBarWithViewControllers) hub = neighbours().initTabBarWithViewControllers();
  // Without a hub from the hook a plain controller takes its place, so mainNav_ has a root and a
  // login still has something to present.
  if (!hub) {
    hub = new ui::ViewController(this);
    hub->setObjectName("hubPlaceholder");
  }
  mainNav_ = new ui::NavigationController(hub, this);
  mainNav_->setObjectName("theMainNavicationController");

  // Remembering is switched on at each load of the view, whatever was chosen before. Hook and own
  // flag are set together, before the picture that shows their value.
  if (neighbours().setRemindThePasswd) neighbours().setRemindThePasswd(true);
  ownRemember_ = true;
  updateRememberPicture();
  if (neighbours().setHubSelectedIndex) neighbours().setHubSelectedIndex(0);
  fillFieldsFromFirstAccount();

  setStatusBarColor(Qt::black);
  // Lets eventFilter() see taps on the bare screen, which end editing.
  view()->installEventFilter(this);
}

// Creates the controls without giving them positions; layoutForOrientation() does that. Siblings
// made later lie on top in Qt, so the welcome picture comes first and the account list last.
void ViewController::buildControls() {
  QWidget* root = view();
  welcomeIamgeView_ = new ui::ImageView(root);
  welcomeIamgeView_->setObjectName("welcomeIamgeView");
  // Drawn at the picture's own size and filled over the screen, whichever way it turns.
  welcomeIamgeView_->setImage(ui::imageNamed("bg_welcome"));
  welcomeIamgeView_->setContentMode(ui::ImageView::ScaleAspectFill);

  auto makeField = [&](const char* name, const char* icon, const char* placeholder) {
    auto* f = new QRTextView(root);
    f->setObjectName(name);
    f->setImage(ui::imageNamed(icon));
    f->setPlaceHolder(text(placeholder));
    f->setBackgroundColor(kTeal);
    return f;
  };
  accountTextView_ = makeField("accountTextView", "ic_account", "account");
  // A hint for the on-screen keyboard and no restriction: letters can still be entered.
  accountTextView_->setKeyboardType(Qt::ImhPreferNumbers);
  passwdTextField_ = makeField("passwdTextField", "ic_lock", "passwd");
  passwdTextField_->setSecureTextEntry(true);

  QPointer<ViewController> self(this);
  // The buttons made here share one handler; the tag, captured by value, tells buttonClicked()
  // which of them was pressed.
  auto makeButton = [&](const char* name, int tag) {
    auto* b = new ui::Button(root);
    b->setObjectName(name);
    b->setTag(tag);
    b->setImageScalesToFit(true);
    connect(b, &QAbstractButton::clicked, this, [self, tag] {
      if (self) self->buttonClicked(tag);
    });
    return b;
  };
  accountListBtn_ = makeButton("accountListBtn", kTagAccountList);
  accountListBtn_->setImage(ui::imageNamed("login_icon_spinner_arrow_down"));
  showPasswdBtn_ = makeButton("showPasswdBtn", kTagRemember);
  loginBtn_ = makeButton("loginBtn", kTagLogin);
  loginBtn_->setTitle(text("login"));
  loginBtn_->setTitleColor(Qt::white);
  loginBtn_->setBackgroundColor(kTeal);
  loginBtn_->setBorder(1, kLightGrey);
  loginBtn_->setCornerRadius(10);
  loginBtn_->setFontSize(18);
  scanBarBtn_ = makeButton("scanBarBtn", kTagScan);
  scanBarBtn_->setImage(ui::imageNamed("icon_qrcode_normal"));
  scanBarBtn_->setImage(ui::imageNamed("icon_qrcode_pressed"), ui::StateHighlighted);
  findGatewayBtn_ = makeButton("findGatewayBtn", kTagInstructions);
  findGatewayBtn_->setImage(ui::imageNamed("Instructions_mark"));

  tableView_ = new ui::TableView(ui::TableViewStyle::Plain, root);
  tableView_->setObjectName("tableView");
  // The row height is set before the sources: the list stays empty while it is hidden (it is
  // filled each time it is shown), so the login screen's first paint does not wait for a list
  // nobody sees.
  tableView_->setRowHeight(kListRowHeight);
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  // No frame: header and rows span the list's whole width, and a list whose rows all fit
  // shows no scroll bar beside them.
  tableView_->hide();
}

void ViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  layoutForOrientation(interfaceOrientation(), 0);
}

// Follows each new size of the view at once, with no animation (duration 0).
void ViewController::viewDidLayoutSubviews() { layoutForOrientation(interfaceOrientation(), 0); }

void ViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(ui::InterfaceOrientation o,
                                                                           double duration) {
  ZqDefaultViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, duration);
  layoutForOrientation(o, duration);
}

// Height of the account list: header plus rows, at most 40 % of the longer side, and in landscape
// also ending 10 above the lower edge. On a 600 x 1000 screen in landscape the list begins at 202,
// so the second limit is 600 - 202 - 10 = 388, tighter than the 400 of the first.
int ViewController::listHeight(bool portrait, int listY) const {
  const auto& app = ui::Application::sharedApplication();
  const int longer = app.mainScreenLongerSide();
  const int shorter = app.mainScreenShorterSide();
  // The cast is there because savedAccounts() is not const; the list is only asked for its size.
  int h = kListRowHeight * int(const_cast<ViewController*>(this)->savedAccounts().size()) + kListHeaderHeight;
  h = std::min(h, int(0.4 * longer));
  // In landscape the list must end on the screen.
  if (!portrait) h = std::min(h, std::max(kListHeaderHeight, shorter - listY - 10));
  return h;
}

// Computes a frame for each control and applies them all together, either at once or as one
// animation.
void ViewController::layoutForOrientation(ui::InterfaceOrientation o, double duration) {
  // Layout calls can arrive before buildControls() has run; there is nothing to place then.
  if (!accountTextView_) return;
  isGoingToPortrait_ = ui::isPortrait(o) || o == ui::OrientationUnknown;
  const auto& app = ui::Application::sharedApplication();
  // W is the shorter side and H the longer one in both orientations; they are not the current
  // width and height. screenW and screenH below are.
  const double W = app.mainScreenShorterSide();
  const double H = app.mainScreenLongerSide();
  std::vector<std::pair<QWidget*, QRect>> frames;
  auto place = [&](QWidget* w, QRectF r) { frames.emplace_back(w, r.toRect()); };

  // Portrait: the column of the design; landscape: the same column, centred across the longer
  // side, with its gaps measured on the shorter side so that everything stays on screen.
  const double screenW = isGoingToPortrait_ ? W : H;
  const double screenH = isGoingToPortrait_ ? H : W;
  // On a 600 x 1000 screen the column starts at 0 in portrait and at 200 in landscape, so the
  // account field's x is 120 or 320, with a width of 360 in both.
  const double left = isGoingToPortrait_ ? 0 : (H - W) / 2;
  const double accountY = isGoingToPortrait_ ? 0.375 * H : 0.27 * W;
  const double gap = isGoingToPortrait_ ? H / 48 : W / 48;
  const double qrGap = isGoingToPortrait_ ? H / 24 : W / 24;

  place(welcomeIamgeView_, QRectF(0, 0, screenW, screenH));
  place(accountTextView_, QRectF(left + 0.2 * W, accountY, 0.6 * W, 40));
  place(accountListBtn_, QRectF(left + 0.8 * W, accountY, 40, 40));
  // Each row's y builds on the row above: its top, its height of 40 and a gap. Moving the account
  // field therefore moves the rows below it too.
  const double passY = accountY + gap + 40;
  place(passwdTextField_, QRectF(left + 0.2 * W, passY, 0.6 * W, 40));
  place(showPasswdBtn_, QRectF(left + 0.8 * W, passY, 40, 40));
  const double loginY = passY + gap + 40;
  place(loginBtn_, QRectF(left + 0.2 * W, loginY, 0.6 * W, 40));
  const double qrY = loginY + qrGap + 40;
  place(scanBarBtn_, QRectF(left + 11.0 / 32 * W, qrY, 11.0 / 120 * W, 11.0 / 120 * W));
  // Mirrors the scan button: its right edge is as far from the column's right side as the scan
  // button's left edge is from the left side. With W = 600 both distances are 206.25.
  place(findGatewayBtn_, QRectF(left + W - 11.0 / 32 * W - 5.0 / 48 * W, qrY, 5.0 / 48 * W, 0.1 * W));
  // The list hangs directly under the account field, which is 40 high, and shares its left edge
  // and width. When open it lies over the controls beneath.
  const int listY = int(accountY + 40);
  // Kept as a member because the list's header takes its first width from it.
  oldTableFrame_ = QRectF(left + 0.2 * W, listY, 0.6 * W, listHeight(isGoingToPortrait_, listY)).toRect();
  place(tableView_, oldTableFrame_);

  if (duration > 0) {
    std::vector<ui::AnimationTrack> tracks;
    for (auto& [w, r] : frames) tracks.push_back(ui::animateGeometry(w, r));
    ui::animate(duration, std::move(tracks), {}, this);
  } else {
    for (auto& [w, r] : frames) w->setGeometry(r);
  }
}

// An empty list clears both fields, so that the account deleted last does not stay behind in them.
void ViewController::fillFieldsFromFirstAccount() {
  if (auto first = SavedAccounts::accountAt(savedAccounts(), 0)) {
    accountTextView_->setText(QString::fromStdString(first->name));
    passwdTextField_->setText(QString::fromStdString(first->password));
  } else {
    accountTextView_->setText(QString());
    passwdTextField_->setText(QString());
  }
}

void ViewController::updateRememberPicture() {
  if (showPasswdBtn_)
    showPasswdBtn_->setImage(ui::imageNamed(remindThePasswd() ? "icon_login_cb_checked" : "icon_login_cb_normal"));
}

void ViewController::hideKeyboard() {
  if (QWidget* focused = view()->focusWidget()) focused->clearFocus();
}

bool ViewController::eventFilter(QObject* watched, QEvent* event) {
  // A tap on the screen's ground ends editing (buttons and list rows take their own taps).
  if (isViewLoaded() && watched == view() && event->type() == QEvent::MouseButtonRelease) hideKeyboard();
  return ZqDefaultViewController::eventFilter(watched, event);
}

void ViewController::showAccountList(bool show) {
  if (!tableView_) return;
  if (show) {
    accountListBtn_->setImage(ui::imageNamed("login_icon_spinner_arrow_up"));
    // Hiding leaves the alpha at 0, so it has to be set back before the list can be seen again.
    ui::setAlpha(tableView_, 1);
    tableView_->show();
    tableView_->raise();
    // The list is filled at this point because it stays empty while hidden; this also picks up
    // accounts added since it was last open.
    tableView_->reloadData();
  } else {
    accountListBtn_->setImage(ui::imageNamed("login_icon_spinner_arrow_down"));
    QPointer<ui::TableView> table = tableView_;
    // The table is hidden only when the fade has finished. Until then isHidden() is false, so a
    // tap on the arrow during the 0.1 s asks for hiding again and does not reopen a list that is
    // about to vanish.
    ui::animate(0.1, {ui::animateAlpha(table, 0)}, [table] {
      if (table) table->hide();
    }, this);
  }
}

// Handles the taps of the screen's buttons by tag. Whatever the tag, editing ends afterwards.
void ViewController::buttonClicked(int tag) {
  switch (tag) {
    case kTagAccountList:
      showAccountList(tableView_->isHidden());
      break;
    case kTagRemember: {
      // The new value is worked out before either flag is written, since remindThePasswd() reads
      // one of them.
      const bool on = !remindThePasswd();
      ownRemember_ = on;
      if (neighbours().setRemindThePasswd) neighbours().setRemindThePasswd(on);
      updateRememberPicture();
      break;
    }
    case kTagLogin:
      loginButtonTapped();
      break;
    case kTagScan: {
      auto* scanner = new RCodeScannerViewController;
      scanner->setDelegate(this);
      presentViewController(scanner, true);
      break;
    }
    case kTagHelp: {
      auto* help = new HelpInfoViewController;
      help->setIsPresented(true);
      auto* nav = new ui::NavigationController(help);
      nav->setObjectName("helpNavigationController");
      presentViewController(nav, true);
      break;
    }
    case kTagInstructions:
      presentViewController(new InstructionsViewController, true);
      break;
    default:
      break;
  }
  hideKeyboard();
}

// --- logins ----------------------------------------------------------------------------------

void ViewController::loginButtonTapped() {
  // The flag also stops clicks that do not come from the mouse, such as one from the keyboard,
  // which the mouse attribute set below does not hold back.
  if (loginInProgress_) return;
  const QString name = accountTextView_->text();
  const QString passwd = passwdTextField_->text();
  if (name.isEmpty() || passwd.isEmpty()) {
    Toast::alertWithDefaultColorMSG(text("namePassIllegal"));
    return;
  }
  if (neighbours().startHub) neighbours().startHub();
  if (neighbours().ykDiviradLoginWithUserName) neighbours().ykDiviradLoginWithUserName(name);
  // A gateway named in the settings on the home network is reached there (login mode 0, as a
  // gateway found by the search); otherwise through the cloud relay.
  auto& settings = ui::UserDefaults::standardUserDefaults();
  const std::string homeGateway = settings.stringForKey(kHomeNetworkHostKey);
  if (!homeGateway.empty()) {
    connectChosenGateway(homeGateway, settings.stringForKey(kHomeNetworkSerialKey));
  } else {
    connectRemoteGatewayByName(name, passwd);
  }
  // The button takes no touch until the result has been handled.
  loginInProgress_ = true;
  loginBtn_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

// Unlocks the login button. Each path on which a connect's result is handled has to come through
// here, otherwise the button stays dead. Calling it with no login under way changes nothing.
void ViewController::loginEnded() {
  loginInProgress_ = false;
  if (loginBtn_) loginBtn_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

// Logs in through the cloud relay. The connect runs on a global queue so that the window keeps
// painting, and handleLoginResult() continues on the main queue.
void ViewController::connectRemoteGatewayByName(const QString& name, const QString& andPasswd) {
  setUserInteractionUnEnableWithString(text("isLoading"));
  JNI_iOS_SDK* link = link_;
  std::weak_ptr<bool> alive = alive_;
  QPointer<ViewController> self(this);
  const std::string user = name.toStdString(), pass = andPasswd.toStdString();
  // The capture copies name and password, although they came in as references, and leaves `this`
  // out: the screen may be gone while the connect still runs.
  ui::dispatchGlobal(ui::QueuePriority::High, [=] {
    const int result = link->connectRemoteZllByUserName(user, pass);
    ui::mainQueue().post([=] {
      // The weak pointer expires together with the screen. A result that arrives after that is
      // dropped.
      if (alive.expired() || !self) return;
      self->handleLoginResult(name, andPasswd, result);
    });
  });
}

// Results below 1 are failures: -2 is reported as a wrong name or password, -3 as a timeout and
// the others as a general failure. Results from 1 up open the main interface.
void ViewController::handleLoginResult(const QString& name, const QString& passwd, int result) {
  LINTEL_LOGI(kTag, "remote login of %s: %d", name.toUtf8().constData(), result);
  if (result < 1) {
    if (auto* d = deleagte()) d->gatewayLoginSucceed(false);
    setUserInteractionEnable();
    // A failed connect has ended its link itself (nothing is left half open), so nothing is
    // released here: a release would only wait on the main thread for a connect under way.
    Toast::alertWithDefaultColorMSG(text(result == -2   ? "connectFailedNameOrPassErr"
                                         : result == -3 ? "connectOutoffTime"
                                                        : "connectFailed"));
  } else {
    if (auto* d = deleagte()) d->gatewayLoginSucceed(true);
    if (neighbours().setHubUserName) neighbours().setHubUserName(name);
    // The account is saved only after a successful login and only while remembering is on, so
    // mistyped passwords do not get into the list.
    if (remindThePasswd()) saveAccountAfterLogin(name, passwd);
    // Login mode 1 is the cloud relay, 0 the home network. It is set before the main interface is
    // presented, as that step may reset the hub at once.
    if (neighbours().setCurrentLoginMode) neighbours().setCurrentLoginMode(1);
    presentToTheMainViewController();
    if (neighbours().setCurrentCredentials) neighbours().setCurrentCredentials(QString(), QString(), name, passwd);
  }
  loginEnded();
}

void ViewController::saveAccountAfterLogin(const QString& name, const QString& passwd) {
  SavedAccounts::rememberLogin(savedAccounts(), name.toStdString(), passwd.toStdString());
  storeSavedAccounts();
}

// Writes the whole list back to the user defaults; call it after any change to savedAccounts().
void ViewController::storeSavedAccounts() {
  SavedAccounts::store(savedAccounts(), ui::UserDefaults::standardUserDefaults());
}

// Gives what the key window's root controller presents, or the root itself when it presents
// nothing. It looks one level deep and returns null without a window or root.
ui::ViewController* ViewController::getPresentedViewController() {
  ui::Window* window = ui::Application::sharedApplication().keyWindow();
  if (!window || !window->rootViewController()) return nullptr;
  ui::ViewController* root = window->rootViewController();
  return root->presentedViewController() ? root->presentedViewController() : root;
}

// Brings the main interface up after a login, in one of three ways: a navigation controller is
// already presented, the main interface is flagged as current, or mainNav_ has to be presented
// now. Each way stops the busy indicator, which the callers leave running.
void ViewController::presentToTheMainViewController() {
  auto& n = neighbours();
  if (qobject_cast<ui::NavigationController*>(getPresentedViewController())) {
    // The hub is on screen already (an account switch): it reloads from the new gateway.
    if (n.resetDetailTabBarViewControllerData) n.resetDetailTabBarViewControllerData();
    setUserInteractionEnable();
    return;
  }
  if (n.isNowMainInterface && n.isNowMainInterface()) {
    if (n.setIsStillConnect) n.setIsStillConnect(true);
    if (n.resetDetailTabBarViewControllerData) n.resetDetailTabBarViewControllerData();
    setUserInteractionEnable();  // nothing else would stop the indicator, which covers the window
    return;
  }
  // Selected before presenting, so the hub appears with this tab already chosen. viewDidLoad() had
  // set index 0.
  if (n.setHubSelectedIndex) n.setHubSelectedIndex(2);
  QPointer<ViewController> self(this);
  presentViewController(mainNav_, true, [self] {
    if (!self) return;
    self->setUserInteractionEnable();
    auto& n = neighbours();
    // The flag is set once the presentation has completed; from then on a further login takes the
    // reloading branch above.
    if (n.setIsNowMainInterface) n.setIsNowMainInterface(true);
    if (n.setIsStillConnect) n.setIsStillConnect(true);
    if (n.resetDetailTabBarViewControllerData) n.resetDetailTabBarViewControllerData();
  });
}

// Shows the busy indicator with a message. Each call needs a setUserInteractionEnable() on every
// way out, failures included, because the indicator covers the window and does not stop by itself.
void ViewController::setUserInteractionUnEnableWithString(const QString& message) {
  indicator_ = ZqActivityIndicatorview::activityIndicatorview();
  indicator_->setMessage(message);
  indicator_->startAnimating();
}

void ViewController::setUserInteractionEnable() {
  // The indicator of this moment stops a second later, even when a newer one has started.
  QPointer<ZqActivityIndicatorview> current = indicator_.get();
  std::weak_ptr<bool> alive = alive_;
  // Holds the indicator and the screen weakly: if either is gone when the second is over, nothing
  // happens.
  ui::mainQueue().postAfter(ui::Millis(1000), [current, alive] {
    if (!alive.expired() && current) current->stopAnimating();
  });
}

// --- the login on the home network -----------------------------------------------------------

namespace {

// A completed tap beside the gateway choice: on the key window, or on the alert's dimmed
// ground (the alert covers the window) outside its box. It lets every touch through.
class TapOutsideRecogniser : public QObject {
 public:
  TapOutsideRecogniser(ui::AlertView* alert, QWidget* window, std::function<void()> tapped)
      : QObject(alert), alert_(alert), window_(window), tapped_(std::move(tapped)) {
    // Both are watched because the alert lies over the window, so a tap beside the box can arrive
    // at either of them.
    window->installEventFilter(this);
    alert->installEventFilter(this);
  }
  ~TapOutsideRecogniser() override {
    // The filters are removed by hand from whichever of the two still exists; the guarded pointers
    // are null for one already destroyed.
    if (window_) window_->removeEventFilter(this);
    if (alert_) alert_->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::MouseButtonRelease || !alert_ || !window_) return false;
    const QPoint pos = static_cast<QMouseEvent*>(e)->position().toPoint();
    bool beside = false;
    // Positions come in the coordinates of the widget that got the tap, so those from the window
    // are mapped to the alert first. No child at that point means the tap missed the box.
    if (watched == window_) beside = alert_->childAt(alert_->mapFrom(window_.data(), pos)) == nullptr;
    if (watched == alert_) beside = alert_->childAt(pos) == nullptr;
    // What is posted is a copy of the function, so it still runs if this object has been deleted
    // by then.
    if (beside) ui::mainQueue().post(tapped_);  // once the tap has gone where it was going
    return false;
  }

 private:
  QPointer<ui::AlertView> alert_;
  QPointer<QWidget> window_;
  std::function<void()> tapped_;
};

}  // namespace

// Searches the home network for gateways on a global queue. Addresses and serials are read in the
// same task, straight after the search, and only if it found something.
void ViewController::scanGatewayBox() {
  setUserInteractionUnEnableWithString(text("isScanGt"));
  JNI_iOS_SDK* link = link_;
  std::weak_ptr<bool> alive = alive_;
  QPointer<ViewController> self(this);
  ui::dispatchGlobal(ui::QueuePriority::High, [=] {
    const int count = link->connectLanZLL();
    std::vector<std::string> ips, snids;
    if (count > 0) {
      // A table that cannot be read becomes an empty list, which handleLanScan() recognises as too
      // short for the count.
      ips = link->getGatewayIPsByNumber(std::uint32_t(count)).value_or(std::vector<std::string>{});
      snids = link->getBoxSnidsByNmuber(std::uint32_t(count)).value_or(std::vector<std::string>{});
    }
    ui::mainQueue().post([=] {
      if (alive.expired() || !self) return;
      self->handleLanScan(count, ips, snids);
    });
  });
}

// Decides what a search leads to: a message when nothing was found, the main interface for a
// single gateway, a choice for several. Entry i of `ips` and entry i of `snids` belong to the same
// gateway.
void ViewController::handleLanScan(int count, std::vector<std::string> ips, std::vector<std::string> snids) {
  LINTEL_LOGI(kTag, "home network search: %d", count);
  if (count > 0 && (ips.size() < std::size_t(count) || snids.size() < std::size_t(count))) {
    // The search's table changed under us (a second search): treat as a failed search.
    LINTEL_LOGW(kTag, "home network search: %d found but %zu addresses", count, ips.size());
    // Any failure code but -3 would do here; -1 leads to the general "connectFailed" message
    // below.
    count = -1;
  }
  if (count < 1) {
    setUserInteractionEnable();
    Toast::alertWithDefaultColorMSG(text(count == -3 ? "connectOutoffTime" : "connectFailed"));
    return;
  }
  if (count == 1) {
    // A single gateway goes straight to the main interface, with no call of connectLANZllByIp().
    // The indicator keeps running, since presentToTheMainViewController() stops it.
    lanLoginSucceeded(ips[0], snids[0]);
    return;
  }
  setUserInteractionEnable();
  std::vector<std::function<void()>> actions;
  QStringList titles;
  QPointer<ViewController> self(this);
  for (int i = 0; i < count; ++i) {
    titles << QString::fromStdString(ips[std::size_t(i)]);
    // Address and serial are copied into the action, as the lists are gone by the time a button is
    // pressed. Titles and actions are filled in the same order, so that each button leads to its
    // own gateway.
    actions.push_back([self, ip = ips[std::size_t(i)], snid = snids[std::size_t(i)]] {
      if (!self) return;
      self->removeTapOutside();
      self->connectChosenGateway(ip, snid);
    });
  }
  removeTapOutside();
  // A choice left open by an earlier search is closed first. kTapOutsideIndex is the index used
  // here when the alert goes without a gateway having been picked.
  if (gatewayChoice_) gatewayChoice_->dismissWithClickedButtonIndex(kTapOutsideIndex, false);
  auto* alert = new ui::AlertView(text("selectGatewayLogin"), QString(), nullptr, QString(), titles);
  alert->setDelegate(new ui::AlertButtonActions(alert, std::move(actions)));
  gatewayChoice_ = alert;
  alert->show();
  // Without a key window the choice still works by its buttons; just the tap beside it is not
  // offered.
  if (ui::Window* window = ui::Application::sharedApplication().keyWindow()) {
    QPointer<ui::AlertView> shown(alert);
    tapOutside_ = new TapOutsideRecogniser(alert, window, [self, shown] {
      if (!self) return;
      self->removeTapOutside();
      if (shown) shown->dismissWithClickedButtonIndex(kTapOutsideIndex, true);
    });
  }
}

void ViewController::removeTapOutside() {
  // Deleted later rather than at once, so events already on their way to it can finish. The member
  // is cleared immediately, which makes a second call harmless.
  if (tapOutside_) tapOutside_->deleteLater();
  tapOutside_ = nullptr;
}

// Logs in to one gateway on the home network, either picked from the choice or named in the
// settings. The pattern is that of connectRemoteGatewayByName(): worker with copies, then the main
// queue.
void ViewController::connectChosenGateway(const std::string& ip, const std::string& snid) {
  setUserInteractionUnEnableWithString(text("isConnectGt"));
  JNI_iOS_SDK* link = link_;
  std::weak_ptr<bool> alive = alive_;
  QPointer<ViewController> self(this);
  ui::dispatchGlobal(ui::QueuePriority::Default, [=] {
    const int result = link->connectLANZllByIp(ip, snid);
    ui::mainQueue().post([=] {
      if (alive.expired() || !self) return;
      LINTEL_LOGI(kTag, "home network login to %s: %d", ip.c_str(), result);
      self->loginEnded();  // a login button's connect (a choice of the search takes no button)
      if (result < 1) {
        Toast::alertWithDefaultColorMSG(text(result == -3 ? "connectOutoffTime" : "connectFailed"));
        self->setUserInteractionEnable();
        return;
      }
      self->lanLoginSucceeded(ip, snid);
    });
  });
}

// Common end of the home network logins. No account is saved here, since these logins have no name
// and password.
void ViewController::lanLoginSucceeded(const std::string& ip, const std::string& snid) {
  auto& n = neighbours();
  if (n.setCurrentLoginMode) n.setCurrentLoginMode(0);
  presentToTheMainViewController();
  // The first two values describe a home gateway, the last two a relay account. The pair that does
  // not apply is passed empty, the other way round from handleLoginResult().
  if (n.setCurrentCredentials)
    n.setCurrentCredentials(QString::fromStdString(ip), QString::fromStdString(snid), QString(), QString());
}

// --- QR codes ----------------------------------------------------------------------------------

void ViewController::iOS7GetRCodeResult(const std::optional<QString>& scanned) {
  std::optional<LoginCode> code;
  if (scanned) code = parseLoginCodeText(scanned->toStdString());
  if (!code) {
    Toast::alertWithDefaultColorMSG(text("scanBad"));
    return;
  }
  // The list is written out only when addScannedAccount() reports true. The fields are filled and
  // success is announced in either case.
  if (SavedAccounts::addScannedAccount(savedAccounts(), code->name, code->password)) storeSavedAccounts();
  if (accountTextView_) {
    accountTextView_->setText(QString::fromStdString(code->name));
    passwdTextField_->setText(QString::fromStdString(code->password));
  }
  ui::mainQueue().post([] { Toast::alertWithDefaultColorMSG(text("scanSuccess")); });
}

// --- the saved-accounts list ---------------------------------------------------------------------

int ViewController::tableViewNumberOfRowsInSection(ui::TableView*, int) { return int(savedAccounts().size()); }

ui::TableViewCell* ViewController::tableViewCellForRowAtIndexPath(ui::TableView* tv, ui::IndexPath ip) {
  static const QString kCellId = "userNamePassCellID";
  ui::TableViewCell* cell = tv->dequeueReusableCellWithIdentifier(kCellId);
  if (!cell) cell = new AccountRowCell(kCellId);
  cell->resize(tv->viewport()->width(), kListRowHeight);  // the row follows any later width itself
  auto account = SavedAccounts::accountAt(savedAccounts(), std::size_t(ip.row));
  // Set for new and reused cells alike, because a reused one still carries the text of its former
  // row. An entry that cannot be read shows an empty name.
  cell->textLabel()->setText(
      ui::composedText("account", account ? QString::fromStdString(account->name) : QString()));
  return cell;
}

void ViewController::tableViewCommitEditingStyle(ui::TableView* tv, ui::EditingStyle style, ui::IndexPath ip) {
  if (style != ui::EditingStyle::Delete) return;
  ui::Array& list = savedAccounts();
  if (ip.row < 0 || std::size_t(ip.row) >= list.size()) return;
  // A copy, as the entry is erased next and removeLockPush() needs its name and password at the
  // end.
  const SavedAccounts::Account removed = *SavedAccounts::accountAt(list, std::size_t(ip.row));
  // The entry leaves the list before the table removes its row, because the table takes its row
  // count from this same list.
  list.erase(list.begin() + ip.row);
  tv->deleteRowsAtIndexPaths({ip});
  storeSavedAccounts();
  // The list's height depends on the number of accounts, so its frame is worked out again after
  // the removal.
  layoutForOrientation(interfaceOrientation(), 0);
  tv->reloadData();
  fillFieldsFromFirstAccount();
  if (neighbours().removeLockPush)
    neighbours().removeLockPush(QString::fromStdString(removed.name), QString::fromStdString(removed.password));
}

double ViewController::tableViewHeightForRowAtIndexPath(ui::TableView*, ui::IndexPath) { return kListRowHeight; }
double ViewController::tableViewHeightForHeaderInSection(ui::TableView*, int) { return kListHeaderHeight; }

QWidget* ViewController::tableViewViewForHeaderInSection(ui::TableView*, int) {
  auto* header = new ui::ImageView;
  header->setObjectName("listHeader");
  // Sized first: the picture is drawn at the header's size, not at a new widget's default.
  header->resize(oldTableFrame_.width(), kListHeaderHeight);
  header->setImageNamed("cell_backImage_header");
  // A band of colour across the list, at any width the list takes.
  header->setContentMode(ui::ImageView::ScaleToFill);
  auto* label = new ui::Label(text("pleaseSelAccount"), header);
  label->setObjectName("listHeaderLabel");
  label->setTextColor(Qt::white);
  label->setAlignment(Qt::AlignCenter);
  // The title follows the header's width, which the list sets.
  auto* fill = new QHBoxLayout(header);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(label);
  return header;
}

// Choosing an account fills the fields and closes the list; logging in remains a tap on the login
// button.
void ViewController::tableViewDidSelectRowAtIndexPath(ui::TableView* tv, ui::IndexPath ip) {
  tv->deselectRowAtIndexPath(ip, false);
  if (auto account = SavedAccounts::accountAt(savedAccounts(), std::size_t(ip.row))) {
    accountTextView_->setText(QString::fromStdString(account->name));
    passwdTextField_->setText(QString::fromStdString(account->password));
  }
  showAccountList(false);
}
