// The history screen of one device (normally a door lock): the records of the lock's record
// file, ten to a page, newest first, one DeviceHistoryCell per record. When it loads, and
// whenever a history type is chosen, it fetches the lock's events and alarms from the gateway
// maker's cloud, merges them into the file and shows the file again. The navigation title
// opens a list of time ranges that filters the records; a list of history types sits beside
// it (hidden for a lock). While it shows, the hub knows it is in a history screen, so that a
// tapped alarm notice opens no record list. Main thread only.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "MainInterface/DetailViewControllers/Device/DeviceHistoryViewController.h"
#include "MainInterface/HubDelegates.h"
#include "app/ZqDefaultViewController.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"
#include "platform/value.h"

class DeviceInfo;

class DoorLockHistoryViewController : public ZqDefaultViewController,
                                      public lintel::platform::TableViewDataSource,
                                      public lintel::platform::TableViewDelegate,
                                      public DoorLockRefreshDelegate {
  Q_OBJECT
 public:
  static constexpr int kRecordsPerPage = 10;
  static constexpr std::int64_t kAllRecordsStart = 978307200;
  using TypeEntry = DeviceHistoryViewController::TypeEntry;
  static constexpr std::array<const char*, 5> kTimeKeys = DeviceHistoryViewController::kTimeKeys;

  // Page 1 of 1, the whole time (index 4), the device's types; type 8 for a lock.
  explicit DoorLockHistoryViewController(std::shared_ptr<DeviceInfo> device, QObject* parent = nullptr);
  ~DoorLockHistoryViewController() override;
  static DoorLockHistoryViewController* initWithDevice(std::shared_ptr<DeviceInfo> device);

  // Start of time range `index` (seconds since 1970 as decimal text) around `now`; nothing
  // for an index outside 0..4.
  static std::optional<QString> timeWithSelectedType(std::int64_t index, const QDateTime& now);
  std::optional<QString> timeWithSelectedType(std::int64_t index) const;
  // The same starts as dates, except that the whole time (index 4) starts at 1970.
  static std::optional<QDateTime> calculateDate(std::int64_t index, const QDateTime& now) {
    return DeviceHistoryViewController::calculateDate(index, now);
  }

  // Fetches the lock's events (type 8) and alarms (type 9) from the cloud.
  void regetHistoryInfo();
  // Reads the file (inside the chosen time range), recomputes the pages and reloads.
  void reloadTable();
  // Reads the file and reloads, keeping the pages.
  void refreshTheTableview();
  void setPageWithTotalPage(int totalPage, int currentPage);
  lintel::platform::Array getCurrentDataSourceWithDataSource(const lintel::platform::Array& records) const;
  void previousPage();
  void nextPage();
  void startTimeButtonClick();
  void typeButtonClick();
  void userButtonClick();
  void comeBack();

  void doorLock(std::uint32_t uid, bool isRefresh);
  void doorLockIsRefresh(std::uint32_t uid, bool isRefresh) override { doorLock(uid, isRefresh); }

  // The records of a lock-event answer and of a lock-alarm answer, newest first, at most
  // 1000 (the lock-event decoding also names new users in the users file).
  static lintel::platform::Array decodeLockEventAnswer(const QJsonObject& answer, const DeviceInfo& device);
  static lintel::platform::Array decodeLockAlarmAnswer(const QJsonObject& answer);

  // State, for tests.
  const std::shared_ptr<DeviceInfo>& currentDeviceInfo() const { return currentDeviceInfo_; }
  const lintel::platform::Array& historyRecordDatasource() const { return historyRecordDatasource_; }
  const lintel::platform::Array& currentDataSource() const { return currentDataSource_; }
  const std::vector<TypeEntry>& typeDatasource() const { return typeDatasource_; }
  const QStringList& timeDatasource() const { return timeDatasource_; }
  int currentPage() const { return currentPage_; }
  int totalPage() const { return totalPage_; }
  std::uint8_t selectedHisType() const { return selectedHisType_; }
  std::int64_t selectedTimeIndex() const { return selectedTimeIndex_; }
  QString naviTitle() const { return naviTitle_; }
  bool isGoingToPortrait() const { return isGoingToPortrait_; }
  lintel::platform::TableView* tableview() const { return tableview_; }
  lintel::platform::TableView* timeTabbleView() const { return timeTabbleView_; }
  lintel::platform::TableView* typeTabbleView() const { return typeTabbleView_; }
  lintel::platform::Button* startTimeButton() const { return startTimeButton_; }
  lintel::platform::Button* typeButton() const { return typeButton_; }
  lintel::platform::Button* naviTitleButton() const { return naviTitleButton_; }
  lintel::platform::View* pageDividerView() const { return pageDividerView_; }
  lintel::platform::Label* pageNumLabel() const { return pageNumLabel_; }
  lintel::platform::Button* previousPageButton() const { return previousPageButton_; }
  lintel::platform::Button* nextPageButton() const { return nextPageButton_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void resetViewBoundsToAdaptToNewOrientationWithOrientation(lintel::platform::InterfaceOrientation o,
                                                             double duration) override;

  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  void tableViewDidSelectRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;

 private:
  void addSubViews();
  void setTheNavigationView();
  // The title view as wide as its words and arrow, up to the room the bar gives its title.
  void layoutTitleView();
  // Places the shown time list under the navigation bar (again after every layout).
  void placeTimeList();
  void resetViewFrame(double duration);
  void readFileInRange();
  void showNothing();

  std::shared_ptr<DeviceInfo> currentDeviceInfo_;
  lintel::platform::Array historyRecordDatasource_;
  lintel::platform::Array currentDataSource_;
  std::vector<TypeEntry> typeDatasource_;
  QStringList timeDatasource_;
  int currentPage_ = 1;
  int totalPage_ = 1;
  std::uint8_t selectedHisType_ = 0;
  std::int64_t selectedTimeIndex_ = 4;
  QString naviTitle_;
  bool isGoingToPortrait_ = true;
  bool marksHub_ = false;  // between appearing and disappearing
  double rotationDuration_ = 0;

  QPointer<lintel::platform::TableView> tableview_;
  QPointer<lintel::platform::TableView> timeTabbleView_;
  QPointer<lintel::platform::TableView> typeTabbleView_;
  QPointer<lintel::platform::Button> startTimeButton_;
  QPointer<lintel::platform::Button> typeButton_;
  QPointer<lintel::platform::Button> naviTitleButton_;
  QPointer<lintel::platform::View> pageView_;
  QPointer<lintel::platform::View> pageDividerView_;
  QPointer<lintel::platform::Button> previousPageButton_;
  QPointer<lintel::platform::Label> pageNumLabel_;
  QPointer<lintel::platform::Button> nextPageButton_;
};
