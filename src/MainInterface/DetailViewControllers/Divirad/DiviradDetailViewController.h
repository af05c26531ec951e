// A door viewer's page: its name, whether it answered (online), battery and Wi-Fi levels and
// the message-remind switch; the way into the live call (the picture), the alarm list, the
// visitor log, the snapshot gallery (buttons 100, 101, 102) and the viewer's settings (bar
// button). Every action but the settings needs the viewer's uid (it is online).
#pragma once

#include <QPointer>
#include <QScrollArea>
#include <memory>

#include "app/ZqDefaultViewController.h"
#include "platform/ui/controls.h"
#include "viewer/Call/transportapi/KitModels.h"

class DiviradButton;
class DiviradDetailViewController;

class DiviradDetailView : public lintel::platform::View {
  Q_OBJECT
 public:
  DiviradDetailView(const QRect& frame, DiviradDetailViewController* controller, QWidget* parent = nullptr);
  // Lays the view out as a column `s` wide (its height is left as it is); returns where its
  // content ends.
  int layOut(int s);

  void setData(std::shared_ptr<YKDeviceInfo> info);
  std::shared_ptr<YKDeviceInfo> data() const { return data_; }
  void reloadButtonNum();
  QString deviceName() const { return deviceName_; }
  void setDeviceName(const QString& name);
  void setDeviceOnline(bool online);
  bool deviceOnline() const { return online_; }
  // The unread count of this bid shows on the alarm button's badge.
  void setBid(const QString& bid) { bid_ = bid; }

  lintel::platform::Label* nameLabel() const { return nameLabel_; }
  lintel::platform::Label* stateLabel() const { return stateLabel_; }
  lintel::platform::ImageView* eleImageView() const { return eleImageView_; }
  QString eleImageName() const { return eleImageName_; }
  lintel::platform::Label* powerLabel() const { return powerLabel_; }
  lintel::platform::ImageView* wifiImageView() const { return wifiImageView_; }
  QString wifiImageName() const { return wifiImageName_; }
  lintel::platform::Button* remindButton() const { return remindButton_; }
  lintel::platform::ImageView* bgImageView() const { return bgImageView_; }
  lintel::platform::Button* playButton() const { return playButton_; }
  DiviradButton* featureButton(int tag) const;

 private:
  void showBadge();
  std::shared_ptr<YKDeviceInfo> data_;
  QString deviceName_, bid_;
  bool online_ = false;
  QString eleImageName_, wifiImageName_;
  lintel::platform::Label* nameLabel_ = nullptr;
  lintel::platform::View* separators_[2] = {nullptr, nullptr};
  lintel::platform::Label* stateLabel_ = nullptr;
  lintel::platform::ImageView* eleImageView_ = nullptr;
  lintel::platform::Label* powerLabel_ = nullptr;
  lintel::platform::ImageView* wifiImageView_ = nullptr;
  lintel::platform::Button* remindButton_ = nullptr;
  lintel::platform::ImageView* bgImageView_ = nullptr;
  lintel::platform::Button* playButton_ = nullptr;
  QList<DiviradButton*> buttons_;
};

class DiviradDetailViewController : public ZqDefaultViewController {
  Q_OBJECT
 public:
  explicit DiviradDetailViewController(QObject* parent = nullptr);

  QString uid() const { return uid_; }
  void setUid(const QString& uid) { uid_ = uid; }
  QString bid() const { return bid_; }
  void setBid(const QString& bid) { bid_ = bid; }
  QString deviceName() const { return deviceName_; }
  void setDeviceName(const QString& name) { deviceName_ = name; }
  QString deviceNum() const { return deviceNum_; }
  void setDeviceNum(const QString& num) { deviceNum_ = num; }
  DiviradDetailView* detailView() const { return detailView_; }
  std::shared_ptr<YKDeviceInfo> yDeviceInfo() const { return yDeviceInfo_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void comeBack();
  void editButtonClidk();
  void buttonClick(int tag);
  void connectDiviradVideo();
  void receiveMessage();

 private:
  QString uid_, bid_, deviceName_, deviceNum_;
  QPointer<DiviradDetailView> detailView_;
  QPointer<QScrollArea> scrollView_;
  std::shared_ptr<YKDeviceInfo> yDeviceInfo_;
};
