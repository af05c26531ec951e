// The scenes tab (tab 1 of the hub): the hub's scenes as rows of home tiles, in the hub's
// order: the two built-in entries (every device on, every device off) first, then the
// gateway's scenes.
//
// - The bar's right button follows the user mode: "config" in normal mode opens a menu
//   (reload the scenes from the gateway, or ask for the manager password), "add" in manager
//   mode opens the scene editor to create a scene.
// - Pulling the table down and the menu's refresh reload the scenes from the gateway: the
//   gateway's scenes leave the hub's list at once (the built-in entries stay), the request
//   goes out 2 s later, and the reports fill the list again. Meanwhile the tab shows that it
//   is loading ("isRefreshing") and no tile, not the built-in tiles alone: the list comes
//   whole with the hub's reload after the reports (or, when none comes, 3 s after the
//   request, with what the hub holds).
// - The tab's first showing fetches the scenes again too, in the same way.
// - The hub calls reloadSceneManagerType (mode changes) and reloadSceneTableView (1.5 s after
//   the last scene report); each tells listeners through sceneTableReloaded().
// The tiles' own taps and menus are the tiles' (ModeItemView).
#pragma once

#include "MainInterface/DetailViewControllers/Automation/HubTileTabViewController.h"

class SceneViewController : public HubTileTabViewController {
  Q_OBJECT
 public:
  static constexpr char kCellIdentifier[] = "thescenetableviewCellID";
  static constexpr char kRefreshDateKey[] = "theTableViewScene";

  explicit SceneViewController(QObject* parent = nullptr);
  ~SceneViewController() override;

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  // Reloads the scene table and rebuilds the navigation bar for the current user mode.
  Q_INVOKABLE void reloadSceneManagerType();
  // Reloads the scene table only.
  Q_INVOKABLE void reloadSceneTableView();
  // Reloads the scene list from the gateway.
  void refreshingSceneItems();
  // Whether the tab waits for the gateway's scenes (it shows the loading state, no tile).
  bool isLoadingScenes() const { return loadingScenes_; }
  lintel::platform::Label* loadingLabel() const { return loadingLabel_; }

 signals:
  void sceneTableReloaded();

 protected:
  std::vector<TileItem> currentTileItems() override;
  void refreshingItems() override { refreshingSceneItems(); }
  void createNewItem() override { createNewScene(); }
  void tableReloaded() override;

 private:
  void createNewScene();
  void endLoading();
  void layoutLoadingLabel();

  bool loadingScenes_ = false;
  std::uint64_t fetches_ = 0;
  QPointer<lintel::platform::Label> loadingLabel_;
  std::shared_ptr<int> sceneAlive_ = std::make_shared<int>(0);
};
