/*
 * Supplies what is particular to groups to the tile tab it derives from: the texts and names, the
 * tile source, the reload request and the way to create a group. The base class decides when these
 * run, from its menu, its bar button or the pull on the table. Gateway calls made here leave the
 * main thread or answer through a callback, so the callbacks check that their objects still live.
 */
#include "MainInterface/DetailViewControllers/Automation/GroupViewController.h"

#include "Common/LYHudView.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Automation/AutomationLink.h"
#include "MainInterface/DetailViewControllers/Automation/GroupEditViewController.h"
#include "MainInterface/DetailViewControllers/Device/GroupMemberFetch.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/qt/localized_text.h"
#include "platform/strings.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;

namespace {

// C++ requires designated initialisers in declaration order, so these lines have to follow the
// order of the members in Traits.
const HubTileTabViewController::Traits kGroupTab{
    .viewName = "groupTabView",
    .cellIdentifier = GroupViewController::kCellIdentifier,
    .refreshDateKey = GroupViewController::kRefreshDateKey,
    .pullToRefreshKey = "pullToRefreshGroup",
    .listTitleKey = "areaList",
    .editButtonName = "groupEditButton",
    .settingMenuName = "groupSettingMenu",
    .refreshMenuKey = "refreshTheArea",
    .configMenuKey = "configTheArea",
    .passwordPromptType = 0,
    .tileKind = lintel::device::GroupTile,
};

}  // namespace

GroupViewController::GroupViewController(QObject* parent) : HubTileTabViewController(kGroupTab, parent) {
  tabBarItem()->setTitle(text("area"));
  tabBarItem()->setImageName("icon_tab_room_normal");
  tabBarItem()->setSelectedImageName("icon_tab_room_selected");
}

GroupViewController::~GroupViewController() = default;

std::vector<TileItem> GroupViewController::currentTileItems() { return tileItems(hub()->allTheGroupsArray()); }

void GroupViewController::reloadGroupManagerType() { reloadTableAndNavigation(); }

void GroupViewController::reloadGroupTableView() { reloadTable(); }

void GroupViewController::refreshingGroupItems() {
  DetailTabBarViewController* h = hub();
  // Emptied before the call below, which redraws the table from this list; the other way round the
  // old tiles would stay in view until the reports arrive.
  h->allTheGroupsArray().clear();
  // Guards the hub, not this tab: the request still goes out if the tab is destroyed during the
  // wait, since the hub's list is already empty and needs refilling.
  QPointer<DetailTabBarViewController> guarded(h);
  showEmptiedListAndRequestLater([guarded] {
    if (!guarded) return;
    JNI_iOS_SDK* link = &automationLink();
    dispatchGlobal([link] { link->getAllTheGroupsInCurrentGateway(); });
  });
}

void GroupViewController::createNewGroup() {
  LYHudView::defaultHudView()->showHUDWithText(text("gettingGpMember"), LYHudView::Loading, true, Qt::red);
  QPointer<GroupViewController> self(this);
  lintel::device::fetchEveryGroupsMembers(automationLink(), Millis(500), [self] {
    // Comes before the check of self, so the loading display is taken down even when the tab has
    // gone during the fetch.
    LYHudView::defaultHudView()->showHUDWithText(QString(), LYHudView::Dismiss, true, Qt::transparent);
    if (!self) return;
    NavigationController* nav = self->navigationController();
    // A tab inside the hub may have no navigation controller of its own; the hub's is used then.
    if (!nav) nav = self->hub()->navigationController();
    if (!nav) return;
    auto* editor = new GroupEditViewController;
    // Both are set before the push, so the editor knows its mode by the time its view loads.
    editor->setGroupInformation(nullptr);
    editor->setIsCreateNewGroup(true);
    nav->pushViewController(editor, true);
  });
}
