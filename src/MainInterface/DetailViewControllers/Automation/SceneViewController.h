// The scenes tab (tab 1 of the hub): the hub's scenes as rows of home tiles, in the hub's
// order: the two built-in entries (every device on, every device off) first, then the
// gateway's scenes.
//
// - The bar's right button follows the user mode: "config" in normal mode opens a menu
//   (reload the scenes from the gateway, or ask for the manager password), "add" in manager
//   mode opens the scene editor to create a scene.
// - Pulling the table down, and the tab's first showing, reload the scenes from the gateway:
//   the gateway's scenes leave the hub's list at once (the built-in entries stay), the
//   request goes out 2 s later, and the reports fill the list again.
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

  // Reloads the scene table and rebuilds the navigation bar for the current user mode.
  Q_INVOKABLE void reloadSceneManagerType();
  // Reloads the scene table only.
  Q_INVOKABLE void reloadSceneTableView();
  // Reloads the scene list from the gateway.
  void refreshingSceneItems();

 signals:
  void sceneTableReloaded();

 protected:
  std::vector<TileItem> currentTileItems() override;
  void refreshingItems() override { refreshingSceneItems(); }
  void createNewItem() override { createNewScene(); }
  void tableReloaded() override { emit sceneTableReloaded(); }

 private:
  void createNewScene();
};
