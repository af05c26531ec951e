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

#include <QPointer>
#include <memory>
#include <vector>

#include "Common/ZqSettingAlertView.h"
#include "MainInterface/DetailViewControllers/Device/ModeItemView.h"
#include "app/ZqDefaultViewController.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"

class DetailTabBarViewController;
class ZqActivityIndicatorview;

class GroupViewController : public ZqDefaultViewController,
                            public lintel::platform::TableViewDataSource,
                            public lintel::platform::TableViewDelegate,
                            public ZqSettingAlertViewDelegate {
  Q_OBJECT
 public:
  static constexpr char kCellIdentifier[] = "theGroupTableviewCellID";
  static constexpr char kRefreshDateKey[] = "theTableViewGroup";
  static constexpr int kRowHeight = 122;

  explicit GroupViewController(QObject* parent = nullptr);
  ~GroupViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void resetViewBoundsToAdaptToNewOrientationWithOrientation(lintel::platform::InterfaceOrientation o,
                                                             double duration) override;

  // Reloads the group table and rebuilds the navigation bar for the current user mode.
  Q_INVOKABLE void reloadGroupManagerType();
  // Reloads the group table only.
  Q_INVOKABLE void reloadGroupTableView();
  Q_INVOKABLE void setTheNavigationView();
  // Reloads the group list from the gateway.
  void refreshingGroupItems();
  // The bar's right button: the menu (normal mode) or a new group (manager mode).
  void editButtonClidk();
  void settingAlertView(ZqSettingAlertView* view, int clickedButtonAtIndex) override;

  lintel::platform::TableView* theTableView() const { return theTableView_; }
  lintel::platform::Button* editButton() const { return editButton_; }
  ZqSettingAlertView* settingMenu() const { return settingMenu_; }
  bool isGoingToPortrait() const { return isGoingToPortrait_; }
  // The navigation item the tab's title and buttons go on: the hub's while the tab is in it.
  lintel::platform::NavigationItem* naviItem();

  int numberOfSectionsInTableView(lintel::platform::TableView* tv) override;
  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  double tableViewHeightForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  double tableViewHeightForFooterInSection(lintel::platform::TableView* tv, int section) override;

 signals:
  void groupTableReloaded();

 private:
  DetailTabBarViewController* hub() const;
  int screenWidth() const;
  void resetViewsFrame();
  void createNewGroup();

  QPointer<DetailTabBarViewController> mainInterface_;
  lintel::platform::TableView* theTableView_ = nullptr;
  QPointer<lintel::platform::Button> editButton_;
  QPointer<ZqSettingAlertView> settingMenu_;
  std::unique_ptr<ZqActivityIndicatorview> refreshIndicator_;
  // The tile items of the last reload (the rows hold them weakly).
  std::vector<TileItem> items_;
  bool isGoingToPortrait_ = true;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
