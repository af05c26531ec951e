/*
 * Shows the members of one group as rows above a bar of three buttons that act on the group as a
 * whole. The group has to be set before the screen appears, because the title, the rows and the
 * group commands are all read from it; without one the list is empty and the buttons do nothing.
 * Commands leave on a background queue and change nothing here: a new state comes back through the
 * hub's report, which reloads the rows on the main queue.
 */
#include "MainInterface/DetailViewControllers/Automation/GroupShowViewController.h"

#include <algorithm>

#include "Common/ComeBackButton.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Automation/AutomationLink.h"
#include "MainInterface/DetailViewControllers/Automation/AutomationLook.h"
#include "MainInterface/DetailViewControllers/Automation/GroupColorPicker.h"
#include "MainInterface/DetailViewControllers/Device/EquipListCell.h"
#include "app/ViewExtensions.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/qt/composed_text.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/queues.h"
#include "platform/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;

namespace {

constexpr int kRowHeight = 62;
// The buttons are 12 lower than the bar, 49 - 12 = 37, which is the height their background
// pictures are asked for.
constexpr int kBarHeight = 49;

}  // namespace

GroupShowViewController::GroupShowViewController(QObject* parent) : ViewController(parent) {}

JNI_iOS_SDK& GroupShowViewController::link() const {
  return automationLink();
}

void GroupShowViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  view()->setObjectName("groupShowView");
  view()->setStyleSheet("#groupShowView { background-color: white; }");
  theTableView_ = new TableView(TableViewStyle::Plain, view());
  theTableView_->setObjectName("theTableView");
  theTableView_->setDataSource(this);
  theTableView_->setDelegate(this);
  theTableView_->setSeparatorStyleNone(true);
  theTableView_->setAllowsSelection(false);
  bottomView_ = new View(view());
  bottomView_->setObjectName("bottomView");
  bottomView_->setBackgroundColor(QColor(0x0A, 0x50, 0xA1));
  // Builds one bar button. The tag is captured by value, since the click handler runs long after
  // this lambda's arguments are gone, and bottomBtnClick picks the action by it.
  auto make = [this](const char* name, int tag, const char* key) {
    auto* b = new Button(bottomView_);
    b->setObjectName(name);
    b->setTag(tag);
    b->setBackgroundImage(imageNamed("bg_button_normal", QSize(100, 37)));
    b->setBackgroundImage(imageNamed("bg_button_gray", QSize(100, 37)), StateHighlighted);
    b->setTitle(text(key));
    b->setTitleColor(kButtonText);
    b->setTitleAdjustsFontSizeToFitWidth(true);
    connect(b, &Button::touchUpInside, this, [this, tag] { bottomBtnClick(tag); });
    return b;
  };
  allOnBtn_ = make("allOnBtn", 0, "allOn");
  colorPickerBtn_ = make("colorPickerBtn", 1, "groupSet");
  allOffBtn_ = make("allOffBtn", 2, "allOff");
}

void GroupShowViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // An unknown orientation counts as portrait.
  isGoingToPortrait_ = isPortrait(interfaceOrientation()) || interfaceOrientation() == OrientationUnknown;
  setNavigationBar();
  resetViewFrame();
  // Taken at each appearance, not once in viewDidLoad: viewWillDisappear gives the slot back, also
  // when the colour picker covers this screen, so coming back has to claim it again.
  DetailTabBarViewController::defaultDetailTabBarViewController()->setStateChangedDelegate(this);
}

void GroupShowViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  auto* hub = DetailTabBarViewController::defaultDetailTabBarViewController();
  // Another screen that took the slot meanwhile keeps it.
  hub->giveBackStateChangedDelegate(this);
}

void GroupShowViewController::viewDidLayoutSubviews() { resetViewFrame(); }

void GroupShowViewController::willRotateToInterfaceOrientation(InterfaceOrientation to, double) {
  isGoingToPortrait_ = isPortrait(to);
  // The posted block may run after the screen is destroyed; the QPointer is null then and the
  // block does nothing.
  QPointer<GroupShowViewController> self(this);
  mainQueue().post([self] {
    if (self) self->resetViewFrame();
  });
}

void GroupShowViewController::setNavigationBar() {
  // A missing group and a group without a name both give an empty name.
  const QString name = group_ ? QString::fromStdString(group_->groupName().value_or("")) : QString();
  setTitle(composedText("area", name));
  leftBarButton_ = installComeBackButton(this, [this] { comeBack(); }, false);
}

void GroupShowViewController::resetViewFrame() {
  // Layout can be asked for before viewDidLoad has made the table; there is nothing to place yet.
  if (!isViewLoaded() || !theTableView_) return;
  const int w = view()->width(), h = view()->height();
  theTableView_->setGeometry(0, 0, w, std::max(0, h - kBarHeight));
  bottomView_->setGeometry(0, h - kBarHeight, w, kBarHeight);
  const int margin = Application::sharedApplication().mainScreenShorterSide() >= 768 ? 20 : 8;
  // Three equal buttons with four margins between and around them. With w = 320 and a margin of 8:
  // (320 - 32) / 3 = 96, so they start at 8, 112 and 216 and the last ends at 312. Clamped to 0
  // for a view narrower than its margins.
  const int bw = std::max(0, (w - 4 * margin) / 3);
  int x = margin;
  for (Button* b : {allOnBtn_.data(), colorPickerBtn_.data(), allOffBtn_.data()}) {
    b->setGeometry(x, 6, bw, kBarHeight - 12);
    x += bw + margin;
  }
  // Has the rows filled again for the new width.
  theTableView_->reloadData();
}

void GroupShowViewController::comeBack() {
  if (NavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void GroupShowViewController::bottomBtnClick(int tag) {
  if (!group_) return;
  const std::uint16_t id = group_->groupID();
  JNI_iOS_SDK* to = &link();
  if (tag == 0 || tag == 2) {
    const std::uint8_t state = tag == 0 ? 1 : 0;
    // The job carries copies of the id and state and the link's address, not the screen or the
    // group, so closing the screen or setting another group does not affect a command already
    // queued.
    dispatchGlobal([to, id, state] { to->setGroupStateByGroupID(id, state); });
  } else if (tag == 1) {
    auto* picker = new GroupColorPicker;
    picker->setCurrentGroupInfo(group_);
    if (NavigationController* nav = navigationController()) nav->pushViewController(picker, true);
  }
}

// Reports for devices outside this group are dropped. Members are matched by uId, not by pointer,
// so a report carrying another object for the same device still counts; empty member entries are
// skipped.
void GroupShowViewController::deviceOnOffStateChanged(const std::shared_ptr<DeviceInfo>& device) {
  if (!group_ || !device) return;
  const auto& members = group_->deviceArray();
  if (std::none_of(members.begin(), members.end(), [&](const auto& m) { return m && m->uId() == device->uId(); }))
    return;
  QPointer<GroupShowViewController> self(this);
  // Widgets may be touched on the main thread only, so the reload is queued there whichever thread
  // reports. The signal follows the reload, so a listener finds the table already told to refresh.
  mainQueue().post([self] {
    if (!self) return;
    if (self->theTableView_) self->theTableView_->reloadData();
    emit self->memberTableReloaded();
  });
}

int GroupShowViewController::tableViewNumberOfRowsInSection(TableView*, int) {
  return group_ ? int(group_->deviceArray().size()) : 0;
}

TableViewCell* GroupShowViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  // The cast gives null when there is no cell to reuse or it is of another class; a new one is
  // made then.
  auto* cell = qobject_cast<EquipListCell*>(tv->dequeueReusableCellWithIdentifier(kCellIdentifier));
  if (!cell) cell = new EquipListCell(kCellIdentifier);
  cell->setSelectionStyle(TableViewCell::SelectionNone);
  // The member list is read live and may have become shorter since the rows were counted; a row
  // past its end gets a null device instead of an out-of-range read.
  std::shared_ptr<DeviceInfo> d =
      group_ && ip.row < int(group_->deviceArray().size()) ? group_->deviceArray()[ip.row] : nullptr;
  // The row opens a lock's screen over this one.
  cell->fillCellWithDeciceInfo(d, ip, this, false, false);
  return cell;
}

double GroupShowViewController::tableViewHeightForRowAtIndexPath(TableView*, IndexPath) { return kRowHeight; }
double GroupShowViewController::tableViewHeightForHeaderInSection(TableView*, int) { return 0; }
double GroupShowViewController::tableViewHeightForFooterInSection(TableView*, int) { return 0; }
