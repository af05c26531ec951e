// The full-screen picture pager: pages sideways through pictures, each zooming from 1.0 to
// 2.5 (pinch, Ctrl + wheel, or in code), with a page counter. Three modes:
// - 1001: one alarm; its single picture by URL (type 3, then shown as 1003) or its zip
//   archive of pictures, downloaded to tmp/alarmzip/<n>/pictureZip.zip and extracted into
//   tmp/alarmunzip/<n>, folders of this screen's own (n counts the screens); the archive is
//   written and unpacked off the main thread and only while the screen is shown; the
//   screen's two folders go with it;
// - 1002: picture files on the phone, from a start index;
// - 1003: picture URLs through the image cache (a failed URL is tried once more, then
//   "该图片无法展示" and the screen closes 3 s later).
//
// Only the page on show and its two neighbours are built and hold a picture, whatever the
// number of pictures: when the pager comes to rest, the pages next to the one shown are built
// (each asks for its picture) and those further away let go with their pictures. A picture file
// is decoded on a worker, no larger than the page shows it at the highest zoom; its answer
// carries the page it was asked for and changes nothing when that page (or the screen) has gone
// since.
#pragma once

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QScrollArea>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

#include "app/ZqDefaultViewController.h"
#include "platform/ui/controls.h"
#include "viewer/Call/transportapi/KitModels.h"

class QNetworkAccessManager;

// One page: a picture view of 4:3 that zooms about its centre. A zoomed picture takes the
// drags on its page and moves under them, no further than its edges allow (a picture larger
// than the page keeps the page covered; a smaller side stays centred); at zoom 1 the drags
// are left to the pager.
class ZoomPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kMinZoom = 1.0;
  static constexpr double kMaxZoom = 2.5;
  // The band at a page's foot that the picture leaves free at zoom 1 (the counter lies in it
  // where the page is too low for the picture and the counter one above the other).
  static constexpr double kCounterBand = 44;
  // The picture view's frame at zoom 1 on a page of `size`.
  static QRectF frameFor(QSize size);
  ZoomPage(QSize size, QWidget* parent = nullptr);
  lintel::platform::ImageView* pictureView() const { return picture_; }
  // The picture view's frame at zoom 1, exactly (points may be fractional).
  QRectF pictureFrame() const { return frame_; }
  double zoomScale() const { return zoom_; }
  void setZoomScale(double scale);
  // How far the zoomed picture is moved from its centred place.
  QPointF panOffset() const { return pan_; }

 signals:
  void zoomed();

 protected:
  void wheelEvent(QWheelEvent* e) override;
  bool event(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  // Places the picture for the zoom and the offset, the offset first held within bounds.
  void placePicture();
  lintel::platform::ImageView* picture_ = nullptr;
  QRectF frame_;
  double zoom_ = 1.0;
  QPointF pan_;
  bool panning_ = false;
  QPointF panStart_, panStartOffset_;
};

class PicShowController : public ZqDefaultViewController {
  Q_OBJECT
 public:
  enum Mode { AlarmMode = 1001, FileMode = 1002, UrlMode = 1003 };

  static PicShowController* withAlarm(std::shared_ptr<Alarms> alarm);
  // Files (1002) or URLs (1003), shown from the 0-based `index` (files only).
  static PicShowController* withPictures(const QStringList& pictures, int index, int mode);

  ~PicShowController() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  // The pager and its pages follow every change of the window's size.
  void viewDidLayoutSubviews() override;
  void picShow();
  void loadViewWithArray(const QStringList& pictures, int firstPage);
  // Empties the extraction folder and extracts `zipPath` into it (worker thread); entries
  // whose path would leave the folder are refused and logged. The folder, or nothing when
  // the archive could not be opened. With `wanted`, the extraction stops (nothing) as soon
  // as it turns false.
  static std::optional<QString> unZipWithPath(const QString& zipPath, const QString& fileName,
                                              const std::atomic<bool>* wanted = nullptr);
  // This screen's archive and extraction folder (alarm mode).
  QString archivePath() const;
  QString unzipFolder() const;
  void comeBack();

  // The pager's callbacks.
  void scrollViewDidScroll();
  void scrollViewDidEndDecelerating();
  // Moves the pager to the 0-based page as a swipe would, coming to rest there.
  void scrollToPage(int page);

  int mType() const { return mType_; }
  qint64 mPage() const { return mPage_; }
  const QStringList& imageUrlArray() const { return imageUrlArray_; }
  QString counterText() const;
  QScrollArea* scrollView() const { return mScrollView_; }
  // The number of pages (one per picture).
  int pageCount() const { return int(imageUrlArray_.size()); }
  // The 0-based page while it is built (the page on show or a neighbour), else null.
  ZoomPage* page(int index) const;
  // The pages built now, in page order.
  QList<ZoomPage*> builtPages() const;
  int contentOffset() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A page's size, and the counter's frame near the page's foot.
  QSize pageSize() const;
  QRect counterFrame() const;
  static constexpr int kCounterHeight = 30;

 private:
  PicShowController() = default;
  void loadArchive(const QUrl& url);
  void unpackArchive();
  void failPicture();
  void loadUrlPage(int index, bool retried);
  // Builds the pages next to `centre` (itself and its two neighbours) and lets go of the others.
  void keepPagesAround(int centre);
  void buildPage(int index);
  void releaseAllPages();
  // A decoded picture file for the page built under `ticket`; dropped when that page has gone.
  void takePicture(int index, std::uint64_t ticket, QImage picture);
  // The file's picture, scaled down (keeping its shape) when it is larger than `most` pixels.
  static QImage decodePicture(const QString& path, QSize most);

  std::shared_ptr<Alarms> alarm_;
  QStringList mArray_;
  qint64 mPage_ = 0;
  int mType_ = UrlMode;
  QStringList imageUrlArray_;
  QPointer<QScrollArea> mScrollView_;
  QPointer<QWidget> content_;
  QPointer<lintel::platform::Label> acountLabel_;
  // The pages built now by index (of imageUrlArray_, the pictures they show): each with the
  // ticket its picture was asked under and whether the worker's decoding is still wanted.
  struct BuiltPage {
    ZoomPage* view = nullptr;
    std::uint64_t ticket = 0;
    std::shared_ptr<std::atomic<bool>> wanted;
  };
  std::map<int, BuiltPage> built_;
  std::uint64_t tickets_ = 0;
  bool failed_ = false;
  bool dragging_ = false;
  int dragStartX_ = 0, dragStartOffset_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // The archive route: this screen's folders, whether it is shown (also for the worker).
  QString folderName_;
  bool shown_ = false;
  bool archiveReady_ = false;
  bool unpacking_ = false;
  std::shared_ptr<std::atomic<bool>> wanted_ = std::make_shared<std::atomic<bool>>(false);
};
