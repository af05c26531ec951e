#include "MainInterface/DetailViewControllers/Automation/GroupViewController.h"

#include "Common/LYHudView.h"
#include "Common/ZqActivityIndicatorview.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Automation/AutomationLink.h"
#include "MainInterface/DetailViewControllers/Automation/GroupEditViewController.h"
#include "MainInterface/DetailViewControllers/Device/GroupMemberFetch.h"
#include "MainInterface/DetailViewControllers/Device/ModeCell.h"
#include "MainInterface/ManagerPasswordViews.h"
#include "app/ViewExtensions.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"

using namespace lintel::platform;

namespace {

QString text(const char* key) { return QString::fromStdString(localizedString(key)); }

}  // namespace

GroupViewController::GroupViewController(QObject* parent) : ZqDefaultViewController(parent) {
  tabBarItem()->setTitle(text("area"));
  tabBarItem()->setImageName("icon_tab_room_normal");
  tabBarItem()->setSelectedImageName("icon_tab_room_selected");
}

GroupViewController::~GroupViewController() = default;

DetailTabBarViewController* GroupViewController::hub() const {
  if (mainInterface_) return mainInterface_;
  return DetailTabBarViewController::defaultDetailTabBarViewController();
}

NavigationItem* GroupViewController::naviItem() {
  if (TabBarController* tabs = tabBarController()) return tabs->navigationItem();
  return navigationItem();
}

int GroupViewController::screenWidth() const {
  Application& app = Application::sharedApplication();
  return isGoingToPortrait_ ? app.mainScreenShorterSide() : app.mainScreenLongerSide();
}

void GroupViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  mainInterface_ = DetailTabBarViewController::defaultDetailTabBarViewController();
  view()->setObjectName("groupTabView");
  view()->setStyleSheet("#groupTabView { background-color: white; }");
  isGoingToPortrait_ = isPortrait(interfaceOrientation()) || interfaceOrientation() == OrientationUnknown;
  theTableView_ = new TableView(TableViewStyle::Plain, view());
  theTableView_->setObjectName("theTableView");
  theTableView_->setDataSource(this);
  theTableView_->setDelegate(this);
  theTableView_->setSeparatorStyleNone(true);
  theTableView_->setBackgroundColor(Qt::white);
  theTableView_->setAllowsSelection(false);
  RefreshControl* refresh = theTableView_->addHeaderRefresh([this] { refreshingGroupItems(); });
  refresh->setTexts(text("pullToRefreshGroup"), text("releaseToRefresh"), text("isRefreshing"));
  refresh->setDateKey(kRefreshDateKey);
  resetViewsFrame();
}

void GroupViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  setCurrentOrientation(interfaceOrientation());
  isGoingToPortrait_ = isPortrait(interfaceOrientation()) || interfaceOrientation() == OrientationUnknown;
  resetViewsFrame();
  setTheNavigationView();
}

void GroupViewController::viewDidLayoutSubviews() { resetViewsFrame(); }

void GroupViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o,
                                                                               double duration) {
  ZqDefaultViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, duration);
  isGoingToPortrait_ = isPortrait(o);
  std::weak_ptr<int> alive = alive_;
  // Once the window has its new size.
  mainQueue().post([this, alive] {
    if (!alive.expired()) resetViewsFrame();
  });
}

void GroupViewController::resetViewsFrame() {
  if (!theTableView_ || !isViewLoaded()) return;
  theTableView_->setGeometry(view()->rect());
  theTableView_->reloadData();
}

// ---- table ------------------------------------------------------------------------------------

int GroupViewController::numberOfSectionsInTableView(TableView*) {
  items_ = tileItems(hub()->allTheGroupsArray());
  return 1;
}

int GroupViewController::tableViewNumberOfRowsInSection(TableView*, int) {
  const int perRow = std::max(1, lintel::device::tileRowLayout(screenWidth()).maxItemNum);
  return (int(items_.size()) + perRow - 1) / perRow;
}

TableViewCell* GroupViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  auto* cell = qobject_cast<ModeCell*>(tv->dequeueReusableCellWithIdentifier(kCellIdentifier));
  if (!cell) cell = new ModeCell(kCellIdentifier);
  cell->setSelectionStyle(TableViewCell::SelectionNone);
  cell->fillCellWithInfosArray(&items_, ip, lintel::device::GroupTile, isGoingToPortrait_, this);
  return cell;
}

double GroupViewController::tableViewHeightForRowAtIndexPath(TableView*, IndexPath) { return kRowHeight; }
double GroupViewController::tableViewHeightForHeaderInSection(TableView*, int) { return 0; }
double GroupViewController::tableViewHeightForFooterInSection(TableView*, int) { return 0; }

void GroupViewController::reloadGroupManagerType() {
  if (theTableView_) theTableView_->reloadData();
  setTheNavigationView();
  emit groupTableReloaded();
}

void GroupViewController::reloadGroupTableView() {
  if (theTableView_) theTableView_->reloadData();
  emit groupTableReloaded();
}

// ---- navigation bar ---------------------------------------------------------------------------

void GroupViewController::setTheNavigationView() {
  NavigationItem* item = naviItem();
  if (!item) return;
  item->setTitleView(nullptr);
  item->setTitle(text("areaList"));
  auto* button = new Button;
  button->setObjectName("groupEditButton");
  button->setGeometry(0, 2, 50, 30);
  button->setBackgroundImage(imageNamed("icon_setting_normal", QSize(50, 30)));
  button->setBackgroundImage(imageNamed("icon_setting_pressed", QSize(50, 30)), StateHighlighted);
  button->setTitle(hub()->theCurrentLoginMode() == 1 ? text("add") : text("config"));
  button->setTitleColor(Qt::white);
  autoFitFontSizeToFitTheButtonWithscale(button, 0.6);
  button->setBorder(0.5, Qt::transparent);
  button->setCornerRadius(5);
  connect(button, &Button::touchUpInside, this, [this] { editButtonClidk(); });
  editButton_ = button;
  item->setRightBarButtonItem(new BarButtonItem(button));
}

void GroupViewController::editButtonClidk() {
  const qint64 mode = hub()->theCurrentLoginMode();
  if (mode == 0) {
    ZqSettingAlertView* menu = ZqSettingAlertView::alertView();
    menu->setObjectName("groupSettingMenu");
    menu->setDelegate(this);
    menu->setWidthScale(0.9);
    menu->addButtonForTheAlertViewWithTitle(text("refreshTheArea"), imageNamed("icon_menu_update", QSize(30, 30)));
    menu->addButtonForTheAlertViewWithTitle(text("configTheArea"), imageNamed("icon_menu_setting", QSize(30, 30)));
    settingMenu_ = menu;
    menu->showInViewController(this);
  } else if (mode == 1) {
    createNewGroup();
  }
}

void GroupViewController::settingAlertView(ZqSettingAlertView* view, int index) {
  if (view != settingMenu_) return;
  settingMenu_ = nullptr;
  if (index == 0) {
    refreshingGroupItems();
    refreshIndicator_ = ZqActivityIndicatorview::activityIndicatorview();
    refreshIndicator_->startAnimating();
    std::weak_ptr<int> alive = alive_;
    mainQueue().postAfter(Millis(2000), [this, alive] {
      if (!alive.expired() && refreshIndicator_) refreshIndicator_->stopAnimating();
    });
  } else if (index == 1) {
    // On success the prompt switches the hub to manager mode and calls reloadGroupManagerType.
    InputManagerPasswdView::instanceInputManagerPasswdView()->showInViewController(this, 0);
  }
}

// ---- reload and create --------------------------------------------------------------------------

void GroupViewController::refreshingGroupItems() {
  DetailTabBarViewController* h = hub();
  h->allTheGroupsArray().clear();
  h->reloadTheDetailsTableView();
  if (theTableView_) theTableView_->reloadData();
  std::weak_ptr<int> alive = alive_;
  QPointer<DetailTabBarViewController> guarded(h);
  mainQueue().postAfter(Millis(2000), [this, alive, guarded] {
    if (!alive.expired() && theTableView_ && theTableView_->refreshHeader())
      theTableView_->refreshHeader()->endRefreshing();
    if (!guarded) return;
    JNI_iOS_SDK* link = &automationLink();
    dispatchGlobal([link] { link->getAllTheGroupsInCurrentGateway(); });
  });
}

void GroupViewController::createNewGroup() {
  LYHudView::defaultHudView()->showHUDWithText(text("gettingGpMember"), LYHudView::Loading, true, Qt::red);
  QPointer<GroupViewController> self(this);
  lintel::device::fetchEveryGroupsMembers(automationLink(), Millis(500), [self] {
    LYHudView::defaultHudView()->showHUDWithText(QString(), LYHudView::Dismiss, true, Qt::transparent);
    if (!self) return;
    NavigationController* nav = self->navigationController();
    if (!nav) nav = self->hub()->navigationController();
    if (!nav) return;
    auto* editor = new GroupEditViewController;
    editor->setGroupInformation(nullptr);
    editor->setIsCreateNewGroup(true);
    nav->pushViewController(editor, true);
  });
}
