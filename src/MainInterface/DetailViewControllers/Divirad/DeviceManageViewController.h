// A door viewer's settings: its nickname, the motion-alarm settings (alarm time, sensitivity,
// mode, pictures per alarm, ringtone and volume), the motion-alarm and doorbell-light switches,
// the doorbell ringtone and three information rows; reboot and remove.
//
// The switches and the nickname go to the viewer at once; the motion-alarm settings and the
// doorbell ringtone when the user saves. Saving sends only what was read from the viewer: it
// waits for the viewer's settings ("alarm_get_result"), a value that no row's list holds goes
// back as reported unless the user chose another, and without the viewer's information the
// doorbell ringtone is sent only when chosen. Removing clears the viewer's snapshots and sound
// flag once the cloud confirms.
#pragma once

#include <QJsonObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "app/ZqDefaultViewController.h"
#include "platform/notification_center.h"
#include "platform/ui/table_view.h"
#include "viewer/Call/transportapi/KitModels.h"

// One row of the settings table.
class SettingModel {
 public:
  enum Type { Choice = 0, SwitchRow = 1, Volume = 2, Info = 4, Nickname = 5 };
  QString title;
  qint64 type = Choice;
  QString detail;
  bool switchOff = false;
  // A choice row: the index of the chosen text (-1: the value is not in the list); the
  // volume row: the slider's value.
  qint64 level = 0;
  QStringList contectArray;
  bool canOpreation = true;
};

class DeviceManageCell : public lintel::platform::TableViewCell {
  Q_OBJECT
 public:
  explicit DeviceManageCell(const QString& reuseIdentifier = QStringLiteral("DeviceManageCell"));
  void layoutSubviews() override;
  lintel::platform::Label* txtLabel() const { return txtLabel_; }
  lintel::platform::Label* detailLabel() const { return detailLabel_; }
  lintel::platform::ImageView* imgView() const { return imgView_; }

 private:
  lintel::platform::Label* txtLabel_ = nullptr;
  lintel::platform::Label* detailLabel_ = nullptr;
  lintel::platform::ImageView* imgView_ = nullptr;
};

class DeviceSwitchCell : public lintel::platform::TableViewCell {
  Q_OBJECT
 public:
  explicit DeviceSwitchCell(const QString& reuseIdentifier = QStringLiteral("DeviceSwitchCell"));
  void layoutSubviews() override;
  lintel::platform::Label* txtLabel() const { return txtLabel_; }
  lintel::platform::Switch* mSwitch() const { return mSwitch_; }

 private:
  lintel::platform::Label* txtLabel_ = nullptr;
  lintel::platform::Switch* mSwitch_ = nullptr;
};

class VolumeCell : public lintel::platform::TableViewCell {
  Q_OBJECT
 public:
  explicit VolumeCell(const QString& reuseIdentifier = QStringLiteral("VolumeCell"));
  void layoutSubviews() override;
  // From 1 to 7.
  lintel::platform::Slider* VolumeSlider() const { return slider_; }

 private:
  lintel::platform::Slider* slider_ = nullptr;
};

class ChooseCell : public lintel::platform::TableViewCell {
  Q_OBJECT
 public:
  explicit ChooseCell(const QString& reuseIdentifier = QStringLiteral("ChooseCell"));
  void layoutSubviews() override;
  lintel::platform::Label* txtLabel() const { return txtLabel_; }
  lintel::platform::ImageView* imgView() const { return imgView_; }

 private:
  lintel::platform::Label* txtLabel_ = nullptr;
  lintel::platform::ImageView* imgView_ = nullptr;
};

// The list one value of a row is chosen from; leaving it hands the chosen index back.
class SettingChooseViewController : public ZqDefaultViewController,
                                    public lintel::platform::TableViewDataSource,
                                    public lintel::platform::TableViewDelegate {
  Q_OBJECT
 public:
  SettingChooseViewController(qint64 row, const QStringList& array, QObject* parent = nullptr);
  static SettingChooseViewController* initWithRow(qint64 row, const QStringList& array) {
    return new SettingChooseViewController(row, array);
  }
  void setPirBlock(std::function<void(qint64)> block) { pirBlock_ = std::move(block); }
  qint64 mRow() const { return mRow_; }
  const QStringList& mDataArray() const { return mDataArray_; }
  lintel::platform::TableView* mTableView() const { return mTableView_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillDisappear(bool animated) override;
  void comeBack();

  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  void tableViewDidSelectRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;

 private:
  qint64 mRow_;
  QStringList mDataArray_;
  lintel::platform::TableView* mTableView_ = nullptr;
  std::function<void(qint64)> pirBlock_;
};

class DeviceManageViewController : public ZqDefaultViewController,
                                   public lintel::platform::TableViewDataSource,
                                   public lintel::platform::TableViewDelegate {
  Q_OBJECT
 public:
  explicit DeviceManageViewController(QObject* parent = nullptr);
  const QString& deviceBid() const { return deviceBid_; }
  void setDeviceBid(const QString& v) { deviceBid_ = v; }
  const std::shared_ptr<YKDeviceInfo>& deviceIf() const { return deviceIf_; }
  void setDeviceIf(const std::shared_ptr<YKDeviceInfo>& v) { deviceIf_ = v; }
  const QString& deviceName() const { return deviceName_; }
  void setDeviceName(const QString& v) { deviceName_ = v; }
  const QString& deviceNum() const { return deviceNum_; }
  void setDeviceNum(const QString& v) { deviceNum_ = v; }
  const QString& deviceUid() const { return deviceUid_; }
  // Also asks the viewer for its motion-alarm settings.
  void setDeviceUid(const QString& v);

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // Builds every row from the viewer's settings reply (none: before it arrives).
  void loadDataWithDic(const std::optional<QJsonObject>& reply);
  void dealTheOstraMessage(const QJsonObject& message);
  void comBtnAct();
  void comeBack();
  void rebootBtnAct();
  void deleBtnAct();
  // The chooser's result for the row at `ip`.
  void chose(lintel::platform::IndexPath ip, qint64 n);

  const QList<QList<std::shared_ptr<SettingModel>>>& mTxtArray() const { return mTxtArray_; }
  std::shared_ptr<SettingModel> row(int section, int row) const { return mTxtArray_.value(section).value(row); }
  lintel::platform::TableView* mTableView() const { return mTableView_; }
  lintel::platform::Button* rebootBtn() const { return rebootBtn_; }
  lintel::platform::Button* deleBtn() const { return deleBtn_; }
  lintel::platform::Button* completeBtn() const { return completeBtn_; }

  int numberOfSectionsInTableView(lintel::platform::TableView* tv) override;
  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  double tableViewHeightForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  QWidget* tableViewViewForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  void tableViewDidSelectRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;

 private:
  void switchClick(lintel::platform::Switch* sw, bool on);
  void valueChange(lintel::platform::Slider* slider, double value);
  void rename();
  void renamed(const QString& entered);
  void removeConfirmed();
  void toast(const QString& message);
  void setSessionNick(const QString& nick);

  QString deviceBid_, deviceName_, deviceNum_, deviceUid_;
  std::shared_ptr<YKDeviceInfo> deviceIf_;
  QList<QList<std::shared_ptr<SettingModel>>> mTxtArray_;
  lintel::platform::TableView* mTableView_ = nullptr;
  QPointer<lintel::platform::Button> rebootBtn_, deleBtn_, completeBtn_;
  lintel::platform::ScopedObserver observer_;
  // What the viewer reported, sent back as it is where no row's choice stands for it.
  bool settingsRead_ = false;
  qint64 reportedSenseTime_ = 0, reportedCapture_ = 0, reportedRingtone_ = 0, reportedDoorbell_ = 0;
  bool removeRequested_ = false;
  bool appeared_ = false;
  QString nickBeforeRename_;
};
