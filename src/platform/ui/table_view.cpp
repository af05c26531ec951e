#include "platform/ui/table_view.h"
#include "platform/ui/controls.h"
#include "platform/ui/text_style.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QChildEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <cmath>

#include "platform/strings.h"
#include "platform/ui/animation.h"

namespace lintel::platform {
namespace {

const QColor kGroupedBackground(0xEF, 0xEF, 0xF4);
// A selected or touched row: a pale blue under which its texts read as on a white row (the
// secondary grey at 4.7:1, where a mid grey left it at 3.7:1).
const QColor kHighlight(0xEB, 0xF3, 0xFF);
const QColor kDetailGrey = kSecondaryTextColor;

// Controls that follow a horizontal finger themselves keep their drags from the row.
bool keepsItsDrags(QObject* o) {
  return qobject_cast<Slider*>(o) || qobject_cast<QAbstractSlider*>(o) || qobject_cast<QLineEdit*>(o) ||
         qobject_cast<QAbstractScrollArea*>(o);
}

// A plain label or picture in a row takes no touches, like the cell's own: a tap on a row's
// text reaches the row's covering button beneath it, or the row.
void passTouchesThrough(QObject* o) {
  if (o->metaObject() == &Label::staticMetaObject || o->metaObject() == &ImageView::staticMetaObject)
    static_cast<QWidget*>(o)->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The control's own touch ends as a cancel: no tap on its release.
void cancelControlTouch(QObject* o) {
  if (auto* b = qobject_cast<Button*>(o)) {
    b->cancelTrackingWithEvent();
    b->setDown(false);
  } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
    b->setDown(false);
  }
}

}  // namespace

// ---- TableViewCell

TableViewCell::TableViewCell(CellStyle style, const QString& reuseIdentifier)
    : style_(style), reuseIdentifier_(reuseIdentifier) {
  setObjectName("tableViewCell");
  content_ = new QWidget(this);
  content_->setObjectName("contentView");
  image_ = new ImageView(content_);
  image_->setObjectName("imageView");
  image_->setContentMode(ImageView::ScaleAspectFit);
  image_->setAttribute(Qt::WA_TransparentForMouseEvents);
  text_ = new Label(content_);
  text_->setObjectName("textLabel");
  text_->setFontSize(style == StyleSubtitle ? 16 : 17);
  text_->setAttribute(Qt::WA_TransparentForMouseEvents);
  detail_ = new Label(content_);
  detail_->setObjectName("detailTextLabel");
  detail_->setFontSize(style == StyleSubtitle ? 12 : 16);
  detail_->setTextColor(kDetailGrey);
  detail_->setAttribute(Qt::WA_TransparentForMouseEvents);
  if (style == StyleValue1) detail_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (style == StyleValue2) {
    text_->setFontSize(13);
    text_->setTextColor(kTintTextColor);
    text_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    detail_->setFontSize(15);
    detail_->setTextColor(Qt::black);
  }
  resize(320, 44);
  watchDescendants(this);
}

void TableViewCell::watchDescendants(QWidget* w) {
  w->installEventFilter(this);
  if (w != this) passTouchesThrough(w);
  for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) watchDescendants(child);
}

bool TableViewCell::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ChildAdded) {
    if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) watchDescendants(child);
    return false;
  }
  if (event->type() == QEvent::ChildPolished) {  // now of its full type
    if (QObject* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
      passTouchesThrough(child);
    return false;
  }
  if (watched == this || !watched->isWidgetType()) return false;
  // A touch that begins on one of the row's controls (a covering button, a switch, an icon
  // view): the control has it, but a drag that turns into a swipe or a scroll is the row's.
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) break;
      // The same press passed on from a child that did not take it: seen already.
      if (childTouch_ && e->timestamp() == childPressTime_ && e->globalPosition().toPoint() == childPressGlobal_)
        break;
      childTouch_ = !keepsItsDrags(watched);
      childTaken_ = false;
      childPressGlobal_ = e->globalPosition().toPoint();
      childPressTime_ = e->timestamp();
      break;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (!childTouch_ || !(e->buttons() & Qt::LeftButton)) break;
      const QPoint g = e->globalPosition().toPoint();
      if (childTaken_) {
        if (dragging_ && table_) table_->dragTo(g);
        return true;
      }
      const QPoint d = g - childPressGlobal_;
      const bool vertical = std::abs(d.y()) > 10 && std::abs(d.y()) > std::abs(d.x());
      const bool horizontal = std::abs(d.x()) > 20 && std::abs(d.x()) > std::abs(d.y()) && table_ &&
                              (table_->canSwipe(this) || table_->indexPathShowingDeleteButton());
      if (!vertical && !horizontal) break;
      childTaken_ = true;
      cancelControlTouch(watched);
      setHighlighted(false, false);
      if (vertical) {
        dragging_ = true;
        if (table_) {
          table_->beginDrag(childPressGlobal_);
          table_->dragTo(g);
        }
      } else if (d.x() < 0) {
        table_->cellSwiped(this);
      } else {
        table_->hideDeleteButton();
      }
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (!childTouch_ || e->button() != Qt::LeftButton) break;
      childTouch_ = false;
      if (!childTaken_) break;
      childTaken_ = false;
      if (dragging_) {
        dragging_ = false;
        if (table_) table_->endDrag();
      }
      return true;  // the control's touch was cancelled: its release is no tap
    }
    default:
      break;
  }
  return false;
}

void TableViewCell::setAccessoryType(AccessoryType t) {
  accessory_ = t;
  layoutSubviews();
  update();
}

void TableViewCell::setAccessoryView(QWidget* v) {
  if (accessoryView_ && accessoryView_ != v) accessoryView_->deleteLater();
  accessoryView_ = v;
  if (v) {
    v->setParent(this);
    if (v->size().isEmpty()) v->resize(v->sizeHint());
    v->show();
  }
  layoutSubviews();
}

int TableViewCell::accessoryWidth() const {
  if (accessoryView_) return accessoryView_->width() + 15 + 8;
  return accessory_ == AccessoryNone ? 0 : 33;
}

void TableViewCell::setSelected(bool selected, bool animated) {
  (void)animated;
  selected_ = selected;
  update();
}

void TableViewCell::setHighlighted(bool highlighted, bool animated) {
  (void)animated;
  highlighted_ = highlighted;
  update();
}

void TableViewCell::prepareForReuse() {
  setSelected(false, false);
  setHighlighted(false, false);
  hideDeleteButton(false);
}

void TableViewCell::layoutSubviews() {
  int offset = content_->x();
  content_->setGeometry(offset, 0, width() - accessoryWidth(), height());
  if (accessoryView_) setCenter(accessoryView_, QPointF(width() - 15 - accessoryView_->width() / 2.0, height() / 2.0));
  int x = 15;
  int cw = content_->width();
  if (!image_->image().isNull()) {
    QSizeF s = image_->image().deviceIndependentSize();
    double h = std::min<double>(s.height(), height() - 8);
    double w = s.width() * (s.height() > 0 ? h / s.height() : 1);
    image_->setGeometry(x, int((height() - h) / 2), int(w), int(h));
    image_->show();
    x += int(w) + 15;
  } else {
    image_->hide();
  }
  int right = cw - 15;
  bool hasDetail = !detail_->text().isEmpty();
  detail_->setVisible(hasDetail);
  switch (style_) {
    case StyleDefault:
      text_->setGeometry(x, 0, right - x, height());
      detail_->hide();
      break;
    case StyleValue1: {
      // Both at their own widths where they fit. Where they do not, a title that the screen
      // lets shrink (a name: adjustsFontSizeToFitWidth) gives way to a detail that may not, down
      // to a third of the row, so that a column of the system's words keeps one size from row
      // to row; otherwise each keeps at least half of the row and shrinks within it.
      const int room = right - x;
      const int titleNeeds = text_->text().isEmpty() ? 0 : text_->sizeHint().width() + 8;
      const bool titleGives = text_->adjustsFontSizeToFitWidth() && !detail_->adjustsFontSizeToFitWidth();
      const int titleKeeps = std::min(titleNeeds, titleGives ? room / 3 : room / 2);
      int dw = hasDetail ? std::min(detail_->sizeHint().width(), room - titleKeeps) : 0;
      detail_->setGeometry(right - dw, 0, dw, height());
      // The gap to the detail only where a detail shows: a title alone takes the row to its margin.
      text_->setGeometry(x, 0, right - x - (dw > 0 ? dw + 8 : 0), height());
      break;
    }
    case StyleValue2: {
      int tw = 76;
      text_->setGeometry(x, 0, tw, height());
      detail_->setGeometry(x + tw + 6, 0, right - x - tw - 6, height());
      break;
    }
    case StyleSubtitle: {
      if (hasDetail) {
        text_->setGeometry(x, height() / 2 - 21, right - x, 22);
        detail_->setGeometry(x, height() / 2 + 1, right - x, 18);
      } else {
        text_->setGeometry(x, 0, right - x, height());
      }
      break;
    }
  }
}

void TableViewCell::resizeEvent(QResizeEvent*) {
  layoutSubviews();
  // A row slid aside keeps its delete button at its right edge at any width.
  if (deleteButton_)
    deleteButton_->setGeometry(width() - deleteButton_->width(), 0, deleteButton_->width(), height());
}

void TableViewCell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  bool lit = (selected_ || highlighted_) && selectionStyle_ != SelectionNone;
  p.fillRect(rect(), lit ? kHighlight : background_);
  if (!accessoryView_ && accessory_ != AccessoryNone) {
    double cx = width() - 15 - 4, cy = height() / 2.0;
    if (accessory_ == AccessoryDisclosureIndicator) {
      p.setPen(QPen(QColor(0xC7, 0xC7, 0xCC), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      QPainterPath path;
      path.moveTo(cx - 3, cy - 6.5);
      path.lineTo(cx + 3, cy);
      path.lineTo(cx - 3, cy + 6.5);
      p.drawPath(path);
    } else {
      p.setPen(QPen(QColor(0x00, 0x7A, 0xFF), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      QPainterPath path;
      path.moveTo(cx - 7, cy);
      path.lineTo(cx - 2, cy + 5);
      path.lineTo(cx + 5, cy - 6);
      p.drawPath(path);
    }
  }
  if (separator_ && table_) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(separatorInset_, height() - 1, width() - separatorInset_, 1), table_->separatorColor());
  }
}

void TableViewCell::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  childTouch_ = false;  // no control took it: the row follows the touch itself
  pressPos_ = e->position().toPoint();
  tracking_ = true;
  swiped_ = false;
  if (!deleteButton_ && table_ && table_->allowsSelection()) setHighlighted(true, false);
  e->accept();
}

void TableViewCell::mouseMoveEvent(QMouseEvent* e) {
  if (!tracking_) return;
  QPoint d = e->position().toPoint() - pressPos_;
  if (dragging_) {
    if (table_) table_->dragTo(e->globalPosition().toPoint());
    return;
  }
  if (!swiped_ && std::abs(d.y()) > 10 && std::abs(d.y()) > std::abs(d.x())) {
    // A vertical drag moves the table, not the row.
    dragging_ = true;
    setHighlighted(false, false);
    if (table_) {
      table_->beginDrag(mapToGlobal(pressPos_));
      table_->dragTo(e->globalPosition().toPoint());
    }
    return;
  }
  if (!swiped_ && std::abs(d.x()) > 20 && std::abs(d.x()) > std::abs(d.y())) {
    swiped_ = true;
    setHighlighted(false, false);
    if (table_) {
      if (d.x() < 0)
        table_->cellSwiped(this);
      else
        table_->hideDeleteButton();
    }
  }
}

void TableViewCell::mouseReleaseEvent(QMouseEvent* e) {
  childTouch_ = false;
  if (!tracking_) return;
  tracking_ = false;
  setHighlighted(false, false);
  if (dragging_) {
    dragging_ = false;
    if (table_) table_->endDrag();
    return;
  }
  if (!swiped_ && rect().contains(e->position().toPoint()) && table_) table_->cellTapped(this);
}

void TableViewCell::showDeleteButton(const QString& title) {
  if (deleteButton_) return;
  auto* b = new Button(this);
  b->setObjectName("deleteButton");
  b->setTitle(title);
  b->setTitleColor(Qt::white);
  b->setBackgroundColor(kDestructiveColor);
  b->setFontSize(16);
  int w = std::max(74, b->sizeHint().width() + 24);
  b->setGeometry(width(), 0, w, height());
  b->show();
  b->raise();
  deleteButton_ = b;
  connect(b, &Button::clicked, this, [this] {
    if (table_) table_->commitDelete(this);
  });
  animate(0.2, {animateGeometry(b, QRect(width() - w, 0, w, height())),
                animateGeometry(content_, QRect(-w, 0, content_->width(), height()))});
}

void TableViewCell::hideDeleteButton(bool animated) {
  if (!deleteButton_) {
    content_->move(0, 0);
    return;
  }
  QPointer<Button> b = deleteButton_;
  deleteButton_ = nullptr;
  auto done = [b] {
    if (b) {
      b->hide();
      b->deleteLater();
    }
  };
  animate(animated ? 0.2 : 0.0,
          {animateGeometry(b, QRect(width(), 0, b->width(), height())),
           animateGeometry(content_, QRect(0, 0, content_->width(), height()))},
          done);
}

// ---- TableView

TableView::TableView(TableViewStyle style, QWidget* parent) : QScrollArea(parent), style_(style) {
  setObjectName("tableView");
  detail::setUpListScrollArea(this);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  content_ = new QWidget;
  content_->setObjectName("tableContent");
  content_->installEventFilter(this);
  setWidget(content_);
  if (style == TableViewStyle::Grouped) {
    headerHeight_ = 38;
    footerHeight_ = 30;
  }
  setBackgroundColor(style == TableViewStyle::Grouped ? kGroupedBackground : QColor(Qt::white));
}

TableView::~TableView() {
  // The pull controls are the table's: parentless until they first show, they would outlive it.
  delete refreshHeader_.data();
  delete refreshFooter_.data();
}

void TableView::setBackgroundColor(QColor c) {
  // Pinned: a style sheet above the table (a screen's own) would put back the default grey.
  setPinnedPaletteColor(this, QPalette::Window, c);
  for (QWidget* w : {viewport(), content_}) {
    w->setAutoFillBackground(true);
    setPinnedPaletteColor(w, QPalette::Window, c);
  }
}

void TableView::setRowHeight(double h) {
  rowHeight_ = h;
  reloadData();
}
void TableView::setSectionHeaderHeight(double h) {
  headerHeight_ = h;
  reloadData();
}
void TableView::setSectionFooterHeight(double h) {
  footerHeight_ = h;
  reloadData();
}
void TableView::setSeparatorStyleNone(bool none) {
  separators_ = !none;
  reloadData();
}

namespace {
// A view handed to the table as its header or footer, taken into the table's content. One whose
// size nobody set (a plain view made only to end the list, hiding the separators of rows that
// are not there) is a view of no height, as a fresh view is on the phone: Qt's own default for
// a parentless widget (640 x 480) would add 480 points below the last row, and a short list
// would scroll off its rows.
void takeAsTableView(QWidget* v, QWidget* content) {
  if (!v) return;
  if (!v->testAttribute(Qt::WA_Resized)) v->resize(0, 0);
  v->setParent(content);
  v->show();
}
}  // namespace

void TableView::setTableHeaderView(QWidget* v) {
  if (headerView_ && headerView_ != v) headerView_->deleteLater();
  headerView_ = v;
  takeAsTableView(v, content_);
  reloadData();
}

void TableView::setTableFooterView(QWidget* v) {
  if (footerView_ && footerView_ != v) footerView_->deleteLater();
  footerView_ = v;
  takeAsTableView(v, content_);
  reloadData();
}

int TableView::numberOfRowsInSection(int section) const {
  return section >= 0 && section < int(sections_.size()) ? int(sections_[section].rowY.size()) : 0;
}

QWidget* TableView::makeTitleView(const QString& title, bool header, int section) {
  auto* holder = new QWidget(content_);
  holder->setObjectName(QString(header ? "sectionHeader%1" : "sectionFooter%1").arg(section));
  auto* l = new Label(title, holder);
  l->setObjectName(header ? "headerTitle" : "footerTitle");
  if (style_ == TableViewStyle::Plain) {
    holder->setAutoFillBackground(true);
    QPalette pal = holder->palette();
    pal.setColor(QPalette::Window, QColor(0xF7, 0xF7, 0xF7));
    holder->setPalette(pal);
    l->setFontSize(14, true);
    l->setTextColor(QColor(0x33, 0x33, 0x33));
  } else {
    l->setFontSize(13);
    l->setTextColor(kGroupedTextColor);
    l->setNumberOfLines(0);
  }
  holder->setProperty("titleLabel", QVariant::fromValue<QObject*>(l));
  return holder;
}

void TableView::computeLayout() {
  // Drop the views of the last layout that the table made itself.
  for (auto& s : sections_) {
    if (s.header && s.headerOwned) {
      s.header->hide();
      s.header->deleteLater();
    }
    if (s.footer && s.footerOwned) {
      s.footer->hide();
      s.footer->deleteLater();
    }
    if (s.header && !s.headerOwned) s.header->hide();
    if (s.footer && !s.footerOwned) s.footer->hide();
  }
  sections_.clear();
  int y = 0;
  if (refreshHeader_ && refreshHeader_->isRefreshing()) {
    refreshHeader_->setParent(content_);
    refreshHeader_->setGeometry(0, 0, viewport()->width(), RefreshControl::kHeight);
    refreshHeader_->show();
    y += RefreshControl::kHeight;
  }
  if (headerView_) {
    headerView_->setGeometry(0, y, viewport()->width(), headerView_->height());
    y += headerView_->height();
  }
  auto* ds = dataSource_.get();
  auto* dl = delegate_.get();
  int nSections = ds ? std::max(0, ds->numberOfSectionsInTableView(this)) : 0;
  bool grouped = style_ == TableViewStyle::Grouped;
  for (int s = 0; s < nSections; ++s) {
    SectionLayout L;
    QString ht = ds->tableViewTitleForHeaderInSection(this, s);
    QString ft = ds->tableViewTitleForFooterInSection(this, s);
    QWidget* hv = dl ? dl->tableViewViewForHeaderInSection(this, s) : nullptr;
    QWidget* fv = dl ? dl->tableViewViewForFooterInSection(this, s) : nullptr;
    double hh = dl ? dl->tableViewHeightForHeaderInSection(this, s) : -1;
    double fh = dl ? dl->tableViewHeightForFooterInSection(this, s) : -1;
    if (hh < 0) hh = (hv || !ht.isEmpty()) ? headerHeight_ : (grouped ? (s == 0 ? 20 : 10) : 0);
    if (fh < 0) fh = (fv || !ft.isEmpty()) ? footerHeight_ : (grouped ? 10 : 0);
    L.headerY = y;
    L.headerH = int(std::lround(hh));
    y += L.headerH;
    if (hv) {
      L.header = hv;
      hv->setParent(content_);
    } else if (!ht.isEmpty() && L.headerH > 0) {
      L.header = makeTitleView(ht, true, s);
      L.headerOwned = true;
    }
    int rows = std::max(0, ds->tableViewNumberOfRowsInSection(this, s));
    for (int r = 0; r < rows; ++r) {
      double h = dl ? dl->tableViewHeightForRowAtIndexPath(this, {s, r}) : -1;
      if (h < 0) h = rowHeight_;
      L.rowY.push_back(y);
      L.rowH.push_back(int(std::lround(h)));
      y += L.rowH.back();
    }
    L.footerY = y;
    L.footerH = int(std::lround(fh));
    y += L.footerH;
    if (fv) {
      L.footer = fv;
      fv->setParent(content_);
    } else if (!ft.isEmpty() && L.footerH > 0) {
      L.footer = makeTitleView(ft, false, s);
      L.footerOwned = true;
    }
    sections_.push_back(std::move(L));
  }
  if (footerView_) {
    footerView_->setGeometry(0, y, viewport()->width(), footerView_->height());
    y += footerView_->height();
  }
  if (refreshFooter_ && refreshFooter_->isRefreshing()) {
    refreshFooter_->setParent(content_);
    refreshFooter_->setGeometry(0, std::max(y, viewport()->height() - RefreshControl::kHeight), viewport()->width(),
                                RefreshControl::kHeight);
    refreshFooter_->show();
    y = refreshFooter_->geometry().bottom() + 1;
  }
  contentHeight_ = y;
  int w = viewport()->width();
  content_->resize(w, std::max(y, viewport()->height()));
  for (auto& L : sections_) {
    auto place = [w](QWidget* v, int y0, int h, bool header) {
      if (!v) return;
      v->setGeometry(0, y0, w, h);
      if (auto* l = qobject_cast<Label*>(v->property("titleLabel").value<QObject*>())) {
        if (header)
          l->setGeometry(15, 0, w - 30, h - (l->parentWidget()->autoFillBackground() ? 0 : 6));
        else
          l->setGeometry(15, 6, w - 30, h - 6);
        l->setAlignment(Qt::AlignLeft | (header && !l->parentWidget()->autoFillBackground() ? Qt::AlignBottom
                                                                                              : header ? Qt::AlignVCenter
                                                                                                       : Qt::AlignTop));
      }
      v->show();
      v->raise();
    };
    place(L.header, L.headerY, L.headerH, true);
    place(L.footer, L.footerY, L.footerH, false);
  }
}

void TableView::recycle(TableViewCell* cell) {
  if (!cell) return;
  // A row's button keeps the focus after a tap. Hidden with it, the cell would pass the focus
  // on to the next control, and the scroll area would bring that one into sight: a tap that
  // reloads the table would move the list, and lay rows out again in the middle of the reload.
  // The cell drops the focus instead.
  detail::dropFocusWithin(cell);
  cell->hide();
  cell->hideDeleteButton(false);
  if (cell == swipedCell_) swipedCell_ = nullptr;
  if (!cell->reuseIdentifier().isEmpty()) cells_.pool[cell->reuseIdentifier()].emplace_back(cell);
}

TableViewCell* TableView::dequeueReusableCellWithIdentifier(const QString& identifier) {
  return cells_.takeFromPool(identifier);
}

void TableView::reloadData() {
  if (layingOut_) return;
  cells_.dropAll([this](TableViewCell* c) { recycle(c); });
  computeLayout();
  if (selected_ && (selected_->section >= numberOfSections() || selected_->row >= numberOfRowsInSection(selected_->section)))
    selected_.reset();
  layoutVisible();
}

void TableView::layoutVisible() {
  auto* ds = dataSource_.get();
  if (!ds) return;
  detail::layOutOneAtATime(layingOut_, relayoutAsked_, [&] { layoutVisibleOnce(ds); });
}

void TableView::layoutVisibleOnce(TableViewDataSource* ds) {
  int top = verticalScrollBar()->value();
  int bottom = top + viewport()->height();
  int w = viewport()->width();
  std::vector<IndexPath> wanted;
  for (int s = 0; s < int(sections_.size()); ++s) {
    auto& L = sections_[s];
    for (int r = 0; r < int(L.rowY.size()); ++r)
      if (L.rowY[r] + L.rowH[r] > top && L.rowY[r] < bottom && L.rowH[r] > 0) wanted.push_back({s, r});
  }
  // Rows that left the screen give their cells back first, so the new rows can reuse them.
  cells_.dropAllBut(wanted, [this](TableViewCell* c) { recycle(c); });
  for (const IndexPath& ip : wanted) {
    auto& L = sections_[ip.section];
    int y = L.rowY[ip.row], h = L.rowH[ip.row];
    TableViewCell* cell = cells_.at(ip);
    const bool filled = !cell;
    if (!cell) {
      cell = ds->tableViewCellForRowAtIndexPath(this, ip);
      if (!cell) continue;
      cell->table_ = this;
      cell->setParent(content_);
      bool lastInSection = ip.row + 1 == int(L.rowY.size());
      cell->separator_ = separators_;
      cell->separatorInset_ = (lastInSection && style_ == TableViewStyle::Grouped) ? 0 : 15;
      cell->setGeometry(0, y, w, h);
      cell->setSelected(selected_ && *selected_ == ip, false);
      cells_.visible[ip] = cell;
      if (auto* dl = delegate_.get()) dl->tableViewWillDisplayCell(this, cell, ip);
    }
    cell->setGeometry(0, y, w, h);
    cell->show();
    // A row filled again (a reused cell, a reload) is laid out for what it holds now at the
    // width of now: a cell of the same size gets no resize, and frames made for its former texts
    // (a short detail beside a long one) would shrink the new ones.
    if (filled) cell->layoutSubviews();
  }
}

void TableView::resizeEvent(QResizeEvent* e) {
  QScrollArea::resizeEvent(e);
  const bool newWidth = content_->width() != viewport()->width();
  // Every change of size lays the list out again, the height alone included: a list made
  // shorter keeps no content of its former height (it would scroll past its last row).
  const bool newSize = e->size() != e->oldSize();
  if (newWidth || newSize || content_->height() < viewport()->height()) {
    for (TableViewCell* c : cells_.cells()) c->resize(viewport()->width(), c->height());
    computeLayout();
  }
  layoutVisible();
  // And its rows: a row may take its frames from the window of the moment (a control at the
  // window's shorter side), and a row whose width stays gets no resize of its own.
  if (!newWidth && newSize)
    for (TableViewCell* c : cells_.cells()) c->layoutSubviews();
}

void TableView::scrollContentsBy(int dx, int dy) {
  QScrollArea::scrollContentsBy(dx, dy);
  layoutVisible();
  if (auto* dl = delegate_.get()) dl->scrollViewDidScroll(this);
}

QRect TableView::rectForRowAtIndexPath(IndexPath ip) const {
  if (ip.section < 0 || ip.section >= numberOfSections() || ip.row < 0 || ip.row >= numberOfRowsInSection(ip.section))
    return {};
  auto& L = sections_[ip.section];
  return QRect(0, L.rowY[ip.row], viewport()->width(), L.rowH[ip.row]);
}
QRect TableView::rectForHeaderInSection(int s) const {
  if (s < 0 || s >= numberOfSections()) return {};
  return QRect(0, sections_[s].headerY, viewport()->width(), sections_[s].headerH);
}
QRect TableView::rectForFooterInSection(int s) const {
  if (s < 0 || s >= numberOfSections()) return {};
  return QRect(0, sections_[s].footerY, viewport()->width(), sections_[s].footerH);
}
QWidget* TableView::headerViewForSection(int s) const {
  return s >= 0 && s < numberOfSections() ? sections_[s].header.data() : nullptr;
}
QWidget* TableView::footerViewForSection(int s) const {
  return s >= 0 && s < numberOfSections() ? sections_[s].footer.data() : nullptr;
}

TableViewCell* TableView::cellForRowAtIndexPath(IndexPath ip) const { return cells_.at(ip); }

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
  return cells_.indexPathOf(cell);
}

std::vector<TableViewCell*> TableView::visibleCells() const { return cells_.cells(); }

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
  std::vector<IndexPath> out;
  for (auto& [ip, c] : cells_.visible)
    if (c) out.push_back(ip);
  return out;
}

void TableView::selectRowAtIndexPath(IndexPath ip, bool animated, ScrollPosition position) {
  if (selected_ && *selected_ != ip)
    if (auto* c = cellForRowAtIndexPath(*selected_)) c->setSelected(false, animated);
  selected_ = ip;
  if (position != ScrollPosition::None) scrollToRowAtIndexPath(ip, position, animated);
  if (auto* c = cellForRowAtIndexPath(ip)) c->setSelected(true, animated);
}

void TableView::deselectRowAtIndexPath(IndexPath ip, bool animated) {
  if (selected_ && *selected_ == ip) selected_.reset();
  if (auto* c = cellForRowAtIndexPath(ip)) c->setSelected(false, animated);
}

QPoint TableView::contentOffset() const { return QPoint(0, verticalScrollBar()->value()); }

void TableView::setContentOffset(QPoint offset, bool animated) {
  QScrollBar* bar = verticalScrollBar();
  int to = std::clamp(offset.y(), 0, bar->maximum());
  if (!animated) {
    bar->setValue(to);
    return;
  }
  QPointer<QScrollBar> b(bar);
  animate(0.3, {animateValue(bar->value(), to, [b](double v) {
            if (b) b->setValue(int(std::lround(v)));
          }, bar)});
}

QSize TableView::contentSize() const { return QSize(viewport()->width(), contentHeight_); }

void TableView::scrollToRowAtIndexPath(IndexPath ip, ScrollPosition position, bool animated) {
  QRect r = rectForRowAtIndexPath(ip);
  if (r.isNull()) return;
  int vh = viewport()->height();
  int y = contentOffset().y();
  switch (position) {
    case ScrollPosition::Top:
      y = r.top();
      break;
    case ScrollPosition::Middle:
      y = r.center().y() - vh / 2;
      break;
    case ScrollPosition::Bottom:
      y = r.bottom() + 1 - vh;
      break;
    case ScrollPosition::None:
      if (r.top() < y) y = r.top();
      else if (r.bottom() + 1 > y + vh) y = r.bottom() + 1 - vh;
      break;
  }
  setContentOffset(QPoint(0, y), animated);
}

std::optional<IndexPath> TableView::indexPathShowingDeleteButton() const {
  if (!swipedCell_ || !swipedCell_->isShowingDeleteButton()) return std::nullopt;
  return indexPathForCell(swipedCell_);
}

void TableView::hideDeleteButton() {
  if (swipedCell_) swipedCell_->hideDeleteButton(true);
  swipedCell_ = nullptr;
}

void TableView::cellTapped(TableViewCell* cell) {
  if (swipedCell_) {
    hideDeleteButton();
    return;
  }
  if (!allowsSelection_) return;
  auto ip = indexPathForCell(cell);
  if (!ip) return;
  selectRowAtIndexPath(*ip, false);
  if (auto* dl = delegate_.get()) dl->tableViewDidSelectRowAtIndexPath(this, *ip);
}

bool TableView::canSwipe(TableViewCell* cell) {
  auto* ds = dataSource_.get();
  auto ip = indexPathForCell(cell);
  return ds && ip && ds->commitsEditingStyle() && ds->tableViewCanEditRowAtIndexPath(this, *ip);
}

void TableView::cellSwiped(TableViewCell* cell) {
  if (!canSwipe(cell)) return;
  auto ip = indexPathForCell(cell);
  if (swipedCell_ && swipedCell_ != cell) hideDeleteButton();
  QString title;
  if (auto* dl = delegate_.get()) title = dl->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(this, *ip);
  if (title.isEmpty()) title = QString::fromStdString(localizedString("delete"));
  swipedCell_ = cell;
  cell->showDeleteButton(title);
}

RefreshControl* TableView::addHeaderRefresh(std::function<void()> action) {
  if (!refreshHeader_) refreshHeader_ = new RefreshControl(RefreshControl::Header, this);
  refreshHeader_->setAction(std::move(action));
  return refreshHeader_;
}

RefreshControl* TableView::addFooterRefresh(std::function<void()> action) {
  if (!refreshFooter_) refreshFooter_ = new RefreshControl(RefreshControl::Footer, this);
  refreshFooter_->setAction(std::move(action));
  return refreshFooter_;
}

void TableView::refreshControlChanged(RefreshControl* control) {
  if (!control->isRefreshing()) control->hide();
  reloadData();
  QScrollBar* bar = verticalScrollBar();
  content_->move(0, -bar->value());
  if (control->isRefreshing()) bar->setValue(control->position() == RefreshControl::Header ? 0 : bar->maximum());
}

void TableView::beginDrag(QPoint globalPos) {
  dragging_ = true;
  drag_.begin(globalPos, verticalScrollBar()->value());
  headerPull_ = footerPull_ = 0;
}

void TableView::dragTo(QPoint globalPos) {
  if (!dragging_) return;
  QScrollBar* bar = verticalScrollBar();
  int desired = drag_.scrollAt(globalPos);
  int w = viewport()->width(), vh = viewport()->height();
  auto* header = refreshHeader_.data();
  auto* footer = refreshFooter_.data();
  headerPull_ = footerPull_ = 0;
  if (desired < 0 && header && !header->isRefreshing()) {
    // Past the top: the content follows at half the finger's pace and the header shows.
    headerPull_ = -desired * 0.5;
    bar->setValue(0);
    content_->move(0, int(headerPull_));
    header->setParent(viewport());
    header->setGeometry(0, int(headerPull_) - RefreshControl::kHeight, w, RefreshControl::kHeight);
    header->show();
    header->pulled(headerPull_);
  } else if (desired > bar->maximum() && footer && !footer->isRefreshing()) {
    footerPull_ = (desired - bar->maximum()) * 0.5;
    bar->setValue(bar->maximum());
    content_->move(0, -bar->maximum() - int(footerPull_));
    footer->setParent(viewport());
    footer->setGeometry(0, vh - int(footerPull_), w, RefreshControl::kHeight);
    footer->show();
    footer->pulled(footerPull_);
  } else {
    bar->setValue(std::clamp(desired, 0, bar->maximum()));
    content_->move(0, -bar->value());
    if (header && !header->isRefreshing()) {
      header->hide();
      header->pulled(0);
    }
    if (footer && !footer->isRefreshing()) {
      footer->hide();
      footer->pulled(0);
    }
  }
  if (auto* dl = delegate_.get()) dl->scrollViewDidScroll(this);
}

void TableView::endDrag() {
  if (!dragging_) return;
  dragging_ = false;
  bool pulledHeader = headerPull_ > 0, pulledFooter = footerPull_ > 0;
  headerPull_ = footerPull_ = 0;
  content_->move(0, -verticalScrollBar()->value());
  if (pulledHeader && refreshHeader_) {
    refreshHeader_->released();
    if (!refreshHeader_->isRefreshing()) refreshHeader_->hide();
  }
  if (pulledFooter && refreshFooter_) {
    refreshFooter_->released();
    if (!refreshFooter_->isRefreshing()) refreshFooter_->hide();
  }
}

bool TableView::eventFilter(QObject* watched, QEvent* event) {
  // Drags that start between rows (headers, footers, empty space) move the table too.
  if (watched == content_) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* e = static_cast<QMouseEvent*>(event);
      contentPressed_ = e->button() == Qt::LeftButton;
      contentPressPos_ = e->globalPosition().toPoint();
      return contentPressed_;
    }
    if (event->type() == QEvent::MouseMove && contentPressed_) {
      auto* e = static_cast<QMouseEvent*>(event);
      QPoint g = e->globalPosition().toPoint();
      if (!dragging_ && std::abs(g.y() - contentPressPos_.y()) > 10) beginDrag(contentPressPos_);
      if (dragging_) dragTo(g);
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && contentPressed_) {
      contentPressed_ = false;
      if (dragging_) endDrag();
      else if (swipedCell_) hideDeleteButton();
      return true;
    }
  }
  return QScrollArea::eventFilter(watched, event);
}

void TableView::commitDelete(TableViewCell* cell) {
  auto ip = indexPathForCell(cell);
  auto* ds = dataSource_.get();
  swipedCell_ = nullptr;
  cell->hideDeleteButton(false);
  if (ip && ds) ds->tableViewCommitEditingStyle(this, EditingStyle::Delete, *ip);
}

}  // namespace lintel::platform
