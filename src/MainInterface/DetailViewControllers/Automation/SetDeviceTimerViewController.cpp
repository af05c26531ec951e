/*
 * Lists the timers of one device or group and lets a manager add or delete them. Each reload
 * copies the owner's timer pointers into timers_, and the table callbacks work from that copy.
 * viewWillAppear takes the hub's timer slot and does a first reload; later notices arrive through
 * receiveANewTimerInformation until viewWillDisappear gives the slot back. The two alerts, one to
 * choose a kind and one to confirm a deletion, both answer in alertViewClickedButtonAtIndex. A
 * deletion runs in the background, then changes the model's own list on the main queue before the
 * table is reloaded.
 */
#include "MainInterface/DetailViewControllers/Automation/SetDeviceTimerViewController.h"

#include <QFontMetrics>
#include <algorithm>

#include "MainInterface/DefaultHub.h"
#include "MainInterface/DetailViewControllers/Automation/AutomationLook.h"
#include "app/LabelledText.h"
#include "Common/Toast.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Automation/AutomationLink.h"
#include "MainInterface/DetailViewControllers/Automation/EditTimerViewController.h"
#include "MainInterface/DetailViewControllers/Automation/TimerTableViewCell.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

using namespace lintel::platform;

SetDeviceTimerViewController::SetDeviceTimerViewController(std::uint8_t type, std::weak_ptr<DeviceInfo> device,
                                                           std::weak_ptr<GroupInfo> group, QObject* parent)
    : ZqDefaultViewController(parent), type_(type) {
  // At most one of the two weak pointers is set, so later code can lock both in turn without an
  // else. With any other type both stay empty and the list has no rows.
  if (type == 0) device_ = std::move(device);
  if (type == 1) group_ = std::move(group);
  if (auto d = device_.lock()) setTitle(QString::fromStdString(d->deviceName().value_or("")));
  if (auto g = group_.lock()) setTitle(QString::fromStdString(g->groupName().value_or("")));
}

// Login mode 1 decides what the header holds and whether rows can be swiped, and it is tested
// again when a deletion is committed.
bool SetDeviceTimerViewController::isManager() const { return hub()->theCurrentLoginMode() == 1; }

void SetDeviceTimerViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  timerTableView_ = new TableView(TableViewStyle::Grouped, view());
  timerTableView_->setObjectName("timerTableView");
  timerTableView_->setDataSource(this);
  timerTableView_->setDelegate(this);
  timerTableView_->setGeometry(view()->rect());
}

void SetDeviceTimerViewController::viewDidLayoutSubviews() {
  // rowsSize_ stays invalid until the first reload, so layout passes before that set the frame and
  // the title but build no rows.
  if (timerTableView_) timerTableView_->setGeometry(view()->rect());
  // The rows are built for the window's size and orientation: at a new one (a turn, a resize
  // within one orientation, a maximise or a restore, the height alone changed too) every row is
  // built again for it.
  if (rowsSize_.isValid() && rowsSize_ != windowSize()) reloadTheTableView();
  layoutTitleView();
}

QSize SetDeviceTimerViewController::windowSize() const {
  if (Window* w = window()) return w->size();
  return Application::sharedApplication().mainScreenSize();
}

void SetDeviceTimerViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  hub()->setGotTimerInfoDelegate(this);
  QString head, name;
  if (auto d = device_.lock()) head = text("deviceTime"), name = QString::fromStdString(d->deviceName().value_or(""));
  if (auto g = group_.lock()) head = text("groupTimer"), name = QString::fromStdString(g->groupName().value_or(""));
  // The heading stays empty when the device or group no longer exists; the title set earlier then
  // remains.
  if (!head.isEmpty()) {
    setTitle(labelledText(head, name));
    // The title view is built once and kept; later appearances change its texts and lay it out
    // again.
    if (!titleView_) {
      titleView_ = new QWidget;
      titleView_->setObjectName("timerListTitleView");
      titleHead_ = new Label(titleView_);
      titleHead_->setObjectName("timerListTitleHead");
      titleHead_->setAlignment(Qt::AlignCenter);
      titleName_ = new Label(titleView_);
      titleName_->setObjectName("timerListTitleName");
      titleName_->setAlignment(Qt::AlignCenter);
      titleName_->setLineBreakMode(Qt::ElideMiddle);
    }
    titleHead_->setText(head);
    titleName_->setText(name);
    layoutTitleView();
  }
  // Fills the rows at once from what the model already holds, instead of waiting for the hub's
  // next notice.
  receiveANewTimerInformation();
}

void SetDeviceTimerViewController::layoutTitleView() {
  if (!titleView_) return;
  // The room the bar gives its title (between what its controls draw); the bar centres the
  // title where it fits there.
  NavigationController* nav = navigationController();
  NavigationBar* bar = nav ? nav->navigationBar() : nullptr;
  // A screen covered by another lays its title out again as it comes back: the bar shows the
  // top screen's controls meanwhile.
  if (bar && nav->topViewController() != this) return;
  // Without a bar, half the view's width stands in for the room. With one, a room below 60 points
  // is taken as 60.
  const int room = bar ? std::max(60, bar->titleRoom().width()) : view()->width() / 2;
  constexpr int kBar = NavigationBar::kBarHeight;
  const QColor colour = bar ? bar->titleColor() : QColor(Qt::white);
  // The list's words in bold, 17 points down to 13 where they do not fit; the name in 14.
  QFont head;
  head.setBold(true);
  // The first size that fits ends the loop. If none does, the font is left at 13, the last size
  // tried.
  for (int px = 17; px >= 13; --px) {
    head.setPixelSize(px);
    if (QFontMetrics(head).horizontalAdvance(titleHead_->text()) <= room) break;
  }
  QFont name;
  name.setPixelSize(14);
  const bool named = !titleName_->text().isEmpty();
  const int headH = QFontMetrics(head).height(), nameH = named ? QFontMetrics(name).height() : 0;
  titleHead_->setFont(head);
  titleHead_->setTextColor(colour);
  // The size has just been fitted to the room, so the label's own shrinking is switched off.
  titleHead_->setAdjustsFontSizeToFitWidth(false);
  titleName_->setFont(name);
  titleName_->setTextColor(colour);
  titleName_->setVisible(named);
  // As wide as its longer line, up to the room.
  const int wide = std::min(room, std::max(QFontMetrics(head).horizontalAdvance(titleHead_->text()),
                                           named ? QFontMetrics(name).horizontalAdvance(titleName_->text()) : 0) + 2);
  titleView_->resize(wide, kBar);
  // Centres the two lines as one block. Lines of 20 and 16 points in a bar of 44 would start at 4.
  // A missing name counts as height 0, which centres the heading alone, and lines taller than the
  // bar start at 0.
  const int top = std::max(0, (kBar - headH - nameH) / 2);
  titleHead_->setGeometry(0, top, wide, headH);
  titleName_->setGeometry(0, top + headH, wide, nameH);
  navigationItem()->setTitleView(titleView_);
}

void SetDeviceTimerViewController::viewWillDisappear(bool animated) {
  ZqDefaultViewController::viewWillDisappear(animated);
  hub()->giveBackGotTimerInfoDelegate(this);
}

void SetDeviceTimerViewController::refreshTimers() {
  // Cleared first, so an owner that no longer exists leaves an empty list. The entries copied are
  // shared pointers to the model's own timers, and the deletion relies on that when it looks for
  // the same pointer in the model.
  timers_.clear();
  if (auto d = device_.lock()) timers_ = d->timerArray();
  if (auto g = group_.lock()) timers_ = g->groupTimerArray();
}

void SetDeviceTimerViewController::receiveANewTimerInformation() { reloadTheTableView(); }

void SetDeviceTimerViewController::reloadTheTableView() {
  // The rows take the window's orientation of the moment, whatever it was when the list opened.
  const QSize size = windowSize();
  // A square window counts as portrait.
  isGoingToPortrait_ = size.height() >= size.width();
  // Must be updated with each reload: viewDidLayoutSubviews compares against it, and a stale size
  // would make each later layout pass reload the table again.
  rowsSize_ = size;
  refreshTimers();
  if (timerTableView_) timerTableView_->reloadData();
  emit timerTableReloaded();
}

// ---- table ---------------------------------------------------------------------------------------

int SetDeviceTimerViewController::tableViewNumberOfRowsInSection(TableView*, int) {
  // Taking a fresh copy here makes the row count and the rows filled afterwards come from the same
  // list, even when the table asks without going through reloadTheTableView.
  refreshTimers();
  return int(timers_.size());
}

TableViewCell* SetDeviceTimerViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  auto* cell = qobject_cast<TimerTableViewCell*>(tv->dequeueReusableCellWithIdentifier(kCellIdentifier));
  if (!cell) cell = new TimerTableViewCell(kCellIdentifier);
  // A row past the end of the copy is filled with a null timer rather than read out of bounds.
  auto timer = ip.row < int(timers_.size()) ? timers_[ip.row] : nullptr;
  if (type_ == 1)
    cell->fillCellWithTimerInfo(timer, isGoingToPortrait_, this, group_.lock());
  else
    cell->fillCellWithTimerInfo(timer, isGoingToPortrait_, this, device_.lock());
  return cell;
}

bool SetDeviceTimerViewController::tableViewCanEditRowAtIndexPath(TableView*, IndexPath) { return isManager(); }

double SetDeviceTimerViewController::tableViewHeightForRowAtIndexPath(TableView*, IndexPath) { return 42; }
// The header view built below uses the same 50 and 40; change them together.
double SetDeviceTimerViewController::tableViewHeightForHeaderInSection(TableView*, int) { return isPad() ? 50 : 40; }
double SetDeviceTimerViewController::tableViewHeightForFooterInSection(TableView*, int) { return 0; }

QWidget* SetDeviceTimerViewController::tableViewViewForHeaderInSection(TableView* tv, int) {
  const int w = tv->viewport()->width();
  const int h = isPad() ? 50 : 40;
  auto* header = new ImageView;
  header->setObjectName("timerHeader");
  header->resize(w, h);
  header->setImage(imageNamed("bg_camera_bottom", QSize(w, h)));
  if (isManager()) {
    auto* add = new Button(header);
    add->setObjectName("addTimerButton");
    // The button is 80 wide and ends 10 points from the right edge. Its height leaves 4 points
    // above and below: 4 + 42 + 4 = 50 on a pad, 4 + 32 + 4 = 40 elsewhere.
    add->setGeometry(w - 90, 4, 80, isPad() ? 42 : 32);
    add->setBackgroundImage(imageNamed("bg_button_normal", add->size()));
    add->setTitle(text("addtimer"));
    add->setTitleColor(kButtonText);
    add->setTitleAdjustsFontSizeToFitWidth(true);
    // Its words keep 4 points inside the button's picture (they shrink to that).
    add->setContentEdgeInsets(EdgeInsets{0, 4, 0, 4});
    connect(add, &Button::touchUpInside, this, [this] { addTimerToDevice(); });
    addButton_ = add;
  } else {
    auto* label = new Label(header);
    label->setObjectName("timeInfoLabel");
    label->setGeometry(0, 0, w, h);
    label->setAlignment(Qt::AlignCenter);
    label->setTextColor(Qt::blue);
    label->setText(text("timeInfo"));
    headerLabel_ = label;
  }
  headers_.push_back(header);
  return header;
}

void SetDeviceTimerViewController::tableViewDidSelectRowAtIndexPath(TableView* tv, IndexPath ip) {
  tv->deselectRowAtIndexPath(ip, true);
  if (ip.row < 0 || ip.row >= int(timers_.size()) || !navigationController()) return;
  const auto& t = timers_[ip.row];
  // Passes 0 and the existing timer, where openEditor passes 1 and no timer to start a new one.
  navigationController()->pushViewController(
      new EditTimerViewController(t->taskType(), t->addrMode(), 0, device_.lock(), group_.lock(), t), true);
}

// ---- add -----------------------------------------------------------------------------------------

void SetDeviceTimerViewController::openEditor(std::uint8_t kind, std::uint8_t mode) {
  if (!navigationController()) return;
  navigationController()->pushViewController(
      new EditTimerViewController(kind, mode, 1, device_.lock(), group_.lock(), nullptr), true);
}

void SetDeviceTimerViewController::addTimerToDevice() {
  // Groups have one kind of timer, so no choice is shown. They use mode 1, while device timers use
  // mode 2.
  if (type_ == 1) {
    if (!group_.expired()) openEditor(3, 1);
    return;
  }
  auto d = device_.lock();
  if (!d) return;
  QStringList kinds;
  // The device id decides which kinds are offered. Each list is a leading part of the same
  // sequence (switch, brightness, temperature, colour), so a button number means the same kind
  // whatever the list's length. Keep that order when adding a case, because the answer is
  // translated by number alone. Ids not named here get a message and no editor.
  switch (d->deviceId()) {
    case 0x0000: case 0x0002: case 0x0009: case 0x0202: openEditor(1, 2); return;
    case 0x0101: kinds = {text("switchTime"), text("brightTime")}; break;
    case 0x0110: case 0x0220: kinds = {text("switchTime"), text("brightTime"), text("temperTime")}; break;
    case 0x0102: case 0x0105: case 0x0210:
      kinds = {text("switchTime"), text("brightTime"), text("temperTime"), text("colorTime")};
      break;
    default: Toast::alertWithDefaultColorMSG(text("sensorNotTime")); return;
  }
  auto* alert = new AlertView(text("chooseTimeType"), QString(), this, text("cancel"), kinds);
  alert->setObjectName("timerAlertView");
  timerAlertView_ = alert;
  alert->show();
}

// ---- delete --------------------------------------------------------------------------------------

void SetDeviceTimerViewController::tableViewCommitEditingStyle(TableView*, EditingStyle style, IndexPath ip) {
  // The mode is tested again here, so a commit that arrives outside manager mode does nothing.
  if (style != EditingStyle::Delete || !isManager()) return;
  refreshTimers();
  if (ip.row < 0 || ip.row >= int(timers_.size())) return;
  toDelete_ = timers_[ip.row];  // this timer, whatever the list does meanwhile
  // "cancel" is button 0 and "sure" button 1, which is the number the answer is checked against.
  auto* alert = new AlertView(text("sureToDelete"), QString(), this, text("cancel"), {text("sure")});
  alert->setObjectName("deleteAlertView");
  deleteAlertView_ = alert;
  alert->show();
}

void SetDeviceTimerViewController::alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex) {
  // One callback serves both alerts, so they are told apart by pointer; an alert that is neither
  // of the two current ones is ignored.
  if (alert == timerAlertView_) {
    timerAlertView_ = nullptr;
    // Indexed by button number, with slot 0 for cancel. For example, the third button,
    // temperature, opens the editor with kind 16, and the fourth, colour, with kind 4.
    static constexpr std::uint8_t kKinds[] = {0, 1, 2, 16, 4};
    if (buttonIndex >= 1 && buttonIndex <= 4) openEditor(kKinds[buttonIndex], 2);
    return;
  }
  if (alert != deleteAlertView_) return;
  deleteAlertView_ = nullptr;
  // Moving the pointer out empties toDelete_ whatever the answer, so a cancelled timer is not left
  // waiting for a later alert.
  std::shared_ptr<TimerInfo> timer = std::move(toDelete_);
  if (buttonIndex != 1 || !timer) return;
  // The background call reads this copy, not the shared timer, which the main thread may change
  // meanwhile. The shared pointer travels along only to find the entry afterwards.
  const TimerInfo copy = *timer;
  std::weak_ptr<DeviceInfo> device = device_;
  std::weak_ptr<GroupInfo> group = group_;
  // The screen may be closed before the result comes back, so it is held weakly and looked at only
  // on the main queue.
  QPointer<SetDeviceTimerViewController> self(this);
  JNI_iOS_SDK* link = &automationLink();
  dispatchGlobal([link, copy, timer, device, group, self] {
    const int result = link->deleteATimerByTimerInfo(copy);
    mainQueue().post([result, timer, device, group, self] {
      if (result < 1) {
        Toast::alertWithDefaultColorMSG(text("deleteFailed"));
        return;
      }
      // Compares pointers, so this very timer is removed and not another one with equal values.
      // The model is updated even if the screen has gone.
      if (auto d = device.lock()) std::erase(d->timerArray(), timer);
      if (auto g = group.lock()) std::erase(g->groupTimerArray(), timer);
      Toast::alertWithDefaultColorMSG(text("deleteSuccess"));
      if (self) self->reloadTheTableView();
    });
  });
}
