// A door viewer's snapshot gallery: the pictures the live view saved in the viewer's folder
// (Documents/imagePhotoPath/<uid>), four to a line, oldest first (the names are the times
// they were taken). A tap opens all of them in the picture pager at the tapped one; in
// editing mode taps select, and the bottom bar selects all or deletes the chosen files.
// Thumbnails are decoded at the cell's size and kept in a cache of bounded size.
// The folder is watched while the gallery lives, and read again each time it shows: a
// snapshot saved meanwhile (a call over the gallery) joins the grid as it lands, the
// pictures already listed keep their choices and the grid its scroll position.
#pragma once

#include <QCache>
#include <QFileSystemWatcher>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <memory>

#include "app/ZqDefaultViewController.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/controls.h"

class SnapshotModel {
 public:
  QString picStr;  // the picture file's full path
  bool isSelect = false;
};

// Thumbnails of picture files, decoded at the size they are shown at and kept by file (its
// path, length and time of change) and size, up to kBudgetBytes of pictures; the least recently
// used go first. Main thread only.
class ThumbnailCache {
 public:
  static constexpr qsizetype kBudgetBytes = 24 * 1024 * 1024;
  static ThumbnailCache& shared();
  // The file's picture fitted into `pixels` at its own shape (its longer side fills them; an
  // empty size keeps the file's own size), from the cache or decoded and kept. A file that cannot be
  // read gives a null image, not kept.
  QImage thumbnail(const QString& path, QSize pixels);
  // Drops every thumbnail of the file (removed).
  void forget(const QString& path);
  void clear();
  qsizetype bytes() const { return cache_.totalCost(); }
  qsizetype count() const { return cache_.count(); }
  // Files decoded so far (the misses).
  int decodes() const { return decodes_; }

 private:
  QCache<QString, QImage> cache_{kBudgetBytes};
  int decodes_ = 0;
};

class SnapshotCell : public lintel::platform::CollectionViewCell {
  Q_OBJECT
 public:
  explicit SnapshotCell(QWidget* parent = nullptr);
  // Shows the file's thumbnail in the cell (an unreadable file leaves it empty).
  void setModel(const std::shared_ptr<SnapshotModel>& model);
  // The pixels the thumbnail is decoded at: the cell's square on the screen (set by the grid
  // before the model); empty: the file's own size.
  void setThumbnailPixels(QSize pixels) { pixels_ = pixels; }
  std::shared_ptr<SnapshotModel> model() const { return model_; }
  void layoutSubviews() override;
  lintel::platform::ImageView* imgView() const { return imgView_; }
  lintel::platform::ImageView* selectImg() const { return selectImg_; }

 protected:
  // The thumbnail at `pixels`, through the shared cache.
  virtual QImage thumbnail(const QString& path, QSize pixels) const;

 private:
  std::shared_ptr<SnapshotModel> model_;
  QSize pixels_;
  lintel::platform::ImageView* imgView_ = nullptr;
  lintel::platform::ImageView* selectImg_ = nullptr;
};

class SnapshotViewController : public ZqDefaultViewController,
                               public lintel::platform::CollectionViewDataSource,
                               public lintel::platform::CollectionViewDelegate {
  Q_OBJECT
 public:
  explicit SnapshotViewController(QObject* parent = nullptr);
  const QString& deviceUid() const { return deviceUid_; }
  void setDeviceUid(const QString& v) { deviceUid_ = v; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void loadData();
  // Reads the folder again: new pictures join the list in their place, pictures gone leave it,
  // the others keep their models (their choices); the grid keeps its scroll position.
  void refreshData();
  void setNavigationItem();
  void setTabbarView();
  void editBtnClick();
  void allSelectAct();
  void deleteAct();
  void hideBottomView();
  void comeBack();

  const QList<std::shared_ptr<SnapshotModel>>& mDataArray() const { return mDataArray_; }
  bool isEditing() const { return isEditing_; }
  lintel::platform::CollectionView* collectionView() const { return mCollectionView_; }
  lintel::platform::Button* editBtn() const { return editBtn_; }
  lintel::platform::Button* allSelectBtn() const { return allSelectBtn_; }
  lintel::platform::Button* deleteBtn() const { return deleteBtn_; }
  // Built on first use.
  QWidget* bottomView();

  int collectionViewNumberOfItemsInSection(lintel::platform::CollectionView* cv, int section) override;
  lintel::platform::CollectionViewCell* collectionViewCellForItemAtIndexPath(lintel::platform::CollectionView* cv,
                                                                           lintel::platform::IndexPath ip) override;
  void collectionViewDidSelectItemAtIndexPath(lintel::platform::CollectionView* cv,
                                              lintel::platform::IndexPath ip) override;

 protected:
  // The grid's cells.
  virtual SnapshotCell* makeCell() const { return new SnapshotCell; }

 private:
  void layoutForEditing();
  // The squares' side from the grid's width of the moment: four to a line.
  void sizeItems();
  // The thumbnails' size in pixels: the grid's square at the screen's pixel ratio.
  QSize thumbnailPixels() const;

  // The pictures' paths in the folder, by name (files still being written left out).
  QStringList listFolder() const;
  // Watches the viewer's folder, and the folder of all viewers until the viewer's is made.
  void watchFolder();

  QString deviceUid_;
  QList<std::shared_ptr<SnapshotModel>> mDataArray_;
  QFileSystemWatcher* watcher_ = nullptr;
  bool isEditing_ = false;
  double itemSide_ = 0;
  lintel::platform::CollectionView* mCollectionView_ = nullptr;
  QPointer<lintel::platform::Button> editBtn_, allSelectBtn_, deleteBtn_;
  QPointer<lintel::platform::View> bottomView_;
};
