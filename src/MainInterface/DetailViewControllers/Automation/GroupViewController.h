// The groups tab (tab 0 of the hub; a group is an "area" in the user's texts): the hub's
// groups as rows of home tiles, in the hub's order.
//
// - The bar's right button follows the user mode: "config" in normal mode opens a menu
//   (reload the groups from the gateway, or ask for the manager password), "add" in manager
//   mode fetches every group's members and then opens the group editor to create a group.
// - Pulling the table down reloads the groups from the gateway: the hub's list is emptied at
//   once, the request goes out 2 s later, and the reports fill the list again.
// - The hub calls reloadGroupManagerType (mode changes) and reloadGroupTableView (1.5 s after
//   the last group report); each tells listeners through groupTableReloaded().
// The tiles' own taps and menus are the tiles' (ModeItemView).
#pragma once

#include "MainInterface/DetailViewControllers/Automation/HubTileTabViewController.h"

class GroupViewController : public HubTileTabViewController {
  Q_OBJECT
 public:
  static constexpr char kCellIdentifier[] = "theGroupTableviewCellID";
  static constexpr char kRefreshDateKey[] = "theTableViewGroup";

  explicit GroupViewController(QObject* parent = nullptr);
  ~GroupViewController() override;

  // Reloads the group table and rebuilds the navigation bar for the current user mode.
  Q_INVOKABLE void reloadGroupManagerType();
  // Reloads the group table only.
  Q_INVOKABLE void reloadGroupTableView();
  // Reloads the group list from the gateway.
  void refreshingGroupItems();

 signals:
  void groupTableReloaded();

 protected:
  std::vector<TileItem> currentTileItems() override;
  void refreshingItems() override { refreshingGroupItems(); }
  void createNewItem() override { createNewGroup(); }
  void tableReloaded() override { emit groupTableReloaded(); }

 private:
  void createNewGroup();
};
