// A strip of equally wide items that toggle one by one and edit a bit mask: item n stands
// for bit n. Its use is the repeat-day mask of timers and scene tasks (seven items, "yi" to
// "qi"; 0x7F every day). Any number of items may be on, none included.
//
// A touch on an item flips it at once (touch-down), recolours the dividers between items of
// like state, sets or clears the item's bit in the mask and tells the strip's delegate the
// whole new mask. setTheMode() shows a stored mask without telling anyone; bits above the
// last item stay in the mask and come with the next touch. The strip owns its items. A strip
// needs two titles at least: fewer throw std::invalid_argument ("items count error: items
// count at least 2"). The items share the strip's white back view, which keeps a margin of 15
// points at each side where the items have the room for their titles at full size; in a
// narrower strip the margins give that room to the items. The titles are drawn at one size, the
// largest at which each keeps kTitleInset from its dividers, down to the kit's least; where an
// equal share holds a title not even at that size, each item takes its title's room and an equal
// part of what is left (equal items where nothing else would do, the titles then nearer their
// dividers, whole).
#pragma once

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "platform/ui/controls.h"

class LYOneItemView;

class LYItemDelegate {
 public:
  virtual ~LYItemDelegate() = default;
  virtual void itemViewStateChanged(LYOneItemView* item, std::int64_t atIndex, bool isSelected) = 0;
};

class LYSegmentControlDelegate {
 public:
  virtual ~LYSegmentControlDelegate() = default;
  virtual void LYSegmentControlModeChanged(std::uint64_t mode) { (void)mode; }
};

class LYOneItemView : public QWidget {
  Q_OBJECT
 public:
  static const QColor kNormalColor;
  static const QColor kSelectedColor;

  LYOneItemView(const QRect& frame, std::int64_t index, const QString& title, bool isSelected,
                QWidget* parent = nullptr);
  void resetTheColors();
  void resetTheNormalColor(const QColor& normal, const QColor& selected);

  lintel::platform::Label* titleLabel() const { return titleLabel_; }
  QColor normalColor() const { return normalColor_; }
  QColor selectedColor() const { return selectedColor_; }
  QColor backgroundColor() const { return background_; }
  std::int64_t index() const { return index_; }
  bool isSelected() const { return isSelected_; }
  void setIsSelected(bool on) { isSelected_ = on; }
  void setDelegate(LYItemDelegate* d) { delegate_ = d; }
  // Lays the title out in the item as it is now: LYSegmentView::kTitleInset from the dividers on
  // either side, less only where the title does not fit even at the least size.
  void placeTitle();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  lintel::platform::Label* titleLabel_ = nullptr;
  QColor normalColor_ = kNormalColor, selectedColor_ = kSelectedColor, background_;
  std::int64_t index_ = 0;
  bool isSelected_ = false;
  LYItemDelegate* delegate_ = nullptr;
};

class LYSegmentView : public QWidget, public LYItemDelegate {
  Q_OBJECT
 public:
  LYSegmentView(const QRect& frame, const QStringList& titles, bool roundRect, QWidget* parent = nullptr);

  void resetSelfFrame(const QRect& frame);
  void setTheMode(std::uint64_t mode);
  std::uint64_t getTheMode() const { return workMode_; }
  void resetNormalColor(const QColor& normal, const QColor& selected);
  void itemViewStateChanged(LYOneItemView* item, std::int64_t atIndex, bool isSelected) override;
  void setDelegate(LYSegmentControlDelegate* d) { delegate_.set(d); }

  const std::vector<LYOneItemView*>& itemViewArray() const { return itemViewArray_; }
  const std::vector<lintel::platform::View*>& linesArray() const { return linesArray_; }
  // The back view's margin at each side: 15 points, less where the items need the room for
  // their titles at full size.
  int sideInset() const;
  // A title keeps this many points from the dividers (and the strip's ends) on either side.
  static constexpr int kTitleInset = 4;
  // The width of a strip whose items show `titles` whole at their full size, each kTitleInset
  // from its dividers, with the least margins at its ends.
  static int widthForTitles(const QStringList& titles);
  lintel::platform::View* backView() const { return backView_; }
  QColor boardColor() const { return boardColor_; }
  // The colour divider i shows.
  QColor lineColor(std::size_t i) const;

 private:
  void layoutItems();
  // The items' left edges in a back view `width` wide, and its width after them.
  std::vector<int> itemEdges(int width) const;
  void resetTheLinesColor();

  QStringList titlesArray_;
  std::vector<LYOneItemView*> itemViewArray_;
  std::vector<lintel::platform::View*> linesArray_;
  std::vector<QColor> lineColors_;
  lintel::platform::View* backView_ = nullptr;
  lintel::platform::View* outline_ = nullptr;  // the back view's border, over the items
  QColor boardColor_ = LYOneItemView::kSelectedColor;
  bool roundRect_ = false;
  std::uint64_t workMode_ = 0;
  lintel::platform::WeakDelegate<LYSegmentControlDelegate> delegate_;
};
