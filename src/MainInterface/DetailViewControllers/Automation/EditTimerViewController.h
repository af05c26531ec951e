// The editor of one gateway timer of a device or a group: adds a new one (edit mode 1) or
// shows an existing one read-only (edit mode 0). Kinds: 1 on/off, 2 level, 3 group on/off
// with level, 4 hue and saturation, 16 colour temperature.
//
// - Each control previews its value on the target at once (a group timer's on/off and level
//   go to the group). The time is picked per field from a drop-down list; the repeat days
//   from the week-day strip.
// - "Save" reads the controls, sends the timer and then asks for every timer again, in one
//   background task; the outcome comes back to the main queue: a toast, and the screen goes
//   0.5 s later. A local timer of the same hour and minute leaves the target's list only
//   when the add was queued. No thread waits for another. A second "save" (a double click)
//   sends nothing more.
// - A tap anywhere on the screen closes the value list, except on a button or on the bare
//   part of a table row (the list's own rows included).
#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "MainInterface/DetailViewControllers/Automation/LYSegmentView.h"
#include "MainInterface/DetailViewControllers/Device/DeviceCommandQueue.h"
#include "MainInterface/DetailViewControllers/Device/LYImageColorPicker.h"
#include "MainInterface/DetailViewControllers/Device/LYUnitSlider.h"
#include "MainInterface/DetailViewControllers/Device/SegmentedControl.h"
#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"

class EditTimerViewController : public ZqDefaultViewController,
                                public lintel::platform::TableViewDataSource,
                                public lintel::platform::TableViewDelegate,
                                public LYSegmentControlDelegate {
  Q_OBJECT
 public:
  enum Section { SwitchSection, LevelSection, TemperatureSection, ColourSection, WorkModeSection, TimeSection, SaveSection };
  static constexpr lintel::platform::Millis kCloseAfterSave{500};

  // initWithTimerType:mode:andEditTimerMode:object:andTimer: (the device for mode 2, the
  // group for mode 1; the timer shown in edit mode 0).
  EditTimerViewController(std::uint8_t timerType, std::uint8_t mode, std::uint64_t editMode,
                          std::shared_ptr<DeviceInfo> device, std::shared_ptr<GroupInfo> group,
                          std::shared_ptr<TimerInfo> timer, QObject* parent = nullptr);
  ~EditTimerViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void switchValueChanged();
  void sliderValueChanged();
  void temperaturePickerEndMove();
  void colorPickerEndMove();
  void detailTimerSegmentClick(int index);
  void sureBtnClick();
  void hideTheTableViwe();
  void LYSegmentControlModeChanged(std::uint64_t mode) override;
  // The timer "save" would send now.
  TimerInfo timerToSave() const;

  std::uint8_t currentTimerType() const { return currentTimerType_; }
  std::uint8_t currentTimerMode() const { return currentTimerMode_; }
  std::uint64_t currentEditMode() const { return currentEditMode_; }
  const std::shared_ptr<TimerInfo>& currentTimerInfo() const { return currentTimerInfo_; }
  std::uint8_t workMode() const { return workMode_; }
  std::uint64_t temperatureValue() const { return temperatureValue_; }
  const std::vector<Section>& sections() const { return sections_; }
  lintel::platform::TableView* tableView() const { return tableView_; }
  lintel::platform::Switch* onOffSwitch() const { return onOffSwitch_; }
  lintel::platform::Label* switchLable() const { return switchLable_; }
  LYUnitSlider* levelSlider() const { return levelSlider_; }
  LYImageColorPicker* temperaturePicker() const { return temperaturePicker_; }
  LYImageColorPicker* hueSatColorPicker() const { return hueSatColorPicker_; }
  LYSegmentView* workModeSegment() const { return workModeSegment_; }
  SegmentedControl* timeSegment() const { return timeSegment_; }
  lintel::platform::TableView* theTimeTableView() const { return theTimeTableView_; }
  lintel::platform::Button* sureBtn() const { return sureBtn_; }
  lintel::platform::Label* sectionLabel(Section s) const;
  // The bar's title in two parts: the kind's words ("%@%@%@" or "%@%@" with ":") and, below,
  // the device's or group's name.
  lintel::platform::Label* titleHeadLabel() const { return titleHead_; }
  lintel::platform::Label* titleNameLabel() const { return titleName_; }
  bool isTimeListShown() const { return theTimeTableView_ && theTimeTableView_->isVisible(); }

  int numberOfSectionsInTableView(lintel::platform::TableView* tv) override;
  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  double tableViewHeightForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  double tableViewHeightForFooterInSection(lintel::platform::TableView* tv, int section) override;
  QWidget* tableViewViewForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  void tableViewDidSelectRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;

 private:
  void makeControls();
  QString titleKey() const;
  QString temperatureHeader() const;
  // The width the rows are laid out across: the window's, at every layout.
  int screenWidth() const;
  // Shows the value list beside time field `index` (and, when asked, scrolls to its number).
  void placeTimeList(int index, bool scrollToCurrent);
  std::uint32_t targetId() const;
  // Lays the title's two parts out in the room the bar leaves between its buttons.
  void layoutTitleView();

  std::uint8_t currentTimerType_ = 0;
  std::uint8_t currentTimerMode_ = 0;
  std::uint64_t currentEditMode_ = 0;
  std::weak_ptr<DeviceInfo> currentDeviceInfo_;
  std::weak_ptr<GroupInfo> currentGroupInfo_;
  std::shared_ptr<TimerInfo> currentTimerInfo_;
  // The previews of the switch, slider and pickers reach the gateway in the order they were
  // made (a quick off-on must leave the device on).
  lintel::device::DeviceCommandQueue previews_;
  std::uint8_t workMode_ = 0x7F;
  std::uint64_t temperatureValue_ = 0;
  std::uint64_t currentTableType_ = 0;
  std::int64_t selectedTimeSegIndex_ = -1;
  // Counts the value list's closings: a closing still fading ends only if the list was not
  // opened again meanwhile.
  std::uint64_t listClosing_ = 0;
  bool listFading_ = false;
  bool saving_ = false;
  std::vector<Section> sections_;

  QPointer<lintel::platform::TableView> tableView_;
  QPointer<lintel::platform::Switch> onOffSwitch_;
  QPointer<lintel::platform::Label> switchLable_;
  QPointer<LYUnitSlider> levelSlider_;
  QPointer<LYImageColorPicker> temperaturePicker_, hueSatColorPicker_;
  QPointer<LYSegmentView> workModeSegment_;
  QPointer<SegmentedControl> timeSegment_;
  QPointer<lintel::platform::TableView> theTimeTableView_;
  QPointer<lintel::platform::Button> sureBtn_;
  QPointer<lintel::platform::Label> labels_[7];
  std::vector<QPointer<QWidget>> rows_;
  QPointer<QWidget> titleView_;
  QPointer<lintel::platform::Label> titleHead_, titleName_;
  int titleRoom_ = -1;
  int rowsWidth_ = -1;  // the width the rows were last laid out for
};
