// A door viewer's snapshot gallery: the pictures the live view saved in the viewer's folder
// (Documents/imagePhotoPath/<uid>), four to a line, oldest first (the names are the times
// they were taken). A tap opens all of them in the picture pager at the tapped one; in
// editing mode taps select, and the bottom bar selects all or deletes the chosen files.
#pragma once

#include <QImage>
#include <QPointer>
#include <memory>

#include "app/ZqDefaultViewController.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/controls.h"

class SnapshotModel {
 public:
  QString picStr;  // the picture file's full path
  bool isSelect = false;
};

class SnapshotCell : public lintel::platform::CollectionViewCell {
  Q_OBJECT
 public:
  explicit SnapshotCell(QWidget* parent = nullptr);
  // Decodes the whole picture file into the cell (an unreadable file leaves it empty).
  void setModel(const std::shared_ptr<SnapshotModel>& model);
  std::shared_ptr<SnapshotModel> model() const { return model_; }
  void layoutSubviews() override;
  lintel::platform::ImageView* imgView() const { return imgView_; }
  lintel::platform::ImageView* selectImg() const { return selectImg_; }

 protected:
  // The thumbnail: the whole file, decoded as it is.
  virtual QImage decodePicture(const QString& path) const;

 private:
  std::shared_ptr<SnapshotModel> model_;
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
  void loadData();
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

  QString deviceUid_;
  QList<std::shared_ptr<SnapshotModel>> mDataArray_;
  bool isEditing_ = false;
  lintel::platform::CollectionView* mCollectionView_ = nullptr;
  QPointer<lintel::platform::Button> editBtn_, allSelectBtn_, deleteBtn_;
  QPointer<lintel::platform::View> bottomView_;
};
