/*
 * Fetches pictures by URL and hands them to everyone waiting, with one request for each picture
 * however many ask at once. loadImage answers from memory, refuses, joins a running request or
 * starts one; finished() records the outcome and runs the waiting callbacks. downloadFile shares
 * the network manager and the counters but goes past the memory and the waiting list. Its write to
 * disk leaves the main thread, and the counters are touched again only after the result has been
 * posted back.
 */
#include "MainInterface/DetailViewControllers/Divirad/ImageDownloadCache.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include "platform/log.h"
#include "platform/plist_file.h"
#include "platform/queues.h"
#include "platform/qt/network_manager.h"
#include "platform/qt/pictures.h"
#include "platform/ui/controls.h"
#include "viewer/WebSocket/OstraCloudConfig.h"

namespace {
constexpr const char* kTag = "images";
// A dynamic property on the view that names the URL it was last asked to show.
constexpr const char* kUrlProperty = "imageDownloadUrl";
// Qt measures the transfer timeout as time without any bytes moving, so a slow but steady download
// may take longer in total.
constexpr int kTimeoutMs = 30000;
}  // namespace

ImageDownloadCache& ImageDownloadCache::shared() {
  static ImageDownloadCache* cache = new ImageDownloadCache;  // lives for the process
  return *cache;
}

ImageDownloadCache::ImageDownloadCache(QObject* parent) : QObject(parent) {}

void ImageDownloadCache::setImage(lintel::platform::ImageView* view, const QUrl& url, const QString& placeholder,
                                  int options, Done done) {
  if (!view) return;
  // Stamped before loading. If the view is given A and then B, A's late arrival finds B here and
  // leaves the view alone, though A's own `done` still runs.
  view->setProperty(kUrlProperty, url);
  // Must come before loadImage, which answers a cached URL within the call; set afterwards, the
  // placeholder would cover the picture.
  if (!placeholder.isEmpty()) view->setImageNamed(placeholder);
  QPointer<lintel::platform::ImageView> guarded(view);
  loadImage(url, options, [guarded, url, done = std::move(done)](const QImage& image, bool ok) {
    if (guarded && ok && guarded->property(kUrlProperty).toUrl() == url) guarded->setImage(QPixmap::fromImage(image));
    if (done) done(image, ok);
  });
}

void ImageDownloadCache::loadImage(const QUrl& url, int options, Done done) {
  // For a cached or refused URL, `done` runs before loadImage returns, so callers must be ready
  // for it at once.
  if (auto it = images_.constFind(url); it != images_.constEnd()) {
    if (done) done(*it, true);
    return;
  }
  if (!url.isValid() || url.isEmpty() || (failed_.contains(url) && !(options & RetryFailed))) {
    if (done) done({}, false);
    return;
  }
  auto& queue = waiting_[url];
  // An empty callback is queued too, because the length of the list is what tells the first
  // request from later ones.
  queue.push_back(std::move(done));
  if (queue.size() > 1) return;  // already on its way
  QNetworkRequest request(url);
  request.setSslConfiguration(lintel::viewer::kitSslConfiguration());
  request.setTransferTimeout(kTimeoutMs);
  ++started_;
  ++underWay_;
  QNetworkReply* reply = network_.forRequest(request).get(request);
  connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
    reply->deleteLater();
    --underWay_;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply without an HTTP status reads as 0 and is judged by its error alone. Any status other
    // than 200, even another success code, counts as a failure.
    if (reply->error() != QNetworkReply::NoError || (status != 0 && status != 200)) {
      LINTEL_LOGW(kTag, "picture not loaded (%d, HTTP %d)", int(reply->error()), status);
      finished(url, {}, false);
      return;
    }
    QImage image;
    if (!image.loadFromData(reply->readAll())) {
      LINTEL_LOGW(kTag, "the downloaded bytes are no picture");
      finished(url, {}, false);
      return;
    }
    finished(url, image, true);
  });
}

// Each call starts its own request, even for a URL already being fetched, and past failures do not
// stop it.
void ImageDownloadCache::downloadFile(const QUrl& url, const QString& path, std::function<void(bool)> done,
                                      std::function<bool()> wanted) {
  QNetworkRequest request(url);
  request.setSslConfiguration(lintel::viewer::kitSslConfiguration());
  request.setTransferTimeout(kTimeoutMs);
  ++started_;
  ++underWay_;
  QNetworkReply* reply = network_.forRequest(request).get(request);
  QPointer<ImageDownloadCache> self(this);
  connect(reply, &QNetworkReply::finished, this,
          [self, reply, path, done = std::move(done), wanted = std::move(wanted)]() mutable {
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QByteArray body = reply->readAll();
    bool ok = reply->error() == QNetworkReply::NoError && (status == 0 || status == 200) && !body.isEmpty();
    if (!ok) {
      LINTEL_LOGW(kTag, "file not downloaded (%d, HTTP %d, %lld bytes)", int(reply->error()), status,
                  static_cast<long long>(body.size()));
    } else if (wanted && !wanted()) {
      // Unlike a failed download, this leaves a file already at `path` in place.
      LINTEL_LOGI(kTag, "downloaded file no longer wanted: %s not written", path.toUtf8().constData());
      if (self) ++self->filesEnded_, --self->underWay_;
      if (done) done(false);
      return;
    }
    // Written (with its flush to disk) off the main thread; `done` comes back to it.
    lintel::platform::dispatchGlobal([self, ok, path, body = std::move(body), done = std::move(done)]() mutable {
      // A failed download takes this way as well, so that the old file is removed off the main
      // thread and `done` runs from a later turn of the main queue.
      bool written = ok;
      if (ok && !lintel::platform::writeFileAtomically(path.toStdString(), body.toStdString())) {
        LINTEL_LOGW(kTag, "downloaded file not written to %s", path.toUtf8().constData());
        written = false;
      }
      // An earlier download's file is never taken for this one's.
      if (!written) QFile::remove(path);
      lintel::platform::mainQueue().post([self, written, done = std::move(done)] {
        // Counted before `done` runs, so the callback already sees this download as ended. `done`
        // runs even if the cache is gone.
        if (self) ++self->filesEnded_, --self->underWay_;
        if (done) done(written);
      });
    });
  });
}

void ImageDownloadCache::finished(const QUrl& url, const QImage& image, bool ok) {
  if (ok) {
    images_.insert(url, image);
    // A retry that succeeds wipes out the remembered failure.
    failed_.remove(url);
  } else {
    failed_.insert(url);
  }
  // Taken out before the callbacks run, so one that asks for the same URL again meets an empty
  // list, not the one being walked.
  const auto callbacks = waiting_.take(url);
  for (const auto& done : callbacks)
    if (done) done(image, ok);
}

void ImageDownloadCache::clear() {
  images_.clear();
  failed_.clear();
  waiting_.clear();
  // underWay_ is left alone: requests still running will end and count it down themselves.
  started_ = 0;
}
