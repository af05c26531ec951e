// The linkage tasks of one sensor: its sensorLinkedTaskArray, one row per task
// (SensorLindedTableViewCell), an add button that opens the linkage editor, and a refresh of
// every task and task detail from the gateway when the screen loads, under the HUD
// "isGetLinkTask" (the task list at once, the details 3 s later 0.1 s apart, the HUD gone
// 5.5 s + 0.1 s per task after the start).
//
// While shown the screen holds the hub's sensor-delegate slot and reloads when the hub files a
// task detail of its sensor; going away it empties the slot only if it still holds it.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <memory>

#include "MainInterface/HubDelegates.h"
#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"

class ShowLinkedViewController : public ZqDefaultViewController,
                                 public SensorDataComeDelegate,
                                 public lintel::platform::TableViewDataSource,
                                 public lintel::platform::TableViewDelegate {
  Q_OBJECT
 public:
  explicit ShowLinkedViewController(QObject* parent = nullptr);
  ~ShowLinkedViewController() override;

  std::shared_ptr<DeviceInfo> theCurrentDeviceInfo() const { return theCurrentDeviceInfo_; }
  void setTheCurrentDeviceInfo(std::shared_ptr<DeviceInfo> d) { theCurrentDeviceInfo_ = std::move(d); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void resetViewBoundsToAdaptToNewOrientationWithOrientation(lintel::platform::InterfaceOrientation o,
                                                             double duration) override;

  void addNewTaskBtnClick();
  void reloadDeviceTaskTimerTableView();
  void resetViewFrame();
  void sensorDeviceTaskComeWithSensor(const std::shared_ptr<DeviceInfo>& sensor,
                                      const std::shared_ptr<TaskDeviceAction>& taskDeviceAction) override;

  bool isGoingToPortrait() const { return isGoingToPortrait_; }
  QString imageString() const { return imageString_; }
  lintel::platform::TableView* theLinkedTaskTableView() const { return theLinkedTaskTableView_; }
  lintel::platform::ImageView* theIconImageView() const { return theIconImageView_; }
  // The field that holds the sensor's name; it cannot be edited here and is not shown.
  QLineEdit* textField() const { return textField_; }
  // The name as read, in place of the field: from its start, shortened in its middle.
  lintel::platform::Label* nameValueLabel() const { return nameValueLabel_; }
  lintel::platform::Button* addButton() const { return addButton_; }

  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  double tableViewHeightForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  double tableViewHeightForFooterInSection(lintel::platform::TableView* tv, int section) override;

 signals:
  void taskListReloaded();

 private:
  void refreshTasks();
  void resetTheIconImage();
  void releaseSensorSlot();

  std::shared_ptr<DeviceInfo> theCurrentDeviceInfo_;
  QPointer<lintel::platform::TableView> theLinkedTaskTableView_;
  QPointer<lintel::platform::ImageView> theIconImageView_;
  QPointer<QLineEdit> textField_;
  QPointer<lintel::platform::View> lineView_, nameBox_;
  QPointer<lintel::platform::Label> nameValueLabel_;
  QPointer<lintel::platform::Button> addButton_;
  QString imageString_ = "icon_device_unkown";
  bool isGoingToPortrait_ = true;
};
