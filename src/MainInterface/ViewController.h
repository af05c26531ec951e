// The login screen: the window's root for the life of the process (defaultViewController()).
// Through it the user logs in to a gateway through the maker's cloud relay with an account
// name and password, typed, picked from the saved accounts (SavedAccounts.h) or filled in from
// a login QR code (RCodeScannerViewController.h); on success the account is remembered, the
// application delegate learns how the gateway was reached, and the hub is presented over the
// screen, inside the main navigation controller, on its device tab.
//
// Controls (Qt object names as the property names): accountTextView and passwdTextField
// (QRTextView rows), accountListBtn (tag 1001, opens and closes the saved-accounts list
// "tableView"), showPasswdBtn (1003, the remember-password checkbox), loginBtn (1004),
// scanBarBtn (1005, the QR scanner), findGatewayBtn (1006, the instructions page). Tag 1002
// (the help page, presented in a navigation controller of its own) has no control.
//
// connectRemoteGatewayByName() is shared: the application delegate calls it for a push that
// names a saved account, the About tab to switch accounts. The GatewayLoginDelegate hears the
// outcome of every such login.
//
// The screen reaches the hub, the application delegate, the door-viewer model and the push
// model through LoginNeighbours, filled in by the application at start-up; an empty member is
// skipped (the saved accounts, read from user defaults, and the remember flag are then kept by
// the screen itself).
// Everything runs on the main thread; only the relay connect runs on a background queue.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MainInterface/RCodeScannerViewController.h"
#include "app/AppDelegate.h"
#include "app/ZqDefaultViewController.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/controls.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "platform/value.h"

class JNI_iOS_SDK;
class QLineEdit;
class ZqActivityIndicatorview;

// A bordered input row: a picture button at the left and a text field (light grey border,
// corner radius 10; the field white with corner radius 2). For a row h high and w wide the
// button sits at (h/4, h/4), h/2 square, and the field right of it, h/4 apart, h/2 high.
class QRTextView : public lintel::platform::View {
  Q_OBJECT
 public:
  explicit QRTextView(QWidget* parent = nullptr);
  void setImage(const QPixmap& image);
  QString text() const;
  void setText(const QString& text);
  void setPlaceHolder(const QString& placeholder);
  void setSecureTextEntry(bool secure);
  // A hint for the input method (the account field prefers digits).
  void setKeyboardType(Qt::InputMethodHints hints);
  QLineEdit* textField() const { return field_; }
  lintel::platform::Button* imageButton() const { return button_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  lintel::platform::Button* button_ = nullptr;
  QLineEdit* field_ = nullptr;
};

// Hears the outcome of every remote login made through connectRemoteGatewayByName().
class GatewayLoginDelegate {
 public:
  virtual ~GatewayLoginDelegate() = default;
  virtual void gatewayLoginSucceed(bool succeeded) { (void)succeeded; }
};

// What the login screen uses of its neighbours.
struct LoginNeighbours {
  // --- the application delegate ---
  // The saved accounts, changed in place.
  std::function<lintel::platform::Array*()> userNameAndPassArray;
  std::function<void(std::uint64_t)> setCurrentLoginMode;
  // How to reach the gateway again: address and serial (LAN) or name and password (remote);
  // a null text clears the value.
  std::function<void(const QString& ip, const QString& snid, const QString& name, const QString& pass)>
      setCurrentCredentials;
  std::function<bool()> isNowMainInterface;
  std::function<void(bool)> setIsNowMainInterface;
  std::function<void(bool)> setIsStillConnect;
  // --- the hub ---
  // The hub with its tabs installed (built once, when the screen loads).
  std::function<lintel::platform::ViewController*()> initTabBarWithViewControllers;
  std::function<void()> startHub;
  std::function<void(const QString&)> setHubUserName;
  std::function<void(int)> setHubSelectedIndex;
  std::function<void()> resetDetailTabBarViewControllerData;
  std::function<bool()> remindThePasswd;
  std::function<void(bool)> setRemindThePasswd;
  // --- door viewer and push ---
  std::function<void(const QString&)> ykDiviradLoginWithUserName;
  std::function<void(const QString& name, const QString& pass)> removeLockPush;
};

class ViewController : public ZqDefaultViewController,
                       public AppDelegateLoginScreen,
                       public lintel::platform::TableViewDataSource,
                       public lintel::platform::TableViewDelegate,
                       public IOS7AndLaterRCodeDelegate {
  Q_OBJECT
 public:
  enum Tag {
    kTagAccountList = 1001,
    kTagHelp = 1002,
    kTagRemember = 1003,
    kTagLogin = 1004,
    kTagScan = 1005,
    kTagInstructions = 1006,
  };
  static constexpr int kListHeaderHeight = 40;
  static constexpr int kListRowHeight = 44;

  // The one login screen (made on first use, a child of the application object).
  static ViewController* defaultViewController();

  // A login screen on `link` (the process's link when null); tests make their own.
  explicit ViewController(JNI_iOS_SDK* link = nullptr, QObject* parent = nullptr);
  ~ViewController() override;

  static LoginNeighbours& neighbours();
  // Fills the neighbours from the process's application delegate, door-viewer model and push
  // model, and registers the one login screen with the application delegate (LoginWiring.cpp).
  static void connectToApplication(AppDelegate& delegate);

  // --- what the application delegate uses ------------------------------------------------
  lintel::platform::ViewController* loginViewController() override { return this; }

  // --- logins -----------------------------------------------------------------------------
  // Starts a remote login through the cloud relay and returns at once; the outcome is shown
  // (toast, or the hub) and told to the delegate.
  void connectRemoteGatewayByName(const QString& name, const QString& andPasswd) override;
  void presentToTheMainViewController();
  // The screen presented over the window's root, or the root itself when none is.
  static lintel::platform::ViewController* getPresentedViewController();
  GatewayLoginDelegate* deleagte() const { return delegate_.get(); }
  void setDeleagte(GatewayLoginDelegate* d) { delegate_.set(d); }
  void setUserInteractionUnEnableWithString(const QString& text);
  void setUserInteractionEnable();
  // After a cancelled scan: nothing to do.
  void cancelScanBar() {}
  // The text of a scanned code (nullopt: none): fills the fields and saves the account.
  void iOS7GetRCodeResult(const std::optional<QString>& text) override;
  // One click handler for every button, by tag.
  void buttonClicked(int tag);
  // The login on the home network: searches for gateways; one found is connected at once (login
  // mode 0); several are offered in the "selectGatewayLogin" alert (a tap beside it dismisses it
  // with index 10000 and no choice). No control starts it.
  void scanGatewayBox();
  // The gateway choice on screen, if any.
  lintel::platform::AlertView* gatewayChoiceAlert() const { return gatewayChoice_; }
  static constexpr int kTapOutsideIndex = 10000;
  // Settings that name a gateway on the home network (its IPv4 address and the serial on its
  // label; the port is the link's, "gatewayHomeNetworkPort"): the login button then connects
  // to it there, in login mode 0, instead of logging in through the cloud relay.
  static constexpr const char* kHomeNetworkHostKey = "gatewayHomeNetworkHost";
  static constexpr const char* kHomeNetworkSerialKey = "gatewayHomeNetworkSerial";

  // --- views (null until the view has loaded) ----------------------------------------------
  QRTextView* accountTextView() const { return accountTextView_; }
  QRTextView* passwdTextField() const { return passwdTextField_; }
  lintel::platform::Button* accountListBtn() const { return accountListBtn_; }
  lintel::platform::Button* showPasswdBtn() const { return showPasswdBtn_; }
  lintel::platform::Button* loginBtn() const { return loginBtn_; }
  lintel::platform::Button* scanBarBtn() const { return scanBarBtn_; }
  lintel::platform::Button* findGatewayBtn() const { return findGatewayBtn_; }
  lintel::platform::TableView* tableView() const { return tableView_; }
  lintel::platform::ImageView* welcomeIamgeView() const { return welcomeIamgeView_; }
  QRect oldTableFrame() const { return oldTableFrame_; }
  lintel::platform::NavigationController* theMainNavicationController() const { return mainNav_; }
  bool isGoingToPortrait() const { return isGoingToPortrait_; }
  bool isLoginInProgress() const { return loginInProgress_; }
  bool remindThePasswd() const;
  // The saved accounts in use.
  lintel::platform::Array& savedAccounts();

  // --- life cycle ---------------------------------------------------------------------------
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void resetViewBoundsToAdaptToNewOrientationWithOrientation(lintel::platform::InterfaceOrientation o,
                                                             double duration) override;

  // --- the saved-accounts list --------------------------------------------------------------
  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  bool commitsEditingStyle() const override { return true; }
  void tableViewCommitEditingStyle(lintel::platform::TableView* tv, lintel::platform::EditingStyle style,
                                   lintel::platform::IndexPath ip) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  double tableViewHeightForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  QWidget* tableViewViewForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  void tableViewDidSelectRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  void layoutForOrientation(lintel::platform::InterfaceOrientation o, double duration);
  int listHeight(bool portrait, int listY) const;
  void showAccountList(bool show);
  void loginButtonTapped();
  // The login button takes touches again.
  void loginEnded();
  void handleLoginResult(const QString& name, const QString& passwd, int result);
  void saveAccountAfterLogin(const QString& name, const QString& passwd);
  void storeSavedAccounts();
  void fillFieldsFromFirstAccount();
  void updateRememberPicture();
  void hideKeyboard();
  void handleLanScan(int count, std::vector<std::string> ips, std::vector<std::string> snids);
  void connectChosenGateway(const std::string& ip, const std::string& snid);
  void lanLoginSucceeded(const std::string& ip, const std::string& snid);
  void removeTapOutside();

  JNI_iOS_SDK* link_;
  lintel::platform::WeakDelegate<GatewayLoginDelegate> delegate_;
  lintel::platform::Array ownAccounts_;
  bool ownRemember_ = true;
  bool loginInProgress_ = false;
  bool isGoingToPortrait_ = true;
  std::unique_ptr<ZqActivityIndicatorview> indicator_;
  QPointer<lintel::platform::NavigationController> mainNav_;
  QPointer<lintel::platform::ImageView> welcomeIamgeView_;
  QPointer<QRTextView> accountTextView_, passwdTextField_;
  QPointer<lintel::platform::Button> accountListBtn_, showPasswdBtn_, loginBtn_, scanBarBtn_, findGatewayBtn_;
  QPointer<lintel::platform::TableView> tableView_;
  QPointer<lintel::platform::AlertView> gatewayChoice_;
  QPointer<QObject> tapOutside_;  // the tap recogniser beside the gateway choice
  QRect oldTableFrame_;
  // Guards work posted to the main queue against the screen going away.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
