// The live view of a door viewer: opens the kit call, hosts its video, runs the call clock,
// takes snapshots (10001), turns the viewer's sound on the phone off and on (10002, kept per
// viewer as "MicrophoneOff<uid>"), offers the gateway's door locks (10003) and hangs up
// (10000, with a 3 s re-call guard for that viewer). Talk-back runs while the bar at the
// bottom is held. It lives in a YKVideoCallController, or alone on the window when the ring
// panel opened it; a "call" "close" of its call (its session, the ring it answered, or, without
// a session id, its viewer) ends it, and so does the call giving up for
// want of a path to the viewer, with the tip that the viewer is offline. It lives exactly as
// long as its call: a newer call (which hangs this one up) or a call ended by the kit ends it
// too, at once or at the next tick of its clock, without a second close.
#pragma once

#include <QPointer>
#include <memory>
#include <optional>

#include "Common/BackgroundView.h"
#include "MainInterface/DetailViewControllers/DoorLock/DeviceListView.h"
#include "platform/notification_center.h"
#include "platform/queues.h"
#include "viewer/Call/transportapi/KitModels.h"

class DiviradButton;
class DeviceInfo;
namespace lintel::platform {
class Button;
class ViewController;
}  // namespace lintel::platform

class YKVideoView : public BackgroundView {
  Q_OBJECT
 public:
  static QString microphoneOffKey(const QString& uid) { return QStringLiteral("MicrophoneOff") + uid; }

  YKVideoView(const QRect& frame, lintel::platform::ViewController* controller, QWidget* parent = nullptr);
  ~YKVideoView() override;

  // The ring this view answers, when the ring panel opened it: the viewer may end the call
  // with a "close" of its ring.
  void setRingSid(const std::optional<QString>& sid) { ringSid_ = sid; }
  void loadDataWithInfo(std::shared_ptr<YKDeviceInfo> info, const QString& bid, bool isNotShowVideo);
  // Closes the call and stops the clock.
  void finishVideo();
  // Dismisses the controller, or slides the view down and removes it.
  void leaveScreen();
  void buttonClick(int tag);
  void longPressDown();
  void longPressOut();
  void setTimer();
  void upDateTime();

  std::shared_ptr<YKDeviceInfo> info() const { return info_; }
  QString videoSid() const { return videoSid_; }
  bool isTalking() const { return talking_; }
  std::int64_t secondCount() const { return secondCount_; }
  lintel::platform::Label* nameLabel() const { return nameLabel_; }
  lintel::platform::Label* timeLabel() const { return timeLabel_; }
  QWidget* videoArea() const { return videoView_; }
  lintel::platform::Button* radioButton() const { return radioButton_; }
  DiviradButton* button(int tag) const;
  DeviceListView* listView() const { return listView_; }
  const std::vector<std::shared_ptr<DeviceInfo>>& lockArray() const { return lockArray_; }

  // Keeps covering its parent as it is resized or turns (upright or wide layout).
  void followParent();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Upright (as tall as wide or taller) or wide, for the view's own size.
  void layoutForSize();
  QRect lockPanelFrame() const;
  void playingAction();
  void dealTheOstraMessage(const QJsonObject& message);
  void callGaveUp();
  // Whether the kit's call in progress is this view's.
  bool callIsMine() const;
  // Ends the view when its call is no longer the kit's call in progress.
  void callEndedElsewhere();
  void stopTimer();

  QPointer<lintel::platform::ViewController> curViewController_;
  std::shared_ptr<YKDeviceInfo> info_;
  QString bid_;
  QString videoSid_;
  std::optional<QString> ringSid_;
  lintel::platform::TaskId timer_ = 0;
  std::int64_t secondCount_ = 0;
  bool talking_ = false;
  bool finished_ = false;
  bool slidingOut_ = false;  // alone on the window, sliding itself out below its foot
  lintel::platform::Label* nameLabel_ = nullptr;
  lintel::platform::Label* timeLabel_ = nullptr;
  lintel::platform::ImageView* imageViewVideo_ = nullptr;
  QWidget* videoView_ = nullptr;
  lintel::platform::Button* radioButton_ = nullptr;
  QList<DiviradButton*> buttons_;
  std::vector<std::shared_ptr<DeviceInfo>> lockArray_;
  QPointer<DeviceListView> listView_;
  lintel::platform::ScopedObserver messageObserver_;
  lintel::platform::ScopedObserver playingObserver_;
  lintel::platform::ScopedObserver timeoutObserver_;
  lintel::platform::ScopedObserver openedObserver_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
