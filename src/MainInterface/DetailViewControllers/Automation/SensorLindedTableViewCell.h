// One row of a sensor's linkage list: the task's name (with " [alert]" for an alarm task), the
// sensor, the condition in words and the scene it runs, on the alarm or the plain background,
// and a delete button. The delete asks first ("sure" is button 0, "cancel" button 1), then
// deletes the task by name in the background and asks the gateway for its tasks again; the
// result comes back to the main queue ("deleteFailed" changes nothing; on success the task of
// that name leaves the sensor's list and the hub's task list).
#pragma once

#include <QPointer>
#include <memory>

#include "gateway/GatewayModels.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"

class ShowLinkedViewController;

class SensorLindedTableViewCell : public lintel::platform::TableViewCell, public lintel::platform::AlertViewDelegate {
  Q_OBJECT
 public:
  static constexpr char kIdentifier[] = "sensorLinkedTaskCell";
  explicit SensorLindedTableViewCell(const QString& reuseIdentifier = kIdentifier);

  void fillWithTaskDeviceAction(const std::shared_ptr<TaskDeviceAction>& task, const std::shared_ptr<DeviceInfo>& device,
                                ShowLinkedViewController* viewController, bool isPortrait);
  void resetSubViewContent();
  void deleteButtonClick();
  void alertViewClickedButtonAtIndex(lintel::platform::AlertView* alert, int buttonIndex) override;

  std::shared_ptr<TaskDeviceAction> theCurrentTaskInfo() const { return theCurrentTaskInfo_; }
  std::shared_ptr<DeviceInfo> theCurrentDeviceInfo() const { return theCurrentDeviceInfo_; }
  lintel::platform::Label* linkLabel() const { return linkLabel_; }
  lintel::platform::Label* linkValueLabel() const { return linkValueLabel_; }
  lintel::platform::Label* deviceLabel() const { return deviceLabel_; }
  lintel::platform::Label* deviceValueLabel() const { return deviceValueLabel_; }
  lintel::platform::Label* conditionLabel() const { return conditionLabel_; }
  lintel::platform::Label* conditionValueLabel() const { return conditionValueLabel_; }
  lintel::platform::Label* sceneLabel() const { return sceneLabel_; }
  lintel::platform::Label* sceneValueLabel() const { return sceneValueLabel_; }
  lintel::platform::Button* deleteBtn() const { return deleteBtn_; }
  lintel::platform::AlertView* alertView() const { return alertView_; }
  // The background picture shown now.
  QString backgroundPicture() const { return backgroundPicture_; }

 protected:
  void layoutSubviews() override;

 private:
  std::shared_ptr<TaskDeviceAction> theCurrentTaskInfo_;
  std::shared_ptr<DeviceInfo> theCurrentDeviceInfo_;
  QPointer<ShowLinkedViewController> theViewController_;
  bool isGoingToPortrait_ = true;
  QString backgroundPicture_;
  // The task whose deletion is being confirmed (the row may show another one meanwhile).
  std::shared_ptr<TaskDeviceAction> toDelete_;
  QPointer<lintel::platform::ImageView> backImage_;
  QPointer<lintel::platform::Label> linkLabel_, linkValueLabel_, deviceLabel_, deviceValueLabel_, conditionLabel_,
      conditionValueLabel_, sceneLabel_, sceneValueLabel_;
  QPointer<lintel::platform::Button> deleteBtn_;
  QPointer<lintel::platform::AlertView> alertView_;
};
