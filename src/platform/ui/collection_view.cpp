/*
 * Lays cells out in wrapped lines inside a scroll area and keeps cell widgets just for the items
 * on screen. computeLayout() asks the data source and delegate for counts and sizes and stores
 * exact frames in frames_; layoutVisibleOnce() then compares those frames with the scroll
 * position, recycles the cells that left and asks the data source for new ones. Scrolling repeats
 * the second step alone, while a reload or a resize runs both, in that order. Cells report presses
 * to their collection_ pointer: a short one becomes a selection, a vertical move past 10 pixels
 * becomes a drag that scrolls or pulls the refresh header.
 */
#include "platform/ui/collection_view.h"
#include "platform/ui/controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

#include "platform/log.h"

namespace lintel::platform {

CollectionViewCell::CollectionViewCell(QWidget* parent) : QWidget(parent) {
  setObjectName("collectionViewCell");
  content_ = new QWidget(this);
  content_->setObjectName("contentView");
}

// Stores the flag and repaints; paintEvent() draws a tint for the highlight but nothing for the
// selection.
void CollectionViewCell::setSelected(bool on) {
  selected_ = on;
  update();
}
void CollectionViewCell::setHighlighted(bool on) {
  highlighted_ = on;
  update();
}
void CollectionViewCell::prepareForReuse() {
  setSelected(false);
  setHighlighted(false);
}
// The content view gets its new size first, so layoutSubviews() can measure against it.
void CollectionViewCell::resizeEvent(QResizeEvent*) {
  content_->setGeometry(rect());
  layoutSubviews();
}
void CollectionViewCell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  if (background_.alpha()) {
    p.setBrush(background_);
    p.drawRoundedRect(QRectF(rect()), radius_, radius_);
  }
  // A translucent black over the background. Child widgets paint after their parent, so what lies
  // in the content view is not tinted.
  if (highlighted_) {
    p.setBrush(QColor(0, 0, 0, 30));
    p.drawRoundedRect(QRectF(rect()), radius_, radius_);
  }
}

void CollectionViewCell::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  pressed_ = true;
  dragging_ = false;
  pressPos_ = e->position().toPoint();
  setHighlighted(true);
  e->accept();
}
void CollectionViewCell::mouseMoveEvent(QMouseEvent* e) {
  if (!pressed_ || !collection_) return;
  // Vertical travel alone counts: 10 pixels still make a tap, 11 start a drag. The drag begins at
  // the press position, not at the present one, so the distance already covered is part of the
  // scroll.
  if (!dragging_ && std::abs(e->position().toPoint().y() - pressPos_.y()) > 10) {
    dragging_ = true;
    setHighlighted(false);
    collection_->beginDrag(mapToGlobal(pressPos_));
  }
  if (dragging_) collection_->dragTo(e->globalPosition().toPoint());
}
void CollectionViewCell::mouseReleaseEvent(QMouseEvent* e) {
  if (!pressed_) return;
  pressed_ = false;
  setHighlighted(false);
  // A drag never ends in a tap, even with the release inside the cell.
  if (dragging_) {
    dragging_ = false;
    if (collection_) collection_->endDrag();
    return;
  }
  // Comes last, with the press state already cleared, because the delegate's answer to a tap may
  // reload the grid. A release outside the cell selects nothing.
  if (rect().contains(e->position().toPoint()) && collection_) collection_->cellTapped(this);
}

CollectionView::CollectionView(QWidget* parent) : QScrollArea(parent) {
  setObjectName("collectionView");
  detail::setUpListScrollArea(this);
  content_ = new QWidget;
  content_->setObjectName("collectionContent");
  setWidget(content_);
  content_->installEventFilter(this);
  setBackgroundColor(Qt::white);
}

CollectionView::~CollectionView() = default;

void CollectionView::setBackgroundColor(QColor c) {
  // Pinned: a style sheet above the grid (a screen's own) would put back the default grey.
  for (QWidget* w : {viewport(), content_}) {
    w->setAutoFillBackground(true);
    setPinnedPaletteColor(w, QPalette::Window, c);
  }
}

void CollectionView::registerCellClass(const QString& identifier, std::function<CollectionViewCell*()> factory) {
  factories_[identifier] = std::move(factory);
}

// Prefers a pooled cell and calls the factory when there is none. Returns null for an unregistered
// identifier; layoutVisibleOnce() then leaves that item blank.
CollectionViewCell* CollectionView::dequeueReusableCellWithReuseIdentifier(const QString& identifier, IndexPath) {
  if (CollectionViewCell* c = cells_.takeFromPool(identifier)) return c;
  auto it = factories_.find(identifier);
  if (it == factories_.end()) {
    LINTEL_LOGE("ui", "no cell class registered for \"%s\"", identifier.toUtf8().constData());
    return nullptr;
  }
  CollectionViewCell* c = it->second();
  // recycle() files the cell under this identifier, so without it the cell would not enter the
  // pool.
  if (c) c->reuseIdentifier_ = identifier;
  return c;
}

// Counts the items of the last computeLayout(), not those the data source would report now. A
// section out of range has 0, which the frame lookups and the pruning of selected_ rely on.
int CollectionView::numberOfItemsInSection(int section) const {
  return section >= 0 && section < numberOfSections() ? int(frames_[section].size()) : 0;
}

QRect CollectionView::frameForItemAtIndexPath(IndexPath ip) const {
  if (ip.item() < 0 || ip.item() >= numberOfItemsInSection(ip.section)) return {};
  return pixelFrame(frames_[ip.section][ip.item()]);
}

QRectF CollectionView::exactFrameForItemAtIndexPath(IndexPath ip) const {
  if (ip.item() < 0 || ip.item() >= numberOfItemsInSection(ip.section)) return {};
  return frames_[ip.section][ip.item()];
}

QRect CollectionView::pixelFrame(const QRectF& f) {
  // Edges round on their own, so neighbours tile without gaps or overlaps.
  const int l = int(std::lround(f.left())), t = int(std::lround(f.top()));
  const int r = int(std::lround(f.right())), b = int(std::lround(f.bottom()));
  return QRect(l, t, r - l, b - t);
}

void CollectionView::computeLayout() {
  frames_.clear();
  auto* ds = dataSource_.get();
  auto* dl = delegate_.get();
  int W = viewport()->width();
  double y = 0;
  if (refreshHeader_ && refreshHeader_->isRefreshing()) {
    // A refreshing header stays above the first line.
    refreshHeader_->setParent(content_);
    refreshHeader_->setGeometry(0, 0, W, RefreshControl::kHeight);
    refreshHeader_->show();
    y += RefreshControl::kHeight;
  }
  int nSections = ds ? std::max(0, ds->numberOfSectionsInCollectionView(this)) : 0;
  const EdgeInsets& in = layout_.sectionInset;
  for (int s = 0; s < nSections; ++s) {
    int n = std::max(0, ds->collectionViewNumberOfItemsInSection(this, s));
    std::vector<QSizeF> sizes;
    for (int i = 0; i < n; ++i) {
      QSize sz = dl ? dl->collectionViewSizeForItemAtIndexPath(this, IndexPath::forItem(i, s)) : QSize();
      // An invalid size, as when there is no delegate, falls back to the layout's item size. A
      // size of 0 by 0 is valid and is kept.
      sizes.push_back(sz.isValid() ? QSizeF(sz) : layout_.itemSize);
    }
    std::vector<QRectF> frames(n);
    // The top and bottom insets are added for an empty section too.
    y += in.top;
    double left = in.left, avail = W - in.left - in.right;
    int i = 0;
    bool firstLine = true;
    while (i < n) {
      // Fill a line greedily, then spread the spare width between its items.
      int j = i;
      double used = 0;
      while (j < n) {
        double add = sizes[j].width() + (j > i ? layout_.minimumInteritemSpacing : 0);
        // The first item of a line is taken whatever its width, otherwise one wider than the grid
        // would keep the loop from advancing. The tiny tolerance keeps rounding errors in the sum
        // from pushing out an item that fits exactly.
        if (j > i && used + add > avail + 1e-9) break;
        used += add;
        ++j;
      }
      if (!firstLine) y += layout_.minimumLineSpacing;
      firstLine = false;
      double lineH = 0;
      double widths = 0;
      for (int k = i; k < j; ++k) {
        lineH = std::max(lineH, sizes[k].height());
        widths += sizes[k].width();
      }
      bool full = j < n;
      // With 110 available, items 30 wide and a minimum spacing of 5, three fit (100 used, a
      // fourth needs 135) and the gap grows to (110 - 90) / 2 = 10. The last line of a section
      // keeps the minimum of 5, so a few leftover items stay at the left. A line of one item has
      // no gap to spread.
      double gap = (j - i > 1 && full) ? (avail - widths) / (j - i - 1) : layout_.minimumInteritemSpacing;
      double x = left;
      for (int k = i; k < j; ++k) {
        // Items lower than their line are centred in it, with the offset rounded down to a whole
        // pixel.
        frames[k] = QRectF(x, y + std::floor((lineH - sizes[k].height()) / 2), sizes[k].width(), sizes[k].height());
        x += sizes[k].width() + gap;
      }
      y += lineH;
      i = j;
    }
    y += in.bottom;
    frames_.push_back(std::move(frames));
  }
  contentHeight_ = int(std::ceil(y));
  // At least as high as the viewport, so that the area below a short grid still belongs to
  // content_ and drags started there reach eventFilter().
  content_->resize(W, std::max(contentHeight_, viewport()->height()));
}

void CollectionView::recycle(CollectionViewCell* cell) {
  if (!cell) return;
  // Before hide(), since Qt passes the focus on to another widget when the focused one is hidden.
  detail::dropFocusWithin(cell);
  cell->hide();
  if (!cell->reuseIdentifier().isEmpty()) cells_.pool[cell->reuseIdentifier()].emplace_back(cell);
}

void CollectionView::reloadData() {
  // A reload asked for while cells are being laid out is dropped, as it would replace frames_ and
  // the visible cells under the running loop.
  if (layingOut_) return;
  cells_.dropAll([this](CollectionViewCell* c) { recycle(c); });
  computeLayout();
  // Selected paths that the new data no longer has are forgotten; the others stay selected by
  // position, whatever item is there now.
  selected_.erase(std::remove_if(selected_.begin(), selected_.end(),
                                 [this](const IndexPath& ip) { return ip.item() >= numberOfItemsInSection(ip.section); }),
                  selected_.end());
  layoutVisible();
}

void CollectionView::layoutVisible() {
  auto* ds = dataSource_.get();
  if (!ds) return;
  detail::layOutOneAtATime(layingOut_, relayoutAsked_, [&] { layoutVisibleOnce(ds); });
}

void CollectionView::layoutVisibleOnce(CollectionViewDataSource* ds) {
  int top = verticalScrollBar()->value(), bottom = top + viewport()->height();
  std::vector<IndexPath> wanted;
  for (int s = 0; s < numberOfSections(); ++s)
    for (int i = 0; i < int(frames_[s].size()); ++i) {
      const QRect f = pixelFrame(frames_[s][i]);
      // QRect::bottom() is the last row inside the rectangle. A cell at 0 with height 100 is
      // wanted at scroll position 99, where one row shows, and not at 100.
      if (f.bottom() >= top && f.top() < bottom) wanted.push_back(IndexPath::forItem(i, s));
    }
  // Items that left the screen give their cells back first, so the new ones can reuse them.
  cells_.dropAllBut(wanted, [this](CollectionViewCell* c) { recycle(c); });
  for (const IndexPath& ip : wanted) {
    CollectionViewCell* cell = cells_.at(ip);
    if (!cell) {
      // Asked just for items without a cell; one that stays on screen keeps its widget and is only
      // placed again.
      cell = ds->collectionViewCellForItemAtIndexPath(this, ip);
      if (!cell) continue;
      cell->collection_ = this;
      cell->setParent(content_);
      // The selection lives in selected_, because a reused cell may carry the state of another
      // item.
      cell->setSelected(std::find(selected_.begin(), selected_.end(), ip) != selected_.end());
      cells_.visible[ip] = cell;
    }
    cell->setGeometry(pixelFrame(frames_[ip.section][ip.item()]));
    cell->show();
  }
}

void CollectionView::resizeEvent(QResizeEvent* e) {
  QScrollArea::resizeEvent(e);
  // Every change of size lays the items out again, the height alone included: a grid's items
  // are sized from the window of the moment.
  if (content_->width() != viewport()->width() || e->size() != e->oldSize()) computeLayout();
  layoutVisible();
}

void CollectionView::scrollContentsBy(int dx, int dy) {
  QScrollArea::scrollContentsBy(dx, dy);
  layoutVisible();
}

CollectionViewCell* CollectionView::cellForItemAtIndexPath(IndexPath ip) const { return cells_.at(ip); }

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell* cell) const {
  return cells_.indexPathOf(cell);
}

std::vector<CollectionViewCell*> CollectionView::visibleCells() const { return cells_.cells(); }

std::vector<IndexPath> CollectionView::indexPathsForSelectedItems() const { return selected_; }

// Single selection: the new path replaces the earlier ones. Items off the screen have no cell to
// update and get their state in layoutVisibleOnce(). The delegate is not asked or told here;
// cellTapped() does that.
void CollectionView::selectItemAtIndexPath(IndexPath ip) {
  for (auto& s : selected_)
    if (auto* c = cellForItemAtIndexPath(s)) c->setSelected(false);
  selected_ = {ip};
  if (auto* c = cellForItemAtIndexPath(ip)) c->setSelected(true);
}

void CollectionView::deselectItemAtIndexPath(IndexPath ip) {
  selected_.erase(std::remove(selected_.begin(), selected_.end(), ip), selected_.end());
  if (auto* c = cellForItemAtIndexPath(ip)) c->setSelected(false);
}

void CollectionView::scrollToItemAtIndexPath(IndexPath ip) {
  QRect f = frameForItemAtIndexPath(ip);
  if (f.isNull()) return;
  // The centre with a margin of half the height brings the item's full height into view.
  ensureVisible(f.center().x(), f.center().y(), 0, f.height() / 2);
}

void CollectionView::beginDrag(QPoint globalPos) {
  drag_.begin(globalPos, verticalScrollBar()->value());
  dragging_ = true;
  headerPull_ = 0;
}

void CollectionView::dragTo(QPoint globalPos) {
  if (!dragging_) return;
  QScrollBar* bar = verticalScrollBar();
  const int desired = drag_.scrollAt(globalPos);
  auto* header = refreshHeader_.data();
  headerPull_ = 0;
  if (desired < 0 && header && !header->isRefreshing()) {
    // Past the top: the content follows at half the finger's pace and the header shows.
    headerPull_ = -desired * 0.5;
    bar->setValue(0);
    // After the bar is set, because QScrollArea moves its widget itself when the bar's value
    // changes.
    content_->move(0, int(headerPull_));
    header->setParent(viewport());
    header->setGeometry(0, int(headerPull_) - RefreshControl::kHeight, viewport()->width(), RefreshControl::kHeight);
    header->show();
    header->pulled(headerPull_);
  } else {
    bar->setValue(std::clamp(desired, 0, bar->maximum()));
    // Needed when the finger comes back from a pull: the bar may already stand at 0, and an
    // unchanged value would not move the content back.
    content_->move(0, -bar->value());
    if (header && !header->isRefreshing()) {
      header->hide();
      header->pulled(0);
    }
  }
}

void CollectionView::endDrag() {
  if (!dragging_) return;
  dragging_ = false;
  const bool pulled = headerPull_ > 0;
  headerPull_ = 0;
  // Takes back the offset of a pull before the header learns of the release.
  content_->move(0, -verticalScrollBar()->value());
  if (pulled && refreshHeader_) {
    refreshHeader_->released();
    if (!refreshHeader_->isRefreshing()) refreshHeader_->hide();
  }
}

// The header is made once; a later call replaces its action and returns the same control.
RefreshControl* CollectionView::addHeaderRefresh(std::function<void()> action) {
  if (!refreshHeader_) {
    QPointer<CollectionView> self(this);
    refreshHeader_ = new RefreshControl(RefreshControl::Header, [self](RefreshControl* control) {
      if (!self) return;
      if (!control->isRefreshing()) control->hide();
      // Lays out again after the header's state is known: computeLayout() reserves its height
      // above the first line while it refreshes and gives the room back afterwards.
      self->reloadData();
      if (control->isRefreshing()) self->verticalScrollBar()->setValue(0);
    });
    refreshHeader_->setParent(viewport());
  }
  refreshHeader_->setAction(std::move(action));
  return refreshHeader_;
}

bool CollectionView::eventFilter(QObject* watched, QEvent* event) {
  // Drags that start between the cells move the grid too.
  if (watched == content_) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* e = static_cast<QMouseEvent*>(event);
      contentPressed_ = e->button() == Qt::LeftButton;
      // Global coordinates, since content_ itself moves during the drag and local ones would shift
      // with it.
      contentPress_ = e->globalPosition().toPoint();
    } else if (event->type() == QEvent::MouseMove && contentPressed_) {
      auto* e = static_cast<QMouseEvent*>(event);
      const QPoint at = e->globalPosition().toPoint();
      if (!dragging_ && std::abs(at.y() - contentPress_.y()) > 10) beginDrag(contentPress_);
      // Does nothing until beginDrag() has run, so moves within the threshold are ignored.
      dragTo(at);
    } else if (event->type() == QEvent::MouseButtonRelease && contentPressed_) {
      contentPressed_ = false;
      endDrag();
    }
  }
  return QScrollArea::eventFilter(watched, event);
}

void CollectionView::cellTapped(CollectionViewCell* cell) {
  auto ip = indexPathForCell(cell);
  // A cell that is no longer on show has no index path, and its tap is ignored.
  if (!ip || !allowsSelection_) return;
  auto* dl = delegate_.get();
  if (dl && !dl->collectionViewShouldSelectItemAtIndexPath(this, *ip)) return;
  selectItemAtIndexPath(*ip);
  if (dl) dl->collectionViewDidSelectItemAtIndexPath(this, *ip);
}

}  // namespace lintel::platform
