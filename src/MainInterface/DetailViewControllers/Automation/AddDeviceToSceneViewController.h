// One device's action inside a scene: on/off (open, close, stop for a curtain), level,
// colour temperature or colour, and a delay of 0 to 55 s in steps of 5.
//
// - Add (type 2), for a device that is not yet a member: the controls act on the device at
//   once (a preview), and "save" adds the device with the chosen action to the scene under
//   its name; on success the member joins the scene's list (on the main thread) and the
//   screen closes.
// - View (type 1), for a member: its stored action, every control disabled, nothing sent.
// The kind (theTypeWithDeviceID) decides the controls. The screen holds the scene, the
// device and the member weakly.
#pragma once

#include <QPointer>
#include <QScrollArea>
#include <memory>

#include "MainInterface/DetailViewControllers/Device/DeviceCommandQueue.h"
#include "MainInterface/DetailViewControllers/Device/LYImageColorPicker.h"
#include "MainInterface/DetailViewControllers/Device/LYUnitSlider.h"
#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"

class AddDeviceToSceneViewController : public ZqDefaultViewController,
                                       public lintel::platform::TableViewDataSource,
                                       public lintel::platform::TableViewDelegate {
  Q_OBJECT
 public:
  enum Kind : std::uint8_t { NoKind = 0, OnOff = 1, Curtain = 2, Dimmable = 3, ColourTemperature = 4, Colour = 5 };
  enum Type : std::uint8_t { ViewType = 1, AddType = 2 };
  static constexpr char kDelayCellIdentifier[] = "theDelaySecondsCellID";

  // initWithSceneInfo:deviceInfo:type: with a device (add) or a member (view).
  AddDeviceToSceneViewController(std::shared_ptr<SenceInfo> scene, std::shared_ptr<DeviceInfo> device,
                                 std::uint8_t type, QObject* parent = nullptr);
  AddDeviceToSceneViewController(std::shared_ptr<SenceInfo> scene, std::shared_ptr<SenceData> member,
                                 std::uint8_t type, QObject* parent = nullptr);
  ~AddDeviceToSceneViewController() override;

  static Kind theTypeWithDeviceID(std::uint16_t deviceId);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void resetViewBoundsToAdaptToNewOrientationWithOrientation(lintel::platform::InterfaceOrientation o,
                                                             double duration) override;

  // Tags 0 open, 1 close, 2 stop, 3 the delay button.
  void theBtnClick(int tag);
  void levelSliderValueChanged();
  void temperaturePickerEndMove();
  void colorPickerEndMove();
  void saveBtnClick();
  void resetDeviceStateBtnWithTag(int tag);
  // The member "save" would add now.
  SenceData sceneDataToSave() const;

  std::uint8_t theCurrentType() const { return theCurrentType_; }
  std::uint8_t theDevToSceneType() const { return theDevToSceneType_; }
  LYImageColorPicker* temperaturePicker() const { return temperaturePicker_; }
  LYImageColorPicker* colorPicker() const { return colorPicker_; }
  LYUnitSlider* levelSlider() const { return levelSlider_; }
  lintel::platform::Button* onBtn() const { return onBtn_; }
  lintel::platform::Button* offBtn() const { return offBtn_; }
  lintel::platform::Button* stopBtn() const { return stopBtn_; }
  lintel::platform::Button* delaySecondsBtn() const { return delaySecondsBtn_; }
  lintel::platform::Button* saveButton() const { return saveButton_; }
  lintel::platform::TableView* timeTableView() const { return timeTableView_; }
  // The controls lie in this scroll view, which scrolls when they do not fit the screen even
  // with the colour picture at its least height (a colour light in landscape).
  QScrollArea* scrollView() const { return scrollView_; }
  // Which state buttons are marked (open, close, stop).
  bool isMarked(int tag) const;
  // The name of the device whose action this is (the screen's title).
  QString deviceName() const;

  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  void tableViewDidSelectRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;

 private:
  // The previews of the switch, slider and pickers reach the gateway in the order they were
  // made (a quick off-on must leave the device on).
  lintel::device::DeviceCommandQueue previews_;
  void addSubViews();
  void resetSubViewsFrame();
  // Shows the delay list beside the delay button.
  void showTimeTableView();
  void resetLevelSlider();
  void markStates(std::uint8_t state);
  void markStatesPictures();
  void setTheNavigationBarView();
  std::uint16_t kelvin() const;

  std::weak_ptr<SenceInfo> theSceneInfo_;
  std::weak_ptr<DeviceInfo> theDeviceInfo_;
  std::weak_ptr<SenceData> theShowSceneDataInfo_;
  std::uint8_t theCurrentType_ = 0;
  std::uint8_t theDevToSceneType_ = 0;
  bool marks_[3] = {false, false, false};
  bool isGoingToPortrait_ = true;
  // An add is on its way to the gateway: a second click on "save" sends nothing.
  bool saving_ = false;

  QPointer<lintel::platform::Label> temperatureLabel_, colorLabel_, levelLabel_, delayLabel_;
  QPointer<LYImageColorPicker> temperaturePicker_, colorPicker_;
  QPointer<LYUnitSlider> levelSlider_;
  QPointer<lintel::platform::Button> onBtn_, offBtn_, stopBtn_, delaySecondsBtn_, saveButton_;
  QPointer<lintel::platform::TableView> timeTableView_;
  QPointer<lintel::platform::View> ground_;
  QPointer<QScrollArea> scrollView_;
  QPointer<QWidget> content_;
};
