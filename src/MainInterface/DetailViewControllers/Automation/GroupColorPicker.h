// The colour and level controls of a whole group: on/off, colour temperature, colour (from
// the pigment picture or a swatch), level, and the transition time of the level and colour
// commands that follow (the delay slider, 0 to 60 s, sent in tenths of a second). Each
// control sends one group command when the finger lifts; the screen reads nothing back. It
// does not know the group's state: the first on/off tap always switches the group on.
#pragma once

#include <QPointer>
#include <QSlider>
#include <map>
#include <memory>

#include "MainInterface/DetailViewControllers/Device/ControlPanel.h"
#include "MainInterface/DetailViewControllers/Device/DeviceCommandQueue.h"
#include "MainInterface/DetailViewControllers/Device/ImagePickerView.h"
#include "MainInterface/DetailViewControllers/Device/LYImageColorPicker.h"
#include "MainInterface/DetailViewControllers/Device/LYUnitSlider.h"
#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"

class JNI_iOS_SDK;

class GroupColorPicker : public ZqDefaultViewController,
                         public lintel::platform::TableViewDataSource,
                         public lintel::platform::TableViewDelegate,
                         public SelectPhotoDelegate {
  Q_OBJECT
 public:
  explicit GroupColorPicker(QObject* parent = nullptr);
  ~GroupColorPicker() override;

  void setCurrentGroupInfo(std::shared_ptr<GroupInfo> group) { currentGroupInfo_ = std::move(group); }
  const std::shared_ptr<GroupInfo>& currentGroupInfo() const { return currentGroupInfo_; }
  bool isGroupOn() const { return isGroupOn_; }
  // The transition time in seconds (the delay slider's value).
  double delaySeconds() const;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void resetViewBoundsToAdaptToNewOrientationWithOrientation(lintel::platform::InterfaceOrientation o,
                                                             double duration) override;

  // Tag 0 the on/off button, tag 1 the swatch palette.
  void theBtnClick(int tag);
  void levelSliderValueChanged();
  void temperaturePickerEndMove();
  void colorPickerEndMove();
  void delaySliderValueChanged();
  void delaySliderEnded();
  void selectedPhoto(const QString& imageName) override;
  void comeBack();

  lintel::platform::TableView* tableView() const { return tableView_; }
  LYImageColorPicker* temperaturePicker() const { return temperaturePicker_; }
  LYImageColorPicker* colorPicker() const { return colorPicker_; }
  LYUnitSlider* levelSlider() const { return levelSlider_; }
  QSlider* delaySlider() const { return delaySlider_; }
  lintel::platform::Label* delayLabel() const { return delayLabel_; }
  lintel::platform::Button* onOffBtn() const { return onOffBtn_; }
  lintel::platform::Button* photoBtn() const { return photoBtn_; }
  // The picture the on/off button shows.
  QString onOffPicture() const { return isGroupOn_ ? "icon_device_on" : "icon_device_off"; }

  int numberOfSectionsInTableView(lintel::platform::TableView* tv) override;
  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  double tableViewHeightForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  double tableViewHeightForFooterInSection(lintel::platform::TableView* tv, int section) override;
  QWidget* tableViewViewForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  QWidget* tableViewViewForFooterInSection(lintel::platform::TableView* tv, int section) override;

 private:
  int screenWidth() const;
  void layoutTable();
  void makeBackButton();
  QString delayText() const;
  JNI_iOS_SDK& link() const;

  std::shared_ptr<GroupInfo> currentGroupInfo_;
  bool isGroupOn_ = false;
  bool isGoingToPortrait_ = true;
  lintel::device::DeviceCommandQueue commands_;
  QPointer<lintel::platform::TableView> tableView_;
  QPointer<LYImageColorPicker> temperaturePicker_, colorPicker_;
  QPointer<LYUnitSlider> levelSlider_;
  QPointer<QSlider> delaySlider_;
  QPointer<lintel::platform::Button> onOffBtn_, photoBtn_;
  QPointer<lintel::platform::Label> temperatureLabel_, colorLabel_, levelLabel_, delayLabel_, onOffLabel_;
  lintel::device::PanelSectionViews headers_, footers_;
};
