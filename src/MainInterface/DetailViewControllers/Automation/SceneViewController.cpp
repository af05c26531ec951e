#include "MainInterface/DetailViewControllers/Automation/SceneViewController.h"

#include "Common/LYHudView.h"
#include "Common/ZqActivityIndicatorview.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Automation/AutomationLink.h"
#include "MainInterface/DetailViewControllers/Automation/SceneEditViewController.h"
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

SceneViewController::SceneViewController(QObject* parent) : ZqDefaultViewController(parent) {
  tabBarItem()->setTitle(text("scnen"));
  setTitle(text("scnen"));
  tabBarItem()->setImageName("icon_tab_scene_normal");
  tabBarItem()->setSelectedImageName("icon_tab_scene_selected");
}

SceneViewController::~SceneViewController() = default;

DetailTabBarViewController* SceneViewController::hub() const {
  if (mainInterface_) return mainInterface_;
  // The hub the tab is in; the process's hub when it stands alone.
  if (auto* tabs = qobject_cast<DetailTabBarViewController*>(tabBarController())) return tabs;
  return DetailTabBarViewController::defaultDetailTabBarViewController();
}

NavigationItem* SceneViewController::naviItem() {
  if (TabBarController* tabs = tabBarController()) return tabs->navigationItem();
  return navigationItem();
}

int SceneViewController::screenWidth() const {
  Application& app = Application::sharedApplication();
  return isGoingToPortrait_ ? app.mainScreenShorterSide() : app.mainScreenLongerSide();
}

void SceneViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  mainInterface_ = qobject_cast<DetailTabBarViewController*>(tabBarController());
  view()->setObjectName("sceneTabView");
  view()->setStyleSheet("#sceneTabView { background-color: white; }");
  isGoingToPortrait_ = isPortrait(interfaceOrientation()) || interfaceOrientation() == OrientationUnknown;
  theTableView_ = new TableView(TableViewStyle::Plain, view());
  theTableView_->setObjectName("theTableView");
  theTableView_->setDataSource(this);
  theTableView_->setDelegate(this);
  theTableView_->setSeparatorStyleNone(true);
  theTableView_->setBackgroundColor(Qt::white);
  theTableView_->setAllowsSelection(false);
  RefreshControl* refresh = theTableView_->addHeaderRefresh([this] { refreshingSceneItems(); });
  refresh->setTexts(text("pullToRefreshScene"), text("releaseToRefresh"), text("isRefreshing"));
  refresh->setDateKey(kRefreshDateKey);
  resetViewsFrame();
  // The first showing fetches the scenes again, whatever the initial load brought.
  refreshingSceneItems();
}

void SceneViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  setCurrentOrientation(interfaceOrientation());
  isGoingToPortrait_ = isPortrait(interfaceOrientation()) || interfaceOrientation() == OrientationUnknown;
  resetViewsFrame();
  setTheNavigationView();
}

void SceneViewController::viewDidLayoutSubviews() { resetViewsFrame(); }

void SceneViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o,
                                                                               double duration) {
  ZqDefaultViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, duration);
  isGoingToPortrait_ = isPortrait(o);
  std::weak_ptr<int> alive = alive_;
  // Once the window has its new size.
  mainQueue().post([this, alive] {
    if (!alive.expired()) resetViewsFrame();
  });
}

void SceneViewController::resetViewsFrame() {
  if (!theTableView_ || !isViewLoaded()) return;
  theTableView_->setGeometry(view()->rect());
  theTableView_->reloadData();
}

// ---- table ------------------------------------------------------------------------------------

int SceneViewController::numberOfSectionsInTableView(TableView*) {
  items_ = tileItems(hub()->allTheSencesArray());
  return 1;
}

int SceneViewController::tableViewNumberOfRowsInSection(TableView*, int) {
  const int perRow = std::max(1, lintel::device::tileRowLayout(screenWidth()).maxItemNum);
  return (int(items_.size()) + perRow - 1) / perRow;
}

TableViewCell* SceneViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  auto* cell = qobject_cast<ModeCell*>(tv->dequeueReusableCellWithIdentifier(kCellIdentifier));
  if (!cell) cell = new ModeCell(kCellIdentifier);
  cell->setSelectionStyle(TableViewCell::SelectionNone);
  cell->fillCellWithInfosArray(&items_, ip, lintel::device::SceneTile, isGoingToPortrait_, this);
  return cell;
}

double SceneViewController::tableViewHeightForRowAtIndexPath(TableView*, IndexPath) { return kRowHeight; }
double SceneViewController::tableViewHeightForHeaderInSection(TableView*, int) { return 0; }
double SceneViewController::tableViewHeightForFooterInSection(TableView*, int) { return 0; }

void SceneViewController::reloadSceneManagerType() {
  if (theTableView_) theTableView_->reloadData();
  setTheNavigationView();
  emit sceneTableReloaded();
}

void SceneViewController::reloadSceneTableView() {
  if (theTableView_) theTableView_->reloadData();
  emit sceneTableReloaded();
}

// ---- navigation bar ---------------------------------------------------------------------------

void SceneViewController::setTheNavigationView() {
  NavigationItem* item = naviItem();
  if (!item) return;
  item->setTitleView(nullptr);
  item->setTitle(text("sceneList"));
  auto* button = new Button;
  button->setObjectName("sceneEditButton");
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

void SceneViewController::editButtonClidk() {
  const qint64 mode = hub()->theCurrentLoginMode();
  if (mode == 0) {
    ZqSettingAlertView* menu = ZqSettingAlertView::alertView();
    menu->setObjectName("sceneSettingMenu");
    menu->setDelegate(this);
    menu->setWidthScale(0.9);
    menu->addButtonForTheAlertViewWithTitle(text("refreshingTheScene"), imageNamed("icon_menu_update", QSize(30, 30)));
    menu->addButtonForTheAlertViewWithTitle(text("configTheScene"), imageNamed("icon_menu_setting", QSize(30, 30)));
    settingMenu_ = menu;
    menu->showInViewController(this);
  } else if (mode == 1) {
    createNewScene();
  }
}

void SceneViewController::settingAlertView(ZqSettingAlertView* view, int index) {
  if (view != settingMenu_) return;
  settingMenu_ = nullptr;
  if (index == 0) {
    refreshingSceneItems();
    refreshIndicator_ = ZqActivityIndicatorview::activityIndicatorview();
    refreshIndicator_->startAnimating();
    std::weak_ptr<int> alive = alive_;
    mainQueue().postAfter(Millis(2000), [this, alive] {
      if (!alive.expired() && refreshIndicator_) refreshIndicator_->stopAnimating();
    });
  } else if (index == 1) {
    // On success the prompt switches the hub to manager mode and calls reloadSceneManagerType.
    InputManagerPasswdView::instanceInputManagerPasswdView()->showInViewController(this, 1);
  }
}

// ---- reload and create --------------------------------------------------------------------------

void SceneViewController::refreshingSceneItems() {
  DetailTabBarViewController* h = hub();
  // Only the gateway's scenes go: the built-in entries stay when the list has them, so a
  // refresh that brings no report (link down, a gateway without scenes) keeps them.
  auto& scenes = h->allTheSencesArray();
  // (the built-in entries are the ones with id 0, which no gateway scene has).
  std::erase_if(scenes, [](const std::shared_ptr<SenceInfo>& s) { return !s || s->senceID() != 0; });
  h->reloadTheDetailsTableView();
  if (theTableView_) theTableView_->reloadData();
  std::weak_ptr<int> alive = alive_;
  mainQueue().postAfter(Millis(2000), [this, alive] {
    if (!alive.expired() && theTableView_ && theTableView_->refreshHeader())
      theTableView_->refreshHeader()->endRefreshing();
    JNI_iOS_SDK* link = &automationLink();
    dispatchGlobal([link] { link->getAllTheSencesInCurrentGateway(); });
  });
}

void SceneViewController::createNewScene() {
  NavigationController* nav = navigationController();
  if (!nav) nav = hub()->navigationController();
  if (nav) nav->pushViewController(new SceneEditViewController(nullptr, true), true);
}
