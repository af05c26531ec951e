// Collection views: cells in a grid that flows left to right and wraps into lines, per
// section, scrolling vertically (a flow layout: item size, spacing between items and lines,
// section insets; a delegate may size each item).
//
// Cell classes are registered by reuse identifier with a factory;
// dequeueReusableCellWithReuseIdentifier() returns a recycled cell (after
// prepareForReuse()) or a new one from the factory. Cells out of sight are recycled. A tap
// on a cell selects it and tells the delegate; a vertical drag (on a cell or between them)
// scrolls the grid, and with a refresh header (refresh_control.h) pulling past the top
// refreshes.
#pragma once

#include <QColor>
#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/ui/refresh_control.h"
#include "platform/ui/scroll_list.h"
#include "platform/ui/ui_types.h"

namespace lintel::platform {

class CollectionView;

class CollectionViewCell : public QWidget {
  Q_OBJECT
 public:
  explicit CollectionViewCell(QWidget* parent = nullptr);
  QString reuseIdentifier() const { return reuseIdentifier_; }
  // A cell's own views go here; it fills the cell.
  QWidget* contentView() const { return content_; }
  // The cell's ground, drawn with rounded corners; a pressed cell darkens a little.
  void setBackgroundColor(QColor c) {
    background_ = c;
    update();
  }
  void setCornerRadius(double r) {
    radius_ = r;
    update();
  }
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool on);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool on);
  virtual void prepareForReuse();
  virtual void layoutSubviews() {}

 protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  friend class CollectionView;
  QColor background_ = Qt::transparent;
  double radius_ = 0;
  QString reuseIdentifier_;
  QWidget* content_ = nullptr;
  void mouseMoveEvent(QMouseEvent* e) override;
  bool selected_ = false, highlighted_ = false, pressed_ = false, dragging_ = false;
  QPoint pressPos_;
  QPointer<CollectionView> collection_;
};

class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual int numberOfSectionsInCollectionView(CollectionView* cv) {
    (void)cv;
    return 1;
  }
  virtual int collectionViewNumberOfItemsInSection(CollectionView* cv, int section) = 0;
  virtual CollectionViewCell* collectionViewCellForItemAtIndexPath(CollectionView* cv, IndexPath ip) = 0;
};

class CollectionViewDelegate {
 public:
  virtual ~CollectionViewDelegate() = default;
  // An invalid size: the layout's item size.
  virtual QSize collectionViewSizeForItemAtIndexPath(CollectionView* cv, IndexPath ip) {
    (void)cv;
    (void)ip;
    return {};
  }
  virtual bool collectionViewShouldSelectItemAtIndexPath(CollectionView* cv, IndexPath ip) {
    (void)cv;
    (void)ip;
    return true;
  }
  virtual void collectionViewDidSelectItemAtIndexPath(CollectionView* cv, IndexPath ip) {
    (void)cv;
    (void)ip;
  }
};

// Sizes and spacings may be fractional; frames keep them exactly (exactFrameForItemAtIndexPath)
// and cells sit on the nearest pixels.
struct FlowLayout {
  QSizeF itemSize{50, 50};
  double minimumInteritemSpacing = 10;
  double minimumLineSpacing = 10;
  EdgeInsets sectionInset;
};

class CollectionView : public QScrollArea {
  Q_OBJECT
 public:
  explicit CollectionView(QWidget* parent = nullptr);
  ~CollectionView() override;

  void setDataSource(CollectionViewDataSource* d) { dataSource_.set(d); }
  void setDelegate(CollectionViewDelegate* d) { delegate_.set(d); }
  FlowLayout layout() const { return layout_; }
  void setLayout(const FlowLayout& l) {
    layout_ = l;
    reloadData();
  }
  void setBackgroundColor(QColor c);
  void setAllowsSelection(bool on) { allowsSelection_ = on; }

  void registerCellClass(const QString& identifier, std::function<CollectionViewCell*()> factory);
  CollectionViewCell* dequeueReusableCellWithReuseIdentifier(const QString& identifier, IndexPath ip);

  void reloadData();
  void insertItemsAtIndexPaths(const std::vector<IndexPath>&) { reloadData(); }
  void deleteItemsAtIndexPaths(const std::vector<IndexPath>&) { reloadData(); }
  void reloadItemsAtIndexPaths(const std::vector<IndexPath>&) { reloadData(); }

  int numberOfSections() const { return int(frames_.size()); }
  int numberOfItemsInSection(int section) const;
  QRect frameForItemAtIndexPath(IndexPath ip) const;
  QRectF exactFrameForItemAtIndexPath(IndexPath ip) const;
  CollectionViewCell* cellForItemAtIndexPath(IndexPath ip) const;
  std::optional<IndexPath> indexPathForCell(const CollectionViewCell* cell) const;
  std::vector<CollectionViewCell*> visibleCells() const;
  std::vector<IndexPath> indexPathsForSelectedItems() const;
  void selectItemAtIndexPath(IndexPath ip);
  void deselectItemAtIndexPath(IndexPath ip);
  QSize contentSize() const { return QSize(viewport()->width(), contentHeight_); }
  void scrollToItemAtIndexPath(IndexPath ip);

  void cellTapped(CollectionViewCell* cell);
  // A drag of the content with the mouse (global positions).
  void beginDrag(QPoint globalPos);
  void dragTo(QPoint globalPos);
  void endDrag();
  // Pull-to-refresh above the first item (kept by the grid).
  RefreshControl* addHeaderRefresh(std::function<void()> action);
  RefreshControl* refreshHeader() const { return refreshHeader_; }

 protected:
  void resizeEvent(QResizeEvent*) override;
  void scrollContentsBy(int dx, int dy) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void computeLayout();
  void layoutVisible();
  void layoutVisibleOnce(CollectionViewDataSource* ds);
  void recycle(CollectionViewCell* cell);

  WeakDelegate<CollectionViewDataSource> dataSource_;
  WeakDelegate<CollectionViewDelegate> delegate_;
  FlowLayout layout_;
  QWidget* content_ = nullptr;
  static QRect pixelFrame(const QRectF& f);
  std::vector<std::vector<QRectF>> frames_;
  detail::ListCells<CollectionViewCell> cells_;
  std::map<QString, std::function<CollectionViewCell*()>> factories_;
  std::vector<IndexPath> selected_;
  int contentHeight_ = 0;
  bool allowsSelection_ = true;
  bool layingOut_ = false;
  bool relayoutAsked_ = false;
  detail::DragAnchor drag_;
  bool dragging_ = false;
  bool contentPressed_ = false;
  double headerPull_ = 0;
  QPoint contentPress_;
  QPointer<RefreshControl> refreshHeader_;
};

}  // namespace lintel::platform
