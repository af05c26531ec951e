/*
 * Runs the device tab: it lists the hub's devices as rows of tiles and handles the filter and
 * settings menus, the permit-join countdown and the question about offline push. The hub owns the
 * device lists and the array of tiles on show, while layout_ and sectionArray_ decide which
 * devices go where. A menu choice changes layout_, empties the tile array and reloads the table,
 * which then asks for sections, rows and cells again. Delayed work on the main queue holds a weak
 * reference to alive_ and tests it before touching the screen, and calls to the gateway run on the
 * global queue.
 */
#include "MainInterface/DetailViewControllers/Device/DeviceViewController.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <set>

#include "Common/LYHudView.h"
#include "Common/ZqActivityIndicatorview.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "Common/Helpers/DeviceControlRules.h"
#include "MainInterface/DetailViewControllers/Device/ModeCell.h"
#include "MainInterface/DetailViewControllers/IR/ShowGatewayIRDataViewController.h"
#include "MainInterface/DetailViewControllers/Sensor/ZqNudgerModel.h"
#include "MainInterface/ManagerPasswordViews.h"
#include "app/NaviTitleButton.h"
#include "app/ViewExtensions.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/log.h"
#include "platform/push_service.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/click_burst.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"

using namespace lintel::platform;
using lintel::device::SettingAction;

namespace {

QString localized(const std::string& key) { return QString::fromStdString(localizedString(key)); }

// Does nothing when there is no hub or when the hub has no message callback installed.
void toast(DetailTabBarViewController* hub, const QString& message) {
  if (hub && hub->neighbours().alertWithDefaultColorMSG) hub->neighbours().alertWithDefaultColorMSG(message);
}

// Tile height plus the gap between rows. The static_assert in the header height method stops the
// build if the parts no longer add up.
constexpr int kRowHeight = 136;

}  // namespace

// One set for the whole process, handed out by reference so that callers can fill it in. An entry
// may be unset, so it is tested before the call.
DeviceViewController::Destinations& DeviceViewController::destinations() {
  static Destinations d;
  return d;
}

DeviceViewController::DeviceViewController(DetailTabBarViewController* hub, QObject* parent)
    : ZqDefaultViewController(parent), mainInterface_(hub) {
  tabBarItem()->setImageName("icon_tab_device_normal");
  tabBarItem()->setSelectedImageName("icon_tab_device_selected");
  tabBarItem()->setTitle(localized("device"));
  setTitle(localized("device"));
  navigationItem()->setTitle(localized("device"));
  // Translated once, in typed-list order, so that a value from sectionArray_ can be used directly
  // as the index of its title.
  for (const char* key : lintel::device::sectionTitleKeys()) sectionTitleArray_ << localized(key);
}

// Besides the pending tick, the permit-join overlay has to go here: it is a child of the window,
// not of this screen's view, and would stay up without anyone to handle its tap.
DeviceViewController::~DeviceViewController() {
  if (permitTimer_) mainQueue().cancel(permitTimer_);
  if (permitJoinView_) {
    permitJoinView_->hide();
    permitJoinView_->deleteLater();
    if (auto* h = hub()) h->setIsPermittingJoinGateway(false);
  }
}

// Falls back to the default hub when none was given, so methods that run before viewDidLoad has
// stored one still find it.
DetailTabBarViewController* DeviceViewController::hub() const {
  if (mainInterface_) return mainInterface_;
  return DetailTabBarViewController::defaultDetailTabBarViewController();
}

// Chosen by the orientation the screen is turning to. During a rotation the window can still have
// its old size, so its width would give the wrong number of tiles.
int DeviceViewController::screenWidth() const {
  auto& app = Application::sharedApplication();
  return isGoingToPortrait_ ? app.mainScreenShorterSide() : app.mainScreenLongerSide();
}

void DeviceViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  view()->setObjectName("deviceTabView");
  if (!mainInterface_) mainInterface_ = DetailTabBarViewController::defaultDetailTabBarViewController();
  hub()->setDeviceBadgeNumberDelegate(this);
  hub()->deviceModelViewArray().clear();
  // Set before the table is made, because the row count depends on screenWidth, which reads it.
  isGoingToPortrait_ = isPortrait(interfaceOrientation());

  // This object is both data source and delegate. Pulling the table down runs the same refresh as
  // the first load at the end of this method.
  theTableView_ = lintel::device::makeTileTable(TableViewStyle::Grouped, view(), this, this,
                                                localized("pullToRefreshDevice"), kRefreshDateKey,
                                                [this] { refreshingDeviceItems(); });
  relayoutTable();

  naviTitle_ = localized("allDevice");
  // The first request for devices. Until the gateway answers, the table is empty.
  refreshingDeviceItems();
}

void DeviceViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  isGoingToPortrait_ = isPortrait(interfaceOrientation());
  setCurrentOrientation(interfaceOrientation());
  // The usual guard for delayed work here: the weak reference expires when this object is
  // destroyed, and the block must test it before it uses any member.
  std::weak_ptr<int> alive = alive_;
  // Posted rather than called, so the table is laid out after the current call has finished. The
  // title and the setting button sit on the hub's navigation item, which is why they are put back
  // on each appearance.
  mainQueue().post([this, alive] {
    if (alive.expired()) return;
    relayoutTable();
    setTheNavigationView();
  });
  remoteMessagePushSet();
}

// A new width can change the number of tiles per row, so a layout pass reloads the table and does
// not just resize it.
void DeviceViewController::viewDidLayoutSubviews() { relayoutTable(); }

void DeviceViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o,
                                                                                double duration) {
  ZqDefaultViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, duration);
  // Comes before the posted relayout, which uses it for the tile width.
  isGoingToPortrait_ = isPortrait(o);
  // Pop-ups shown over the tab (the rename pop-up) follow the orientation it records.
  setDuration(duration);
  if (currentOrientation() != o) setCurrentOrientation(o);
  std::weak_ptr<int> alive = alive_;
  // Once the window has its new size: the table and the permit-join panel follow it.
  mainQueue().post([this, alive] {
    if (alive.expired()) return;
    relayoutTable();
    layoutPermitJoinView();
  });
}

void DeviceViewController::relayoutTable() {
  // Layout calls can come before viewDidLoad has made the table.
  if (!theTableView_ || !isViewLoaded()) return;
  theTableView_->setGeometry(view()->rect());
  // The array holds the tiles that reloadDeviceTile and the badge update walk through. It is
  // emptied before a reload so that tiles of the old rows are not left in it beside the new ones.
  hub()->deviceModelViewArray().clear();
  theTableView_->reloadData();
}

// ---- table --------------------------------------------------------------------------------

const lintel::device::DeviceList& DeviceViewController::devicesOfSection(int section) const {
  auto* h = const_cast<DeviceViewController*>(this)->hub();
  // A negative section is raised to 0 before the cast, which would otherwise make it a huge index.
  // The result refers to the hub's own list and is not a copy.
  return lintel::device::devicesOfSection(layout_, sectionArray_, static_cast<std::size_t>(std::max(0, section)),
                                          h->allTheDevicesArray(), h->typedDeviceArray());
}

int DeviceViewController::numberOfSectionsInTableView(TableView*) {
  // Rebuilt at the start of a reload, so rows, cells and titles of that reload all work from one
  // section list. In the other layouts the old value stays, unused.
  if (layout_.sectionsPerType()) sectionArray_ = lintel::device::nonEmptyTypes(hub()->typedDeviceArray());
  // Tile lists of the previous reload go: the rows keep no reference to them past a fill.
  sectionItems_.clear();
  return static_cast<int>(lintel::device::numberOfSections(layout_, sectionArray_));
}

int DeviceViewController::tableViewNumberOfRowsInSection(TableView*, int section) {
  const int width = lintel::device::tileRowWidth(theTableView_, screenWidth());
  // A row holds several tiles, so this is the device count divided by the tiles per row, rounded
  // up: at 4 per row, 9 devices take 3 rows.
  return lintel::device::rowsForDevices(devicesOfSection(section).size(), lintel::device::tilesPerRow(width));
}

TableViewCell* DeviceViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  // The tile items of a section are made when its first cell is asked for and then shared by its
  // other rows. They last until numberOfSectionsInTableView clears the map.
  auto& items = sectionItems_[ip.section];
  if (items.empty()) items = tileItems(devicesOfSection(ip.section));
  return lintel::device::tileRowCell(tv, kCellIdentifier, &items, ip, lintel::device::DeviceTile, isGoingToPortrait_,
                                     this);
}

double DeviceViewController::tableViewHeightForRowAtIndexPath(TableView*, IndexPath) { return kRowHeight; }

double DeviceViewController::tableViewHeightForHeaderInSection(TableView*, int) {
  // Without section titles the first row keeps the gap that lies between rows from the bar.
  static_assert(kRowHeight - lintel::device::kTileHeight == lintel::device::kTilesTopMargin);
  // The 44 is also the height given to the title label below; the two have to stay equal.
  return layout_.sectionsPerType() ? 44 : lintel::device::kTilesTopMargin;
}

// Almost zero rather than zero: grouped tables commonly take a zero height as a request for the
// default footer, which would leave a gap.
double DeviceViewController::tableViewHeightForFooterInSection(TableView*, int) { return 0.01; }

QWidget* DeviceViewController::tableViewViewForHeaderInSection(TableView* tv, int section) {
  // The section indexes sectionArray_ further down, so a section outside it gets no header view.
  if (!layout_.sectionsPerType() || section < 0 || static_cast<std::size_t>(section) >= sectionArray_.size())
    return nullptr;
  auto* label = new Label;
  label->setObjectName(QString("sectionHeader%1").arg(section));
  label->resize(tv->viewport()->width(), 44);
  label->setTextColor(Qt::blue);
  label->setAlignment(Qt::AlignCenter);
  label->setBackgroundColor(Qt::transparent);
  // Section to list to title: with sectionArray_ at {0, 3}, section 1 shows title 3, the sensors.
  // An index without a title gives an empty text.
  label->setText(sectionTitleArray_.value(static_cast<int>(sectionArray_[static_cast<std::size_t>(section)])));
  tableHeaderViewLabel_ = label;
  return label;
}

void DeviceViewController::reloadDeviceTableView() {
  // With no devices this returns without a reload or a signal. A refresh that empties the lists
  // reloads the table itself.
  if (hub()->allTheDevicesArray().empty() || !theTableView_) return;
  hub()->deviceModelViewArray().clear();
  theTableView_->reloadData();
  emit deviceTableReloaded();
}

// Updates the tiles of one device in place, without a table reload. The loop goes on after a
// match, so several tiles of the same device are all refreshed.
void DeviceViewController::reloadDeviceTile(quint32 uid) {
  for (const auto& tile : hub()->deviceModelViewArray()) {
    // A tile that has been deleted, or one of another class, gives null here and is skipped.
    auto* item = qobject_cast<ModeItemView*>(tile.data());
    if (item && item->theDeviceInfo() && item->theDeviceInfo()->uId() == uid) item->refreshDeviceTile();
  }
}

// For a change of user mode: the tiles and the navigation bar are both made afresh. Unlike
// reloadDeviceTableView it also runs when there are no devices.
void DeviceViewController::reloadDeviceManagerType() {
  if (theTableView_) {
    hub()->deviceModelViewArray().clear();
    theTableView_->reloadData();
  }
  setTheNavigationView();
  emit deviceTableReloaded();
}

void DeviceViewController::hubDataCleared() {
  // Back to all devices in one section. The section list and the tile items go before the reload,
  // so nothing of the earlier devices is drawn again.
  layout_ = lintel::device::DeviceTabLayout{};
  sectionArray_.clear();
  sectionItems_.clear();
  // Reaches the bar the next time setTheNavigationView runs, for instance when the tab appears
  // again.
  naviTitle_ = localized("allDevice");
  if (theTableView_) {
    hub()->deviceModelViewArray().clear();
    theTableView_->reloadData();
  }
}

// ---- reload from the gateway ------------------------------------------------------------

void DeviceViewController::refreshingDeviceItems() {
  DetailTabBarViewController* h = hub();
  // The lists are emptied at once, though the request goes out two seconds later, so the tab shows
  // no tiles in between. Holders of references to these lists see them empty too.
  h->allTheDevicesArray().clear();
  h->deviceModelViewArray().clear();
  for (auto& list : h->typedDeviceArray()) list.clear();
  // The extra records go with the devices, so a reload does not list them twice.
  h->deviceExtraInfoArray().clear();
  h->reloadTheDetailsTableView();
  if (theTableView_) theTableView_->reloadData();
  std::weak_ptr<int> alive = alive_;
  QPointer<DetailTabBarViewController> guarded(h);
  // The screen and the hub are guarded separately. If this screen has gone but the hub lives, the
  // header is left alone and the devices are still requested.
  mainQueue().postAfter(Millis(2000), [this, alive, guarded] {
    if (!alive.expired() && theTableView_ && theTableView_->refreshHeader())
      theTableView_->refreshHeader()->endRefreshing();
    if (!guarded) return;
    JNI_iOS_SDK* link = &guarded->gatewayLink();
    // The link is fetched on the main thread and the call made on the global queue, so a slow
    // gateway does not hold up the interface.
    dispatchGlobal([link] { link->getAllTheDevicesInCurrentGateway(); });
  });
}

// ---- navigation bar ---------------------------------------------------------------------

void DeviceViewController::setTheNavigationView() {
  DetailTabBarViewController* h = hub();
  if (!mainInterface_) mainInterface_ = h;
  // The same 20 pixels as the button's font below, so that the measured width fits the text that
  // is drawn.
  QFont font;
  font.setPixelSize(20);
  const QFontMetrics metrics(font);
  const int textWidth = metrics.horizontalAdvance(naviTitle_);
  const int textHeight = metrics.height();
  auto* titleView = new QWidget;
  titleView->setObjectName("deviceTitleView");
  // Room for the title, the arrow and some space: a title 80 wide and 24 high gives 80 + 24 + 15 =
  // 119.
  titleView->resize(textWidth + textHeight + 15, 44);
  auto* button = new NaviTitleButton(titleView);
  button->setObjectName("naviTitleButton");
  button->setGeometry(titleView->rect());
  button->setTitle(naviTitle_);
  button->setTitleColor(Qt::white);
  button->setFontSize(20);
  button->setImage(imageNamed("icon_arrow_record", QSize(textHeight / 2, textHeight / 2)));
  // Title at the left, the arrow after it (the insets read as rectangles).
  button->setTitleEdgeInsets({0, 0, double(textWidth + 5), 44});
  // The arrow starts 8 after the text and is centred in the height of 44. With the same 80 by 24
  // title it lies at x 88 and y (44 - 12) / 2 = 16, 12 by 12 in size.
  button->setImageEdgeInsets({double(textWidth + 8), (44 - textHeight / 2) / 2.0, textHeight / 2.0, textHeight / 2.0});
  connect(button, &Button::touchUpInside, this, [this] { listButtonClick(); });
  naviTitleButton_ = button;
  h->naviItem()->setTitleView(titleView);

  auto* setting = new Button;
  setting->setObjectName("settingButton");
  setting->setGeometry(0, 2, 50, 30);
  setting->setBackgroundImage(imageNamed("icon_setting_normal", QSize(50, 30)));
  setting->setBackgroundImage(imageNamed("icon_setting_pressed", QSize(50, 30)), StateHighlighted);
  setting->setTitle(localized("config"));
  setting->setTitleColor(Qt::white);
  autoFitFontSizeToFitTheButtonWithscale(setting, 0.6);
  keepBarButtonTitleReadable(setting);
  setting->setBorder(0.5, Qt::transparent);
  setting->setCornerRadius(5);
  connect(setting, &Button::touchUpInside, this, [this] { editButtonClidk(); });
  settingButton_ = setting;
  h->naviItem()->setRightBarButtonItem(new BarButtonItem(setting));
}

// ---- menus --------------------------------------------------------------------------------

void DeviceViewController::listButtonClick() {
  // Set when the menu opens, before a choice is made. From then on the per-type sections are off,
  // and the table follows currentShowByType until a refresh or a sort from the settings list sets
  // this back to 0.
  layout_.currentTableShowType = 1;
  ZqSettingAlertView* menu = ZqSettingAlertView::alertView();
  menu->setObjectName("deviceFilterMenu");
  for (const auto& entry : lintel::device::typeFilterMenu())
    menu->addButtonForTheAlertViewWithTitle(localized(entry.title), imageNamed(entry.image, QSize(30, 30)));
  menu->setWidthScale(0.9);
  menu->setDelegate(this);
  // Both menus report to settingAlertView, which tells them apart by this pointer.
  filterMenu_ = menu;
  menu->showInViewController(this);
}

void DeviceViewController::editButtonClidk() {
  // Mode 0 opens the picture menu and mode 1 the alert. In any other mode the button does nothing.
  const long long mode = hub()->theCurrentLoginMode();
  if (mode == 0) {
    ZqSettingAlertView* menu = ZqSettingAlertView::alertView();
    menu->setObjectName("deviceSettingMenu");
    for (const auto& entry : lintel::device::normalSettingsMenu())
      menu->addButtonForTheAlertViewWithTitle(localized(entry.title), imageNamed(entry.image, QSize(30, 30)));
    menu->setWidthScale(0.9);
    menu->setDelegate(this);
    settingMenu_ = menu;
    menu->showInViewController(this);
  } else if (mode == 1) {
    QStringList others;
    for (const char* key : lintel::device::managerSettingsButtons()) others << localized(key);
    // "cancel" takes index 0 and the others follow from 1, the numbering that settingAction
    // expects for this alert.
    auto* alert = new AlertView(QString(), QString(), this, localized("cancel"), others);
    alert->setObjectName("deviceManagerSheet");
    sheet_ = alert;
    alert->show();
  }
}

void DeviceViewController::settingAlertView(ZqSettingAlertView* view, int index) {
  if (view == filterMenu_) {
    // The menu has entries 0 to 7. Any other index counts as no choice: the filter stays and just
    // the bar is rebuilt. The test also keeps the lookup of the title below in range.
    if (index < 0 || index > 7) {
      setTheNavigationView();
      return;
    }
    hub()->deviceModelViewArray().clear();
    naviTitle_ = localized(lintel::device::typeFilterMenu()[static_cast<std::size_t>(index)].title);
    // Entry 0 is all devices and the typed lists follow one place later: entry 4 gives filter 3,
    // the sensors.
    layout_.currentShowByType = index == 0 ? lintel::device::kShowAllDevices : static_cast<std::uint64_t>(index - 1);
    if (theTableView_) theTableView_->reloadData();
    setTheNavigationView();
    emit deviceTableReloaded();
    return;
  }
  // The mode is read at the moment of the choice, so a change while the menu was open decides what
  // the index means.
  if (view == settingMenu_) runSetting(lintel::device::settingAction(true, hub()->theCurrentLoginMode(), index));
}

void DeviceViewController::alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex) {
  if (alert == pushAlert_) {
    // Forgotten first, because a pushAlert_ that is still set keeps the question from being asked
    // again.
    pushAlert_ = nullptr;
    auto& defaults = UserDefaults::standardUserDefaults();
    if (buttonIndex == 1) {  // "pushTurnOn"
      defaults.setObject(Value("YES"), kRemotePushSetKey);
      ZqNudgerModel::sharedInstanced().setAllDevicePush();
      // An account gives three tags: a name "home" adds "home", "home__DBAlarm" and
      // "home__DBCall". The set drops repeats when the same name is saved twice.
      std::set<std::string> tags;
      for (const Value& account : defaults.arrayForKey(DetailTabBarViewController::kSavedAccountsKey)) {
        // Saved entries that are no dictionary, or that have no name, are passed over, so no tag
        // is made from an empty name.
        if (!account.isDictionary()) continue;
        const std::string name = account["usernamekey"].toString();
        if (name.empty()) continue;
        tags.insert(name);
        tags.insert(name + "__DBAlarm");
        tags.insert(name + "__DBCall");
      }
      pushService().setTags(tags, nullptr);
    } else if (buttonIndex == 2) {  // "pushNeverAsk"
      // Read by remoteMessagePushSet, which then stops asking. "cancel" stores neither key, so a
      // later visit can put the question again.
      defaults.setObject(Value("YES"), kPushRemindedKey);
    }
    defaults.synchronize();
    return;
  }
  if (alert == sheet_) {
    sheet_ = nullptr;
    runSetting(lintel::device::settingAction(false, hub()->theCurrentLoginMode(), buttonIndex));
  }
}

void DeviceViewController::sortDevices() {
  // A switch between one section and one per type. The section list itself is not touched here:
  // the reload rebuilds it in numberOfSectionsInTableView.
  layout_.currentSortType = layout_.currentSortType == 1 ? 0 : 1;
  hub()->deviceModelViewArray().clear();
  if (theTableView_) theTableView_->reloadData();
  emit deviceTableReloaded();
}

void DeviceViewController::runSetting(SettingAction action) {
  switch (action) {
    case SettingAction::Nothing: break;
    case SettingAction::Refresh: {
      // Leaves the type filter, so the refreshed devices are listed by the sort type.
      layout_.currentTableShowType = 0;
      refreshingDeviceItems();
      refreshIndicator_ = ZqActivityIndicatorview::activityIndicatorview();
      refreshIndicator_->startAnimating();
      std::weak_ptr<int> alive = alive_;
      // The spinner runs for a fixed two seconds, the same delay after which the request is sent.
      // It does not wait for the gateway's answer.
      mainQueue().postAfter(Millis(2000), [this, alive] {
        if (!alive.expired() && refreshIndicator_) refreshIndicator_->stopAnimating();
      });
      break;
    }
    case SettingAction::Sort:
    // The two actions do the same here: they turn the sorting over and leave the filter as it is.
    case SettingAction::SortEmptyingTiles: sortDevices(); break;
    case SettingAction::SortResettingList:
      // Needed before the sort: under a type filter devicesOfSection does not look at the sort
      // type, so the choice would change nothing on screen.
      layout_.currentTableShowType = 0;
      sortDevices();
      break;
    case SettingAction::ManagerPassword:
      // On success the pop-up switches the hub to manager mode and calls reloadDeviceManagerType.
      InputManagerPasswdView::instanceInputManagerPasswdView()->showInViewController(this, 2);
      break;
    case SettingAction::SensorAlarms:
      if (destinations().sensorAlarms) destinations().sensorAlarms(this, hub()->allTheDevicesArray());
      break;
    case SettingAction::PermitJoin: showPermitJoinView(); break;
    case SettingAction::GatewayIRCodes: showGatewayIRCodes(); break;
  }
}

void DeviceViewController::showGatewayIRCodes() {
  LYHudView::defaultHudView()->showHUDWithText(localized("sceneIRInvo"), LYHudView::Loading, true,
                                               QColor(211, 211, 211));
  JNI_iOS_SDK* link = &hub()->gatewayLink();
  dispatchGlobal([link] { link->getAllIRDataName(); });
  std::weak_ptr<int> alive = alive_;
  // A fixed wait gives the names time to arrive. The next screen opens after it whether or not an
  // answer has come.
  mainQueue().postAfter(Millis(2000), [this, alive] {
    // Comes before the test of alive because the indicator is shared: if this screen has gone, the
    // loading text must still be taken down.
    LYHudView::defaultHudView()->showHUDWithText(QString(), LYHudView::Dismiss, true, QColor(211, 211, 211));
    if (alive.expired()) return;
    // Uses this screen's own navigation controller, or the hub's when it has none. With neither,
    // nothing opens.
    NavigationController* nav = navigationController();
    if (!nav) nav = hub()->navigationController();
    if (nav) nav->pushViewController(new ShowGatewayIRDataViewController(0), true);
  });
}

// ---- permit join --------------------------------------------------------------------------

void DeviceViewController::showPermitJoinView() {
  // The overlay is laid over the whole window, so without a key window the method gives up before
  // it changes any state.
  Window* window = Application::sharedApplication().keyWindow();
  if (!window) {
    LINTEL_LOGW("device", "no window for the permit-join overlay");
    return;
  }
  if (permitJoinView_) permitJoinTap();  // a second opening starts afresh

  auto* overlay = new View;
  overlay->setObjectName("permitJoinView");
  overlay->setBackgroundColor(QColor(0, 0, 0, 128));
  auto* panel = new View(overlay);
  panel->setObjectName("permitAlertView");
  // An opaque ground, the shade a 60 % black would give over the dimmed white tab: a tile
  // under the panel must not read through it (the dimming alone leaves its names legible).
  panel->setBackgroundColor(QColor(0x33, 0x33, 0x33));
  panel->setCornerRadius(5);
  panel->setBorder(0.5, Qt::transparent);
  panel->setUserInteractionEnabled(false);  // a tap on the panel stops the joining too
  auto* indicator = new ActivityIndicatorView(ActivityIndicatorView::WhiteLarge, panel);
  indicator->setObjectName("permitIndicator");
  indicator->resize(37, 37);
  auto* count = new Label(panel);
  count->setObjectName("showPermitCountLabel");
  count->resize(20, 20);
  count->setTextColor(Qt::green);
  count->setAlignment(Qt::AlignCenter);
  count->setAdjustsFontSizeToFitWidth(true);
  auto* wait = new Label(localized("waitJoin"), panel);
  wait->setObjectName("waitJoinLabel");
  wait->setTextColor(Qt::white);
  wait->setAlignment(Qt::AlignCenter);
  wait->setAdjustsFontSizeToFitWidth(true);
  auto* stop = new Label(localized("tapToStop"), panel);
  stop->setObjectName("tapToStopLabel");
  stop->setTextColor(QColor(211, 211, 211));
  stop->setAlignment(Qt::AlignCenter);
  stop->setAdjustsFontSizeToFitWidth(true);
  // 120 x 120, wider where a language's words need it: each text keeps 8 points from the
  // panel's sides at its own size.
  constexpr int kInset = 8;
  const int waitWidth = QFontMetrics(wait->font()).horizontalAdvance(wait->text());
  const int stopWidth = std::max(80, QFontMetrics(stop->font()).horizontalAdvance(stop->text()));
  // The widest need wins. With a waiting text of 130 and a stop text of 60, stopWidth is raised to
  // 80 and the width is max(120, 146, 96) = 146.
  const int width = std::max({120, waitWidth + 2 * kInset, stopWidth + 2 * kInset});
  panel->resize(width, 120);
  setCenter(indicator, QPointF(width / 2.0, 40));
  // The same centre as the indicator, so the number stands in the middle of the spinner.
  setCenter(count, QPointF(width / 2.0, 40));
  wait->setGeometry(kInset, 60, width - 2 * kInset, 35);
  stop->setGeometry((width - stopWidth) / 2, 95, stopWidth, 25);
  permitJoinView_ = overlay;
  permitAlertView_ = panel;
  indictator_ = indicator;
  showPermitCountLabel_ = count;
  window->addSubview(overlay);
  // Has to follow addSubview, because the layout takes its size from the overlay's parent and
  // returns early without one.
  layoutPermitJoinView();
  overlay->show();
  overlay->raise();
  // It covers the window: the rest of the clicks that chose "permitJoin" (a hurried double
  // click) are not the tap on it that stops the joining.
  endClickBurst();

  indicator->startAnimating();
  hub()->setIsPermittingJoinGateway(true);
  // Listens for new devices while the overlay is up; permitJoinTap ends it.
  joinObserver_ = ScopedObserver(DetailTabBarViewController::kPermitJoinGatewayNotification,
                                 [this](const Notification& n) {
                                   // The pointer form of any_cast gives null for an object of
                                   // another type, so such a notification is ignored and nothing
                                   // is thrown.
                                   if (const auto* d = std::any_cast<std::shared_ptr<DeviceInfo>>(&n.object))
                                     newDeviceJoinNotificationCome(*d);
                                 });
  permitCommondCount_ = kPermitJoinTicks;
  count->setText(QString::number(permitCommondCount_));
  std::weak_ptr<int> alive = alive_;
  // The first command goes out with the first tick, one second after opening. The id is kept so
  // that a tap or the destructor can cancel the tick.
  permitTimer_ = mainQueue().postAfter(Millis(1000), [this, alive] {
    if (!alive.expired()) sendPermitJoinCommond();
  });
  connect(overlay, &View::tapped, this, [this] { permitJoinTap(); });
}

void DeviceViewController::layoutPermitJoinView() {
  if (!permitJoinView_ || !permitJoinView_->parentWidget()) return;
  permitJoinView_->setGeometry(permitJoinView_->parentWidget()->rect());
  // The panel keeps its size and is just centred again, so turning the screen needs no new
  // measuring.
  if (permitAlertView_) setCenter(permitAlertView_, QPointF(permitJoinView_->width() / 2.0, permitJoinView_->height() / 2.0));
}

// One tick of the countdown: it lowers the count, ends the run or plans the next tick, then shows
// the number and sends the command.
void DeviceViewController::sendPermitJoinCommond() {
  // This timer has fired, so its id is dropped first; otherwise permitJoinTap below would cancel a
  // tick that is already running.
  permitTimer_ = 0;
  if (!permitJoinView_) return;
  if (permitCommondCount_ > 0) --permitCommondCount_;
  const bool last = permitCommondCount_ == 0;
  if (last) {
    // Closes the overlay as a tap would. The command below is still sent on this tick, so a count
    // that starts at 3 sends three commands, at one, two and three seconds.
    permitJoinTap();
  } else {
    // The next tick, one second on.
    std::weak_ptr<int> alive = alive_;
    permitTimer_ = mainQueue().postAfter(Millis(1000), [this, alive] {
      if (!alive.expired()) sendPermitJoinCommond();
    });
  }
  // On the last tick the overlay is hidden but waits for deleteLater, so the label can still
  // exist. The test covers the case where it does not.
  if (showPermitCountLabel_) showPermitCountLabel_->setText(QString::number(permitCommondCount_));
  JNI_iOS_SDK* link = &hub()->gatewayLink();
  dispatchGlobal([link] { link->permitDeviceJoinTheGateway(); });
}

// The one way to end the joining, used by the tap, by the last tick and by a second opening. Each
// step tests what it needs, so a call with nothing open does no harm.
void DeviceViewController::permitJoinTap() {
  if (permitTimer_) mainQueue().cancel(permitTimer_);
  permitTimer_ = 0;
  hub()->setIsPermittingJoinGateway(false);
  if (indictator_) indictator_->stopAnimating();
  if (permitJoinView_) {
    QPointer<View> overlay = permitJoinView_;
    // The member is cleared before the overlay is taken down, so a tick or a layout that comes
    // later finds none and returns.
    permitJoinView_ = nullptr;
    overlay->hide();
    overlay->setParent(nullptr);
    // Deleted later, not at once, because this method can be running inside the overlay's own
    // tapped signal.
    overlay->deleteLater();
  }
  permitAlertView_ = nullptr;
  // After this, a device that joins is no longer announced by this screen.
  joinObserver_.reset();
}

QString DeviceViewController::deviceType(const DeviceInfo& device) const {
  // The keys are translated one by one and joined without a space, so four outputs give the text
  // of "four" followed directly by that of "smartSwitch".
  QString text;
  for (const auto& key : lintel::device::deviceTypeKeys(device.deviceId(), device.zoneType(), device.smartPlugNumber()))
    text += localized(key);
  // A smart switch with an output count the table does not name is announced as unknown.
  return text.isEmpty() ? localized("unknownDevice") : text;
}

void DeviceViewController::newDeviceJoinNotificationCome(const std::shared_ptr<DeviceInfo>& device) {
  if (!device) return;
  toast(hub(), localized("device") + deviceType(*device) + localized("joinSuccess"));
}

// ---- badges -------------------------------------------------------------------------------

void DeviceViewController::refreshBadgeViewWithDeviceInfo(const std::shared_ptr<DeviceInfo>& device) {
  if (!device) return;
  DetailTabBarViewController* h = hub();
  // The key is the uid as a signed number, so a uid above 2147483647 gives a key with a minus
  // sign. Whoever fills the badge table has to write its keys in the same way.
  const std::string key = std::to_string(static_cast<int>(device->uId()));
  long long n = 0;
  const auto& badges = h->deviceBadgeNumDictinary();
  // A device without an entry keeps 0, and a text that does not start with a number also gives 0.
  if (auto it = badges.find(key); it != badges.end()) n = std::atoll(it->second.c_str());
  for (const auto& tile : h->deviceModelViewArray()) {
    auto* item = qobject_cast<ModeItemView*>(tile.data());
    if (!item || !item->theDeviceInfo() || item->theDeviceInfo()->uId() != device->uId()) continue;
    // Zero or less sets an empty text, so that no "0" is shown on the tile.
    item->badgeView()->setBadgeValue(n <= 0 ? QString() : QString::number(n));
  }
}

// ---- offline push prompt ------------------------------------------------------------------

void DeviceViewController::remoteMessagePushSet() {
  // One question at most per appearance, from an answer given during it: the push model calls
  // the installed block with every answer (the About tab asks it too), and an answer asked for
  // before a log out would otherwise ask over the next login's tab, then its own answer again
  // once the user has declined.
  const std::uint64_t appearance = ++pushAppearance_;
  // The appearance has been counted by this point, so answers to earlier requests are out of date
  // even when nothing new is asked.
  if (UserDefaults::standardUserDefaults().stringForKey(kPushRemindedKey) == "YES") return;
  std::weak_ptr<int> alive = alive_;
  ZqNudgerModel& model = ZqNudgerModel::sharedInstanced();
  // Shared by all calls of the block installed below, so the first answer is used and later ones
  // are dropped.
  auto taken = std::make_shared<bool>(false);
  model.setSetBlock([this, alive, appearance, taken](bool isSet) {
    if (alive.expired() || *taken) return;
    *taken = true;
    pushSetAnsweredFor(appearance, isSet);
  });
  // Called after the block is in place, so that the answer finds it.
  model.searchDeviceIsSetPush();
}

// An answer that comes in this way counts for the current appearance.
void DeviceViewController::pushSetAnswered(bool isSet) { pushSetAnsweredFor(pushAppearance_, isSet); }

void DeviceViewController::pushSetAnsweredFor(std::uint64_t appearance, bool isSet) {
  // With push already set there is nothing to ask. An answer for an earlier appearance is dropped.
  if (isSet || appearance != pushAppearance_) return;
  std::weak_ptr<int> alive = alive_;
  // Asked a second later, when the tab has had time to come up. Much can change in that second, so
  // the appearance, an open question and the stored setting are all tested again inside.
  mainQueue().postAfter(Millis(1000), [this, alive, appearance] {
    if (alive.expired() || pushAlert_ || appearance != pushAppearance_) return;
    // Asked over the device tab only: after a log-out (or with another tab's screen up) the
    // question would cover a screen it has nothing to do with; the next visit asks again.
    if (!isViewLoaded() || !view()->isVisible()) return;
    if (UserDefaults::standardUserDefaults().stringForKey(kPushRemindedKey) == "YES") return;
    // The order fixes the indices that alertViewClickedButtonAtIndex tests: "cancel" is 0,
    // "pushTurnOn" 1 and "pushNeverAsk" 2.
    auto* alert = new AlertView(localized("pushOfflineQuestion"), QString(), this, localized("cancel"),
                                {localized("pushTurnOn"), localized("pushNeverAsk")});
    alert->setObjectName("offlinePushAlert");
    pushAlert_ = alert;
    alert->show();
  });
}
