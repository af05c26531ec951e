// The full-screen screen of a live call that the viewer's page presents: it hosts a
// YKVideoView and opens the call 0.1 s after it starts to appear.
#pragma once

#include <QPointer>
#include <memory>

#include "platform/ui/view_controller.h"
#include "MainInterface/DetailViewControllers/Divirad/YKVideoView.h"
#include "viewer/Call/transportapi/KitModels.h"

class YKVideoCallController : public lintel::platform::ViewController {
  Q_OBJECT
 public:
  explicit YKVideoCallController(QObject* parent = nullptr);

  QString deviceName() const { return deviceName_; }
  void setDeviceName(const QString& n) { deviceName_ = n; }
  QString bid() const { return bid_; }
  void setBid(const QString& b) { bid_ = b; }
  bool isPresent() const { return isPresent_; }
  void setIsPresent(bool p) { isPresent_ = p; }
  bool isNotShowVideo() const { return isNotShowVideo_; }
  void setIsNotShowVideo(bool v) { isNotShowVideo_ = v; }
  std::shared_ptr<YKDeviceInfo> info() const { return info_; }
  void setInfo(std::shared_ptr<YKDeviceInfo> i) { info_ = std::move(i); }
  YKVideoView* videoView() const { return videoView_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void comeBack();

 private:
  QString deviceName_, bid_;
  bool isPresent_ = false, isNotShowVideo_ = false;
  std::shared_ptr<YKDeviceInfo> info_;
  QPointer<YKVideoView> videoView_;
};
