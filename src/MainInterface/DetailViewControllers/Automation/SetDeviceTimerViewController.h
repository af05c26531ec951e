// The timer list of a device (type 0) or a group (type 1): the model's own timers, which the
// hub fills from the gateway's timer reports. While shown it is the hub's timer delegate and
// reloads on each notice (timerTableReloaded()).
//
// - Manager mode: the header's button adds a timer of a kind that suits the device (at once
//   for on/off-only devices and groups, else through a choice of kinds), and a swipe deletes
//   a timer after a confirmation. The timer to delete is the one swiped, taken when the swipe
//   is committed; the command runs in the background and its result comes back to the main
//   queue (the row goes only after a queued delete).
// - Any mode: a tap on a row shows that timer in the editor, read-only.
#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "MainInterface/HubDelegates.h"
#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"

class SetDeviceTimerViewController : public ZqDefaultViewController,
                                     public GotTimerInfoDelegate,
                                     public lintel::platform::TableViewDataSource,
                                     public lintel::platform::TableViewDelegate,
                                     public lintel::platform::AlertViewDelegate {
  Q_OBJECT
 public:
  static constexpr char kCellIdentifier[] = "timerTableViewCellID";
  // initWithType:object: `object` is a DeviceInfo for type 0, a GroupInfo for type 1 (both kept
  // weakly); any other type keeps neither.
  SetDeviceTimerViewController(std::uint8_t type, std::weak_ptr<DeviceInfo> device, std::weak_ptr<GroupInfo> group,
                               QObject* parent = nullptr);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void receiveANewTimerInformation() override;
  void reloadTheTableView();
  void addTimerToDevice();
  void alertViewClickedButtonAtIndex(lintel::platform::AlertView* alert, int buttonIndex) override;

  std::uint8_t currentType() const { return type_; }
  // The timers the list shows, as last reloaded.
  const std::vector<std::shared_ptr<TimerInfo>>& timers() const { return timers_; }
  lintel::platform::TableView* timerTableView() const { return timerTableView_; }
  lintel::platform::Button* addButton() const { return addButton_; }
  lintel::platform::Label* headerLabel() const { return headerLabel_; }
  lintel::platform::AlertView* timerAlertView() const { return timerAlertView_; }
  lintel::platform::AlertView* deleteAlertView() const { return deleteAlertView_; }

  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  bool commitsEditingStyle() const override { return true; }
  bool tableViewCanEditRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  void tableViewCommitEditingStyle(lintel::platform::TableView* tv, lintel::platform::EditingStyle style,
                                   lintel::platform::IndexPath ip) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  double tableViewHeightForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  double tableViewHeightForFooterInSection(lintel::platform::TableView* tv, int section) override;
  QWidget* tableViewViewForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  void tableViewDidSelectRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;

 signals:
  void timerTableReloaded();

 private:
  bool isManager() const;
  void openEditor(std::uint8_t kind, std::uint8_t mode);
  void refreshTimers();
  // The window's size of the moment (the key window's before the list is in one).
  QSize windowSize() const;

  std::uint8_t type_;
  std::weak_ptr<DeviceInfo> device_;
  std::weak_ptr<GroupInfo> group_;
  std::vector<std::shared_ptr<TimerInfo>> timers_;
  bool isGoingToPortrait_ = true;
  QSize rowsSize_;  // the window's size the rows were last built for (none yet: invalid)
  QPointer<lintel::platform::TableView> timerTableView_;
  QPointer<lintel::platform::Button> addButton_;
  QPointer<lintel::platform::Label> headerLabel_;
  // The bar's title: the list's words over the device's (or area's) name, each at a size that
  // reads (the two on one line shrank to the least size in English).
  void layoutTitleView();
  QPointer<QWidget> titleView_;
  QPointer<lintel::platform::Label> titleHead_, titleName_;
  QPointer<lintel::platform::AlertView> timerAlertView_, deleteAlertView_;
  std::vector<QPointer<QWidget>> headers_;
  // The timer whose deletion is being confirmed.
  std::shared_ptr<TimerInfo> toDelete_;
};
