#include "MainInterface/DetailViewControllers/DoorLock/LockHistoryViewController.h"

#include <QDateTime>
#include <algorithm>

#include "Common/MessageTips.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Device/DeviceHistoryCell.h"
#include "MainInterface/DetailViewControllers/Device/HistoryText.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockModel.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockTools.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockUserManagerViewController.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockBarButtons.h"
#include "MainInterface/DetailViewControllers/DoorLock/LockRecordsHub.h"
#include "app/ViewExtensions.h"
#include "gateway/GatewayModels.h"
#include "platform/queues.h"
#include "platform/strings.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;

using lintel::history::text;

namespace {

QString textOf(const char* key) { return QString::fromStdString(localizedString(key)); }
constexpr Millis kOlderAlarmsDelay{200};

std::int64_t timeOf(const Value& record) { return record["time"].toInteger(0); }
bool isAlarmRecord(const Value& record) { return record["userID"].toInteger(0) == -1; }

// The date one second before a record's time.
QDateTime justBefore(const Value& record) { return QDateTime::fromSecsSinceEpoch(timeOf(record) - 1, Qt::UTC); }

}  // namespace

LockHistoryViewController::LockHistoryViewController(std::shared_ptr<DeviceInfo> device, QObject* parent)
    : ZqDefaultViewController(parent), currentDeviceInfo_(std::move(device)) {}

LockHistoryViewController::~LockHistoryViewController() = default;

LockHistoryViewController* LockHistoryViewController::initWithDevice(std::shared_ptr<DeviceInfo> device) {
  return new LockHistoryViewController(std::move(device));
}

void LockHistoryViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  if (DetailTabBarViewController* hub = lockRecordsHub()) hub->setDoorLockRefreshDelegate(this);
  QWidget* v = view();
  tableView_ = new TableView(TableViewStyle::Plain, v);
  tableView_->setObjectName("tableView");
  tableView_->setSeparatorStyleNone(true);
  tableView_->setAllowsSelection(false);
  tableView_->setRowHeight(kRowHeight);
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  tableView_->setGeometry(QRect(QPoint(0, 0), v->size()));
  header_ = tableView_->addHeaderRefresh([this] { refreshingData(); });
  header_->setTexts(text("pullToRefreshData"), text("releaseToRefresh"), text("isRefreshing"));
  footer_ = tableView_->addFooterRefresh([this] { refreshingMoreData(); });
  footer_->setTexts(text("upToRefreshMoreData"), text("releaseToRefresh"), text("isRefreshing"));
  setNavigationItems();
}

void LockHistoryViewController::viewDidLayoutSubviews() {
  ZqDefaultViewController::viewDidLayoutSubviews();
  if (tableView_) tableView_->setGeometry(QRect(QPoint(0, 0), view()->size()));
}

void LockHistoryViewController::setNavigationItems() {
  NavigationItem* item = navigationItem();
  item->setTitle(text("deviceHistory"));
  item->setHidesBackButton(true);
  Button* back = lintel::doorlock::lockBarButton("comeBackButton", "icon_back_normal", "icon_back_pressed", "goback");
  connect(back, &Button::touchUpInside, this, [this] { comeBack(); });
  item->setLeftBarButtonItem(new BarButtonItem(back));
  Button* user = barButtonOnPicture("rightButton", "icon_setting_normal", "icon_setting_pressed", textOf("user"));
  connect(user, &Button::touchUpInside, this, [this] { rightButtonClick(); });
  item->setRightBarButtonItem(new BarButtonItem(user));
}

void LockHistoryViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  presentLoadViewTips(this, textOf("lockDataLoading"));
  DoorLockModel& model = DoorLockModel::sharedInstanced();
  model.setCurrentDeviceInfo(currentDeviceInfo_);
  // The answer goes to the screen set last; a screen that has gone ignores it. The callback
  // is in place before the loading starts, so that an answer given at once finds it.
  QPointer<LockHistoryViewController> self(this);
  model.setReturnBlock([self](const std::optional<Array>& records, bool failure) {
    if (self) self->answered(records, failure);
  });
  model.loadDataFirst();
}

void LockHistoryViewController::answered(const std::optional<Array>& records, bool failure) {
  dismissTips(this);
  const std::size_t count = records ? records->size() : 0;
  if (cloudList_.size() == count && isFootRefresh_) {
    presentMessageTips(this, textOf("noMoreData"));
    isFootRefresh_ = false;
  }
  if (records) cloudList_ = *records;
  hasList_ = true;
  composeRows();
  if (tableView_) tableView_->reloadData();
  if (failure) presentMessageTips(this, textOf("lockDataLoadFailed"));
  if (isHeadRefresh_) {
    isHeadRefresh_ = false;
    if (header_) header_->endRefreshing();
  }
}

void LockHistoryViewController::refreshingData() {
  isHeadRefresh_ = true;
  DoorLockModel::sharedInstanced().loadDataFirst();
}

void LockHistoryViewController::refreshingMoreData() { loadMoreData(); }

void LockHistoryViewController::loadMoreData() {
  isFootRefresh_ = true;
  if (footer_ && footer_->isRefreshing()) footer_->endRefreshing();
  // Older pages end before the oldest records of the cloud's list (the file's records on top
  // of it are not the cloud's paging position).
  const Value* oldestAlarm = nullptr;
  const Value* oldestLock = nullptr;
  for (auto it = cloudList_.rbegin(); it != cloudList_.rend(); ++it) {
    if (isAlarmRecord(*it)) {
      if (!oldestAlarm) oldestAlarm = &*it;
    } else if (!oldestLock) {
      oldestLock = &*it;
    }
  }
  DoorLockModel& model = DoorLockModel::sharedInstanced();
  model.loadLockHistorDataWithEndDate(oldestLock ? justBefore(*oldestLock) : QDateTime::currentDateTimeUtc());
  std::optional<QDateTime> alarmEnd;
  if (oldestAlarm) alarmEnd = justBefore(*oldestAlarm);
  // The model waits for all three lists, so the older alarms are asked even when the screen
  // has gone meanwhile, but not once a newer refresh (or another lock) has begun.
  mainQueue().postAfter(kOlderAlarmsDelay, [alarmEnd, round = model.refreshRound()] {
    DoorLockModel& m = DoorLockModel::sharedInstanced();
    const QDateTime end = alarmEnd ? *alarmEnd : QDateTime::currentDateTimeUtc();
    m.loadAlarmHistoryDataWithEndDate(end, round);
    m.loadLowPowerHistoryDataWithEndDate(end, round);
  });
}

void LockHistoryViewController::reloadDataTableview() {
  QPointer<LockHistoryViewController> self(this);
  mainQueue().post([self] {
    if (self && self->tableView_) self->tableView_->reloadData();
  });
}

void LockHistoryViewController::composeRows() {
  // The cloud's list as it came: two records of one source are two events. On top of it the
  // records of the file that the cloud does not list yet (stored on the phone since): those
  // not older than the cloud's first that are no copy of a listed record, the phone's copy of
  // an event pairing with the cloud's copy nearest in time, one to one.
  dataArray_.clear();
  if (currentDeviceInfo_) {
    const auto stored = DoorLockTools::defaultTools().getLocalHistoryDataWithDeviceInfo(*currentDeviceInfo_);
    if (stored && !stored->empty()) {
      const std::vector<bool> listed = DoorLockTools::copiesOfEvents(cloudList_, *stored);
      const bool all = cloudList_.empty();
      const std::int64_t newest = all ? 0 : timeOf(cloudList_.front());
      for (std::size_t i = 0; i < stored->size(); ++i)
        if (!listed[i] && (all || timeOf((*stored)[i]) >= newest)) dataArray_.push_back((*stored)[i]);
    }
  }
  dataArray_.insert(dataArray_.end(), cloudList_.begin(), cloudList_.end());
}

void LockHistoryViewController::doorLock(std::uint32_t, bool isRefresh) {
  // Before the model's first answer there is no list yet: that answer reads the file itself.
  if (!isRefresh || !currentDeviceInfo_ || !hasList_) return;
  // Every record stored since goes on top, also one alike the record before it (two alarms of
  // one kind a second apart are two events) or stamped in the same second.
  const lintel::platform::Array before = dataArray_;
  composeRows();
  if (dataArray_ != before) reloadDataTableview();
}

void LockHistoryViewController::comeBack() {
  if (navigationController()) navigationController()->popViewControllerAnimated(true);
}

void LockHistoryViewController::rightButtonClick() {
  if (!navigationController()) return;
  auto* users = new DoorLockUserManagerViewController;
  users->setCurrentDeviceInfo(currentDeviceInfo_);
  navigationController()->pushViewController(users, true);
}

int LockHistoryViewController::tableViewNumberOfRowsInSection(TableView*, int) { return int(dataArray_.size()); }

TableViewCell* LockHistoryViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  auto* cell = qobject_cast<DeviceHistoryCell*>(tv->dequeueReusableCellWithIdentifier(DeviceHistoryCell::kReuseIdentifier));
  if (!cell) cell = new DeviceHistoryCell;
  if (!dataArray_.empty() && ip.row >= 0 && std::size_t(ip.row) < dataArray_.size()) {
    cell->setDeviceInfo(currentDeviceInfo_);
    cell->fillWithDict(dataArray_[std::size_t(ip.row)].dictionary());
    cell->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  return cell;
}

double LockHistoryViewController::tableViewHeightForRowAtIndexPath(TableView*, IndexPath) { return kRowHeight; }
