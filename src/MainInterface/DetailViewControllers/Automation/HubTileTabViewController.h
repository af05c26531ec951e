// What the groups tab and the scenes tab of the hub share: one hub list as rows of home
// tiles, a bar button that follows the user mode, and a reload from the gateway.
//
// - The bar's right button: "config" in normal mode opens a menu (reload the list from the
//   gateway, or ask for the manager password of the tab's type), "add" in manager mode
//   creates an entry (createNewItem).
// - Pulling the table down reloads the list (refreshingItems); the menu's reload does the
//   same and turns an activity indicator for 2 s.
// - reloadTableAndNavigation and reloadTable tell the tab's listeners (tableReloaded).
// The tiles' own taps and menus are the tiles' (ModeItemView).
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "Common/Helpers/DeviceControlRules.h"
#include "Common/ZqSettingAlertView.h"
#include "MainInterface/DetailViewControllers/Device/ModeItemView.h"
#include "app/ZqDefaultViewController.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"

class DetailTabBarViewController;
class ZqActivityIndicatorview;

class HubTileTabViewController : public ZqDefaultViewController,
                                 public lintel::platform::TableViewDataSource,
                                 public lintel::platform::TableViewDelegate,
                                 public ZqSettingAlertViewDelegate {
  Q_OBJECT
 public:
  // A tile's height and the margin the device tab keeps between its rows: at 122 the rows of
  // 120-point tiles stood 2 points apart.
  static constexpr int kRowHeight = int(lintel::device::kTileHeight + lintel::device::kTilesTopMargin);

  // The names, texts and kind that tell one tab from the other.
  struct Traits {
    const char* viewName;          // object name of the tab's view
    const char* cellIdentifier;    // the rows' reuse identifier
    const char* refreshDateKey;    // where the pull-down header keeps its last date
    const char* pullToRefreshKey;  // the pull-down header's text
    const char* listTitleKey;      // the bar's title
    const char* editButtonName;    // object name of the bar's right button
    const char* settingMenuName;   // object name of the normal-mode menu
    const char* refreshMenuKey;    // the menu's first entry
    const char* configMenuKey;     // the menu's second entry
    int passwordPromptType;        // the manager-password prompt's type for this tab
    unsigned tileKind;             // the tiles' kind (lintel::device::TileKind)
  };

  ~HubTileTabViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void resetViewBoundsToAdaptToNewOrientationWithOrientation(lintel::platform::InterfaceOrientation o,
                                                             double duration) override;

  Q_INVOKABLE void setTheNavigationView();
  // The bar's right button: the menu (normal mode) or a new entry (manager mode).
  void editButtonClidk();
  void settingAlertView(ZqSettingAlertView* view, int clickedButtonAtIndex) override;

  lintel::platform::TableView* theTableView() const { return theTableView_.data(); }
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

 protected:
  HubTileTabViewController(const Traits& traits, QObject* parent);

  DetailTabBarViewController* hub() const;
  // The hub's list the rows show, as tile items.
  virtual std::vector<TileItem> currentTileItems() = 0;
  // Reloads the list from the gateway.
  virtual void refreshingItems() = 0;
  // Opens the editor for a new entry (manager mode).
  virtual void createNewItem() = 0;
  // Tells the tab's listeners that its table was reloaded.
  virtual void tableReloaded() = 0;

  // Reloads the table, rebuilds the bar for the current user mode and tells the listeners.
  void reloadTableAndNavigation();
  // Reloads the table and tells the listeners.
  void reloadTable();
  // After the hub's list was emptied: the hub and the table show it at once; 2 s later the
  // pull-down header stops and `request` (the request to the gateway) runs on the main queue.
  void showEmptiedListAndRequestLater(std::function<void()> request);

 private:
  int screenWidth() const;
  void resetViewsFrame();

  Traits traits_;
  QPointer<DetailTabBarViewController> mainInterface_;
  // The table lives in the view, which can go before this controller does.
  QPointer<lintel::platform::TableView> theTableView_;
  QPointer<lintel::platform::Button> editButton_;
  QPointer<ZqSettingAlertView> settingMenu_;
  std::unique_ptr<ZqActivityIndicatorview> refreshIndicator_;
  // The tile items of the last reload (the rows hold them weakly).
  std::vector<TileItem> items_;
  bool isGoingToPortrait_ = true;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
