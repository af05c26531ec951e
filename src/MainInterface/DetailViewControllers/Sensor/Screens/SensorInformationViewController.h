// The page of one sensor: its picture and name (renamed on the gateway in manager mode), up
// to three rows read from its last reading (SensorPageRules.h), the local time of the last
// reading that arrived while the page was shown, and the linkage list (manager mode), the
// cloud history and a push switch that nothing is tied to (shown on, disabled).
//
// The page holds the hub's sensor-delegate slot on every appearance (so it hears reports
// again after the linkage list) and, going away, empties it only if it still holds it.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <memory>

#include "MainInterface/HubDelegates.h"
#include "app/ZqDefaultViewController.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/controls.h"

class SensorInformationViewController : public ZqDefaultViewController, public SensorDataComeDelegate {
  Q_OBJECT
 public:
  static constexpr int kMaxNameBytes = 18;

  explicit SensorInformationViewController(QObject* parent = nullptr);
  ~SensorInformationViewController() override;

  std::shared_ptr<DeviceInfo> theCurrentDevice() const { return theCurrentDevice_; }
  void setTheCurrentDevice(std::shared_ptr<DeviceInfo> d) { theCurrentDevice_ = std::move(d); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void resetViewBoundsToAdaptToNewOrientationWithOrientation(lintel::platform::InterfaceOrientation o,
                                                             double duration) override;

  void sensorDataComeWithSensor(const std::shared_ptr<DeviceInfo>& sensor) override;
  void getCurrentSystemTime();
  void resetIconImage();
  void resetContents();
  void resetViewFrame();
  void changeDeviceNameClick();
  void smartLinkedClick();
  void historyBtnClick();
  void viewTapGesture();
  void comeBack();

  bool hasSensorDataCome() const { return hasSensorDataCome_; }
  QString imageString() const { return imageString_; }
  QLineEdit* textField() const { return textField_; }
  // The name as read where it cannot be edited (normal mode), in place of the field.
  lintel::platform::Label* nameValueLabel() const { return nameValueLabel_; }
  lintel::platform::Button* changeNameBtn() const { return changeNameBtn_; }
  lintel::platform::Button* smartLinkedCtl() const { return smartLinkedCtl_; }
  lintel::platform::Button* historyBtn() const { return historyBtn_; }
  lintel::platform::Switch* pushInfoSwitch() const { return pushInfoSwitch_; }
  lintel::platform::Label* titleLabel1() const { return titleLabel1_; }
  lintel::platform::Label* titleLabel2() const { return titleLabel2_; }
  lintel::platform::Label* titleLabel3() const { return titleLabel3_; }
  lintel::platform::Label* refreshLabel() const { return refreshLabel_; }
  lintel::platform::Label* valueLabel1() const { return valueLabel1_; }
  lintel::platform::Label* valueLabel2() const { return valueLabel2_; }
  lintel::platform::Label* refreshValue() const { return refreshValue_; }
  // The page scrolls up and down where the window is lower than it (a wide window): by the
  // wheel, its scroll bar or a drag of the page.
  QScrollArea* scrollView() const { return scrollView_; }

 private:
  bool isManager() const;
  void releaseSensorSlot();

  std::shared_ptr<DeviceInfo> theCurrentDevice_;
  QString imageString_ = "icon_scene";
  bool hasSensorDataCome_ = false;
  // A rename is on its way: a second click on "change name" sends nothing.
  bool renaming_ = false;
  qint64 theYearNow_ = 0, theMonthNow_ = 0, theDayNow_ = 0, theHourNow_ = 0, theMinuteNow_ = 0, theSecondNow_ = 0;
  bool isGoingToPortrait_ = true;
  QPointer<QScrollArea> scrollView_;
  QPointer<QWidget> content_;
  QPointer<lintel::platform::ImageView> theIconImageView_;
  QPointer<lintel::platform::View> iconFrame_, lineView_, theBackView_, nameBox_;
  QPointer<lintel::platform::Label> nameLabel_, titleLabel1_, titleLabel2_, titleLabel3_, refreshLabel_, valueLabel1_,
      valueLabel2_, refreshValue_, pushInfoLabel_, nameValueLabel_;
  QPointer<QLineEdit> textField_;
  QPointer<lintel::platform::Button> changeNameBtn_, smartLinkedCtl_, historyBtn_, backButton_;
  QPointer<lintel::platform::Switch> pushInfoSwitch_;
};
