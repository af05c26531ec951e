/*
 * Shows a door lock's users as a two-column table and opens an edit screen for the row that is
 * tapped. loadData fills two members that the table callbacks share: userDataSource_ gives the row
 * order and userDict_ the nicknames, so both have to come from the same read. Each row is a
 * DoorLockUserCell, which is taken from the table's reuse pool where possible and sizes its number
 * label by the text it holds. Subviews must exist before loadData can refresh the table, which
 * sets the order of steps in viewDidLoad. A tap builds the edit screen at once but leaves the push
 * to a task on the main queue.
 */
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockUserManagerViewController.h"

#include <QFontMetrics>
#include <algorithm>
#include <filesystem>

#include "MainInterface/DetailViewControllers/Device/HistoryText.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockTools.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockBarButtons.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockRecordText.h"
#include "MainInterface/DetailViewControllers/DoorLock/UserEditingViewController.h"
#include "gateway/GatewayModels.h"
#include "platform/plist_file.h"
#include "platform/queues.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;
using lintel::history::text;

namespace {

const QColor kScreenGrey(216, 216, 216);
constexpr int kRowHeight = 44;
constexpr int kHeadingHeight = 30;

void setGreyBackground(QWidget* v) {
  // A plain QWidget does not paint its own background from the palette unless auto-fill is on, so
  // the colour set below would not show without this.
  v->setAutoFillBackground(true);
  QPalette p = v->palette();
  p.setColor(QPalette::Window, kScreenGrey);
  v->setPalette(p);
}

}  // namespace

// --- the row --------------------------------------------------------------------------------------

DoorLockUserCell::DoorLockUserCell(const QString& reuseIdentifier) : TableViewCell(StyleDefault, reuseIdentifier) {
  setSelectionStyle(SelectionNone);
  userNameLabel_ = new Label(contentView());
  userNameLabel_->setObjectName("userNameLabel");
  userNameLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  userNickNameLabel_ = new Label(contentView());
  userNickNameLabel_->setObjectName("userNickNameLabel");
  userNickNameLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  dividerView_ = new View(contentView());
  dividerView_->setObjectName("dividerView");
  dividerView_->setBackgroundColor(QColor(211, 211, 211));
}

// A new cell takes its default identifier, the same one asked for here, so it can be found again
// once the table frees it. Its labels are still empty at this point; setContentWithUserID lays
// them out again for their text.
DoorLockUserCell* DoorLockUserCell::cellWithTableView(TableView* tableView) {
  if (auto* cell = qobject_cast<DoorLockUserCell*>(tableView->dequeueReusableCellWithIdentifier(kReuseIdentifier)))
    return cell;
  auto* cell = new DoorLockUserCell;
  cell->setViewsFrame(tableView->geometry());
  return cell;
}

// Uses the width of `frame` alone; the height comes from the cell itself.
void DoorLockUserCell::setViewsFrame(const QRect& frame) {
  const int W = frame.width();
  const int h = height() > 0 ? height() : kRowHeight;
  // The user's number is read whole, in the row's left half at the most; the nickname,
  // right-aligned, takes the row from there (one 8-point gap on) to 20 points before its edge.
  constexpr int kGap = 8;
  const int numberNeeds = QFontMetrics(userNameLabel_->font()).horizontalAdvance(userNameLabel_->text()) + 1;
  // With W = 320 the number gets at most 140 points: a text needing 60 ends at x = 80 and the
  // nickname starts at 88 with 212 points, while a text needing 200 is cut to 140 and the nickname
  // starts at 168 with 132. The outer max keeps the width from going negative in a very narrow
  // row.
  userNameLabel_->setGeometry(20, 0, std::max(0, std::min(W / 2 - 20, numberNeeds)), h);
  // QRect::right() is the last pixel inside the rectangle (left + width - 1), hence the + 1 before
  // the gap.
  const int nickX = userNameLabel_->geometry().right() + 1 + kGap;
  userNickNameLabel_->setGeometry(nickX, 0, std::max(0, W - 20 - nickX), h);
  dividerView_->setGeometry(0, h - 1, W, 1);
}

void DoorLockUserCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  setViewsFrame(QRect(0, 0, width(), height()));
}

void DoorLockUserCell::setContentWithUserID(const QString& userID, const QString& userNickName) {
  userNameLabel_->setText(QString::fromStdString(lintel::doorlock::defaultLockUserNickname(userID.toStdString())));
  userNickNameLabel_->setText(userNickName);
  // The split between the labels depends on the number's text, so a reused cell would otherwise
  // keep the widths of its former user. A cell without a width waits for layoutSubviews.
  if (width() > 0) setViewsFrame(rect());
}

// --- the list -------------------------------------------------------------------------------------

DoorLockUserManagerViewController::DoorLockUserManagerViewController(QObject* parent) : ZqDefaultViewController(parent) {}

DoorLockUserManagerViewController::~DoorLockUserManagerViewController() = default;

DoorLockUserManagerViewController* DoorLockUserManagerViewController::initWithUserUserArray(const QStringList& users) {
  auto* screen = new DoorLockUserManagerViewController;
  screen->userDataSource_ = users;
  return screen;
}

void DoorLockUserManagerViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  setGreyBackground(view());
  // The subviews come before loadData, which reloads the table only if it exists.
  setTheNavigationView();
  addSubviews();
  loadData();
}

void DoorLockUserManagerViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  isGoingToPortrait_ = isPortrait(interfaceOrientation());
  resetViewsFrame();
  // Picks up nicknames that changed in the file while another screen was in front.
  loadData();
}

void DoorLockUserManagerViewController::viewDidLayoutSubviews() {
  ZqDefaultViewController::viewDidLayoutSubviews();
  resetViewsFrame();
}

void DoorLockUserManagerViewController::setTheNavigationView() {
  NavigationItem* item = navigationItem();
  item->setTitle(text("DoorLockUserManager"));
  item->setHidesBackButton(true);
  Button* back = lintel::doorlock::lockBarButton("comeBackButton", "icon_back_normal", "icon_back_pressed", "goback");
  // Passing `this` as context ends the connection when the screen is destroyed, so the lambda
  // cannot run on a deleted object.
  connect(back, &Button::touchUpInside, this, [this] { comeBack(); });
  item->setLeftBarButtonItem(new BarButtonItem(back));
}

void DoorLockUserManagerViewController::addSubviews() {
  QWidget* v = view();
  userNameLabel_ = new Label(text("userName"), v);
  userNameLabel_->setObjectName("userNameLabel");
  userNameLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  nickNameLabel_ = new Label(text("nickName"), v);
  nickNameLabel_->setObjectName("nickNameLabel");
  nickNameLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  userTableView_ = new TableView(TableViewStyle::Plain, v);
  userTableView_->setObjectName("userTableView");
  userTableView_->setSeparatorStyleNone(true);
  userTableView_->setRowHeight(kRowHeight);
  userTableView_->setDataSource(this);
  userTableView_->setDelegate(this);
}

void DoorLockUserManagerViewController::resetViewsFrame() {
  // Layout may be asked for before addSubviews has run. The table is created last there, so once
  // it exists both headings have been created too.
  if (!userTableView_) return;
  // The screen lies under the navigation bar: its top is the bar's bottom (64).
  const int W = view()->width();
  const int H = view()->height();
  // The headings split the width at the middle: for W = 320 they cover 20 to 160 and 160 to 300,
  // matching the rows' 20-point margins.
  userNameLabel_->setGeometry(20, 0, W / 2 - 20, kHeadingHeight);
  nickNameLabel_->setGeometry(W / 2, 0, W / 2 - 20, kHeadingHeight);
  userTableView_->setGeometry(0, kHeadingHeight, W, std::max(0, H - kHeadingHeight));
}

void DoorLockUserManagerViewController::loadData() {
  // Both members are emptied first, so a screen without a device or without a users file ends up
  // with an empty list rather than the previous rows.
  userDict_.reset();
  userDataSource_.clear();
  if (currentDeviceInfo_) {
    auto& tools = DoorLockTools::defaultTools();
    const std::string path = tools.getLocalUsersFilePathWithDeviceInfo(*currentDeviceInfo_);
    // One read of the users file gives both the nicknames and the ordered numbers.
    if (std::filesystem::exists(path)) {
      userDict_ = tools.localUsersWithDeviceInfo(*currentDeviceInfo_);
      for (const std::string& id : DoorLockTools::sortedUserIDs(*userDict_))
        userDataSource_.append(QString::fromStdString(id));
    }
  }
  if (userTableView_) userTableView_->reloadData();
}

void DoorLockUserManagerViewController::comeBack() {
  if (navigationController()) navigationController()->popViewControllerAnimated(true);
}

// Gives a null string both when no file was read and when the file has no entry for `user`; the
// row then shows a blank nickname.
QString DoorLockUserManagerViewController::nicknameOf(const QString& user) const {
  if (!userDict_) return {};
  const auto it = userDict_->find(user.toStdString());
  return it == userDict_->end() ? QString() : QString::fromStdString(it->second.toString());
}

int DoorLockUserManagerViewController::tableViewNumberOfRowsInSection(TableView*, int) {
  return int(userDataSource_.size());
}

TableViewCell* DoorLockUserManagerViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  DoorLockUserCell* cell = DoorLockUserCell::cellWithTableView(tv);
  // value() gives an empty string for a row outside the list, where at() would assert.
  const QString user = userDataSource_.value(ip.row);
  cell->setContentWithUserID(user, nicknameOf(user));
  return cell;
}

void DoorLockUserManagerViewController::tableViewDidSelectRowAtIndexPath(TableView* tv, IndexPath ip) {
  tv->deselectRowAtIndexPath(ip, false);
  // at() requires a valid index, so a row that no longer fits the list is dropped here.
  if (ip.row < 0 || ip.row >= userDataSource_.size()) return;
  const QString user = userDataSource_.at(ip.row);
  UserEditingViewController* edit = UserEditingViewController::initWithUser(user);
  edit->setCurrentDeviceInfo(currentDeviceInfo_);
  edit->setUserID(user);
  edit->setUserNickName(nicknameOf(user));
  // The push follows the tap's own handling.
  QPointer<DoorLockUserManagerViewController> self(this);
  // Either screen may be destroyed before the posted task runs; a QPointer then reads as null
  // instead of dangling.
  QPointer<UserEditingViewController> screen(edit);
  mainQueue().post([self, screen] {
    if (!screen) return;
    if (!self || !self->navigationController()) {
      // With the list gone or no longer in a navigation controller there is nothing to push onto,
      // so the edit screen made for this tap is disposed of here.
      screen->deleteLater();
      return;
    }
    self->navigationController()->pushViewController(screen, true);
  });
}
