// An alarm's video clip: fetched from the kit's cloud into tmp/video.mp4 and played once, full
// screen, by our movie player; "播放完成" when it has played. Without a file id, or when the
// clip cannot be fetched or played, "视频资源不存在" and the screen closes 3 s later.
#pragma once

#include <QPointer>
#include <memory>

#include "MainInterface/DetailViewControllers/Divirad/MoviePlayerView.h"
#include "app/ZqDefaultViewController.h"
#include "platform/notification_center.h"
#include "viewer/Call/transportapi/KitModels.h"

class VideoPlayViewController : public ZqDefaultViewController {
  Q_OBJECT
 public:
  explicit VideoPlayViewController(QObject* parent = nullptr);
  ~VideoPlayViewController() override;

  // Stores the alarm and starts fetching its clip at once.
  void setList(std::shared_ptr<Alarms> alarm);
  std::shared_ptr<Alarms> list() const { return list_; }
  void creatMpMoviewController();
  MoviePlayerView* moviePlayer() const { return moviePlayer_; }
  static QString videoPath();

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  // The embedded player's frame in this page of the moment: 260 points tall, 150 below the
  // page's top and as wide as the page; moved up, and made shorter where the page is shorter, so
  // that the whole player and its controls stay inside the page.
  QRect embeddedPlayerFrame();
  void comeBack();

 private:
  void failVideo();
  void startPlayer();
  void layoutPlayer();
  std::shared_ptr<Alarms> list_;
  QPointer<MoviePlayerView> moviePlayer_;
  bool downloaded_ = false;
  bool failed_ = false;
  lintel::platform::ScopedObserver finishObserver_, loadObserver_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
