// The record list of one door lock: openings, operations and alarms, newest first, one
// DeviceHistoryCell per record. It shows what the lock-record model (DoorLockModel) brings
// from the gateway maker's cloud, with the lock's file records that are newer than the
// cloud's first on top, one row per event (DoorLockTools::copiesOfEvents: the phone's copy of
// an event the cloud lists is not shown twice; two records of one source are two events);
// a pull down reloads the newest page, a pull up
// fetches the records older than the cloud list's oldest; while it is the hub's refresh
// delegate a newly stored record goes on top. The user button opens the lock's user list.
// Main thread only.
#pragma once

#include <QPointer>
#include <cstdint>
#include <memory>

#include "MainInterface/HubDelegates.h"
#include "app/ZqDefaultViewController.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/table_view.h"
#include "platform/value.h"

class DeviceInfo;

class LockHistoryViewController : public ZqDefaultViewController,
                                  public lintel::platform::TableViewDataSource,
                                  public lintel::platform::TableViewDelegate,
                                  public DoorLockRefreshDelegate {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 55;

  explicit LockHistoryViewController(std::shared_ptr<DeviceInfo> device = nullptr, QObject* parent = nullptr);
  ~LockHistoryViewController() override;
  static LockHistoryViewController* initWithDevice(std::shared_ptr<DeviceInfo> device);

  void setCurrentDeviceInfo(std::shared_ptr<DeviceInfo> device) { currentDeviceInfo_ = std::move(device); }
  const std::shared_ptr<DeviceInfo>& currentDeviceInfo() const { return currentDeviceInfo_; }

  // A lock record was stored: with the flag set, the file's records that the list lacks go on
  // top (those the cloud's list does not tell, not older than its first). The uid is not
  // looked at.
  void doorLock(std::uint32_t uid, bool isRefresh);
  void doorLockIsRefresh(std::uint32_t uid, bool isRefresh) override { doorLock(uid, isRefresh); }

  // The header's and the footer's actions.
  void refreshingData();
  void refreshingMoreData();
  void loadMoreData();
  void reloadDataTableview();
  void comeBack();
  void rightButtonClick();

  // State, for tests.
  lintel::platform::TableView* tableView() const { return tableView_; }
  const lintel::platform::Array& dataArray() const { return dataArray_; }
  bool isHeadRefresh() const { return isHeadRefresh_; }
  bool isFootRefresh() const { return isFootRefresh_; }
  lintel::platform::RefreshControl* header() const { return header_; }
  lintel::platform::RefreshControl* footer() const { return footer_; }

  // ZqDefaultViewController
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  // The table: one section of dataArray rows, 55 points each.
  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;

 private:
  void setNavigationItems();
  void answered(const std::optional<lintel::platform::Array>& records, bool failure);
  // dataArray from cloudList_ and the lock's record file.
  void composeRows();

  std::shared_ptr<DeviceInfo> currentDeviceInfo_;
  lintel::platform::Array dataArray_;  // the rows: newer file records, then cloudList_
  lintel::platform::Array cloudList_;  // the model's list as last answered
  bool isHeadRefresh_ = false;
  bool isFootRefresh_ = false;
  bool hasList_ = false;  // the model has answered once
  QPointer<lintel::platform::TableView> tableView_;
  QPointer<lintel::platform::RefreshControl> header_;
  QPointer<lintel::platform::RefreshControl> footer_;
};
