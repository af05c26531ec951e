#include "MainInterface/DetailViewControllers/Automation/SceneViewController.h"

#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Automation/AutomationLink.h"
#include "MainInterface/DetailViewControllers/Automation/SceneEditViewController.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/qt/localized_text.h"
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
  // The first showing fetches the scenes again, whatever the initial load brought.
  refreshingSceneItems();
}

std::vector<TileItem> SceneViewController::currentTileItems() { return tileItems(hub()->allTheSencesArray()); }

void SceneViewController::reloadSceneManagerType() { reloadTableAndNavigation(); }

void SceneViewController::reloadSceneTableView() { reloadTable(); }

void SceneViewController::refreshingSceneItems() {
  // Only the gateway's scenes go: the built-in entries stay when the list has them, so a
  // refresh that brings no report (link down, a gateway without scenes) keeps them.
  auto& scenes = hub()->allTheSencesArray();
  // (the built-in entries are the ones with id 0, which no gateway scene has).
  std::erase_if(scenes, [](const std::shared_ptr<SenceInfo>& s) { return !s || s->senceID() != 0; });
  showEmptiedListAndRequestLater([] {
    JNI_iOS_SDK* link = &automationLink();
    dispatchGlobal([link] { link->getAllTheSencesInCurrentGateway(); });
  });
}

void SceneViewController::createNewScene() {
  NavigationController* nav = navigationController();
  if (!nav) nav = hub()->navigationController();
  if (nav) nav->pushViewController(new SceneEditViewController(nullptr, true), true);
}
