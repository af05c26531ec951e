/*
 * Runs a tab that lays out tiles in table rows, with a bar button whose action depends on the
 * hub's login mode. A derived class supplies the tiles, the reload and the creation of an item
 * through virtual methods, and its texts and names through Traits. A table reload takes a fresh
 * copy of the tiles and derives rows and cells from that copy. Delayed blocks hold a bare this and
 * test the alive_ token before they touch the tab.
 */
#include "MainInterface/DetailViewControllers/Automation/HubTileTabViewController.h"

#include <QFontMetrics>
#include <algorithm>

#include "Common/ZqActivityIndicatorview.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Device/ModeCell.h"
#include "MainInterface/ManagerPasswordViews.h"
#include "app/ViewExtensions.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/text_style.h"

using namespace lintel::platform;

namespace {

}  // namespace

HubTileTabViewController::HubTileTabViewController(const Traits& traits, QObject* parent)
    : ZqDefaultViewController(parent), traits_(traits) {}

HubTileTabViewController::~HubTileTabViewController() = default;

// Once viewDidLoad has found the hub, the stored pointer is used; before that, or if the tab bar
// is not a hub, the search is repeated at each call.
DetailTabBarViewController* HubTileTabViewController::hub() const {
  if (mainInterface_) return mainInterface_;
  // The hub the tab is in; the process's hub when it stands alone.
  if (auto* tabs = qobject_cast<DetailTabBarViewController*>(tabBarController())) return tabs;
  return DetailTabBarViewController::defaultDetailTabBarViewController();
}

// Inside a tab bar the title and button go on the tab controller's own item, which its tabs share.
// Another tab may have overwritten it, which is why viewWillAppear fills it again.
NavigationItem* HubTileTabViewController::naviItem() {
  if (TabBarController* tabs = tabBarController()) return tabs->navigationItem();
  return navigationItem();
}

// Follows the orientation being turned to, not the present window size: on a 375 by 667 screen it
// gives 375 for portrait and 667 for landscape, even while the rotation is still under way.
int HubTileTabViewController::screenWidth() const {
  Application& app = Application::sharedApplication();
  return isGoingToPortrait_ ? app.mainScreenShorterSide() : app.mainScreenLongerSide();
}

void HubTileTabViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  // Stays null when the tab stands alone or in another kind of tab bar; hub() copes with that.
  mainInterface_ = qobject_cast<DetailTabBarViewController*>(tabBarController());
  view()->setObjectName(traits_.viewName);
  view()->setStyleSheet(QString("#%1 { background-color: white; }").arg(traits_.viewName));
  isGoingToPortrait_ = isPortrait(interfaceOrientation()) || interfaceOrientation() == OrientationUnknown;
  theTableView_ = lintel::device::makeTileTable(TableViewStyle::Plain, view(), this, this,
                                                text(traits_.pullToRefreshKey), traits_.refreshDateKey,
                                                [this] { refreshingItems(); });
  resetViewsFrame();
}

void HubTileTabViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  setCurrentOrientation(interfaceOrientation());
  isGoingToPortrait_ = isPortrait(interfaceOrientation()) || interfaceOrientation() == OrientationUnknown;
  resetViewsFrame();
  setTheNavigationView();
}

void HubTileTabViewController::viewDidLayoutSubviews() { resetViewsFrame(); }

void HubTileTabViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o,
                                                                                    double duration) {
  ZqDefaultViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, duration);
  isGoingToPortrait_ = isPortrait(o);
  // The queued block may run after the tab is destroyed. The token has expired by then, and the
  // block stops before it reads a member through this.
  std::weak_ptr<int> alive = alive_;
  // Once the window has its new size.
  mainQueue().post([this, alive] {
    if (!alive.expired()) resetViewsFrame();
  });
}

// Reloads as well as resizes, because the number of tiles in a row depends on the table's width.
void HubTileTabViewController::resetViewsFrame() {
  if (!theTableView_ || !isViewLoaded()) return;
  theTableView_->setGeometry(view()->rect());
  theTableView_->reloadData();
}

// ---- table ------------------------------------------------------------------------------------

int HubTileTabViewController::numberOfSectionsInTableView(TableView*) {
  // The one place where the tiles are fetched. The row count and the cells work from this copy, so
  // they agree with each other even if the hub's list changes before the next reload; the section
  // count therefore has to be asked first.
  items_ = currentTileItems();
  return 1;
}

int HubTileTabViewController::tableViewNumberOfRowsInSection(TableView*, int) {
  // At least one tile per row, which also keeps the division below from dividing by zero on a very
  // narrow table.
  const int perRow =
      std::max(1, lintel::device::tileRowLayout(lintel::device::tileRowWidth(theTableView_, screenWidth())).maxItemNum);
  // Rounds up, so a partly filled last row counts: 7 tiles at 3 per row give (7 + 2) / 3 = 3 rows,
  // 6 give 2, and none give 0.
  return (int(items_.size()) + perRow - 1) / perRow;
}

TableViewCell* HubTileTabViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  // The cell is handed the address of items_, not a copy, so the member has to stay in place while
  // cells use it.
  return lintel::device::tileRowCell(tv, traits_.cellIdentifier, &items_, ip, traits_.tileKind, isGoingToPortrait_,
                                     this);
}

double HubTileTabViewController::tableViewHeightForRowAtIndexPath(TableView*, IndexPath) { return kRowHeight; }
// The first row keeps the device tab's margin below the bar, its tiles' top border in sight.
double HubTileTabViewController::tableViewHeightForHeaderInSection(TableView*, int) {
  return lintel::device::kTilesTopMargin;
}
double HubTileTabViewController::tableViewHeightForFooterInSection(TableView*, int) { return 0; }

// For a change of login mode, where the bar button's text has to change too; reloadTable leaves
// the bar alone. Both call the tableReloaded hook even if the table has not been made yet.
void HubTileTabViewController::reloadTableAndNavigation() {
  if (theTableView_) theTableView_->reloadData();
  setTheNavigationView();
  tableReloaded();
}

void HubTileTabViewController::reloadTable() {
  if (theTableView_) theTableView_->reloadData();
  tableReloaded();
}

// ---- navigation bar ---------------------------------------------------------------------------

void HubTileTabViewController::setTheNavigationView() {
  NavigationItem* item = naviItem();
  if (!item) return;
  item->setTitleView(nullptr);
  item->setTitle(text(traits_.listTitleKey));
  // A new button is made at each call instead of changing the old one, so its text matches the
  // mode at this moment; a later mode change shows only after another call.
  auto* button = new Button;
  button->setObjectName(traits_.editButtonName);
  button->setGeometry(0, 2, 50, 30);
  button->setBackgroundImage(imageNamed("icon_setting_normal", QSize(50, 30)));
  button->setBackgroundImage(imageNamed("icon_setting_pressed", QSize(50, 30)), StateHighlighted);
  button->setTitle(hub()->theCurrentLoginMode() == 1 ? text("add") : text("config"));
  button->setTitleColor(Qt::white);
  autoFitFontSizeToFitTheButtonWithscale(button, 0.6);
  keepBarButtonTitleReadable(button);
  button->setBorder(0.5, Qt::transparent);
  button->setCornerRadius(5);
  connect(button, &Button::touchUpInside, this, [this] { editButtonClidk(); });
  editButton_ = button;
  item->setRightBarButtonItem(new BarButtonItem(button));
}

void HubTileTabViewController::editButtonClidk() {
  // Read again at the click, so the action follows the present mode even if the button's text is
  // older. Values other than 0 and 1 do nothing.
  const qint64 mode = hub()->theCurrentLoginMode();
  if (mode == 0) {
    ZqSettingAlertView* menu = ZqSettingAlertView::alertView();
    menu->setObjectName(traits_.settingMenuName);
    menu->setDelegate(this);
    menu->setWidthScale(0.9);
    menu->addButtonForTheAlertViewWithTitle(text(traits_.refreshMenuKey), imageNamed("icon_menu_update", QSize(30, 30)));
    menu->addButtonForTheAlertViewWithTitle(text(traits_.configMenuKey), imageNamed("icon_menu_setting", QSize(30, 30)));
    // Remembered before the menu is shown, so that settingAlertView can tell this menu's answer
    // from that of an earlier one.
    settingMenu_ = menu;
    menu->showInViewController(this);
  } else if (mode == 1) {
    createNewItem();
  }
}

void HubTileTabViewController::settingAlertView(ZqSettingAlertView* view, int index) {
  // Answers from a menu other than the latest are ignored. The pointer is cleared before acting,
  // so a second answer from the same menu is dropped as well.
  if (view != settingMenu_) return;
  settingMenu_ = nullptr;
  if (index == 0) {
    refreshingItems();
    refreshIndicator_ = ZqActivityIndicatorview::activityIndicatorview();
    refreshIndicator_->startAnimating();
    std::weak_ptr<int> alive = alive_;
    // The indicator runs for a fixed 2 s and does not wait for the gateway's answer.
    mainQueue().postAfter(Millis(2000), [this, alive] {
      if (!alive.expired() && refreshIndicator_) refreshIndicator_->stopAnimating();
    });
  } else if (index == 1) {
    // On success the prompt switches the hub to manager mode and calls the tab's
    // reload<Kind>ManagerType.
    InputManagerPasswdView::instanceInputManagerPasswdView()->showInViewController(this, traits_.passwordPromptType);
  }
}

// ---- reload from the gateway --------------------------------------------------------------------

void HubTileTabViewController::showEmptiedListAndRequestLater(std::function<void()> request) {
  // The caller has to empty its list first: both reloads here draw whatever the hub holds now.
  hub()->reloadTheDetailsTableView();
  if (theTableView_) theTableView_->reloadData();
  std::weak_ptr<int> alive = alive_;
  mainQueue().postAfter(Millis(2000), [this, alive, request = std::move(request)] {
    if (!alive.expired() && theTableView_ && theTableView_->refreshHeader())
      theTableView_->refreshHeader()->endRefreshing();
    // Outside the check above on purpose of order: the request runs even when the tab is gone, so
    // it must guard whatever it uses itself. Calls are not merged; two refreshes within 2 s send
    // two requests.
    request();
  });
}
