/*
 * Creates a group or changes the membership of an existing one, starting from a snapshot of the
 * devices that may be chosen. The first appearance builds that list and the ticked rows; cells
 * then report ticks through didSelected, which changes only the current selection. Saving compares
 * the current rows with the original ones and sends the differences as paced background jobs under
 * the group's name. Row numbers index the snapshot, so it must not change between building and
 * saving. Further table sections show the other groups' devices for viewing only.
 */
#include "MainInterface/DetailViewControllers/Automation/GroupEditViewController.h"

#include <algorithm>

#include "Common/LYHudView.h"
#include "Common/Toast.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Automation/AutomationLink.h"
#include "MainInterface/DetailViewControllers/Automation/EditorBand.h"
#include "app/ViewExtensions.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/qt/composed_text.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/gestures.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;

namespace {

const QColor kLightGrey(0xD3, 0xD3, 0xD3);
constexpr int kRowHeight = 62;
constexpr int kHeaderHeight = 44;

// Devices are matched by uid, not by object, and null entries are skipped.
bool containsUid(const std::vector<std::shared_ptr<DeviceInfo>>& list, std::uint32_t uid) {
  return std::any_of(list.begin(), list.end(), [uid](const auto& d) { return d && d->uId() == uid; });
}

// One membership job: the uids one after another under `name`, `pace` apart; the first
// failure shows "lostConnect" and ends the job.
void runMembershipJob(JNI_iOS_SDK* link, std::shared_ptr<const std::vector<std::uint32_t>> uids,
                      lintel::gateway::Text name, bool add, Millis pace, std::size_t index) {
  // Covers an empty list, so the first element is never read from one.
  if (index >= uids->size()) return;
  const std::uint32_t uid = (*uids)[index];
  const int result =
      add ? link->addDevicetoGroupByGrouopName(name, uid) : link->deleteDeviceFromGroupByGroupName(name, uid);
  // Any result below 1 counts as a failure. Devices handled before it keep their new membership;
  // nothing is rolled back.
  if (result < 1) {
    Toast::alertWithDefaultColorMSG(text("lostConnect"));
    return;
  }
  // Each step schedules the next one after its own call returns, so no thread sleeps between
  // devices. With three uids there are two pauses and none after the last. The list is shared and
  // the rest copied, so the job can carry on after the screen has closed.
  if (index + 1 < uids->size())
    dispatchGlobalAfter(pace, QueuePriority::Default,
                        [link, uids, name, add, pace, index] { runMembershipJob(link, uids, name, add, pace, index + 1); });
}

}  // namespace

GroupEditViewController::GroupEditViewController(QObject* parent) : ZqDefaultViewController(parent) {}

// Headers that have a parent are deleted by it, so only those without one are freed here.
GroupEditViewController::~GroupEditViewController() {
  for (auto& h : headers_)
    if (h && !h->parent()) delete h;
}

DetailTabBarViewController* GroupEditViewController::hub() const {
  return DetailTabBarViewController::defaultDetailTabBarViewController();
}

// An id not listed is refused, which keeps the device out of the editable list. The other groups'
// sections do not use this test and show their devices whatever the kind.
bool GroupEditViewController::isGroupableKind(std::uint16_t id) {
  switch (id) {
    case 0x0000: case 0x0002: case 0x0009: case 0x000A: case 0x0101:
    case 0x0102: case 0x0105: case 0x0110: case 0x0210: case 0x0220: return true;
    default: return false;
  }
}

void GroupEditViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  view()->setObjectName("groupEditView");
  view()->setStyleSheet("#groupEditView { background-color: white; }");
  const auto band = lintel::automation::makeEditorBand(view(), "icon_group", this, this);
  theIconImageView_ = band.icon;
  selectAndAllCountLabel_ = band.countLabel;
  textField_ = band.textField;
  lineView_ = band.line;
  theTableView_ = band.table;
  // Row selection is off because choosing a device goes through the cell's delegate and ends in
  // didSelected.
  theTableView_->setAllowsSelection(false);
  // A tap beside the controls puts the keyboard away.
  new TapGestureRecognizer(view(), [this](QPoint) { viewTapGesture(); });
}

void GroupEditViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  isGoingToPortrait_ = isPortrait(interfaceOrientation()) || interfaceOrientation() == OrientationUnknown;
  // Built once per screen, so ticks not yet saved survive when the screen disappears and returns.
  // It must come before resetViewFrame, which shows the count and reloads the table from these
  // lists.
  if (!listsBuilt_) buildWorkingLists();
  setNavigationBar();
  resetViewFrame();
}

void GroupEditViewController::viewDidLayoutSubviews() { resetViewFrame(); }

void GroupEditViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o,
                                                                                   double duration) {
  ZqDefaultViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, duration);
  isGoingToPortrait_ = isPortrait(o);
  // The layout runs later on the main queue, and the guarded pointer covers a screen destroyed
  // before then.
  QPointer<GroupEditViewController> self(this);
  mainQueue().post([self] {
    if (self) self->resetViewFrame();
  });
}

// Takes the snapshot the editor works on: the group's present members, the devices that may be
// ticked, and the rows ticked at the start.
void GroupEditViewController::buildWorkingLists() {
  listsBuilt_ = true;
  currentSelectedArray_ = (isCreateNewGroup_ || !groupInformation_) ? std::vector<std::shared_ptr<DeviceInfo>>{}
                                                                     : groupInformation_->deviceArray();
  // Creating a group uses 0 here, so groups with any other id count as other groups below.
  const std::uint16_t editedId = (!isCreateNewGroup_ && groupInformation_) ? groupInformation_->groupID() : 0;
  canEditArray_.clear();
  for (const auto& d : hub()->allTheDevicesArray()) {
    // A device needs a listed kind and no sensor, and must not belong to another group. When group
    // 3 is edited, a device in group 3 or in no group stays, while one in group 5 is left out.
    if (!d || !isGroupableKind(d->deviceId()) || d->hasSensor() != 0) continue;
    bool inOtherGroup = false;
    for (const auto& g : hub()->allTheGroupsArray())
      if (g && g->groupID() != editedId && containsUid(g->deviceArray(), d->uId())) inOtherGroup = true;
    if (!inOtherGroup) canEditArray_.push_back(d);
  }
  // Original members become row numbers in the editable list. A member that was filtered out has
  // no row, so it is not counted and saving never removes it.
  oldIndexPaths_.clear();
  for (int row = 0; row < int(canEditArray_.size()); ++row)
    if (containsUid(currentSelectedArray_, canEditArray_[row]->uId())) oldIndexPaths_.push_back({0, row});
  // Both selections start equal, so saving without a change sends no membership command.
  currentSelectedIndexPaths_ = oldIndexPaths_;
}

// Runs at each appearance and installs fresh bar buttons. It also sets the name field, which can
// be edited only while creating a group.
void GroupEditViewController::setNavigationBar() {
  if (isCreateNewGroup_) {
    setTitle(text("createGroup"));
  } else {
    const QString name = groupInformation_ ? QString::fromStdString(groupInformation_->groupName().value_or("")) : QString();
    setTitle(composedText("areaDetail", name));
  }
  auto makeButton = [](const char* name, const char* normal, const char* pressed, const QString& title) {
    auto* b = new Button;
    b->setObjectName(name);
    b->resize(50, 30);
    // The picture beside the title (stretched behind it, the arrow would cross the title out).
    b->setImage(imageNamed(normal, QSize(18, 18)));
    b->setImage(imageNamed(pressed, QSize(18, 18)), StateHighlighted);
    b->setTitle(title);
    b->setTitleColor(Qt::white);
    autoFitFontSizeToFitTheButtonWithscale(b, 0.6);
    b->setTitleAdjustsFontSizeToFitWidth(true);
    b->setBorder(0.5, Qt::transparent);
    b->setCornerRadius(5);
    return b;
  };
  backButton_ = makeButton("comeBackButton", "icon_back_normal", "icon_back_pressed", text("goback"));
  connect(backButton_, &Button::touchUpInside, this, [this] { comeBack(); });
  navigationItem()->setHidesBackButton(true);
  navigationItem()->setLeftBarButtonItem(new BarButtonItem(backButton_));
  saveButton_ = barButtonOnPicture("saveButton", "icon_setting_normal", "icon_setting_pressed", text("save"));
  connect(saveButton_, &Button::touchUpInside, this, [this] { saveBtnClick(); });
  navigationItem()->setRightBarButtonItem(new BarButtonItem(saveButton_));
  if (textField_) {
    // An area's name is given once, when it is created: editing it shows the name read-only, in
    // the field's own text colour (a disabled field would draw it in a grey that cannot be read),
    // from its start.
    textField_->setReadOnly(!isCreateNewGroup_);
    // Without focus, a tap on the read-only name does not start text input.
    textField_->setFocusPolicy(isCreateNewGroup_ ? Qt::StrongFocus : Qt::NoFocus);
    if (!isCreateNewGroup_ && groupInformation_) {
      textField_->setText(QString::fromStdString(groupInformation_->groupName().value_or("")));
      textField_->setCursorPosition(0);
    }
  }
}

void GroupEditViewController::resetViewFrame() {
  // Layout can be requested before the view and its table exist; the other band widgets are
  // created together with the table, so this one check covers them.
  if (!isViewLoaded() || !theTableView_) return;
  const int w = view()->width();
  theIconImageView_->setGeometry(10, 10, 60, 60);
  selectAndAllCountLabel_->setGeometry(80, 8, w - 90, 24);
  textField_->setGeometry(80, 38, w - 90, 30);
  lineView_->setGeometry(0, 78, w, 1);
  // The table starts just under the line at 78. The lower bound of 0 keeps the height from going
  // negative in a view shorter than 79.
  theTableView_->setGeometry(0, 79, w, std::max(0, view()->height() - 79));
  updateCountLabel();
  // Section headers take their width from the table when they are made, so a new width needs a
  // reload.
  theTableView_->reloadData();
}

// Shows ticked rows over editable rows: three ticks among eight devices read "3/8".
void GroupEditViewController::updateCountLabel() {
  if (selectAndAllCountLabel_)
    selectAndAllCountLabel_->setText(
        QString("%1/%2").arg(currentSelectedIndexPaths_.size()).arg(canEditArray_.size()));
}

void GroupEditViewController::comeBack() {
  if (NavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void GroupEditViewController::viewTapGesture() {
  if (textField_ && textField_->hasFocus()) textField_->clearFocus();
}

// Repeating the same state changes nothing, so a row is held at most once and saving cannot add
// its device twice. Rows stay in the order they were ticked, which is also the order of the add
// calls.
void GroupEditViewController::didSelected(bool selected, IndexPath ip) {
  auto it = std::find(currentSelectedIndexPaths_.begin(), currentSelectedIndexPaths_.end(), ip);
  if (selected && it == currentSelectedIndexPaths_.end()) currentSelectedIndexPaths_.push_back(ip);
  if (!selected && it != currentSelectedIndexPaths_.end()) currentSelectedIndexPaths_.erase(it);
  updateCountLabel();
}

// ---- save ----------------------------------------------------------------------------------------

void GroupEditViewController::saveBtnClick() {
  // The flag is set only after all checks have passed, so a refused save can be tried again, while
  // a second tap before the screen closes sends nothing.
  if (saving_) return;
  lintel::gateway::Text name;
  if (isCreateNewGroup_) {
    const QString typed = textField_ ? textField_->text() : QString();
    // The limit applies to UTF-8 bytes, not characters: "é" counts as two.
    const QByteArray bytes = typed.toUtf8();
    if (bytes.isEmpty()) {
      Toast::alertWithDefaultColorMSG(text("areaNameCantBeNull"));
      return;
    }
    if (std::size_t(bytes.size()) > kMaxNameBytes) {
      Toast::alertWithDefaultColorMSG(text("areaNameLen").replace("%d", QString::number(kMaxNameBytes)));
      return;
    }
    const std::string utf8 = bytes.toStdString();
    for (const auto& g : hub()->allTheGroupsArray()) {
      // The comparison is exact, so names differing only in case are distinct. Groups without a
      // name are skipped.
      if (g && g->groupName() && *g->groupName() == utf8) {
        Toast::alertWithDefaultColorMSG(text("hasSameNameArea"));
        return;
      }
    }
    name = utf8;
  } else {
    name = groupInformation_ ? groupInformation_->groupName() : std::nullopt;
  }
  // At least one row must stay ticked, for an existing group too, so this screen cannot empty a
  // group.
  if (currentSelectedIndexPaths_.empty()) {
    Toast::alertWithDefaultColorMSG(text("pleaseSelectOne"));
    return;
  }
  // The two lists hold the difference between the selections. With rows 0 and 2 ticked at first
  // and 2 and 5 now, row 0 is removed, row 5 is added and row 2 causes no command.
  auto removed = std::make_shared<std::vector<std::uint32_t>>();
  auto added = std::make_shared<std::vector<std::uint32_t>>();
  auto deviceAt = [this](IndexPath ip) -> std::shared_ptr<DeviceInfo> {
    // A row outside the snapshot gives null and is left out of the job.
    return ip.row >= 0 && ip.row < int(canEditArray_.size()) ? canEditArray_[ip.row] : nullptr;
  };
  for (const IndexPath& ip : oldIndexPaths_)
    if (std::find(currentSelectedIndexPaths_.begin(), currentSelectedIndexPaths_.end(), ip) ==
        currentSelectedIndexPaths_.end())
      if (auto d = deviceAt(ip)) removed->push_back(d->uId());
  for (const IndexPath& ip : currentSelectedIndexPaths_)
    if (std::find(oldIndexPaths_.begin(), oldIndexPaths_.end(), ip) == oldIndexPaths_.end())
      if (auto d = deviceAt(ip)) added->push_back(d->uId());

  saving_ = true;
  JNI_iOS_SDK* link = &automationLink();
  // Removals and additions run as separate jobs, each with its own pace. No row is in both lists,
  // so the jobs do not act on the same row. A new group has no original rows and needs only
  // additions.
  if (!isCreateNewGroup_ && !removed->empty())
    dispatchGlobal([link, removed, name] { runMembershipJob(link, removed, name, false, kDeletePace, 0); });
  if (!added->empty())
    dispatchGlobal([link, added, name] { runMembershipJob(link, added, name, true, kAddPace, 0); });

  // Shown until the timer below replaces it; progress of the jobs is not reported here.
  LYHudView::defaultHudView()->showHUDWithText(text("isOperate"), LYHudView::Loading, true, kLightGrey);
  QPointer<GroupEditViewController> self(this);
  // The screen closes after a fixed time, not when the jobs finish, so a long list may still be
  // sending afterwards. The shared progress view is dismissed even if this screen is already gone;
  // only going back needs the screen.
  mainQueue().postAfter(kCloseAfterSave, [self] {
    LYHudView::defaultHudView()->showHUDWithText(QString(), LYHudView::Dismiss, true, kLightGrey);
    if (self) self->comeBack();
  });
}

// ---- table ---------------------------------------------------------------------------------------

std::shared_ptr<GroupInfo> GroupEditViewController::groupOfSection(int section) const {
  // Section 0 is the editable list and belongs to no group.
  if (section < 1) return nullptr;
  int s = 0;
  for (const auto& g : DetailTabBarViewController::defaultDetailTabBarViewController()->allTheGroupsArray()) {
    // Skips the same groups as numberOfSectionsInTableView; the two tests must agree or sections
    // and groups would no longer match. With groups A, B and C and B being edited, section 1 is A
    // and section 2 is C.
    if (!g || (!isCreateNewGroup_ && groupInformation_ && g == groupInformation_)) continue;
    if (++s == section) return g;
  }
  return nullptr;
}

int GroupEditViewController::numberOfSectionsInTableView(TableView*) {
  int others = 0;
  for (const auto& g : hub()->allTheGroupsArray())
    if (g && (isCreateNewGroup_ || !groupInformation_ || g != groupInformation_)) ++others;
  // The extra one is the editable section, which is present even when there are no groups.
  return 1 + others;
}

int GroupEditViewController::tableViewNumberOfRowsInSection(TableView*, int section) {
  if (section == 0) return int(canEditArray_.size());
  auto g = groupOfSection(section);
  // The group list is read afresh on each call, so a section whose group has gone simply has no
  // rows.
  return g ? int(g->deviceArray().size()) : 0;
}

TableViewCell* GroupEditViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  // The cast gives null when there is no cell to reuse, and a new one is made.
  auto* cell = qobject_cast<EquipListCell*>(tv->dequeueReusableCellWithIdentifier(kCellIdentifier));
  if (!cell) cell = new EquipListCell(kCellIdentifier);
  cell->setSelectionStyle(TableViewCell::SelectionNone);
  if (ip.section == 0) {
    // Comparing the row alone is enough, because selected paths all belong to section 0.
    const bool selected = std::any_of(currentSelectedIndexPaths_.begin(), currentSelectedIndexPaths_.end(),
                                      [&](const IndexPath& p) { return p.row == ip.row; });
    cell->setDelegate(this);
    cell->fillCellWithDeciceInfo(ip.row < int(canEditArray_.size()) ? canEditArray_[ip.row] : nullptr, ip, this,
                                 selected, true);
  } else {
    // A reused cell may come from the editable section, so its delegate is cleared; otherwise a
    // tick here would reach didSelected and alter the selection.
    cell->setDelegate(nullptr);
    auto g = groupOfSection(ip.section);
    std::shared_ptr<DeviceInfo> d = g && ip.row < int(g->deviceArray().size()) ? g->deviceArray()[ip.row] : nullptr;
    cell->fillCellWithDeciceInfo(d, ip, this, false, false);
  }
  return cell;
}

double GroupEditViewController::tableViewHeightForRowAtIndexPath(TableView*, IndexPath) { return kRowHeight; }
double GroupEditViewController::tableViewHeightForHeaderInSection(TableView*, int) { return kHeaderHeight; }
double GroupEditViewController::tableViewHeightForFooterInSection(TableView*, int) { return 0; }

// Makes a new header on each call and records it in headers_, so the destructor can free one that
// never got a parent.
QWidget* GroupEditViewController::tableViewViewForHeaderInSection(TableView* tv, int section) {
  auto* header = new View;
  header->setObjectName(QString("sectionHeader%1").arg(section));
  const int w = tv->viewport()->width();
  header->resize(w, kHeaderHeight);
  // Created before the label, because Qt draws later siblings on top and the picture would
  // otherwise cover the text.
  auto* ground = new ImageView(header);
  ground->setGeometry(0, 0, w, kHeaderHeight);
  ground->setImage(imageNamed("bg_camera_bottom", QSize(w, kHeaderHeight)));
  auto* label = new Label(header);
  label->setObjectName("headerLabel");
  label->setGeometry(0, 0, w, kHeaderHeight);
  label->setAlignment(Qt::AlignCenter);
  label->setTextColor(Qt::blue);
  if (section == 0) {
    label->setText(text("editableDevice"));
  } else if (auto g = groupOfSection(section)) {
    label->setText(QString::fromStdString(g->groupName().value_or("")));
  }
  headers_.push_back(header);
  return header;
}
