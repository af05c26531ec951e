// The About tab, the hub's fifth tab: the application's logo and name over a grouped table.
//
// Section 0, rows act by their index whatever the string table calls them:
//   0 version information: asks the gateway for its information, then shows AboutCompanyView
//     with the hub's gateway version, account name and the application's version;
//   1 application update: the toast "isTheLatestVersion" (no check is made);
//   2 help: pushes the help page;
//   3 switch gateway ("当前网关: <account>"): with more than one saved account an alert offers
//     each by name (and "取消"); choosing one logs the door viewer out and connects that
//     account through the login screen, whose outcome comes back to gatewayLoginSucceed();
//     with one or none the tip "只有一个网关呦";
//   4 push switch: on when "AppRemotePushSetted" is "YES"; turning it asks first, then runs
//     the push model's enable step (and 3 s later tips when the desktop refuses notices) or
//     its disable step; "取消" turns the switch back. A tap on the row beside the switch
//     opens the push settings (PushSetViewController).
// Section 1: log out, back to the login screen; the gateway link and the door viewer stay.
//
// The screen is the login screen's GatewayLoginDelegate. Controls carry object names:
// "aboutTableView", "headView", cells "aboutCell<section>_<row>" with "nameLabel",
// "currentGatewayLabel", "arrowImage", "pushSwitch"; the version panel "aboutCompanyView".
#pragma once

#include <QPointer>
#include <QString>
#include <functional>

#include "Common/ZqSettingAlertView.h"
#include "MainInterface/ViewController.h"
#include "app/ZqDefaultViewController.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"
#include "platform/value.h"

class AboutViewController;
class DetailTabBarViewController;

// The version panel over a dimmed window.
class AboutCompanyView : public lintel::platform::View {
  Q_OBJECT
 public:
  static AboutCompanyView* instanceAboutCompanyView();

  void showWithGatewayVersion(const QString& gatewayVersion, const QString& userName, const QString& appVersion,
                              ZqDefaultViewController* inViewController);
  void hide();
  bool isShowing() const { return showing_; }

  lintel::platform::View* backView() const { return backView_; }
  lintel::platform::Label* aboutLabel() const { return aboutLabel_; }
  lintel::platform::Label* accountLabel() const { return accountLabel_; }
  lintel::platform::Label* accountValue() const { return accountValue_; }
  lintel::platform::Label* gatewayLabel() const { return gatewayLabel_; }
  lintel::platform::Label* gatewayValue() const { return gatewayValue_; }
  lintel::platform::Label* softWareVerLabel() const { return softWareVerLabel_; }
  lintel::platform::Label* softwareVersion() const { return softwareVersion_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  AboutCompanyView();
  void layoutLines();
  void layoutInWindow();

  QPointer<lintel::platform::View> backView_;
  QPointer<ZqDefaultViewController> theViewController_;
  lintel::platform::Label* aboutLabel_ = nullptr;
  lintel::platform::Label* accountLabel_ = nullptr;
  lintel::platform::Label* accountValue_ = nullptr;
  lintel::platform::Label* gatewayLabel_ = nullptr;
  lintel::platform::Label* gatewayValue_ = nullptr;
  lintel::platform::Label* softWareVerLabel_ = nullptr;
  lintel::platform::Label* softwareVersion_ = nullptr;
  bool showing_ = false;
};

// A row: a dictionary ("name", "pic", "type" "1" arrow / "2" arrow and current account /
// "3" push switch, "currentgateway") or a plain string (log out, centred in red).
class AboutTableViewCell : public lintel::platform::TableViewCell {
  Q_OBJECT
 public:
  AboutTableViewCell(CellStyle style, const QString& reuseIdentifier);
  void setData(const lintel::platform::Value& data);
  void setViewController(AboutViewController* vc) { viewController_ = vc; }
  // The switch's action: asks before pushing on or off.
  void pushSwitch();
  void layoutSubviews() override;

  lintel::platform::Label* nameLabel() const { return nameLabel_; }
  lintel::platform::Label* currentGatewayLabel() const { return currentGatewayLabel_; }
  lintel::platform::ImageView* picture() const { return picture_; }
  lintel::platform::ImageView* arrow() const { return arrow_; }
  lintel::platform::Switch* pushSwitchControl() const { return switch_; }

 private:
  QPointer<AboutViewController> viewController_;
  lintel::platform::View* iconBack_ = nullptr;
  lintel::platform::ImageView* picture_ = nullptr;
  lintel::platform::Label* nameLabel_ = nullptr;
  lintel::platform::Label* currentGatewayLabel_ = nullptr;
  lintel::platform::ImageView* arrow_ = nullptr;
  lintel::platform::Switch* switch_ = nullptr;
  lintel::platform::Label* plainLabel_ = nullptr;
  QString type_;
};

class AboutViewController : public ZqDefaultViewController,
                            public GatewayLoginDelegate,
                            public lintel::platform::TableViewDataSource,
                            public lintel::platform::TableViewDelegate,
                            public ZqSettingAlertViewDelegate {
  Q_OBJECT
 public:
  static constexpr int kHeaderHeight = 130;
  static constexpr int kRowHeight = 50;
  // Delays of the account switch's tips and of the notice check after push was turned on.
  static constexpr lintel::platform::Millis kSwitchTipDelay{1200};
  static constexpr lintel::platform::Millis kNoticeCheckDelay{3000};
  enum Row { kRowVersion = 0, kRowUpdate = 1, kRowHelp = 2, kRowSwitchGateway = 3, kRowPush = 4 };

  // The tab of `hub` (the process's hub when null) and `login` (the process's login screen).
  explicit AboutViewController(DetailTabBarViewController* hub = nullptr, ::ViewController* login = nullptr,
                               QObject* parent = nullptr);

  // Whether the desktop shows the application's notices (true unless set otherwise).
  static void setNotificationsAllowed(std::function<bool()> allowed);
  // The application's version text (the project version unless set otherwise).
  static QString appVersion();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void resetViewBoundsToAdaptToNewOrientationWithOrientation(lintel::platform::InterfaceOrientation o,
                                                             double duration) override;
  // Rebuilds the rows.
  void loadTableData();

  // GatewayLoginDelegate: the outcome of a connect through the login screen.
  void gatewayLoginSucceed(bool succeeded) override;

  int numberOfSectionsInTableView(lintel::platform::TableView* tv) override;
  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  void tableViewDidSelectRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;

  // The settings pop-up with update, version and help (nothing on the tab opens it).
  void editButtonClidk();
  void settingAlertView(ZqSettingAlertView* view, int clickedButtonAtIndex) override;

  // The push switch's two answers (the cell asks; these act).
  void turnPushOn();
  void turnPushOff();

  bool isShowTip() const { return isShowTip_; }
  const lintel::platform::Array& dataArray() const { return dataArray_; }
  lintel::platform::TableView* aboutTableView() const { return aboutTableView_; }
  QWidget* headView() const { return headView_; }
  DetailTabBarViewController* mainInterface() const;

 private:
  void buildHeader();
  void showVersionInfo();
  void offerAccountSwitch();
  void switchToAccount(const QString& name, const QString& pass);
  void logOut();
  ::ViewController* loginScreen() const;

  QPointer<DetailTabBarViewController> hub_;
  QPointer<::ViewController> login_;
  bool isShowTip_ = false;
  bool isGoingToPortrait_ = true;
  QPointer<lintel::platform::TableView> aboutTableView_;
  QPointer<QWidget> headView_;
  lintel::platform::Array dataArray_;
};
