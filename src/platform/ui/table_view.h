// Table views: a vertical list of sections, each with an optional header, rows and an
// optional footer, in the plain style (white, grey title bars) or the grouped style (white
// rows on a grey ground, grey titles).
//
// - The data source gives the sections, the rows and a cell per visible row; cells that
//   scroll out of sight go to a reuse pool by reuse identifier, from which
//   dequeueReusableCellWithIdentifier() takes them (after prepareForReuse()). Cells without
//   an identifier are kept until the table goes.
// - The delegate gives heights (a negative answer means the table's default), header and
//   footer views, and hears of selection. Heights: rowHeight() (44) for rows; for headers
//   and footers sectionHeaderHeight()/sectionFooterHeight() when the section has a title or
//   a view, else 0 in the plain style and 10 in the grouped one.
// - Selection: a tap selects the row (the cell shows it) and tells the delegate;
//   deselectRowAtIndexPath() clears it.
// - Swipe-to-delete: when the data source commitsEditingStyle() and allows the row, a swipe
//   to the left shows a red delete button ("deleteButton") on the row; its tap sends
//   tableViewCommitEditingStyle(Delete). A tap elsewhere hides it. A drag that begins on one
//   of the row's own controls (a covering button, a switch) is handed to the row once it
//   turns into a swipe (or a vertical scroll): the control's touch is cancelled and its
//   release is no tap. Sliders and text fields keep their drags.
// - A vertical drag with the mouse scrolls the table like a finger; with a refresh header or
//   footer (refresh_control.h), pulling past the top or the end refreshes.
// - insert/delete/reload of rows and sections reload the whole table (no row animation).
#pragma once

#include <QColor>
#include <QPointer>
#include <QScrollArea>
#include <map>
#include <optional>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/scroll_list.h"
#include "platform/ui/ui_types.h"

namespace lintel::platform {

class TableView;

class TableViewCell : public QWidget {
  Q_OBJECT
 public:
  enum CellStyle { StyleDefault, StyleValue1, StyleValue2, StyleSubtitle };
  enum AccessoryType { AccessoryNone, AccessoryDisclosureIndicator, AccessoryCheckmark };
  enum SelectionStyle { SelectionNone, SelectionDefault };

  explicit TableViewCell(CellStyle style = StyleDefault, const QString& reuseIdentifier = QString());
  QString reuseIdentifier() const { return reuseIdentifier_; }
  CellStyle cellStyle() const { return style_; }

  // Add a cell's own views to contentView(); it shrinks when an accessory shows.
  QWidget* contentView() const { return content_; }
  Label* textLabel() const { return text_; }
  Label* detailTextLabel() const { return detail_; }
  ImageView* imageView() const { return image_; }
  void setAccessoryType(AccessoryType t);
  AccessoryType accessoryType() const { return accessory_; }
  // A widget shown at the right in place of the accessory type (kept by the cell).
  void setAccessoryView(QWidget* v);
  QWidget* accessoryView() const { return accessoryView_; }
  void setSelectionStyle(SelectionStyle s) { selectionStyle_ = s; }
  SelectionStyle selectionStyle() const { return selectionStyle_; }
  void setBackgroundColor(QColor c) {
    background_ = c;
    update();
  }

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated);
  virtual void prepareForReuse();
  // Places the labels, the picture and the accessory; override to place a cell's own views.
  virtual void layoutSubviews();

  bool isShowingDeleteButton() const { return deleteButton_ != nullptr; }
  TableView* tableView() const { return table_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TableView;
  void watchDescendants(QWidget* w);
  void showDeleteButton(const QString& title);
  void hideDeleteButton(bool animated);
  int accessoryWidth() const;

  CellStyle style_;
  QString reuseIdentifier_;
  QWidget* content_ = nullptr;
  Label* text_ = nullptr;
  Label* detail_ = nullptr;
  ImageView* image_ = nullptr;
  AccessoryType accessory_ = AccessoryNone;
  QPointer<QWidget> accessoryView_;
  SelectionStyle selectionStyle_ = SelectionDefault;
  QColor background_ = Qt::white;
  bool selected_ = false, highlighted_ = false;
  bool separator_ = true;
  int separatorInset_ = 15;
  QPointer<TableView> table_;
  QPointer<Button> deleteButton_;
  QPoint pressPos_;
  bool tracking_ = false, swiped_ = false, dragging_ = false;
  // A touch on one of the cell's controls, and whether the row has taken it over.
  bool childTouch_ = false, childTaken_ = false;
  QPoint childPressGlobal_;
  quint64 childPressTime_ = 0;
};

enum class TableViewStyle { Plain, Grouped };
enum class EditingStyle { None, Delete, Insert };
enum class ScrollPosition { None, Top, Middle, Bottom };

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int numberOfSectionsInTableView(TableView* tv) {
    (void)tv;
    return 1;
  }
  virtual int tableViewNumberOfRowsInSection(TableView* tv, int section) = 0;
  virtual TableViewCell* tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) = 0;
  virtual QString tableViewTitleForHeaderInSection(TableView* tv, int section) {
    (void)tv;
    (void)section;
    return {};
  }
  virtual QString tableViewTitleForFooterInSection(TableView* tv, int section) {
    (void)tv;
    (void)section;
    return {};
  }
  // Swipe-to-delete is offered only by a data source that commits edits.
  virtual bool commitsEditingStyle() const { return false; }
  virtual bool tableViewCanEditRowAtIndexPath(TableView* tv, IndexPath ip) {
    (void)tv;
    (void)ip;
    return true;
  }
  virtual void tableViewCommitEditingStyle(TableView* tv, EditingStyle style, IndexPath ip) {
    (void)tv;
    (void)style;
    (void)ip;
  }
};

class TableViewDelegate {
 public:
  virtual ~TableViewDelegate() = default;
  // Negative: the table's default height.
  virtual double tableViewHeightForRowAtIndexPath(TableView* tv, IndexPath ip) {
    (void)tv;
    (void)ip;
    return -1;
  }
  virtual double tableViewHeightForHeaderInSection(TableView* tv, int section) {
    (void)tv;
    (void)section;
    return -1;
  }
  virtual double tableViewHeightForFooterInSection(TableView* tv, int section) {
    (void)tv;
    (void)section;
    return -1;
  }
  // A view the table places (and keeps while it shows the section).
  virtual QWidget* tableViewViewForHeaderInSection(TableView* tv, int section) {
    (void)tv;
    (void)section;
    return nullptr;
  }
  virtual QWidget* tableViewViewForFooterInSection(TableView* tv, int section) {
    (void)tv;
    (void)section;
    return nullptr;
  }
  virtual void tableViewWillDisplayCell(TableView* tv, TableViewCell* cell, IndexPath ip) {
    (void)tv;
    (void)cell;
    (void)ip;
  }
  virtual void tableViewDidSelectRowAtIndexPath(TableView* tv, IndexPath ip) {
    (void)tv;
    (void)ip;
  }
  virtual void tableViewDidDeselectRowAtIndexPath(TableView* tv, IndexPath ip) {
    (void)tv;
    (void)ip;
  }
  // Empty: the kit's "delete" text.
  virtual QString tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(TableView* tv, IndexPath ip) {
    (void)tv;
    (void)ip;
    return {};
  }
  virtual void scrollViewDidScroll(TableView* tv) { (void)tv; }
};

class TableView : public QScrollArea {
  Q_OBJECT
 public:
  explicit TableView(TableViewStyle style = TableViewStyle::Plain, QWidget* parent = nullptr);
  ~TableView() override;
  TableViewStyle style() const { return style_; }

  void setDataSource(TableViewDataSource* d) { dataSource_.set(d); }
  void setDelegate(TableViewDelegate* d) { delegate_.set(d); }
  TableViewDataSource* dataSource() const { return dataSource_.get(); }
  TableViewDelegate* delegate() const { return delegate_.get(); }

  void reloadData();
  void beginUpdates() {}
  void endUpdates() { reloadData(); }
  void insertRowsAtIndexPaths(const std::vector<IndexPath>&) { reloadData(); }
  void deleteRowsAtIndexPaths(const std::vector<IndexPath>&) { reloadData(); }
  void reloadRowsAtIndexPaths(const std::vector<IndexPath>&) { reloadData(); }
  void insertSections(const std::vector<int>&) { reloadData(); }
  void deleteSections(const std::vector<int>&) { reloadData(); }
  void reloadSections(const std::vector<int>&) { reloadData(); }

  TableViewCell* dequeueReusableCellWithIdentifier(const QString& identifier);

  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double h);
  double sectionHeaderHeight() const { return headerHeight_; }
  void setSectionHeaderHeight(double h);
  double sectionFooterHeight() const { return footerHeight_; }
  void setSectionFooterHeight(double h);
  void setSeparatorStyleNone(bool none);
  void setSeparatorColor(QColor c) {
    separatorColor_ = c;
    viewport()->update();
  }
  QColor separatorColor() const { return separatorColor_; }
  void setBackgroundColor(QColor c);
  void setAllowsSelection(bool on) { allowsSelection_ = on; }
  bool allowsSelection() const { return allowsSelection_; }
  // Views above the first and below the last section (kept by the table), at their height; a
  // view whose size was never set has none (it only ends the list).
  void setTableHeaderView(QWidget* v);
  QWidget* tableHeaderView() const { return headerView_; }
  void setTableFooterView(QWidget* v);
  QWidget* tableFooterView() const { return footerView_; }

  int numberOfSections() const { return int(sections_.size()); }
  int numberOfRowsInSection(int section) const;
  QRect rectForRowAtIndexPath(IndexPath ip) const;
  QRect rectForHeaderInSection(int section) const;
  QRect rectForFooterInSection(int section) const;
  QWidget* headerViewForSection(int section) const;
  QWidget* footerViewForSection(int section) const;
  TableViewCell* cellForRowAtIndexPath(IndexPath ip) const;
  std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
  std::vector<TableViewCell*> visibleCells() const;
  std::vector<IndexPath> indexPathsForVisibleRows() const;

  std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
  void selectRowAtIndexPath(IndexPath ip, bool animated, ScrollPosition position = ScrollPosition::None);
  void deselectRowAtIndexPath(IndexPath ip, bool animated);

  QPoint contentOffset() const;
  void setContentOffset(QPoint offset, bool animated = false);
  QSize contentSize() const;
  void scrollToRowAtIndexPath(IndexPath ip, ScrollPosition position, bool animated);

  // The row whose delete button shows, if any.
  std::optional<IndexPath> indexPathShowingDeleteButton() const;
  void hideDeleteButton();

  // Offered to cells: a tap and a swipe on a row.
  void cellTapped(TableViewCell* cell);
  void cellSwiped(TableViewCell* cell);
  // The data source lets this row be swiped to delete.
  bool canSwipe(TableViewCell* cell);

  // Pull-to-refresh above the first row and below the last (kept by the table).
  RefreshControl* addHeaderRefresh(std::function<void()> action);
  RefreshControl* addFooterRefresh(std::function<void()> action);
  RefreshControl* refreshHeader() const { return refreshHeader_; }
  RefreshControl* refreshFooter() const { return refreshFooter_; }
  void refreshControlChanged(RefreshControl* control);

  // A drag of the content with the mouse (global positions).
  void beginDrag(QPoint globalPos);
  void dragTo(QPoint globalPos);
  void endDrag();

 protected:
  void resizeEvent(QResizeEvent*) override;
  void scrollContentsBy(int dx, int dy) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TableViewCell;
  struct SectionLayout {
    int headerY = 0, headerH = 0;
    std::vector<int> rowY, rowH;
    int footerY = 0, footerH = 0;
    QPointer<QWidget> header, footer;
    bool headerOwned = false, footerOwned = false;
  };
  void computeLayout();
  void layoutVisible();
  void layoutVisibleOnce(TableViewDataSource* ds);
  void recycle(TableViewCell* cell);
  QWidget* makeTitleView(const QString& title, bool header, int section);
  void commitDelete(TableViewCell* cell);

  TableViewStyle style_;
  WeakDelegate<TableViewDataSource> dataSource_;
  WeakDelegate<TableViewDelegate> delegate_;
  QWidget* content_ = nullptr;
  std::vector<SectionLayout> sections_;
  detail::ListCells<TableViewCell> cells_;
  std::optional<IndexPath> selected_;
  QPointer<TableViewCell> swipedCell_;
  QPointer<QWidget> headerView_, footerView_;
  double rowHeight_ = 44, headerHeight_ = 28, footerHeight_ = 28;
  bool separators_ = true;
  QColor separatorColor_ = QColor(0xDE, 0xDE, 0xE2);
  bool allowsSelection_ = true;
  int contentHeight_ = 0;
  bool layingOut_ = false;
  bool relayoutAsked_ = false;
  QPointer<RefreshControl> refreshHeader_, refreshFooter_;
  bool dragging_ = false;
  detail::DragAnchor drag_;
  double headerPull_ = 0, footerPull_ = 0;
  bool contentPressed_ = false;
  QPoint contentPressPos_;
};

}  // namespace lintel::platform
