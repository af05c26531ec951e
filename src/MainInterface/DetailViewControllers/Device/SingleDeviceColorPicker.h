// The control screen of one ZigBee device endpoint: on/off switch or curtain control, level
// slider, colour-temperature and colour pickers, a transition-time (delay) slider, the
// device's timers and the swatch palette. The device id alone decides which sections show
// (DeviceControlRules: controlKind, sectionsFor).
//
// - A control sends its command at once. Commands of one screen go through one serial queue
//   (DeviceCommandQueue), so they reach the gateway in the order the user made them; the
//   values they carry are read on the main thread when the user acts, and the model
//   (currentDeviceInfo) is written on the main thread.
// - While visible the screen is the hub's state-change delegate and shows the on/off state,
//   curtain state, level and colour the gateway reports for its device.
// - The delay slider (0 to 60 s) only sets the transition of the level, colour-temperature
//   and colour commands that follow, in tenths of a second.
#pragma once

#include <optional>
#include <QPointer>
#include <QSlider>
#include <functional>
#include <map>
#include <memory>

#include "MainInterface/DetailViewControllers/Device/ControlPanel.h"
#include "MainInterface/DetailViewControllers/Device/DeviceCommandQueue.h"
#include "Common/Helpers/DeviceControlRules.h"
#include "MainInterface/DetailViewControllers/Device/ImagePickerView.h"
#include "MainInterface/DetailViewControllers/Device/LYImageColorPicker.h"
#include "MainInterface/DetailViewControllers/Device/LYUnitSlider.h"
#include "MainInterface/DetailViewControllers/Device/SegmentedControl.h"
#include "MainInterface/HubDelegates.h"
#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"

class JNI_iOS_SDK;

class SingleDeviceColorPicker : public ZqDefaultViewController,
                                public lintel::platform::TableViewDataSource,
                                public lintel::platform::TableViewDelegate,
                                public SelectPhotoDelegate,
                                public DeviceStateChangedDelegate {
  Q_OBJECT
 public:
  explicit SingleDeviceColorPicker(QObject* parent = nullptr);
  ~SingleDeviceColorPicker() override;

  void setCurrentDeviceInfo(std::shared_ptr<DeviceInfo> device) { currentDeviceInfo_ = std::move(device); }
  const std::shared_ptr<DeviceInfo>& currentDeviceInfo() const { return currentDeviceInfo_; }
  // The link the commands go to (the process's link unless a test gives another).
  void setGatewayLink(JNI_iOS_SDK* link) { link_ = link; }
  std::uint8_t operationType() const { return operationType_; }
  double delayTime() const { return delayTime_; }
  void setTheOperationType();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void resetViewBoundsToAdaptToNewOrientationWithOrientation(lintel::platform::InterfaceOrientation o,
                                                             double duration) override;

  // DeviceStateChangedDelegate
  void deviceOnOffStateChanged(const std::shared_ptr<DeviceInfo>& device) override;
  void deviceLevelChanged(const std::shared_ptr<DeviceInfo>& device) override;
  void deviceHueChanged(const std::shared_ptr<DeviceInfo>& device) override;
  void deviceSatChanged(const std::shared_ptr<DeviceInfo>& device) override;
  void deviceColorChanged(const std::shared_ptr<DeviceInfo>& device);
  // SelectPhotoDelegate
  void selectedPhoto(const QString& imageName) override;

  // Actions of the controls.
  void onOffSwitchValueChanged();
  void curtainSegmentValueChanged(int index);
  void levelSliderTouchDown();
  void levelSliderValueChanged();
  void temperaturePickerEndMove();
  void colorPickerEndMove();
  void delaySliderValueChanged(int hundredths);
  void delaySliderEnded();
  void addTimerBtnClick();
  void changePhotoBtnClick();
  void comeBack();

  // Table
  int numberOfSectionsInTableView(lintel::platform::TableView* tv) override;
  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  double tableViewHeightForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  double tableViewHeightForFooterInSection(lintel::platform::TableView* tv, int section) override;
  QWidget* tableViewViewForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  QWidget* tableViewViewForFooterInSection(lintel::platform::TableView* tv, int section) override;

  // The controls (made when the table first shows their section).
  lintel::platform::TableView* tableView() const { return tableView_; }
  lintel::platform::Label* stateLabel() const { return stateLabel_; }
  lintel::platform::Switch* onOffSwitch() const { return onOffSwitch_; }
  SegmentedControl* curtainSegment() const { return curtainSegment_; }
  LYUnitSlider* levelSlider() const { return levelSlider_; }
  LYImageColorPicker* temperaturePicker() const { return temperaturePicker_; }
  LYImageColorPicker* colorPicker() const { return colorPicker_; }
  QSlider* delaySlider() const { return delaySlider_; }
  lintel::platform::Label* delayLabel() const { return delayLabel_; }
  lintel::platform::Button* addTimerBtn() const { return addTimerBtn_; }
  lintel::platform::Button* changePhotoBtn() const { return changePhotoBtn_; }
  // Commands queued and not yet sent.
  std::size_t pendingCommands() const { return commands_.pending(); }

 private:
  int screenWidth() const;
  // The state label reads its line's text of the tables with the device's name in it
  // ("deviceStateOn", "deviceStateOff", "curtainState" with the curtain's state word). The
  // table's words are drawn whole; a name too long for the line loses its middle.
  void showState(const char* lineKey, const QString& stateWord = {});
  void fitStateLabel();
  QWidget* makeHeader(lintel::device::Section section);
  void addTimerButtonTo(QWidget* header, int w);
  void layoutTable();
  void makeBackButton();
  JNI_iOS_SDK& link() const;
  // While the link is lost a control sends nothing (the hub shows the loss and reconnects).
  bool refuseWhileLinkLost();
  // Queues `command`; when it was not sent, `undo` puts the control (and the model) back on
  // the main queue, if the screen is still there, and the loss is toasted.
  void sendOrUndo(std::function<int(JNI_iOS_SDK&)> command, std::function<void(SingleDeviceColorPicker&)> undo);
  static std::function<void(SingleDeviceColorPicker&)> keyColourUndo(const QColor& before, const QColor& shown);
  void showOnOff(bool on);
  // The model's last reported level, colour and colour temperature on a control just made.
  void showModelLevel();
  void showModelColourTemperature();
  void showModelColour();
  // A reported hue or saturation of this lamp that the marker does not show: the marker moves
  // to the lamp's colour (not while a finger is on the chart).
  void followReportedColour(const std::shared_ptr<DeviceInfo>& device);
  // The same for the colour temperature, as the screen shows again.
  void followReportedColourTemperature();
  // The lamp's colour and colour temperature the markers stand for: as shown from the lamp's
  // reports, or as this screen's pick sent them.
  std::optional<std::uint16_t> markerHueSat_, markerKelvin_;

  std::shared_ptr<DeviceInfo> currentDeviceInfo_;
  JNI_iOS_SDK* link_ = nullptr;
  std::uint8_t operationType_ = 0;
  double delayTime_ = 0;
  // What the pickers' touch-down sent in the touch under way: the lift sends only a change.
  std::optional<std::uint16_t> kelvinSentAtDown_;
  std::optional<lintel::device::HueSatBytes> hueSatSentAtDown_;
  bool isGoingToPortrait_ = true;
  std::vector<lintel::device::Section> sections_;
  // What the level bar and the curtain control showed before the user's last change.
  double levelBeforeTouch_ = 0;
  int curtainSegmentShown_ = 2;
  // What the state label tells: its line's key and the state word the line holds (none for
  // the on/off lines, whose keys say the state); the label's own font
  // size, from which it shrinks down to kLeastStateFontSize to fit.
  static constexpr int kLeastStateFontSize = 12;
  const char* stateKind_ = "deviceStateOff";
  QString stateWord_;
  int stateFontSize_ = 0;
  lintel::device::DeviceCommandQueue commands_;

  QPointer<lintel::platform::TableView> tableView_;
  QPointer<lintel::platform::Label> onOffLabel_, stateLabel_, levelLabel_, temperatureLabel_, colorLabel_, delayLabel_;
  QPointer<lintel::platform::Switch> onOffSwitch_;
  QPointer<SegmentedControl> curtainSegment_;
  QPointer<LYUnitSlider> levelSlider_;
  QPointer<LYImageColorPicker> temperaturePicker_, colorPicker_;
  QPointer<QSlider> delaySlider_;
  QPointer<lintel::platform::Button> addTimerBtn_, changePhotoBtn_;
  // The views the screen gives the table for its section headers and footers.
  lintel::device::PanelSectionViews headers_, footers_;
};
