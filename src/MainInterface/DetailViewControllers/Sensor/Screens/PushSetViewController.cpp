/*
 * Drives a two-row grouped table whose rows behave according to their type string rather than
 * their position. Type "1" shows a switch that goes straight from the cell to the shared
 * ZqNudgerModel. Type "2" has no switch: a tap opens an alert, and the answer is saved in the user
 * defaults and then sent to the push service as tags. The screen owns the row data in dataArray_,
 * and each cell works on its own copy. Once the model answers the query made on appearance, row 0
 * is replaced and the table reloaded.
 */
#include "MainInterface/DetailViewControllers/Sensor/Screens/PushSetViewController.h"

#include <algorithm>

#include "Common/ComeBackButton.h"
#include "MainInterface/DetailViewControllers/Sensor/ZqNudgerModel.h"
#include "platform/log.h"
#include "platform/push_service.h"
#include "platform/qt/localized_text.h"
#include "platform/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/user_defaults.h"

using namespace lintel::platform;

namespace {

// The saved accounts' names.
std::vector<std::string> savedAccountNames() {
  std::vector<std::string> names;
  // Accounts without a name are skipped, as an empty name would otherwise yield the bare tags
  // "__DBAlarm" and "__DBCall".
  for (const Value& account : UserDefaults::standardUserDefaults().arrayForKey(ZqNudgerModel::kSavedAccountsKey)) {
    const std::string name = account["usernamekey"].toString();
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

// Builds the whole tag set anew on each call. As a set it drops repeated account names, so the
// logged count is of distinct tags: two different plain names give 6 with rings and 4 without.
void setViewerTags(bool rings) {
  std::set<std::string> tags;
  for (const std::string& n : savedAccountNames()) {
    tags.insert(n);
    tags.insert(n + "__DBAlarm");
    if (rings) tags.insert(n + "__DBCall");
  }
  pushService().setTags(tags, [count = tags.size()](int code) {
    LINTEL_LOGI("push-settings", "viewer push tags (%zu) set: result %d", count, code);
  });
}

}  // namespace

// ---- the row -------------------------------------------------------------------------------------

PushTableViewCell::PushTableViewCell(const QString& reuseIdentifier) : TableViewCell(StyleDefault, reuseIdentifier) {
  nameLabel_ = new Label(contentView());
  nameLabel_->setObjectName("nameLabel");
  nameLabel_->setTextColor(QColor(0x6C, 0x6C, 0x70));  // a grey that reads on the white rows
  nameLabel_->setFontSize(15);
  pushSwitch_ = new Switch(contentView());
  pushSwitch_->setObjectName("pushSwitch");
  pushSwitch_->setGeometry(switchFrame());
  connect(pushSwitch_, &Switch::clicked, this, [this] { pushSwitch(pushSwitch_); });
}

// 70 points left of the window's shorter side at this moment, within the row: taken again at
// every layout of the row, so that a window narrowed or turned since the row was built keeps
// the whole switch in sight.
QRect PushTableViewCell::switchFrame() const {
  // With a shorter side of 375 and a row 345 wide, the switch starts at 275. Before the row has a
  // width, the shorter side stands in for it and gives 305. Below 70 the left edge stops at 0.
  const int shorter = Application::sharedApplication().mainScreenShorterSide();
  const int row = contentView()->width() > 0 ? contentView()->width() : shorter;
  return QRect(std::max(0, std::min(shorter, row) - 70), 5, 51, 31);
}

void PushTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  if (pushSwitch_) pushSwitch_->setGeometry(switchFrame());
}

// The copy kept in data_ is what a later click acts on, so it has to be replaced with every fill
// of a reused cell.
void PushTableViewCell::setData(const PushRow& row) {
  data_ = row;
  nameLabel_->setGeometry(25, 0, 200, 44);
  nameLabel_->setText(row.name);
  {
    // Showing a state must not count as a user's click: with signals blocked, a reload cannot
    // register or unregister locks.
    const QSignalBlocker quiet(pushSwitch_);
    pushSwitch_->setOn(row.SwitchOff == "on");
  }
  // Both the switch and the arrow are set on every fill, because a reused cell may last have shown
  // the other type.
  const bool lockRow = row.type == "1";
  pushSwitch_->setVisible(lockRow);
  setAccessoryType(lockRow ? AccessoryNone : AccessoryDisclosureIndicator);
}

void PushTableViewCell::pushSwitch(Switch* sender) {
  if (sender->isOn())
    openPushWithDic(data_);
  else
    closePushWithDic(data_);
}

void PushTableViewCell::openPushWithDic(const PushRow& row) {
  if (row.type == "1") ZqNudgerModel::sharedInstanced().setAllDevicePush();
}

void PushTableViewCell::closePushWithDic(const PushRow& row) {
  if (row.type == "1") ZqNudgerModel::sharedInstanced().removeAllDevicePush();
}

// ---- the screen ----------------------------------------------------------------------------------

PushSetViewController::PushSetViewController(QObject* parent) : ZqDefaultViewController(parent) {
  setTitle(text("aboutPushSettings"));
}

void PushSetViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  view()->setObjectName("pushSetView");
  view()->setStyleSheet("#pushSetView { background-color: white; }");
  // The lock row has to stay first: loadData() replaces element 0 by index when the answer
  // arrives.
  dataArray_ = {{text("pushLockMessages"), "on", "1"}, {text("pushViewerMessages"), "on", "2"}};
  tableView_ = new TableView(TableViewStyle::Grouped, view());
  tableView_->setObjectName("tableView");
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  backButton_ = installComeBackButton(this, [this] { comeBack(); }, false);
}

void PushSetViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  tableView_->setGeometry(view()->rect());
  // The rows known so far are drawn first, and the query's answer reloads them later.
  tableView_->reloadData();
  loadData();
}

void PushSetViewController::viewDidLayoutSubviews() {
  if (tableView_) tableView_->setGeometry(view()->rect());
}

void PushSetViewController::comeBack() {
  if (navigationController()) navigationController()->popViewControllerAnimated(true);
}

void PushSetViewController::loadData() {
  ZqNudgerModel& model = ZqNudgerModel::sharedInstanced();
  model.searchDeviceIsSetPush();
  // The answer may come after the screen has gone: it holds the screen weakly.
  QPointer<PushSetViewController> self(this);
  model.setSetBlock([self](bool anyLockRegistered) {
    if (!self || self->dataArray_.empty()) return;
    // The type stays "1", so the reloaded cell keeps its switch and its click action.
    self->dataArray_[0] = PushRow{text("pushLockInformation"), anyLockRegistered ? "on" : "off", "1"};
    if (self->tableView_) self->tableView_->reloadData();
  });
}

int PushSetViewController::tableViewNumberOfRowsInSection(TableView*, int) { return int(dataArray_.size()); }

TableViewCell* PushSetViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  auto* cell = qobject_cast<PushTableViewCell*>(tv->dequeueReusableCellWithIdentifier(PushTableViewCell::kIdentifier));
  if (!cell) cell = new PushTableViewCell;
  // The index is not checked here; it relies on the table asking only for rows below the count
  // given above.
  cell->setData(dataArray_[ip.row]);
  return cell;
}

void PushSetViewController::tableViewDidSelectRowAtIndexPath(TableView* tv, IndexPath ip) {
  // Deselecting comes before the checks, so the lock row, which opens nothing, loses its highlight
  // too.
  tv->deselectRowAtIndexPath(ip, false);
  if (ip.row < 0 || ip.row >= int(dataArray_.size()) || dataArray_[ip.row].type != "2") return;
  // The cancel button has index 0 and the two others 1 and 2 in this order;
  // alertViewClickedButtonAtIndex() depends on it.
  auto* alert = new AlertView(text("pushViewerOffQuestion"), QString(), this, text("cancel"),
                              {text("pushTurnOn"), text("pushTurnOff")});
  alert->setObjectName("viewerPushAlert");
  viewerAlert_ = alert;
  alert->show();
}

void PushSetViewController::alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex) {
  if (alert != viewerAlert_) return;
  // Forgotten before the button is looked at, so a cancel clears it as well.
  viewerAlert_ = nullptr;
  if (buttonIndex != 1 && buttonIndex != 2) return;  // "取消"
  const bool open = buttonIndex == 1;
  // The choice is stored as the text "Yes" or "No", not as a boolean, and before the tags are
  // sent. The push service's result is only logged and does not change it.
  UserDefaults::standardUserDefaults().setObject(Value(open ? "Yes" : "No"), kDiviradPushSetKey);
  setViewerTags(open);
}
