// The device history screen: the records that the gateway maker's cloud keeps for one
// device (temperature and humidity readings, zone states, battery values and alarms), chosen
// by a history type and a time window at the top and shown ten to a page, newest first,
// one DeviceHistoryCell per record. Nothing is stored: each answer that brings records
// replaces the list. Main thread only.
//
// The gateway account comes in through HistoryAccount until the hub is there to read. The
// hub calls doorLock(uid, true) after a lock event to have the screen fetch again.
#pragma once

#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "MainInterface/DetailViewControllers/Device/HistoryAccount.h"
#include "MainInterface/DetailViewControllers/Sensor/ZqHistoryRecord.h"
#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"

class DeviceHistoryViewController : public ZqDefaultViewController,
                                    public lintel::platform::TableViewDataSource,
                                    public lintel::platform::TableViewDelegate {
  Q_OBJECT
 public:
  static constexpr int kRecordsPerPage = 10;

  // One entry of the type list: the history type number and the key of its text.
  struct TypeEntry {
    std::uint8_t num;
    const char* type;
    bool operator==(const TypeEntry& o) const { return num == o.num && QByteArray(type) == QByteArray(o.type); }
  };
  // The time list's text keys, by index.
  static constexpr std::array<const char*, 5> kTimeKeys = {"anHourAgoTime", "todayTime", "todayAndYesTime",
                                                            "aMonthTime", "allRecTime"};

  // The screen for one device: page 1 of 0, the whole time (index 4), the device's type list
  // with its first type chosen.
  DeviceHistoryViewController(std::shared_ptr<DeviceInfo> device, HistoryAccount account, QObject* parent = nullptr);
  ~DeviceHistoryViewController() override;

  // The type list of a device id (and zone type for 0x0402).
  static std::vector<TypeEntry> typeListForDevice(std::uint16_t deviceId, std::uint16_t zoneType);
  // Start of the time window `index` around `now` (local calendar days); nothing above 4.
  static std::optional<QDateTime> calculateDate(std::int64_t index, const QDateTime& now);
  std::optional<QDateTime> calculateDate(std::int64_t index) const;

  // Asks the cloud for the records of the chosen type and time window.
  void regetHistoryInfo();
  // The records of the current page.
  std::vector<ZqHistoryRecord> getCurrentDataSourceWithDataSource(const std::vector<ZqHistoryRecord>& records) const;
  void setPageWithTotalPage(int totalPage, int currentPage);
  void previousPage();
  void nextPage();
  void startTimeButtonClick();
  void typeButtonClick();
  void rightButtonClick();
  void comeBack();
  // The lock-refresh report of the hub: a set flag fetches again, whatever the uid.
  void doorLock(std::uint32_t uid, bool isRefresh);

  // The lock-user list that the right button opens, made by whoever provides that screen.
  using LockUserScreenMaker = std::function<lintel::platform::ViewController*(const std::shared_ptr<DeviceInfo>&)>;
  static void setLockUserScreenMaker(LockUserScreenMaker maker);

  // State, for tests.
  const std::shared_ptr<DeviceInfo>& currentDeviceInfo() const { return currentDeviceInfo_; }
  std::uint8_t selectedHisType() const { return selectedHisType_; }
  std::int64_t selectedTimeIndex() const { return selectedTimeIndex_; }
  std::uint8_t currentHistoryType() const { return currentHistoryType_; }
  int currentPage() const { return currentPage_; }
  int totalPage() const { return totalPage_; }
  const std::vector<ZqHistoryRecord>& historyRecordDatasource() const { return historyRecordDatasource_; }
  const std::vector<TypeEntry>& typeDatasource() const { return typeDatasource_; }

  // ZqDefaultViewController
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void resetViewBoundsToAdaptToNewOrientationWithOrientation(lintel::platform::InterfaceOrientation o,
                                                             double duration) override;

  // Tables: the records, the time list and the type list.
  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  void tableViewDidSelectRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;

 private:
  void buildViews();
  void setNavigationItems();
  void layoutViews(double duration);
  void showRecordsOrNothing(int type, const std::optional<std::vector<ZqHistoryRecord>>& records);

  std::shared_ptr<DeviceInfo> currentDeviceInfo_;
  HistoryAccount account_;
  std::uint8_t selectedHisType_ = 0;
  std::int64_t selectedTimeIndex_ = 4;
  std::uint8_t currentHistoryType_ = 0;
  int currentPage_ = 1;
  int totalPage_ = 0;
  std::vector<ZqHistoryRecord> historyRecordDatasource_;
  std::vector<ZqHistoryRecord> currentDataSource_;
  std::vector<TypeEntry> typeDatasource_;
  QStringList timeDatasource_;
  std::uint64_t requestSerial_ = 0;
  double rotationDuration_ = 0;

  QPointer<lintel::platform::View> topBar_;
  QPointer<lintel::platform::Button> startTimeButton_;
  QPointer<lintel::platform::Button> typeButton_;
  QPointer<lintel::platform::TableView> historyTableView_;
  QPointer<lintel::platform::TableView> timeTableView_;
  QPointer<lintel::platform::TableView> typeTableView_;
  QPointer<lintel::platform::View> pageBar_;
  QPointer<lintel::platform::View> lineView_;
  QPointer<lintel::platform::Label> pageLabel_;
  QPointer<lintel::platform::Button> previousPageButton_;
  QPointer<lintel::platform::Button> nextPageButton_;
};
