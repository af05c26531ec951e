/*
 * Drives the About screen, from the table rows to the actions behind them. loadTableData()
 * describes each row as data, AboutTableViewCell shows or hides its controls by the row's type,
 * and a tap is dispatched by section and row index, so the order of the data and the Row enum must
 * agree. Version details appear in one reused panel, which is moved into a fresh backing each time
 * it is shown. An account switch sets isShowTip_, hands the connect to the login screen and
 * finishes in gatewayLoginSucceed(). Work that outlasts a call (alerts, delays, the worker, fades)
 * holds QPointers and checks them before use.
 */
#include "MainInterface/AboutViewController.h"

#include <algorithm>
#include <utility>

#include <QEvent>
#include <QFontMetrics>
#include <QPainterPath>
#include <QRegion>

#include "Common/HelpHtmlViewController.h"
#include "Common/HelpInfoViewController.h"
#include "Common/MessageTips.h"
#include "Common/RKAlertView.h"
#include "Common/Toast.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Sensor/Screens/PushSetViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "MainInterface/DetailViewControllers/Sensor/ZqNudgerModel.h"
#include "app/AppDelegate.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/log.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"
#include "platform/ui/click_burst.h"

using namespace lintel::platform;

namespace {

constexpr const char* kTag = "about";
const QColor kIconBlue(10, 80, 161);
const QColor kDarkGrey(64, 64, 64);
const QColor kBorderGrey(211, 211, 211);
// The gap a row keeps between its last text and its arrow.
constexpr int kArrowGap = 8;

// A key's text, empty when the table lacks it.
QString textOrEmpty(const char* key) {
  // A lookup that hands back the key itself counts as a miss, so the row shows a blank name rather
  // than the raw key.
  const std::string value = localizedString(key);
  return value == key ? QString() : QString::fromStdString(value);
}
QString str(const Value& v) { return QString::fromStdString(v.toString()); }

// One hook for the whole process, built on first use. While it is empty, turnPushOn() shows no tip
// about refused notices.
std::function<bool()>& notificationsAllowedHook() {
  static std::function<bool()> hook;
  return hook;
}

}  // namespace

// --- the version panel ------------------------------------------------------------------------------

AboutCompanyView* AboutCompanyView::instanceAboutCompanyView() {
  // A shown panel is a child of its backing and can be destroyed along with it. The QPointer then
  // turns null and the next call builds a new panel instead of returning a dead one.
  static QPointer<AboutCompanyView> view;
  if (!view) view = new AboutCompanyView;
  return view;
}

// The frames set here fix each line's y and height for good; layoutLines() later replaces only the
// x and the width of the three title and value pairs.
AboutCompanyView::AboutCompanyView() {
  setObjectName("aboutCompanyView");
  resize(270, 170);
  setBackgroundColor(Qt::white);
  auto label = [this](const char* name, QRect frame, Qt::Alignment align) {
    auto* l = new Label(this);
    l->setObjectName(name);
    l->setGeometry(frame);
    l->setAlignment(align | Qt::AlignVCenter);
    l->setTextColor(Qt::black);
    l->setFontSize(16);
    return l;
  };
  aboutLabel_ = label("aboutLabel", QRect(0, 10, 270, 30), Qt::AlignHCenter);
  aboutLabel_->setFontSize(18, true);
  accountLabel_ = label("accountLabel", QRect(10, 55, 110, 25), Qt::AlignRight);
  accountValue_ = label("accountValue", QRect(125, 55, 135, 25), Qt::AlignLeft);
  gatewayLabel_ = label("gatewayLabel", QRect(10, 90, 110, 25), Qt::AlignRight);
  gatewayValue_ = label("gatewayValue", QRect(125, 90, 135, 25), Qt::AlignLeft);
  softWareVerLabel_ = label("softWareVerLabel", QRect(10, 125, 110, 25), Qt::AlignRight);
  softwareVersion_ = label("softwareVersion", QRect(125, 125, 135, 25), Qt::AlignLeft);
  // Only the titles may shrink to fit. layoutLines() relies on this when a wide value leaves a
  // title less room than its text needs.
  for (Label* l : {accountLabel_, gatewayLabel_, softWareVerLabel_}) l->setAdjustsFontSizeToFitWidth(true);
}

void AboutCompanyView::showWithGatewayVersion(const QString& gatewayVersion, const QString& userName,
                                              const QString& appVersion, ZqDefaultViewController* inViewController) {
  // The window is looked up first, so without one the call returns with the texts, the backing and
  // showing_ as they were.
  Window* window = Application::sharedApplication().keyWindow();
  if (!window) {
    LINTEL_LOGW(kTag, "no window for the version panel");
    return;
  }
  aboutLabel_->setText(text("versionInfo"));
  accountLabel_->setText(QStringLiteral("%1:").arg(text("userAccount")));
  accountValue_->setText(userName);
  gatewayLabel_->setText(QStringLiteral("%1:").arg(text("gateWayVersion")));
  gatewayValue_->setText(gatewayVersion);
  softWareVerLabel_->setText(QStringLiteral("%1:").arg(text("appVersion")));
  softwareVersion_->setText(appVersion);
  layoutLines();
  theViewController_ = inViewController;

  // A backing still up from an earlier show is deleted only when control returns to the event
  // loop. By then setParent() below has moved the panel to the new backing, so the panel is not
  // deleted with the old one.
  if (backView_) backView_->deleteLater();
  backView_ = new View;
  backView_->setObjectName("aboutCompanyBackView");
  // Alpha 102 of 255 is 0.4.
  backView_->setBackgroundColor(QColor(0, 0, 0, 102));
  QPointer<AboutCompanyView> self(this);
  connect(backView_, &View::tapped, this, [self](QPoint) {
    if (self) self->hide();
  });
  // The backing is the context object, so this connection ends with it. The panel outlives many
  // backings, and with itself as context it would gain one more connection at each show.
  connect(this, &View::tapped, backView_, [self](QPoint) {
    if (self) self->hide();
  });
  window->addSubview(backView_);
  // Changing a QWidget's parent hides it, which is why the panel needs its own QWidget::show()
  // below.
  setParent(backView_);
  // The panel watches the window for resizes until hide() removes the filter. Installing it again
  // on the same window does not make it run twice.
  window->installEventFilter(this);
  setBorder(0.5, kBorderGrey);
  setCornerRadius(5);
  // hide() leaves the panel at alpha 0.05, so the reused panel has to be made opaque again.
  setAlpha(this, 1);
  setAlpha(backView_, 1);
  // Runs after the backing has joined the window, because layoutInWindow() returns early while the
  // backing has no parent.
  layoutInWindow();
  backView_->show();
  QWidget::show();
  // Arms hide(), and tells a fade still running from an earlier hide() to leave the panel alone
  // when it ends.
  showing_ = true;
  // The rest of the burst that opened it reaches nothing (a touch on it closes it).
  lintel::platform::endClickBurst();
}

void AboutCompanyView::layoutLines() {
  // The titles take a column as wide as the widest of them (at least its first 110 points),
  // right-aligned before their values; the values keep the room their widest needs. A title
  // shrinks only where the panel has no more room for it.
  const std::pair<Label*, Label*> lines[] = {
      {accountLabel_, accountValue_}, {gatewayLabel_, gatewayValue_}, {softWareVerLabel_, softwareVersion_}};
  constexpr int kLeft = 10, kGap = 5, kMinTitle = 110;
  // The panel is 270 wide, so inner is 250.
  const int inner = width() - 2 * kLeft;
  int titles = 0, values = 0;
  for (const auto& [title, value] : lines) {
    titles = std::max(titles, QFontMetrics(title->font()).horizontalAdvance(title->text()) + 1);
    values = std::max(values, QFontMetrics(value->font()).horizontalAdvance(value->text()) + 1);
  }
  // With titles 130 and values 100 wide, the limit is 250 - 5 - 100 = 145 and the column is 130.
  // With values 180 wide, the limit would be 65, so it is raised to 110 and the titles get 110.
  // That inner max also keeps the upper bound from falling below the lower one, which std::clamp
  // requires.
  const int column = std::clamp(titles, kMinTitle, std::max(kMinTitle, inner - kGap - values));
  for (const auto& [title, value] : lines) {
    title->setGeometry(kLeft, title->y(), column, title->height());
    // For a column of 130 the value starts at 145 and is 115 wide, ending at 260, which leaves the
    // same margin of 10 as on the left.
    value->setGeometry(kLeft + column + kGap, value->y(), inner - column - kGap, value->height());
  }
}

void AboutCompanyView::layoutInWindow() {
  if (!backView_ || !backView_->parentWidget()) return;
  backView_->setGeometry(backView_->parentWidget()->rect());
  // The centre is in the backing's coordinates, as the panel is its child. In a 400 x 800 window
  // it is (200, 400), which puts the 270 x 170 panel's corner at (65, 315).
  setCenter(this, QPointF(backView_->width() / 2.0, backView_->height() / 2.0));
}

bool AboutCompanyView::eventFilter(QObject* watched, QEvent* e) {
  // The window's new size after a rotation.
  if (e->type() == QEvent::Resize && backView_ && watched == backView_->parentWidget()) layoutInWindow();
  // The filter only watches; returning false lets the window handle the event as usual.
  return false;
}

void AboutCompanyView::hide() {
  // A second tap during the fade ends here, so only one fade and one clean-up run for each show.
  if (!showing_) return;
  showing_ = false;
  // The window is reached through the backing's parent, so the filter has to come off before
  // backView_ is cleared.
  if (QWidget* w = backView_ ? backView_->parentWidget() : nullptr) w->removeEventFilter(this);
  // The fade keeps its own pointer to this backing. With backView_ empty, a show during the fade
  // makes a new backing and does not touch the one fading out.
  QPointer<View> layer = backView_;
  backView_ = nullptr;
  QPointer<AboutCompanyView> self(this);
  animate(0.3, {animateAlpha(layer, 0), animateAlpha(this, 0.05)}, [self, layer] {
    // If the panel was shown again during the fade, showing_ is true and the panel already sits in
    // its new backing, so only the old backing is removed.
    if (self && !self->showing_) {
      // The qualified call is needed: plain hide() is this class's own and would return at once,
      // since showing_ is already false.
      self->QWidget::hide();
      // Takes the panel out of the backing before that is deleted; as a child it would be
      // destroyed too.
      self->setParent(nullptr);
    }
    if (layer) layer->deleteLater();
  });
}

// --- a row ------------------------------------------------------------------------------------------

AboutTableViewCell::AboutTableViewCell(CellStyle style, const QString& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {
  // Each cell carries the controls of every row type, because a reused cell may serve another type
  // next. setData() picks the visible ones and layoutSubviews() places them.
  QWidget* content = contentView();
  iconBack_ = new View(content);
  iconBack_->setObjectName("iconBack");
  iconBack_->setBackgroundColor(kIconBlue);
  picture_ = new ImageView(iconBack_);
  picture_->setObjectName("iconImage");
  picture_->setContentMode(ImageView::ScaleAspectFit);
  picture_->setGeometry(0, 0, 20, 20);
  nameLabel_ = new Label(content);
  nameLabel_->setObjectName("nameLabel");
  nameLabel_->setFontSize(16);
  nameLabel_->setTextColor(kDarkGrey);
  nameLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  currentGatewayLabel_ = new Label(content);
  currentGatewayLabel_->setObjectName("currentGatewayLabel");
  currentGatewayLabel_->setFontSize(16);
  currentGatewayLabel_->setTextColor(kDarkGrey);
  currentGatewayLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  arrow_ = new ImageView(content);
  arrow_->setObjectName("arrowImage");
  arrow_->setImageNamed("arrow_right_grey");
  switch_ = new Switch(content);
  switch_->setObjectName("pushSwitch");
  // Only a person's tap asks; turning it back does not.
  connect(switch_, &QAbstractButton::clicked, this, [this] { pushSwitch(); });
  plainLabel_ = new Label(content);
  plainLabel_->setObjectName("plainLabel");
  plainLabel_->setFontSize(20);
  plainLabel_->setTextColor(Qt::red);
  plainLabel_->setAlignment(Qt::AlignCenter);
}

void AboutTableViewCell::setData(const Value& data) {
  // Anything that is not a dictionary is a plain row. Its type stays empty, so the arrow, the
  // account label and the switch are all hidden by the tests below.
  const bool plain = !data.isDictionary();
  type_ = plain ? QString() : str(data["type"]);
  plainLabel_->setVisible(plain);
  plainLabel_->setText(plain ? str(data) : QString());
  iconBack_->setVisible(!plain);
  nameLabel_->setVisible(!plain);
  // Visibility is set both ways on each call, so nothing shows through from the row the cell held
  // before.
  arrow_->setVisible(type_ == "1" || type_ == "2");
  currentGatewayLabel_->setVisible(type_ == "2");
  switch_->setVisible(type_ == "3");
  if (!plain) {
    nameLabel_->setText(str(data["name"]));
    picture_->setImageNamed(str(data["pic"]));
    currentGatewayLabel_->setText(str(data["currentgateway"]));
  }
  if (type_ == "3") {
    // The switch follows the stored setting, not its last position; any stored text other than
    // "YES" shows as off.
    switch_->setOn(UserDefaults::standardUserDefaults().stringForKey(ZqNudgerModel::kAppRemotePushSettedKey) == "YES");
  }
  layoutSubviews();
}

void AboutTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int w = contentView()->width();
  // Offsets centre the controls in a row 50 high: 15 + 20 + 15 for the icon and the arrow, and 9 +
  // 31 + 10 for the switch.
  iconBack_->setGeometry(20, 15, 20, 20);
  nameLabel_->setGeometry(60, 0, 200, 50);
  // At a content width of 320 the arrow starts at 290, and the account label runs from 120 to 282,
  // which leaves the gap of 8.
  arrow_->setGeometry(w - 30, 15, 20, 20);
  // The account's name ends the gap a row keeps before the arrow.
  currentGatewayLabel_->setGeometry(w - 30 - 170, 0, 170 - kArrowGap, 50);
  switch_->setGeometry(w - 80, 9, 51, 31);
  plainLabel_->setGeometry(0, 0, w, 50);
}

void AboutTableViewCell::pushSwitch() {
  QPointer<AboutTableViewCell> self(this);
  QPointer<AboutViewController> vc = viewController_;
  // The tap has already flipped the switch, so isOn() is the state being asked for. Confirming
  // leaves the switch alone and lets the screen act; cancelling flips it back.
  if (switch_->isOn()) {
    RKAlertView::showAlertWithTitle(
        text("pushOnTitle"), text("pushOnMessage"), text("cancel"), text("pushTurnOn"),
        [vc](RKAlertView*) {
          if (vc) vc->turnPushOn();
        },
        [self] {
          if (self) self->switch_->setOn(false, true);
        });
  } else {
    RKAlertView::showAlertWithTitle(
        text("pushOffTitle"), text("pushOffMessage"), text("cancel"), text("close"),
        [vc](RKAlertView*) {
          if (vc) vc->turnPushOff();
        },
        [self] {
          if (self) self->switch_->setOn(true, true);
        });
  }
}

// --- the screen -------------------------------------------------------------------------------------

AboutViewController::AboutViewController(DetailTabBarViewController* hub, ::ViewController* login, QObject* parent)
    : ZqDefaultViewController(parent), hub_(hub), login_(login) {
  tabBarItem()->setImageName("icon_tab_about_normal");
  tabBarItem()->setSelectedImageName("icon_tab_about_selected");
  tabBarItem()->setTitle(text("about"));
  setTitle(text("about"));
}

void AboutViewController::setNotificationsAllowed(std::function<bool()> allowed) {
  // The hook is static, so it applies to every instance. Passing an empty function restores the
  // unset state.
  notificationsAllowedHook() = std::move(allowed);
}

QString AboutViewController::appVersion() {
#ifdef LINTEL_APP_VERSION
  // QStringLiteral needs a string literal, so the macro has to be defined with its quotes.
  return QStringLiteral(LINTEL_APP_VERSION);
#else
  return QStringLiteral("0.1");
#endif
}

DetailTabBarViewController* AboutViewController::mainInterface() const {
  // A hub that has been destroyed reads as null here and the process's hub takes its place.
  // Delayed callbacks therefore call this again instead of keeping a hub pointer.
  return hub_ ? hub_.data() : DetailTabBarViewController::defaultDetailTabBarViewController();
}

::ViewController* AboutViewController::loginScreen() const {
  return login_ ? login_.data() : ::ViewController::defaultViewController();
}

void AboutViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  // Scoped to the view: a style without a selector would paint every child white, the tips' labels included.
  view()->setObjectName("aboutView");
  view()->setStyleSheet(QStringLiteral("#aboutView { background-color: white; }"));
  // Makes this screen receive the login results. Those it did not ask for arrive too, and
  // gatewayLoginSucceed() sorts them out by isShowTip_.
  if (::ViewController* login = loginScreen()) login->setDeleagte(this);
  aboutTableView_ = new TableView(TableViewStyle::Grouped, view());
  aboutTableView_->setObjectName("aboutTableView");
  // The rows do not exist yet; a table that asks before loadTableData() has run is told there are
  // no sections.
  aboutTableView_->setDataSource(this);
  aboutTableView_->setDelegate(this);
  aboutTableView_->setRowHeight(kRowHeight);
  // Needs the table to exist, since the header is handed to it.
  buildHeader();
  aboutTableView_->setGeometry(view()->rect());
  aboutTableView_->show();
  loadTableData();
}

void AboutViewController::buildHeader() {
  auto* head = new View;
  head->setObjectName("headView");
  head->resize(view()->width(), kHeaderHeight);
  auto* logo = new ImageView(head);
  logo->setObjectName("logoImage");
  logo->setImageNamed("rarizidizizEzar");
  logo->resize(80, 80);
  QPainterPath circle;
  circle.addEllipse(QRectF(0, 0, 80, 80));
  // The mask clips the square logo to a circle 80 across.
  logo->setMask(QRegion(circle.toFillPolygon().toPolygon()));
  auto* name = new Label(text("aboutAppName"), head);
  name->setObjectName("appNameLabel");
  name->setTextColor(Qt::black);
  name->setFontSize(20);
  name->setAlignment(Qt::AlignCenter);
  // At a width of 320 the logo sits at x 120. The name spans the full width from y 95 to 120,
  // inside the header's 130.
  auto place = [head, logo, name] {
    logo->move((head->width() - 80) / 2, 5);
    name->setGeometry(0, 95, head->width(), 25);
  };
  // The first placing is done by hand, because the header was resized before any filter was
  // watching it.
  place();
  headView_ = head;
  aboutTableView_->setTableHeaderView(head);
  // The header follows the table's width.
  struct Follow : QObject {
    std::function<void()> place;
    QWidget* head;
    // The header owns this object, so the filter and the pointers held by place go when the header
    // does.
    Follow(QWidget* h, std::function<void()> p) : QObject(h), place(std::move(p)), head(h) { h->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Resize) place();
      return false;
    }
  };
  new Follow(head, place);
}

void AboutViewController::viewWillAppear(bool animated) {
  isGoingToPortrait_ = isPortrait(interfaceOrientation());
  ZqDefaultViewController::viewWillAppear(animated);
  // The title bar belongs to the tab bar controller, not to this screen, so a title view or right
  // button set there earlier has to be cleared on each appearance.
  if (auto* tabs = tabBarController()) {
    NavigationItem* item = tabs->navigationItem();
    item->setTitleView(nullptr);
    item->setTitle(text("about"));
    item->setRightBarButtonItem(nullptr);
  }
  // Refreshes the stored push state; nothing here waits for the answer.
  ZqNudgerModel::sharedInstanced().searchDeviceIsSetPush();
  // The gateway row holds the account name as finished text, so it is rebuilt at each appearance
  // and the table reloaded to show it.
  loadTableData();
  if (aboutTableView_) {
    aboutTableView_->setGeometry(view()->rect());
    aboutTableView_->reloadData();
  }
}

void AboutViewController::viewDidLayoutSubviews() {
  ZqDefaultViewController::viewDidLayoutSubviews();
  // The table fills the screen below the navigation bar.
  if (aboutTableView_) aboutTableView_->setGeometry(view()->rect());
}

void AboutViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o,
                                                                               double duration) {
  ZqDefaultViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, duration);
  isGoingToPortrait_ = isPortrait(o);
  if (aboutTableView_) aboutTableView_->setGeometry(view()->rect());
}

void AboutViewController::loadTableData() {
  // The type decides which controls the cell shows; the action depends only on the row's position.
  auto row = [](const QString& name, const char* pic, const char* type) {
    return Dictionary{{"name", Value(name.toStdString())}, {"pic", Value(pic)}, {"type", Value(type)}};
  };
  DetailTabBarViewController* hub = mainInterface();
  Dictionary gatewayRow = row(text("aboutSwitchGateway"), "icon_menu_update", "2");
  // "%@" is replaced by hand, as QString::arg() only knows numbered places such as %1. Without a
  // hub the name is empty.
  gatewayRow["currentgateway"] =
      Value(text("aboutCurrentGateway%@").replace(QStringLiteral("%@"), hub ? hub->userName() : QString()).toStdString());
  Array section0{Value(row(textOrEmpty("versionInfo"), "icon_menu_info", "1")),
                 Value(row(textOrEmpty("updateAPP"), "icon_menu_update", "1")),
                 Value(row(textOrEmpty("usingHelp"), "icon_menu_help", "1")), Value(gatewayRow),
                 Value(row(text("aboutPushSettings"), "icon_menu_info", "3"))};
  // Section 1 is a single plain string, which the cell draws as the centred red line.
  dataArray_ = Array{Value(section0), Value(Array{Value(textOrEmpty("exitLogin").toStdString())})};
}

int AboutViewController::numberOfSectionsInTableView(TableView*) { return static_cast<int>(dataArray_.size()); }

int AboutViewController::tableViewNumberOfRowsInSection(TableView*, int section) {
  // Covers an index outside the data, including any index before the first load.
  if (section < 0 || section >= static_cast<int>(dataArray_.size())) return 0;
  return static_cast<int>(dataArray_[section].array().size());
}

TableViewCell* AboutViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  // The cast relies on this identifier being used for AboutTableViewCell alone in this table.
  auto* cell = static_cast<AboutTableViewCell*>(tv->dequeueReusableCellWithIdentifier("aboutCell"));
  if (!cell) cell = new AboutTableViewCell(TableViewCell::StyleDefault, "aboutCell");
  // Set on each use, because a reused cell may come from another row.
  cell->setObjectName(QStringLiteral("aboutCell%1_%2").arg(ip.section).arg(ip.row));
  cell->setViewController(this);
  // The push row gets no highlight. The other branch restores it on a cell that last served as the
  // push row.
  cell->setSelectionStyle(ip.section == 0 && ip.row == kRowPush ? TableViewCell::SelectionNone
                                                                 : TableViewCell::SelectionDefault);
  // The index is not checked here. loadTableData() builds five rows and one row each time, so
  // counts the table took before a rebuild still fit.
  cell->setData(dataArray_[ip.section].array()[ip.row]);
  return cell;
}

double AboutViewController::tableViewHeightForRowAtIndexPath(TableView*, IndexPath) { return kRowHeight; }

void AboutViewController::tableViewDidSelectRowAtIndexPath(TableView* tv, IndexPath ip) {
  // Done before the action, so the row is not left highlighted under a panel, an alert or a pushed
  // screen.
  tv->deselectRowAtIndexPath(ip, false);
  if (ip.section == 1) {
    logOut();
    return;
  }
  switch (ip.row) {
    case kRowVersion: showVersionInfo(); break;
    case kRowUpdate: Toast::alertWithDefaultColorMSG(text("isTheLatestVersion")); break;
    case kRowHelp:
      // Help goes onto the hub's navigation controller; when the hub has none, the tap does
      // nothing.
      if (auto* nav = mainInterface()->navigationController()) nav->pushViewController(new HelpHtmlViewController, true);
      break;
    case kRowSwitchGateway: offerAccountSwitch(); break;
    case kRowPush:
      // The switch turns offline push on and off; the row beside it opens the push settings.
      if (auto* nav = mainInterface()->navigationController()) nav->pushViewController(new PushSetViewController, true);
      break;
    default: break;
  }
}

void AboutViewController::showVersionInfo() {
  DetailTabBarViewController* hub = mainInterface();
  // Taken before the dispatch, so the worker needs neither the hub nor this screen.
  JNI_iOS_SDK* link = &hub->gatewayLink();
  QPointer<AboutViewController> self(this);
  // The request goes from a worker; the panel shows what the hub holds once it has gone (the
  // gateway's answer updates the hub later).
  dispatchGlobal(QueuePriority::Default, [link, self] {
    link->getGateWayInfo();
    // Widgets may only be touched on the main thread, so the panel is shown from there. The screen
    // is also checked there, as it may have gone while the worker ran.
    mainQueue().post([self] {
      if (!self) return;
      DetailTabBarViewController* hub = self->mainInterface();
      auto* panel = AboutCompanyView::instanceAboutCompanyView();
      panel->showWithGatewayVersion(hub->gtVersion(), hub->userName(), appVersion(), self);
    });
  });
}

void AboutViewController::offerAccountSwitch() {
  const Array accounts = UserDefaults::standardUserDefaults().arrayForKey(DetailTabBarViewController::kSavedAccountsKey);
  // Covers both no saved account and a single one, where there is nothing to choose between.
  if (accounts.size() <= 1) {
    presentMessageTips(this, text("aboutOnlyOneGateway"));
    return;
  }
  QStringList names;
  // Positions match the alert's buttons, so the saved account at index i gets action i + 1. With
  // two accounts the list holds three entries.
  std::vector<std::function<void()>> actions{{}};  // index 0: "取消"
  QPointer<AboutViewController> self(this);
  for (const Value& account : accounts) {
    const QString name = str(account["usernamekey"]);
    const QString pass = str(account["userpasskey"]);
    names << name;
    // Name and password are captured by value, so the choice still works after this method has
    // returned.
    actions.push_back([self, name, pass] {
      if (self) self->switchToAccount(name, pass);
    });
  }
  auto* alert = new AlertView(text("aboutChooseGateway"), QString(), nullptr, text("cancel"), names);
  alert->setDelegate(new AlertButtonActions(alert, std::move(actions)));
  alert->show();
}

void AboutViewController::switchToAccount(const QString& name, const QString& pass) {
  mainInterface()->setTheCurrentLoginMode(0);
  // Set before the connect starts, since gatewayLoginSucceed() drops any result that arrives while
  // it is false.
  isShowTip_ = true;
  YKDiviradModel::sharedIndtanced().ykDiviradExit();
  if (::ViewController* login = loginScreen()) login->connectRemoteGatewayByName(name, pass);
}

void AboutViewController::gatewayLoginSucceed(bool succeeded) {
  if (!isShowTip_) return;
  // Cleared on the first result, so one switch gives one tip and later results are ignored until
  // the next switch.
  isShowTip_ = false;
  QPointer<AboutViewController> self(this);
  // A failed switch only shows a tip; the hub's data and the rows stay as they are.
  if (!succeeded) {
    mainQueue().postAfter(kSwitchTipDelay, [self] {
      if (self) presentMessageTips(self, text("aboutSwitchFailed"));
    });
    return;
  }
  DetailTabBarViewController* hub = mainInterface();
  // The old account's data is cleared before the new gateway is asked, and the details table is
  // reloaded last.
  hub->clearData();
  hub->getUsefulInformationFromCurrentConnectedGateway();
  hub->reloadTheDetailsTableView();
  mainQueue().postAfter(kSwitchTipDelay, [self] {
    if (!self) return;
    // The name is read from the hub after the delay, not captured at the time of the result. This
    // login is the counterpart of the exit made in switchToAccount().
    YKDiviradModel::sharedIndtanced().ykDiviradLoginWithUserName(self->mainInterface()->userName());
    presentMessageTips(self, text("aboutSwitchSucceeded"));
    // The gateway row still holds the previous account's name until it is rebuilt, and
    // reloadData() then passes the new text to the cells.
    self->loadTableData();
    if (self->aboutTableView_) self->aboutTableView_->reloadData();
  });
}

void AboutViewController::logOut() {
  if (AppDelegate* app = AppDelegate::defaultDelegate()) app->setIsNowMainInterface(false);
  DetailTabBarViewController* hub = mainInterface();
  hub->setTheCurrentLoginMode(0);
  hub->clearData();
  // Dismisses the hub's whole navigation stack, after the hub's data has been cleared.
  if (auto* nav = hub->navigationController()) nav->dismissViewControllerAnimated(true);
}

void AboutViewController::turnPushOn() {
  ZqNudgerModel::sharedInstanced().enableOfflinePush();
  QPointer<AboutViewController> self(this);
  // The wait does not hold up the caller, and the hook is read when it ends, so one installed in
  // the meantime counts.
  mainQueue().postAfter(kNoticeCheckDelay, [self] {
    const auto& allowed = notificationsAllowedHook();
    if (self && allowed && !allowed()) presentMessageTips(self, text("aboutAllowNotifications"));
  });
}

void AboutViewController::turnPushOff() { ZqNudgerModel::sharedInstanced().disableOfflinePush(); }

void AboutViewController::editButtonClidk() {
  ZqSettingAlertView* menu = ZqSettingAlertView::alertView();
  // The order of these calls gives the index that settingAlertView() switches on: 0 update, 1
  // version, 2 help. It differs from the table, where version is 0 and update is 1.
  menu->addButtonForTheAlertViewWithTitle(text("updateAPP"), imageNamed("icon_menu_update"));
  menu->addButtonForTheAlertViewWithTitle(text("versionInfo"), imageNamed("icon_menu_info"));
  menu->addButtonForTheAlertViewWithTitle(text("usingHelp"), imageNamed("icon_menu_help"));
  menu->setWidthScale(0.9);
  // The delegate is in place before the menu appears, so the first press is already reported here.
  menu->setDelegate(this);
  menu->showInViewController(this);
}

void AboutViewController::settingAlertView(ZqSettingAlertView*, int clickedButtonAtIndex) {
  switch (clickedButtonAtIndex) {
    case 0: Toast::alertWithDefaultColorMSG(text("isTheLatestVersion")); break;
    case 1: showVersionInfo(); break;
    case 2:
      if (auto* nav = mainInterface()->navigationController()) {
        auto* help = new HelpInfoViewController;
        // Tells the help screen that it is pushed onto a navigation stack, not presented. This
        // entry opens a different help screen from the one behind the table's help row.
        help->setIsPresented(false);
        nav->pushViewController(help, true);
      }
      break;
    default: break;
  }
}
