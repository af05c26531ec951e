#include "MainInterface/DetailViewControllers/Divirad/PicShowController.h"

#include <minizip/unzip.h>

#include <cmath>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QNativeGestureEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "Common/MessageTips.h"
#include "MainInterface/DetailViewControllers/Divirad/ImageDownloadCache.h"
#include "MainInterface/DetailViewControllers/Divirad/ViewerBackButton.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "app/ViewExtensions.h"
#include "platform/lazy_library.h"
#include "platform/log.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/picture_shape.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"

using namespace lintel::platform;

namespace {

// minizip loads with the first archive opened, not with the program.
lintel::platform::LazyLibrary& minizipLibrary() {
  static lintel::platform::LazyLibrary library("libminizip.so.1");
  return library;
}
#define MINIZIP(name) LINTEL_LAZY_CALL(minizipLibrary(), name)

constexpr const char* kTag = "pictures";

// A zip entry's name as a path inside the folder, or nothing when it would leave it.
std::optional<QString> safeEntryPath(const QString& folder, const QString& name) {
  if (name.isEmpty() || name.startsWith('/') || name.startsWith('\\') || name.contains(QLatin1String(":")))
    return std::nullopt;
  const QString clean = QDir::cleanPath(name);
  if (clean == QLatin1String("..") || clean.startsWith(QLatin1String("../")) || clean.contains(QLatin1String("/../")))
    return std::nullopt;
  for (const QString& part : name.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts))
    if (part == QLatin1String("..")) return std::nullopt;
  return QDir(folder).filePath(clean);
}
}  // namespace

// ---- a page -------------------------------------------------------------------------------------

QRectF ZoomPage::frameFor(QSize size) {
  const double w = size.width(), h = size.height();
  // A 4:3 frame as wide as the page, a little below its middle; on a page too short for it (a
  // wide window) it ends above the counter's band at the page's foot, whole.
  double fw = w, fh = 0.75 * w, y = (h - fh) / 2 + 32;
  const double room = std::max(0.0, h - kCounterBand);
  if (y + fh > room) {
    if (fh > room) {
      fh = room;
      fw = fh / 0.75;
    }
    y = std::max(0.0, room - fh);
  }
  return QRectF((w - fw) / 2, y, fw, fh);
}

ZoomPage::ZoomPage(QSize size, QWidget* parent) : QWidget(parent) {
  resize(size);
  frame_ = frameFor(size);
  picture_ = new ImageView(this);
  picture_->setObjectName(QStringLiteral("pictureView"));
  // The 4:3 frame shows a picture of another shape at its own shape, centred in it.
  picture_->setContentMode(ImageView::ScaleAspectFit);
  picture_->setGeometry(frame_.toRect());
  picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_AcceptTouchEvents);
}

void ZoomPage::setZoomScale(double scale) {
  zoom_ = std::clamp(scale, kMinZoom, kMaxZoom);
  if (zoom_ <= kMinZoom) pan_ = QPointF();
  placePicture();
  emit zoomed();
}

void ZoomPage::placePicture() {
  // The zoomed picture grows about its place at zoom 1, then moves by the offset: along a
  // side longer than the page's no edge comes inside the page, along a shorter one it stays
  // centred.
  const QSizeF grown(frame_.width() * zoom_, frame_.height() * zoom_);
  const QPointF centre = frame_.center();
  const QRectF centred(centre.x() - grown.width() / 2, centre.y() - grown.height() / 2, grown.width(), grown.height());
  auto hold = [](double offset, double start, double length, double room) {
    if (length <= room) return 0.0;
    // start + offset within [room - length, 0]
    return std::clamp(offset, room - length - start, -start);
  };
  pan_ = QPointF(hold(pan_.x(), centred.x(), centred.width(), width()),
                 hold(pan_.y(), centred.y(), centred.height(), height()));
  picture_->setGeometry(centred.translated(pan_).toRect());
}

void ZoomPage::mousePressEvent(QMouseEvent* e) {
  // At zoom 1 the page has nothing to move: the drag goes on to the pager.
  if (e->button() != Qt::LeftButton || zoom_ <= kMinZoom) {
    e->ignore();
    return;
  }
  panning_ = true;
  panStart_ = e->globalPosition();
  panStartOffset_ = pan_;
  e->accept();
}

void ZoomPage::mouseMoveEvent(QMouseEvent* e) {
  if (!panning_) {
    e->ignore();
    return;
  }
  pan_ = panStartOffset_ + (e->globalPosition() - panStart_);
  placePicture();
  e->accept();
}

void ZoomPage::mouseReleaseEvent(QMouseEvent* e) {
  if (!panning_) {
    e->ignore();
    return;
  }
  panning_ = false;
  e->accept();
}

void ZoomPage::wheelEvent(QWheelEvent* e) {
  if (!(e->modifiers() & Qt::ControlModifier)) {
    e->ignore();
    return;
  }
  setZoomScale(zoom_ * (e->angleDelta().y() > 0 ? 1.25 : 0.8));
  e->accept();
}

bool ZoomPage::event(QEvent* e) {
  if (e->type() == QEvent::NativeGesture) {
    auto* g = static_cast<QNativeGestureEvent*>(e);
    if (g->gestureType() == Qt::ZoomNativeGesture) {
      setZoomScale(zoom_ * (1.0 + g->value()));
      return true;
    }
  }
  return QWidget::event(e);
}

// ---- the screen ---------------------------------------------------------------------------------

PicShowController* PicShowController::withAlarm(std::shared_ptr<Alarms> alarm) {
  auto* screen = new PicShowController;
  screen->alarm_ = std::move(alarm);
  screen->mType_ = AlarmMode;
  return screen;
}

PicShowController* PicShowController::withPictures(const QStringList& pictures, int index, int mode) {
  auto* screen = new PicShowController;
  screen->mArray_ = pictures;
  screen->mPage_ = index;
  screen->mType_ = mode;
  return screen;
}

void PicShowController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  setTitle(text("picturesTitle"));
  setViewerGround(view(), QStringLiteral("white"));
  auto* back = viewerBackButton(QStringLiteral("picBackButton"));
  connect(back, &Button::touchUpInside, this, [this] { comeBack(); });
  navigationItem()->setLeftBarButtonItem(new BarButtonItem(back));

  const int w = pageSize().width();
  const int h = pageSize().height();
  mScrollView_ = new QScrollArea(view());
  mScrollView_->setObjectName(QStringLiteral("mScrollView"));
  mScrollView_->setGeometry(0, 0, w, h);
  mScrollView_->setFrameShape(QFrame::NoFrame);
  mScrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  mScrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  content_ = new QWidget;
  content_->resize(w, h);
  mScrollView_->setWidget(content_);
  content_->installEventFilter(this);
  connect(mScrollView_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { scrollViewDidScroll(); });
  acountLabel_ = new Label(view());
  acountLabel_->setObjectName(QStringLiteral("acountLabel"));
  acountLabel_->setGeometry(counterFrame());
  acountLabel_->setAlignment(Qt::AlignCenter);
  acountLabel_->setTextColor(kDarkOrange);  // reads on the white page
  imageUrlArray_.clear();
  picShow();
}

PicShowController::~PicShowController() {
  // A download or an extraction still on its way for this screen writes nothing more; its
  // folders go (on a worker: an extraction that is still running removes its folder too).
  wanted_->store(false);
  for (auto& [index, built] : built_) built.wanted->store(false);
  if (folderName_.isEmpty()) return;
  const QString archiveFolder = QFileInfo(archivePath()).path();
  const QString folder = unzipFolder();
  dispatchGlobal([archiveFolder, folder] {
    QDir(archiveFolder).removeRecursively();
    QDir(folder).removeRecursively();
  });
}

QSize PicShowController::pageSize() const {
  // Every page is as wide as the screen's shorter side; upright it is the screen's height, in
  // a wide window the height the screen has (the pager keeps an upright column in its middle).
  const auto& app = Application::sharedApplication();
  const int w = app.mainScreenShorterSide();
  const int h = app.mainScreenLongerSide();
  const bool wide = isViewLoaded() && const_cast<PicShowController*>(this)->view()->width() > w;
  const int room = isViewLoaded() ? const_cast<PicShowController*>(this)->view()->height() : h;
  return QSize(w, wide && room > 0 ? std::min(h, room) : h);
}

QRect PicShowController::counterFrame() const {
  // 100 points above the page's foot, or lower where the picture reaches further down (a wide
  // or maximised window): under the picture, in the band the page keeps free at its foot.
  const QSize page = pageSize();
  const int x = mScrollView_ ? mScrollView_->x() : 0;
  const double gap = (ZoomPage::kCounterBand - kCounterHeight) / 2;
  const double below = ZoomPage::frameFor(page).bottom() + gap;
  return QRect(x + page.width() / 2 - 40, int(std::ceil(std::max<double>(page.height() - 100, below))), 60, kCounterHeight);
}

void PicShowController::viewDidLayoutSubviews() {
  ZqDefaultViewController::viewDidLayoutSubviews();
  if (!mScrollView_ || !acountLabel_) return;
  const QSize page = pageSize();
  const int x = std::max(0, (view()->width() - page.width()) / 2);
  const QRect pager(x, 0, page.width(), page.height());
  if (mScrollView_->geometry() == pager) return;
  const bool resized = mScrollView_->size() != pager.size();
  mScrollView_->setGeometry(pager);
  acountLabel_->setGeometry(counterFrame());
  // The pages take the new size, on the page that showed.
  if (resized && !imageUrlArray_.isEmpty()) loadViewWithArray(imageUrlArray_, int(std::max<qint64>(0, mPage_)) + 1);
}

void PicShowController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  shown_ = true;
  wanted_->store(true);
  unpackArchive();  // an archive that came while the screen was covered
}

void PicShowController::viewWillDisappear(bool animated) {
  ZqDefaultViewController::viewWillDisappear(animated);
  shown_ = false;
  wanted_->store(false);
  dismissTips(this);
}

QString PicShowController::archivePath() const {
  return YKDiviradModel::sharedIndtanced().getZipPicPathWithFileName(folderName_ + QStringLiteral("/pictureZip.zip"));
}

QString PicShowController::unzipFolder() const {
  return QDir(YKDiviradModel::sharedIndtanced().getDefaultDirectoryWithDirName(YKDiviradModel::kUnzipFolderName))
      .filePath(folderName_);
}

void PicShowController::picShow() {
  if (mType_ == UrlMode || mType_ == FileMode) {
    if (mArray_.isEmpty()) return;
    imageUrlArray_ = mArray_;
    loadViewWithArray(imageUrlArray_, mType_ == FileMode ? int(mPage_) + 1 : 1);
    return;
  }
  if (!alarm_) return;
  presentLoadViewTips(this, text("getAlarmImage"));
  const QStringList fids = alarm_->fid().value_or(QStringList{});
  if (fids.isEmpty()) {
    failPicture();
    return;
  }
  const QUrl url = ZOVovizizoRuzeveziz::ostraGetAlarmfileUrl(alarm_->bid(), fids.first());
  if (alarm_->type() == 3) {
    mType_ = UrlMode;
    imageUrlArray_ = {url.toString()};
    loadViewWithArray(imageUrlArray_, 1);
    return;
  }
  loadArchive(url);
}

void PicShowController::loadArchive(const QUrl& url) {
  static int screens = 0;
  folderName_ = QString::number(++screens);
  const QString zipPath = archivePath();
  QDir().mkpath(QFileInfo(zipPath).path());
  std::weak_ptr<bool> alive = alive_;
  QPointer<PicShowController> self(this);
  ImageDownloadCache::shared().downloadFile(
      url, zipPath,
      [self, alive](bool ok) {
        if (!self || !alive.lock()) return;
        if (!ok) {
          self->failPicture();
          return;
        }
        self->archiveReady_ = true;
        self->unpackArchive();
      },
      // A screen that has gone does not take its archive.
      [self, alive] { return self && alive.lock(); });
}

void PicShowController::unpackArchive() {
  if (!shown_ || !archiveReady_ || unpacking_ || !imageUrlArray_.isEmpty()) return;
  unpacking_ = true;
  std::weak_ptr<bool> alive = alive_;
  QPointer<PicShowController> self(this);
  dispatchGlobal([self, alive, wanted = wanted_, zipPath = archivePath(), name = folderName_] {
    const auto folder = unZipWithPath(zipPath, name, wanted.get());
    if (!wanted->load()) {
      // The screen went while its archive was unpacked: nothing of it stays.
      QDir(YKDiviradModel::sharedIndtanced().getUnZipPathWithFileName(name)).removeRecursively();
    }
    mainQueue().post([self, alive, folder] {
      if (!self || !alive.lock()) return;  // the screen has gone: no pages
      self->unpacking_ = false;
      if (!self->shown_) return;  // unpacked again when it shows
      if (!folder) {
        self->failPicture();
        return;
      }
      self->imageUrlArray_.clear();
      const QString dest = *folder;
      mainQueue().postAfter(Millis(200), [self, alive, dest] {
        if (!self || !alive.lock()) return;
        QStringList found;
        QDirIterator it(dest, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) found << it.next();
        found.sort();
        self->imageUrlArray_ = found;
        if (found.isEmpty()) {
          self->failPicture();
          return;
        }
        self->loadViewWithArray(found, 1);
        dismissTips(self);
      });
    });
  });
}

std::optional<QString> PicShowController::unZipWithPath(const QString& zipPath, const QString& fileName,
                                                        const std::atomic<bool>* wanted) {
  const auto stillWanted = [wanted] { return !wanted || wanted->load(); };
  if (!stillWanted()) return std::nullopt;
  const QString folder = YKDiviradModel::sharedIndtanced().getUnZipPathWithFileName(fileName);
  QDir dir(folder);
  for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
    if (entry.isDir() && !entry.isSymLink())
      QDir(entry.filePath()).removeRecursively();
    else
      QFile::remove(entry.filePath());
  }
  unzFile zip = MINIZIP(unzOpen64)(QFile::encodeName(zipPath).constData());
  if (!zip) {
    LINTEL_LOGW(kTag, "not a zip archive: %s", zipPath.toUtf8().constData());
    return std::nullopt;
  }
  bool damaged = false;
  int entries = 0;
  for (int rc = MINIZIP(unzGoToFirstFile)(zip); rc == UNZ_OK; rc = MINIZIP(unzGoToNextFile)(zip)) {
    if (!stillWanted()) {
      LINTEL_LOGI(kTag, "archive %s no longer wanted: unpacking stopped", zipPath.toUtf8().constData());
      MINIZIP(unzClose)(zip);
      return std::nullopt;
    }
    char name[1024];
    unz_file_info64 info;
    // One byte kept for the terminator: the reader leaves a name that fills the buffer unended.
    if (MINIZIP(unzGetCurrentFileInfo64)(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK) {
      damaged = true;
      break;
    }
    ++entries;
    if (info.size_filename >= sizeof name - 1) {
      name[sizeof name - 1] = '\0';
      LINTEL_LOGW(kTag, "zip entry name of %llu bytes is too long: refused (\"%.64s...\")",
                  static_cast<unsigned long long>(info.size_filename), name);
      continue;
    }
    name[info.size_filename] = '\0';
    const QString entryName = QString::fromUtf8(name);
    const auto target = safeEntryPath(folder, entryName);
    if (!target) {
      LINTEL_LOGW(kTag, "zip entry \"%s\" would leave the folder: refused", name);
      continue;
    }
    if (entryName.endsWith('/')) {
      QDir().mkpath(*target);
      continue;
    }
    QDir().mkpath(QFileInfo(*target).path());
    if (MINIZIP(unzOpenCurrentFile)(zip) != UNZ_OK) {
      damaged = true;
      break;
    }
    QFile out(*target);
    if (!out.open(QIODevice::WriteOnly)) {
      MINIZIP(unzCloseCurrentFile)(zip);
      continue;
    }
    char buffer[16384];
    int n = 0;
    while ((n = MINIZIP(unzReadCurrentFile)(zip, buffer, sizeof buffer)) > 0) out.write(buffer, n);
    out.close();
    if (n < 0 || MINIZIP(unzCloseCurrentFile)(zip) != UNZ_OK) {
      LINTEL_LOGW(kTag, "zip entry \"%s\" is damaged", name);
      QFile::remove(*target);
      damaged = true;
      break;
    }
  }
  MINIZIP(unzClose)(zip);
  if (damaged || entries == 0) {
    LINTEL_LOGW(kTag, "archive %s is damaged or empty", zipPath.toUtf8().constData());
    return std::nullopt;
  }
  return folder;
}

void PicShowController::failPicture() {
  if (failed_) return;
  failed_ = true;
  dismissTips(this);
  presentMessageTips(text("pictureCannotShow"));
  QPointer<PicShowController> self(this);
  mainQueue().postAfter(Millis(3000), [self] {
    if (self) self->comeBack();
  });
}

void PicShowController::loadViewWithArray(const QStringList& pictures, int firstPage) {
  const int w = pageSize().width();
  const int h = pageSize().height();
  releaseAllPages();
  imageUrlArray_ = pictures;
  content_->resize(w * int(pictures.size()), h);
  mPage_ = firstPage - 1;
  mScrollView_->horizontalScrollBar()->setRange(0, std::max(0, w * int(pictures.size()) - mScrollView_->viewport()->width()));
  mScrollView_->horizontalScrollBar()->setValue((firstPage - 1) * w);
  acountLabel_->setText(QStringLiteral("%1/%2").arg(firstPage).arg(pictures.size()));
  keepPagesAround(firstPage - 1);
}

ZoomPage* PicShowController::page(int index) const {
  const auto it = built_.find(index);
  return it == built_.end() ? nullptr : it->second.view;
}

QList<ZoomPage*> PicShowController::builtPages() const {
  QList<ZoomPage*> out;
  for (const auto& [index, built] : built_) out << built.view;
  return out;
}

void PicShowController::keepPagesAround(int centre) {
  const int count = pageCount();
  if (count == 0 || !content_) return;
  centre = std::clamp(centre, 0, count - 1);
  const int first = std::max(0, centre - 1), last = std::min(count - 1, centre + 1);
  for (auto it = built_.begin(); it != built_.end();) {
    if (it->first >= first && it->first <= last) {
      ++it;
      continue;
    }
    // Let go: the picture now, the page's widget when the event it may be part of is over;
    // a decoding still waiting for a worker is skipped, a late one dropped.
    it->second.wanted->store(false);
    it->second.view->pictureView()->setImage(QPixmap());
    it->second.view->hide();
    it->second.view->deleteLater();
    it = built_.erase(it);
  }
  // The page on show asks first.
  for (int index : {centre, centre - 1, centre + 1})
    if (index >= first && index <= last && !built_.count(index)) buildPage(index);
}

void PicShowController::releaseAllPages() {
  for (auto& [index, built] : built_) {
    built.wanted->store(false);
    delete built.view;
  }
  built_.clear();
}

void PicShowController::buildPage(int index) {
  const int w = pageSize().width();
  const int h = pageSize().height();
  auto* view = new ZoomPage(QSize(w, h), content_);
  view->setObjectName(QStringLiteral("page%1").arg(index));
  view->move(index * w, 0);
  view->show();
  BuiltPage& built = built_[index];
  built.view = view;
  built.ticket = ++tickets_;
  built.wanted = std::make_shared<std::atomic<bool>>(true);
  if (mType_ == UrlMode) {
    loadUrlPage(index, false);
    return;
  }
  // No more pixels than the page shows at its highest zoom.
  const double most = ZoomPage::kMaxZoom * view->devicePixelRatioF();
  const QSize largest(int(std::ceil(view->pictureFrame().width() * most)),
                      int(std::ceil(view->pictureFrame().height() * most)));
  std::weak_ptr<bool> alive = alive_;
  QPointer<PicShowController> self(this);
  dispatchGlobal([self, alive, index, ticket = built.ticket, wanted = built.wanted, path = imageUrlArray_.value(index),
                  largest] {
    if (!wanted->load()) return;  // let go before its turn came
    QImage picture = decodePicture(path, largest);
    mainQueue().post([self, alive, index, ticket, picture = std::move(picture)]() mutable {
      if (!self || !alive.lock()) return;  // the screen has gone
      self->takePicture(index, ticket, std::move(picture));
    });
  });
}

QImage PicShowController::decodePicture(const QString& path, QSize most) {
  // At most `most`, at the file's shape, which the picture keeps on record for the shape check.
  return readPicture(path, most);  // a file that cannot be read leaves its page empty
}

void PicShowController::takePicture(int index, std::uint64_t ticket, QImage picture) {
  const auto it = built_.find(index);
  if (it == built_.end() || it->second.ticket != ticket) return;  // that page was let go
  if (!picture.isNull()) it->second.view->pictureView()->setImage(QPixmap::fromImage(std::move(picture)));
}

void PicShowController::loadUrlPage(int index, bool retried) {
  QPointer<PicShowController> self(this);
  ZoomPage* view = page(index);
  if (!view) return;
  ImageDownloadCache::shared().setImage(view->pictureView(), QUrl(imageUrlArray_.value(index)), QString(),
                                        ImageDownloadCache::RetryFailed, [self, index, retried](const QImage&, bool ok) {
                                          if (!self) return;
                                          if (ok) {
                                            dismissTips(self);
                                          } else if (!retried) {
                                            self->loadUrlPage(index, true);
                                          } else {
                                            self->failPicture();
                                          }
                                        });
}

int PicShowController::contentOffset() const { return mScrollView_ ? mScrollView_->horizontalScrollBar()->value() : 0; }

QString PicShowController::counterText() const { return acountLabel_ ? acountLabel_->text() : QString(); }

void PicShowController::scrollViewDidScroll() {
  const int w = pageSize().width();
  if (w <= 0 || imageUrlArray_.isEmpty()) return;
  acountLabel_->setText(QStringLiteral("%1/%2").arg(contentOffset() / w + 1).arg(imageUrlArray_.size()));
  // The pages stay as they are while the pager moves (a drag reaches the neighbours, which are
  // built; a page shown under a finger would take the drag from the pager): they follow the
  // page it comes to rest on.
}

void PicShowController::scrollViewDidEndDecelerating() {
  const int w = pageSize().width();
  const int at = w > 0 ? contentOffset() / w : 0;
  if (at != mPage_) {
    if (ZoomPage* old = page(int(mPage_))) old->setZoomScale(1.0);
    mPage_ = at;
  }
  keepPagesAround(at);
}

void PicShowController::scrollToPage(int page) {
  const int w = pageSize().width();
  mScrollView_->horizontalScrollBar()->setValue(page * w);
  scrollViewDidEndDecelerating();
}

bool PicShowController::eventFilter(QObject* watched, QEvent* event) {
  // A horizontal drag pages; at its release the pager comes to rest on the nearest page.
  if (watched == content_) {
    const int w = pageSize().width();
    if (event->type() == QEvent::MouseButtonPress) {
      auto* e = static_cast<QMouseEvent*>(event);
      dragging_ = e->button() == Qt::LeftButton;
      dragStartX_ = int(e->globalPosition().x());
      dragStartOffset_ = contentOffset();
    } else if (event->type() == QEvent::MouseMove && dragging_) {
      auto* e = static_cast<QMouseEvent*>(event);
      mScrollView_->horizontalScrollBar()->setValue(dragStartOffset_ - (int(e->globalPosition().x()) - dragStartX_));
    } else if (event->type() == QEvent::MouseButtonRelease && dragging_) {
      dragging_ = false;
      const int moved = contentOffset() - dragStartOffset_;
      int page = dragStartOffset_ / std::max(1, w);
      if (moved > w / 5) ++page;
      if (moved < -w / 5) --page;
      scrollToPage(std::clamp(page, 0, std::max(0, pageCount() - 1)));
    }
  }
  return ZqDefaultViewController::eventFilter(watched, event);
}

void PicShowController::comeBack() {
  if (NavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
}
