/*
 * Fetches an alarm's first clip to a local file and plays it. Two events must both have happened
 * before the player is built, the end of the download and the loading of the view, and they may
 * come in either order: downloaded_ remembers the first case for viewDidLoad, isViewLoaded()
 * answers the second. Failures from the alarm, the download or the playback meet in failVideo,
 * which leaves the screen after a delay.
 */
#include "MainInterface/DetailViewControllers/Divirad/VideoPlayViewController.h"

#include <QDir>
#include <algorithm>

#include "Common/MessageTips.h"
#include "MainInterface/DetailViewControllers/Divirad/ImageDownloadCache.h"
#include "MainInterface/DetailViewControllers/Divirad/ViewerBackButton.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "platform/qt/localized_text.h"
#include "platform/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"

using namespace lintel::platform;

namespace {
}  // namespace

VideoPlayViewController::VideoPlayViewController(QObject* parent) : ZqDefaultViewController(parent) {
  finishObserver_ = ScopedObserver(MoviePlayerView::kPlaybackDidFinishNotification, [this](const Notification& n) {
    const auto* sender = std::any_cast<MoviePlayerView*>(&n.object);
    // The observer is not bound to one player, so a notification from another player's view is
    // dropped here; a sender of another type gives a null pointer from any_cast.
    if (!sender || *sender != moviePlayer_.data()) return;
    auto error = n.userInfo.find("error");
    if (error != n.userInfo.end() && std::any_cast<bool>(error->second)) {
      failVideo();
      return;
    }
    presentMessageTips(this, text("videoFinished"));
  });
  loadObserver_ = ScopedObserver(MoviePlayerView::kLoadStateDidChangeNotification, [](const Notification& n) {
    LINTEL_LOGI("movie", "load state changed (%zu values)", n.userInfo.size());
  });
}

VideoPlayViewController::~VideoPlayViewController() { *alive_ = false; }

QString VideoPlayViewController::videoPath() {
  return QDir(QString::fromStdString(temporaryDirectory())).filePath(QStringLiteral("video.mp4"));
}

void VideoPlayViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  setTitle(text("alarmVideoTitle"));
  setViewerGround(view(), QStringLiteral("white"));
  auto* back = viewerBackButton(QStringLiteral("videoBackButton"));
  connect(back, &Button::touchUpInside, this, [this] { comeBack(); });
  navigationItem()->setLeftBarButtonItem(new BarButtonItem(back));
  // The clip came before the view existed, so the callback could not start the player.
  if (downloaded_ && !moviePlayer_) startPlayer();
}

void VideoPlayViewController::setList(std::shared_ptr<Alarms> alarm) {
  list_ = std::move(alarm);
  creatMpMoviewController();
}

void VideoPlayViewController::creatMpMoviewController() {
  const QStringList fids = list_ ? list_->fid().value_or(QStringList{}) : QStringList{};
  // A null alarm, an absent id list and an empty first id all end here; further ids are not used.
  if (fids.isEmpty() || fids.first().isEmpty()) {
    failVideo();
    return;
  }
  presentLoadViewTips(this, text("videoLoading"));
  const QUrl url = ZOVovizizoRuzeveziz::ostraGetAlarmfileUrl(list_->bid(), fids.first());
  std::weak_ptr<bool> alive = alive_;
  QPointer<VideoPlayViewController> self(this);
  // The file is written even when the screen has gone meanwhile; then no player starts.
  ImageDownloadCache::shared().downloadFile(url, videoPath(), [self, alive](bool ok) {
    if (!self || !alive.lock()) return;
    dismissTips(self);
    if (!ok) {
      self->failVideo();
      return;
    }
    self->downloaded_ = true;
    if (self->isViewLoaded()) self->startPlayer();
  });
}

void VideoPlayViewController::startPlayer() {
  moviePlayer_ = new MoviePlayerView(videoPath(), view());
  // Connected before full screen is switched on; on leaving it, layoutPlayer gives the player its
  // embedded frame.
  connect(moviePlayer_, &MoviePlayerView::fullscreenChanged, this, [this] { layoutPlayer(); });
  layoutPlayer();
  moviePlayer_->show();
  moviePlayer_->setFullscreen(true);
  moviePlayer_->play();
}

QRect VideoPlayViewController::embeddedPlayerFrame() {
  const QSize page = isViewLoaded() ? view()->size() : QSize();
  const int height = std::clamp(page.height(), 0, 260);
  // A page 800 high gives height 260 and top 150; one 300 high gives 260 and 40; one 200 high
  // gives 200 and 0. Without a view the size is negative and both clamp to 0.
  const int top = std::clamp(page.height() - height, 0, 150);
  return QRect(0, top, page.width(), height);
}

// Full screen, the player follows the page itself; embedded, it takes its frame from the page
// at every layout, the height alone changed too.
void VideoPlayViewController::layoutPlayer() {
  if (moviePlayer_ && !moviePlayer_->isFullscreen()) moviePlayer_->setGeometry(embeddedPlayerFrame());
}

void VideoPlayViewController::viewDidLayoutSubviews() {
  ZqDefaultViewController::viewDidLayoutSubviews();
  layoutPlayer();
}

void VideoPlayViewController::failVideo() {
  // Only the first failure shows the tip and schedules the return, so a second one cannot pop
  // another screen.
  if (failed_) return;
  failed_ = true;
  dismissTips(this);
  presentMessageTips(this, text("videoMissing"));
  QPointer<VideoPlayViewController> self(this);
  mainQueue().postAfter(Millis(3000), [self] {
    if (self) self->comeBack();
  });
}

void VideoPlayViewController::comeBack() {
  if (NavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
}
