/*
 * Shows the pictures saved in one viewer's folder as a grid of thumbnails, and lets the user open
 * them in the pager or choose and delete them. Paths run from the folder through listFolder into a
 * list of models, from there to reused cells, which fetch their thumbnails from a cache shared by
 * the process. The models hold the choices, so cells and the bottom bar's buttons are redrawn from
 * them. A folder watcher and each appearance lead to refreshData, which merges the disk into that
 * list. The viewer's id has to be set before the view loads, because loading lists the folder and
 * starts the watch.
 */
#include "MainInterface/DetailViewControllers/Divirad/SnapshotViewController.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QImageReader>
#include <algorithm>
#include <cmath>

#include "MainInterface/DetailViewControllers/Divirad/PicShowController.h"
#include "MainInterface/DetailViewControllers/Divirad/ViewerBackButton.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "platform/log.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;

namespace {
constexpr const char* kSnapshotsTag = "snapshots";
// The bar's buttons are 30 high and start at 10, so 50 leaves 10 points above and below them. The
// grid gives up the same height while editing.
constexpr int kBarHeight = 50;
const QColor kBarGrey(202, 202, 202);
}  // namespace

// ---- the thumbnails -----------------------------------------------------------------------------

ThumbnailCache& ThumbnailCache::shared() {
  static ThumbnailCache* cache = new ThumbnailCache;  // lives for the process
  return *cache;
}

namespace {
// The file's name, length and time of change with the size: a file written again under the same
// name is a new key.
QString thumbnailKey(const QString& path, QSize pixels) {
  // The path comes first and ends in a null character, which no file path contains. forget relies
  // on this order to find a file's keys by prefix.
  const QFileInfo file(path);
  return path + QChar(0) + QString::number(file.size()) + QChar(0) +
         QString::number(file.lastModified().toMSecsSinceEpoch()) + QChar(0) + QString::number(pixels.width()) +
         QChar('x') + QString::number(pixels.height());
}
}  // namespace

// The image is returned by value, since the cache owns its entries and may delete them on a later
// insert. A failed read also counts in decodes_ and is tried again next time, because nothing is
// kept for it.
QImage ThumbnailCache::thumbnail(const QString& path, QSize pixels) {
  const QString key = thumbnailKey(path, pixels);
  if (const QImage* kept = cache_.object(key)) return *kept;
  ++decodes_;
  QImageReader reader(path);
  // The picture keeps its own shape: fitted into `pixels`, its longer side filling them.
  QSize fitted;
  // The size is read before the pixels so the decoder can scale. A 4000 x 3000 picture asked for
  // at 200 x 200 is fitted to 200 x 150. A 4000 x 10 strip would come to 200 x 0 in whole numbers,
  // so expandedTo lifts it to 200 x 1.
  if (!pixels.isEmpty()) {
    const QSize own = reader.size();
    if (own.isValid() && !own.isEmpty()) {
      fitted = own.scaled(pixels, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
      reader.setScaledSize(fitted);  // JPEG decodes at a fraction of its size
    }
  }
  QImage picture = reader.read();
  if (picture.isNull()) return picture;
  if (!pixels.isEmpty()) {
    // Reached with no fitted size when the reader could not tell the picture's size beforehand;
    // the decoded picture supplies it instead.
    if (fitted.isEmpty()) fitted = picture.size().scaled(pixels, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // Covers a decoder that did not deliver the asked size. The aspect ratio can be ignored
    // because `fitted` already has the picture's shape.
    if (picture.size() != fitted) picture = picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  // The cost is the picture's bytes, which makes the cache's limit a limit on memory. QCache
  // deletes an object costlier than the whole budget at once, so the local picture is returned,
  // not the inserted one.
  cache_.insert(key, new QImage(picture), picture.sizeInBytes());
  return picture;
}

void ThumbnailCache::forget(const QString& path) {
  // The closing null character keeps "a.jpg" from also matching the keys of "a.jpg2". One file can
  // have several keys, one for each size and time of change.
  const QString prefix = path + QChar(0);
  // keys() returns a list of its own, so removing entries does not disturb the loop.
  for (const QString& key : cache_.keys())
    if (key.startsWith(prefix)) cache_.remove(key);
}

void ThumbnailCache::clear() { cache_.clear(); }

// ---- the cell -----------------------------------------------------------------------------------

SnapshotCell::SnapshotCell(QWidget* parent) : CollectionViewCell(parent) {
  // The picture is created before the mark: later siblings are stacked above earlier ones, so the
  // mark is drawn over the picture.
  imgView_ = new ImageView(contentView());
  imgView_->setObjectName(QStringLiteral("imgView"));
  selectImg_ = new ImageView(contentView());
  selectImg_->setObjectName(QStringLiteral("selectImg"));
  selectImg_->resize(25, 25);
  selectImg_->setImageNamed(QStringLiteral("icon_Selected"));
  selectImg_->hide();
}

void SnapshotCell::layoutSubviews() {
  imgView_->setGeometry(contentView()->rect());
  // The mark lies on the picture as it is drawn (fitted into the square at its own shape,
  // centred), 5 points in from its lower right corner, never below or beside it.
  QRectF picture(imgView_->geometry());
  // Without an image the whole square counts as the picture, and the mark goes to the square's
  // corner.
  if (const QSizeF own = imgView_->image().deviceIndependentSize(); !own.isEmpty()) {
    const QSizeF fitted = own.scaled(picture.size(), Qt::KeepAspectRatio);
    picture = QRectF(picture.center().x() - fitted.width() / 2, picture.center().y() - fitted.height() / 2,
                     fitted.width(), fitted.height());
  }
  // The 30 is the mark's 25 plus the margin of 5. In a 90 x 90 cell a 1600 x 900 picture is drawn
  // 90 x 50.6, from y 19.7 to 70.3, so the mark sits at (60, 40) and ends at (85, 65).
  selectImg_->setGeometry(int(std::floor(picture.right())) - 30, int(std::floor(picture.bottom())) - 30, 25, 25);
}

QImage SnapshotCell::thumbnail(const QString& path, QSize pixels) const {
  return ThumbnailCache::shared().thumbnail(path, pixels);
}

void SnapshotCell::setModel(const std::shared_ptr<SnapshotModel>& model) {
  model_ = model;
  layoutSubviews();
  if (!model) return;
  const QImage picture = thumbnail(model->picStr, pixels_);
  imgView_->setImage(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
  layoutSubviews();  // the mark follows the picture's shape
  // Both the dimming and the mark are set for either state, since a reused cell still carries the
  // look of the picture it showed before.
  imgView_->setAlpha(model->isSelect ? 0.7 : 1.0);
  selectImg_->setVisible(model->isSelect);
}

// ---- the screen ---------------------------------------------------------------------------------

SnapshotViewController::SnapshotViewController(QObject* parent) : ZqDefaultViewController(parent) {}

void SnapshotViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  setTitle(text("captureimage"));
  setViewerGround(view(), QStringLiteral("white"));
  mCollectionView_ = new CollectionView(view());
  mCollectionView_->setObjectName(QStringLiteral("snapshotGrid"));
  // The screen's size until the view is laid out (then the grid follows the view).
  mCollectionView_->setGeometry(0, 0, Application::sharedApplication().mainScreenShorterSide(),
                                Application::sharedApplication().mainScreenLongerSide());
  mCollectionView_->setBackgroundColor(Qt::white);
  mCollectionView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The grid needs the cell class, data source and delegate in place before loadData makes it
  // reload.
  mCollectionView_->registerCellClass(QStringLiteral("SnapshotCell"), [this] { return makeCell(); });
  mCollectionView_->setDataSource(this);
  mCollectionView_->setDelegate(this);
  sizeItems();
  setNavigationItem();
  setTabbarView();
  loadData();
}

void SnapshotViewController::viewDidLayoutSubviews() {
  ZqDefaultViewController::viewDidLayoutSubviews();
  layoutForEditing();
}

// Runs on every layout pass and whenever editing starts or ends. The guards let a pass arrive
// before the grid or the bar is built. With a view 700 high, editing leaves the grid 650 and puts
// the bar at y 650.
void SnapshotViewController::layoutForEditing() {
  if (!mCollectionView_) return;
  const QRect area = view()->rect();
  mCollectionView_->setGeometry(0, 0, area.width(), area.height() - (isEditing_ ? kBarHeight : 0));
  if (bottomView_) bottomView_->setGeometry(0, area.height() - kBarHeight, area.width(), kBarHeight);
  if (deleteBtn_) deleteBtn_->move(area.width() - 100, 10);
  sizeItems();
}

void SnapshotViewController::sizeItems() {
  // Four squares fill a line of the grid as wide as it is now (not as the screen was when the
  // gallery opened): insets of 5 at each side and 5 between them.
  const double side = std::max(1.0, (mCollectionView_->width() - 25) / 4.0);
  // An unchanged width, such as when only the bar appears, needs no new layout. itemSide_ starts
  // at 0 and a side is at least 1, so the first call does set one.
  if (side == itemSide_) return;
  itemSide_ = side;
  FlowLayout layout;
  layout.minimumLineSpacing = 5;
  layout.minimumInteritemSpacing = 5;
  layout.sectionInset = EdgeInsets{10, 5, 10, 5};
  layout.itemSize = QSizeF(side, side);
  mCollectionView_->setLayout(layout);
}

// The id becomes part of a path, so one that isSafeUid rejects lists nothing. A folder not made
// yet also gives an empty list. Subfolders are searched too, and since full paths are sorted,
// their pictures are ordered by the subfolder's name first.
QStringList SnapshotViewController::listFolder() const {
  QStringList paths;
  if (!YKDiviradModel::isSafeUid(deviceUid_)) return paths;
  const QString folder = QDir(YKDiviradModel::sharedIndtanced().getPhotoDirectryPath()).filePath(deviceUid_);
  QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // A snapshot is written beside its name and renamed once whole.
    if (!path.endsWith(QLatin1String(".part"))) paths << path;
  }
  // By name: the names are the times the pictures were taken.
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Starts over with new models, which drops any choices; refreshData is the one to call when they
// must survive.
void SnapshotViewController::loadData() {
  mDataArray_.clear();
  if (!YKDiviradModel::isSafeUid(deviceUid_)) {
    LINTEL_LOGW(kSnapshotsTag, "the viewer id \"%s\" names no snapshot folder", deviceUid_.toUtf8().constData());
    return;
  }
  for (const QString& path : listFolder()) {
    auto model = std::make_shared<SnapshotModel>();
    model->picStr = path;
    mDataArray_.append(model);
  }
  watchFolder();
  if (mCollectionView_) mCollectionView_->reloadData();
}

void SnapshotViewController::watchFolder() {
  if (!YKDiviradModel::isSafeUid(deviceUid_)) return;
  // The watcher is made once and belongs to the controller. Later calls, including those from its
  // own signal, just change what it watches.
  if (!watcher_) {
    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
      watchFolder();  // the viewer's folder may have been made (or removed) just now
      refreshData();
    });
  }
  const QString all = YKDiviradModel::sharedIndtanced().getPhotoDirectryPath();
  const QString mine = QDir(all).filePath(deviceUid_);
  const QStringList watched = watcher_->directories();
  // A folder that does not exist cannot be watched, so its parent stands in until it appears. Once
  // the viewer's own folder is watched, the parent is let go, and changes there no longer cause a
  // new listing.
  if (QFileInfo(mine).isDir()) {
    if (!watched.contains(mine)) watcher_->addPath(mine);
    if (watched.contains(all)) watcher_->removePath(all);
  } else if (!watched.contains(all)) {
    watcher_->addPath(all);
  }
}

void SnapshotViewController::refreshData() {
  if (!YKDiviradModel::isSafeUid(deviceUid_)) return;
  const QStringList paths = listFolder();
  QStringList listed;
  for (const auto& m : mDataArray_) listed << m->picStr;
  // Leaves without reloading when nothing visible changed, as when the folder reports a ".part"
  // file being written.
  if (paths == listed) return;
  QList<std::shared_ptr<SnapshotModel>> fresh;
  for (const QString& path : paths) {
    // Reusing the model keeps its choice. With a and c listed and b new on disk, the result is a's
    // model, a new one for b, then c's model.
    const qsizetype at = listed.indexOf(path);
    if (at >= 0) {
      fresh.append(mDataArray_[at]);
      continue;
    }
    auto model = std::make_shared<SnapshotModel>();
    model->picStr = path;
    fresh.append(model);
  }
  // Files gone from the disk give their cache space back now instead of waiting to be pushed out.
  for (const auto& m : mDataArray_)
    if (!paths.contains(m->picStr)) ThumbnailCache::shared().forget(m->picStr);
  mDataArray_ = fresh;
  if (isEditing_ && allSelectBtn_ && deleteBtn_) {
    // The bar tells the choices of the list as it is now.
    qsizetype n = 0;
    for (const auto& m : mDataArray_) n += m->isSelect;
    // The n > 0 test matters for an empty list, where 0 chosen of 0 would otherwise count as all.
    // If 3 of 3 are chosen and a fourth picture lands, 3 no longer equals 4 and the button returns
    // to "select all".
    allSelectBtn_->setSelected(n > 0 && n == mDataArray_.size());
    // The last chosen picture has left the folder, so the delete button goes back to its starting
    // state.
    if (n == 0 && deleteBtn_->isSelected()) {
      deleteBtn_->setSelected(false);
      deleteBtn_->setEnabled(false);
    }
  }
  // The grid keeps the place the user scrolled to.
  if (mCollectionView_) mCollectionView_->reloadData();
}

void SnapshotViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  refreshData();
}

void SnapshotViewController::setNavigationItem() {
  auto* back = viewerBackButton(QStringLiteral("snapshotBackButton"));
  connect(back, &Button::touchUpInside, this, [this] { comeBack(); });
  navigationItem()->setLeftBarButtonItem(new BarButtonItem(back));
  auto* edit = viewerEditButton("cancel");
  connect(edit, &Button::touchUpInside, this, [this] { editBtnClick(); });
  editBtn_ = edit;
  navigationItem()->setRightBarButtonItem(new BarButtonItem(edit));
}

// Builds the bar, still hidden, while the view loads, because the editing methods use its two
// buttons without checking that they exist.
void SnapshotViewController::setTabbarView() { bottomView(); }

QWidget* SnapshotViewController::bottomView() {
  if (bottomView_) return bottomView_;
  auto* bar = new View(view());
  bar->setObjectName(QStringLiteral("bottomView"));
  bar->setBackgroundColor(kBarGrey);
  bar->hide();
  // Before the view has a width the screen's shorter side is used; layoutForEditing later moves
  // the bar and the delete button to the real one.
  const int w = view()->width() > 0 ? view()->width() : Application::sharedApplication().mainScreenShorterSide();
  auto* all = new Button(bar);
  all->setObjectName(QStringLiteral("allSelectBtn"));
  all->setGeometry(8, 10, 80, 30);
  all->setTitle(text("selectAll"));
  all->setTitle(text("cancel"), StateSelected);
  all->setFontSize(17);
  all->setTitleColor(kDarkOrange);  // on the grey bar
  all->setTitleColor(kDarkOrange, StateSelected);
  connect(all, &Button::touchUpInside, this, [this] { allSelectAct(); });
  auto* del = new Button(bar);
  del->setObjectName(QStringLiteral("deleteBtn"));
  del->setGeometry(w - 100, 10, 80, 30);
  del->setImage(imageNamed(QStringLiteral("icon_delect_1"), QSize(80, 30)));
  del->setImage(imageNamed(QStringLiteral("icon_delect"), QSize(80, 30)), StateSelected);
  del->setEnabled(false);
  connect(del, &Button::touchUpInside, this, [this] { deleteAct(); });
  allSelectBtn_ = all;
  deleteBtn_ = del;
  bottomView_ = bar;
  return bar;
}

// ---- editing ------------------------------------------------------------------------------------

void SnapshotViewController::editBtnClick() {
  // The edit button's selected state decides the direction: unselected enters editing, selected
  // leaves it. On leaving, the choices are cleared before the reload so the cells are drawn
  // without marks.
  if (!editBtn_->isSelected()) {
    editBtn_->setSelected(true);
    isEditing_ = true;
    bottomView()->show();
    bottomView()->raise();
    layoutForEditing();
  } else {
    editBtn_->setSelected(false);
    hideBottomView();
    for (const auto& m : mDataArray_) m->isSelect = false;
  }
  mCollectionView_->reloadData();
}

// Resets the bar but not the models, so the callers see to the choices: editBtnClick clears them
// and deleteAct has taken the chosen models out of the list. isEditing_ must be false before
// layoutForEditing, which gives the grid its full height back.
void SnapshotViewController::hideBottomView() {
  allSelectBtn_->setSelected(false);
  deleteBtn_->setSelected(false);
  deleteBtn_->setEnabled(false);
  isEditing_ = false;
  bottomView()->hide();
  layoutForEditing();
}

void SnapshotViewController::allSelectAct() {
  // With only some pictures chosen the button is unselected, so a press chooses the rest; a second
  // press clears them all.
  const bool on = !allSelectBtn_->isSelected();
  allSelectBtn_->setSelected(on);
  deleteBtn_->setSelected(on);
  deleteBtn_->setEnabled(on);
  for (const auto& m : mDataArray_) m->isSelect = on;
  mCollectionView_->reloadData();
}

// Removes the chosen files and ends editing; with nothing chosen it just ends editing. The list is
// trimmed here as well, so the watcher's refresh afterwards finds it equal to the disk.
void SnapshotViewController::deleteAct() {
  for (auto it = mDataArray_.begin(); it != mDataArray_.end();) {
    if (!(*it)->isSelect) {
      ++it;
      continue;
    }
    ThumbnailCache::shared().forget((*it)->picStr);
    if (!QFile::remove((*it)->picStr))
      LINTEL_LOGW(kSnapshotsTag, "could not remove %s", (*it)->picStr.toUtf8().constData());
    // The model goes even if the file could not be removed; such a file is listed again, unchosen,
    // by the next refreshData. erase returns the following element, so the iterator is not
    // advanced here.
    it = mDataArray_.erase(it);
  }
  editBtn_->setSelected(false);
  hideBottomView();
  mCollectionView_->reloadData();
}

void SnapshotViewController::comeBack() {
  if (NavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
}

// ---- the grid -----------------------------------------------------------------------------------

int SnapshotViewController::collectionViewNumberOfItemsInSection(CollectionView*, int) {
  return int(mDataArray_.size());
}

CollectionViewCell* SnapshotViewController::collectionViewCellForItemAtIndexPath(CollectionView* cv, IndexPath ip) {
  auto* cell = qobject_cast<SnapshotCell*>(cv->dequeueReusableCellWithReuseIdentifier(QStringLiteral("SnapshotCell"), ip));
  if (cell) {
    // The size has to be set first, because setModel fetches the thumbnail at once.
    cell->setThumbnailPixels(thumbnailPixels());
    cell->setModel(mDataArray_.value(ip.item()));
  }
  return cell;
}

// Rounds up so a thumbnail is not smaller than its cell: a grid 400 wide has a side of 93.75,
// which at a pixel ratio of 2 is 187.5 and becomes 188.
QSize SnapshotViewController::thumbnailPixels() const {
  // A cell's edges round to whole points: the larger of its two sizes.
  const int side = int(std::ceil(itemSide_ * mCollectionView_->devicePixelRatioF()));
  return QSize(side, side);
}

void SnapshotViewController::collectionViewDidSelectItemAtIndexPath(CollectionView* cv, IndexPath ip) {
  // The grid's own selection is dropped at once; a choice lives in the model's isSelect.
  cv->deselectItemAtIndexPath(ip);
  const auto model = mDataArray_.value(ip.item());
  if (!model) return;
  if (isEditing_) {
    model->isSelect = !model->isSelect;
    qsizetype n = 0;
    for (const auto& m : mDataArray_) n += m->isSelect;
    if (n >= 1) {
      deleteBtn_->setSelected(true);
      deleteBtn_->setEnabled(true);
      // Choosing the last open picture by hand turns the button to its selected state, and taking
      // one back returns it.
      allSelectBtn_->setSelected(n == mDataArray_.size());
    } else {
      // Nothing chosen: delete only looks unchosen; pressed, it ends editing.
      deleteBtn_->setSelected(false);
    }
    cv->reloadItemsAtIndexPaths({ip});
    return;
  }
  // The paths are gathered in the grid's order, so the tapped item's index is also the pager's
  // start index.
  QStringList paths;
  for (const auto& m : mDataArray_) paths << m->picStr;
  if (NavigationController* nav = navigationController())
    nav->pushViewController(PicShowController::withPictures(paths, ip.item(), PicShowController::FileMode), true);
}
