#include "MainInterface/DetailViewControllers/Automation/SceneViewController.h"

#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Automation/AutomationLink.h"
#include "MainInterface/DetailViewControllers/Automation/SceneEditViewController.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/qt/localized_text.h"
#include "platform/queues.h"
#include "platform/strings.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;

namespace {

const HubTileTabViewController::Traits kSceneTab{
    .viewName = "sceneTabView",
    .cellIdentifier = SceneViewController::kCellIdentifier,
    .refreshDateKey = SceneViewController::kRefreshDateKey,
    .pullToRefreshKey = "pullToRefreshScene",
    .listTitleKey = "sceneList",
    .editButtonName = "sceneEditButton",
    .settingMenuName = "sceneSettingMenu",
    .refreshMenuKey = "refreshingTheScene",
    .configMenuKey = "configTheScene",
    .passwordPromptType = 1,
    .tileKind = lintel::device::SceneTile,
};

}  // namespace

SceneViewController::SceneViewController(QObject* parent) : HubTileTabViewController(kSceneTab, parent) {
  tabBarItem()->setTitle(text("scnen"));
  setTitle(text("scnen"));
  tabBarItem()->setImageName("icon_tab_scene_normal");
  tabBarItem()->setSelectedImageName("icon_tab_scene_selected");
}

SceneViewController::~SceneViewController() = default;

void SceneViewController::viewDidLoad() {
  HubTileTabViewController::viewDidLoad();
  loadingLabel_ = new Label(view());
  loadingLabel_->setObjectName("sceneLoadingLabel");
  loadingLabel_->setText(text("isRefreshing"));
  loadingLabel_->setTextColor(QColor(90, 90, 90));
  loadingLabel_->setAlignment(Qt::AlignCenter);
  loadingLabel_->hide();
  // The first showing fetches the scenes again, whatever the initial load brought, as a
  // refresh does: the loading state until they come.
  refreshingSceneItems();
}

void SceneViewController::viewDidLayoutSubviews() {
  HubTileTabViewController::viewDidLayoutSubviews();
  layoutLoadingLabel();
}

void SceneViewController::layoutLoadingLabel() {
  if (!loadingLabel_ || !isViewLoaded()) return;
  loadingLabel_->setGeometry(0, 40, view()->width(), 30);
  loadingLabel_->setVisible(loadingScenes_);
  loadingLabel_->raise();
}

std::vector<TileItem> SceneViewController::currentTileItems() {
  // While the scenes are awaited the list would be the built-in entries alone: no tile.
  if (loadingScenes_) return {};
  return tileItems(hub()->allTheSencesArray());
}

void SceneViewController::tableReloaded() {
  layoutLoadingLabel();
  emit sceneTableReloaded();
}

void SceneViewController::reloadSceneManagerType() { reloadTableAndNavigation(); }

void SceneViewController::reloadSceneTableView() {
  // The hub's reload after scene reports: the list is known.
  loadingScenes_ = false;
  reloadTable();
}

void SceneViewController::endLoading() {
  if (!loadingScenes_) return;
  loadingScenes_ = false;
  reloadTable();
}

void SceneViewController::refreshingSceneItems() {
  auto& scenes = hub()->allTheSencesArray();
  // Only the gateway's scenes go: the built-in entries stay when the list has them, so a
  // refresh that brings no report (link down, a gateway without scenes) keeps them
  // (the built-in entries are the ones with id 0, which no gateway scene has).
  std::erase_if(scenes, [](const std::shared_ptr<SenceInfo>& s) { return !s || s->senceID() != 0; });
  loadingScenes_ = true;
  const std::uint64_t fetch = ++fetches_;
  std::weak_ptr<int> alive = sceneAlive_;
  showEmptiedListAndRequestLater([this, alive, fetch] {
    JNI_iOS_SDK* link = &automationLink();
    dispatchGlobal([link] { link->getAllTheSencesInCurrentGateway(); });
    // No report at all (the link down, a gateway without scenes): the list as the hub holds it.
    mainQueue().postAfter(Millis(3000), [this, alive, fetch] {
      if (!alive.expired() && fetch == fetches_) endLoading();
    });
  });
  layoutLoadingLabel();
}

void SceneViewController::createNewScene() {
  NavigationController* nav = navigationController();
  if (!nav) nav = hub()->navigationController();
  if (nav) nav->pushViewController(new SceneEditViewController(nullptr, true), true);
}
