// Pictures by URL for the viewer screens: downloaded once over HTTPS (the kit cloud's TLS
// trust, kitSslConfiguration()), kept in memory by URL, and shown in an image view with a
// placeholder until they arrive. A URL that failed (network error, HTTP error, bytes that
// are no picture) is remembered and not asked again unless the caller passes RetryFailed.
//
// A view that is given another URL (or deleted) before its download ends does not get the
// late picture. Main thread only.
#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>
#include <vector>

#include "platform/qt/network_manager.h"

class QNetworkAccessManager;
namespace lintel::platform {
class ImageView;
}

class ImageDownloadCache : public QObject {
  Q_OBJECT
 public:
  enum Options { None = 0, RetryFailed = 1 };
  using Done = std::function<void(const QImage& image, bool ok)>;

  static ImageDownloadCache& shared();

  // Shows the placeholder picture (by name; none when empty), then the URL's picture.
  // `done` (optional) runs when the load has ended, also for a cached or refused URL.
  void setImage(lintel::platform::ImageView* view, const QUrl& url, const QString& placeholder, int options = None,
                Done done = {});
  // The URL's picture, from memory or downloaded.
  void loadImage(const QUrl& url, int options, Done done);
  bool hasFailed(const QUrl& url) const { return failed_.contains(url); }
  bool isCached(const QUrl& url) const { return images_.contains(url); }
  int downloadsStarted() const { return started_; }
  // Downloads the URL's whole content and writes it atomically to `path` (replacing what was
  // there; nothing is written when the download fails or is empty); `done` runs on the main
  // thread with whether the file was written. The file is written on a background queue,
  // whoever still waits, unless `wanted` (asked on the main thread when the download ends)
  // says it is no longer wanted.
  void downloadFile(const QUrl& url, const QString& path, std::function<void(bool ok)> done,
                    std::function<bool()> wanted = {});
  // File downloads whose `done` has run (tests).
  int fileDownloadsEnded() const { return filesEnded_; }
  // Downloads (pictures and files) that have not ended yet: a file's ends once its `done` has
  // run (tests, which wait for them before their main queue goes).
  int downloadsUnderWay() const { return underWay_; }
  // Forgets every picture and failure (tests).
  void clear();

 private:
  explicit ImageDownloadCache(QObject* parent = nullptr);
  void finished(const QUrl& url, const QImage& image, bool ok);

  lintel::platform::TlsBoundNetworkManager network_;
  QHash<QUrl, QImage> images_;
  QSet<QUrl> failed_;
  QHash<QUrl, std::vector<Done>> waiting_;
  int started_ = 0;
  int filesEnded_ = 0;
  int underWay_ = 0;
};
