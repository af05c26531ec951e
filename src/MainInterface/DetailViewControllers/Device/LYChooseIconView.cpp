/*
 * Shows rows of icon buttons on a panel and reports the one pressed. showWithType loads the names,
 * puts the panel in a new backdrop on the key window and lays it out; the table reload then asks
 * this same object for cells, each filled with one row's names. A press goes from button to cell
 * to chooser, which finds the name by row and tag, calls the delegate and hides. The panel is
 * reused while each backdrop is discarded, so late callbacks check shown_ before touching the
 * panel. The delegate must be set again after each hide.
 */
#include "MainInterface/DetailViewControllers/Device/LYChooseIconView.h"

#include "platform/ui/scroll_list.h"

#include <QScrollBar>
#include <algorithm>
#include <any>
#include <cmath>

#include "MainInterface/DetailViewControllers/Device/DeviceTabRules.h"
#include "platform/log.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "platform/ui/click_burst.h"

using namespace lintel::platform;

namespace {

const QColor kChooserGrey(211, 211, 211);

// The orientation only decides which side is the width: sides of 768 and 1024 give 768 by 1024 in
// portrait and 1024 by 768 otherwise.
QSize screenSizeFor(bool portrait) {
  auto& app = Application::sharedApplication();
  return portrait ? QSize(app.mainScreenShorterSide(), app.mainScreenLongerSide())
                  : QSize(app.mainScreenLongerSide(), app.mainScreenShorterSide());
}

QString localized(const char* key) { return QString::fromStdString(localizedString(key)); }

}  // namespace

// ---- row ------------------------------------------------------------------------------------

LYChooseIconTableViewCell::LYChooseIconTableViewCell() : TableViewCell(StyleDefault, kReuseIdentifier) {
  setSelectionStyle(SelectionNone);
  scrollView_ = new QScrollArea(contentView());
  scrollView_->setObjectName("iconStrip");
  // Icons beyond the panel's edge are reached with the strip's thin scroll bar, which runs in
  // the row's margin under the icons.
  setUpHorizontalStrip(scrollView_);
  strip_ = new QWidget;
  // The scroll area takes ownership of the strip.
  scrollView_->setWidget(strip_);
}

// Sorted by tag, the icon's place in the row, so the result does not depend on the order of the
// child widgets.
std::vector<Button*> LYChooseIconTableViewCell::iconButtons() const {
  std::vector<Button*> out;
  for (auto* b : strip_->findChildren<Button*>(Qt::FindDirectChildrenOnly)) out.push_back(b);
  std::sort(out.begin(), out.end(), [](Button* a, Button* b) { return a->tag() < b->tag(); });
  return out;
}

void LYChooseIconTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  scrollView_->setGeometry(contentView()->rect());
}

// Sets the cell's width to two thirds of the screen's width in the given orientation, 683 for
// 1024, and keeps its height. A reused cell gets its new index path here, so its presses report
// the row it shows now.
void LYChooseIconTableViewCell::fillWithIconsArray(const std::vector<std::string>& icons, IndexPath indexPath,
                                                   bool portrait, LYChooseIconView* object) {
  theChooseView_ = object;
  const QSize screen = screenSizeFor(portrait);
  resize(static_cast<int>(std::lround(screen.width() * 2.0 / 3.0)), height());
  scrollView_->setGeometry(contentView()->rect());
  theIndexPath_ = indexPath;
  resetContentWithArray(icons);
}

void LYChooseIconTableViewCell::resetContentWithArray(const std::vector<std::string>& icons) {
  // Deletion is deferred, so a button whose press is still being handled stays alive until the
  // event loop runs again. Taking it off the strip at once keeps iconButtons and the next refill
  // from finding it.
  for (auto* b : strip_->findChildren<Button*>(Qt::FindDirectChildrenOnly)) {
    b->hide();
    b->deleteLater();
    b->setParent(nullptr);
  }
  const int n = static_cast<int>(icons.size());
  // Each icon takes 120 plus a gap of 5, with 5 more at the end: six icons make 755, and an empty
  // row leaves a strip 5 wide.
  strip_->resize(125 * n + 5, 100);
  for (int i = 0; i < n; ++i) {
    auto* b = new Button(strip_);
    b->setObjectName(QString("iconButton%1").arg(i));
    b->setGeometry(125 * i + 5, 5, 120, 90);
    b->setBorder(1, kChooserGrey);
    b->setCornerRadius(5);
    const QString name = QString::fromStdString(icons[static_cast<std::size_t>(i)]);
    // A picture missing from the bundle leaves the button empty.
    if (hasImageNamed(name)) b->setBackgroundImage(imageNamed(name, QSize(120, 90)));
    // selectedTheIconWithIndexPath uses this tag as an index into the row's names, so it must stay
    // the position in icons.
    b->setTag(i);
    connect(b, &Button::touchUpInside, this, [this, b] { iconBtnClick(b); });
    b->show();
  }
  // A reused cell would otherwise keep the scroll position of the row it showed before.
  scrollView_->horizontalScrollBar()->setValue(0);
}

void LYChooseIconTableViewCell::iconBtnClick(Button* button) {
  if (theChooseView_) theChooseView_->selectedTheIconWithIndexPath(theIndexPath_, button->tag());
}

// ---- chooser --------------------------------------------------------------------------------

LYChooseIconView* LYChooseIconView::defaultChooseIconView() {
  // Made again when the window that carried it took it down with it.
  static QPointer<LYChooseIconView> chooser;
  if (!chooser) chooser = new LYChooseIconView;
  return chooser;
}

LYChooseIconView::LYChooseIconView() {
  setObjectName("chooseIconView");
  configeTheView();
}

// The window the chooser is shown in, once it is; the screen's sides before.
QSize LYChooseIconView::screenSize() const {
  if (modelView_ && modelView_->parentWidget()) return modelView_->parentWidget()->size();
  return screenSizeFor(isPortrait_);
}

// Three quarters of the width and half of the height, centred: 1024 by 768 gives a panel at (128,
// 192) of 768 by 384.
QRect LYChooseIconView::panelFrame() const {
  const QSize s = screenSize();
  const double W = s.width(), H = s.height();
  return QRect(static_cast<int>(std::lround(W / 8)), static_cast<int>(std::lround(H / 4)),
               static_cast<int>(std::lround(3 * W / 4)), static_cast<int>(std::lround(H / 2)));
}

// Runs from the constructor, before there is a backdrop, so panelFrame works from the screen's
// sides, and isPortrait_ must be set first.
void LYChooseIconView::configeTheView() {
  theDataSourceArray_.clear();
  isPortrait_ = lintel::platform::isPortrait(Application::sharedApplication().statusBarOrientation());
  setGeometry(panelFrame());
  setBackgroundColor(Qt::white);
  setBorder(1, kChooserGrey);
  setCornerRadius(5);
  theIconsTableView_ = new TableView(TableViewStyle::Plain, this);
  theIconsTableView_->setObjectName("theIconsTableView");
  theIconsTableView_->setGeometry(rect());
  theIconsTableView_->setDataSource(this);
  theIconsTableView_->setDelegate(this);
  theIconsTableView_->setSeparatorStyleNone(true);
  theIconsTableView_->setAllowsSelection(false);
}

// A kind other than 0 or 1 keeps the names already loaded.
void LYChooseIconView::loadTheIconsDataWithType(int kind) {
  if (kind == 0 || kind == 1) theDataSourceArray_ = lintel::device::chooserIcons(kind);
}

void LYChooseIconView::resetContentWithType(int kind) { loadTheIconsDataWithType(kind); }

void LYChooseIconView::showWithType(int kind) {
  Window* window = Application::sharedApplication().keyWindow();
  if (!window) {
    LINTEL_LOGW("icons", "no window to show the icon chooser in");
    return;
  }
  orientationObserver_ = ScopedObserver(kWillChangeStatusBarOrientationNotification, [this](const Notification& n) {
    auto it = n.userInfo.find(kStatusBarOrientationUserInfoKey);
    if (it == n.userInfo.end()) return;
    // The pointer form of any_cast gives null for a value of another type instead of throwing, so
    // such a notice is ignored.
    if (const int* o = std::any_cast<int>(&it->second)) orientationChangedWithOrientation(*o);
  });
  // The table header reads this during the reload in layoutInWindow, so it is set before then: 100
  // gives the scene heading, other values the area one.
  theCurrentType_ = kind + 100;
  resetContentWithType(kind);
  isPortrait_ = lintel::platform::isPortrait(Application::sharedApplication().statusBarOrientation());
  setGeometry(panelFrame());

  // A fresh backdrop replaces the old one.
  QPointer<View> old = modelView_;
  auto* backdrop = new View;
  backdrop->setObjectName("chooseIconBackdrop");
  backdrop->setBackgroundColor(QColor(0, 0, 0, 102));
  // Moves the panel out of the old backdrop before that one is deleted, since a widget's children
  // are deleted with it.
  setParent(backdrop);
  modelView_ = backdrop;
  if (old) {
    old->hide();
    old->deleteLater();
  }
  connect(backdrop, &View::tapped, this, [this](QPoint pos) {
    // Touches on the panel (and its icon buttons) are the panel's own.
    if (!geometry().contains(pos)) tapGesture();
  });
  // An earlier hide fades the panel towards 0, so its opacity is restored here.
  setAlpha(this, 1);
  // From here on, the end of an earlier fade no longer hides the panel, because it checks shown_.
  shown_ = true;
  // Must come before layoutInWindow, which reaches the window's size through the backdrop's
  // parent.
  window->addSubview(backdrop);
  // Laid out again once the window has taken each new size, turned or not.
  disconnect(laidOut_);
  // The earlier connection is dropped first; showing twice without a hide would otherwise lay out
  // and reload twice for each resize.
  laidOut_ = connect(window, &Window::laidOut, this, [this] {
    if (shown_) layoutInWindow();
  });
  layoutInWindow();
  backdrop->show();
  // Needed because setParent hides a widget.
  QWidget::show();
  raise();
  // The rest of the burst that opened it reaches nothing (its backdrop would close it).
  lintel::platform::endClickBurst();
}

void LYChooseIconView::layoutInWindow() {
  View* backdrop = modelView_;
  if (!backdrop) return;
  // The window's own shape decides, whatever orientation was last told.
  if (QWidget* window = backdrop->parentWidget()) isPortrait_ = window->height() >= window->width();
  const QSize s = screenSize();
  backdrop->resize(s);
  // The panel is resized before the table, which takes its size from the panel's rect().
  setGeometry(panelFrame());
  theIconsTableView_->setGeometry(rect());
  // panelFrame rounds position and size separately, which can shift the middle: a width of 1004
  // gives 126 and 753, centred on 502.5 instead of 502.
  setCenter(this, QPointF(s.width() / 2.0, s.height() / 2.0));
  if (QWidget* window = backdrop->parentWidget())
    setCenter(backdrop, QPointF(window->width() / 2.0, window->height() / 2.0));
  // Refills the cells, whose width depends on isPortrait_.
  theIconsTableView_->reloadData();
}

void LYChooseIconView::orientationChangedWithOrientation(int orientation) {
  if (!shown_) return;
  isPortrait_ = orientation == 1 || orientation == 2;
  // The window is resized after the notice; lay out once it has its new size.
  QPointer<LYChooseIconView> self(this);
  // The chooser may be closed or destroyed before the posted call runs, so both are checked there.
  mainQueue().post([self] {
    if (self && self->shown_) self->layoutInWindow();
  });
}

// The delegate is cleared even when nothing is shown, so no hide may come between setDelegate and
// showWithType. A second call during the fade stops at the shown_ check, and the fade starts only
// once.
void LYChooseIconView::hide() {
  delegate_.set(nullptr);
  orientationObserver_.reset();
  disconnect(laidOut_);
  if (!shown_) return;
  shown_ = false;
  // Holds the backdrop of this show, since a new show during the fade puts another one in
  // modelView_.
  QPointer<View> backdrop = modelView_;
  QPointer<LYChooseIconView> self(this);
  animate(0.4, {animateAlpha(this, 0)}, [self, backdrop] {
    if (self && !self->shown_) {
      // Qualified because plain hide() is this class's own closing routine.
      self->QWidget::hide();
      // The panel outlives its backdrop: it is the process's one chooser.
      if (backdrop && self->parentWidget() == backdrop) self->setParent(nullptr);
    }
    // Runs even if the panel has been shown again, as showWithType has by then moved it to another
    // backdrop.
    if (backdrop) {
      backdrop->hide();
      backdrop->deleteLater();
    }
  });
}

void LYChooseIconView::selectedTheIconWithIndexPath(IndexPath indexPath, int tag) {
  SelectItemIconDelegate* d = delegate_.get();
  if (d && d->answersSelectOneIconImage()) {
    const auto row = lintel::device::chooserRow(theDataSourceArray_, indexPath.row);
    // The last row can be short: 8 icons make rows of 6 and 2, so tag 2 in row 1 is out of range
    // and nothing is handed over.
    if (tag >= 0 && static_cast<std::size_t>(tag) < row.size()) {
      const QString name = QString::fromStdString(row[static_cast<std::size_t>(tag)]);
      if (hasImageNamed(name)) {
        d->selectOneIconImage(imageNamed(name));
      } else {
        LINTEL_LOGW("icons", "icon %s is not in the bundle", name.toUtf8().constData());
      }
    }
  }
  // Closes the panel even when no picture reached the delegate.
  hide();
}

int LYChooseIconView::tableViewNumberOfRowsInSection(TableView*, int) {
  return lintel::device::chooserRowCount(theDataSourceArray_.size());
}

TableViewCell* LYChooseIconView::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  auto* cell = qobject_cast<LYChooseIconTableViewCell*>(
      tv->dequeueReusableCellWithIdentifier(LYChooseIconTableViewCell::kReuseIdentifier));
  if (!cell) cell = new LYChooseIconTableViewCell;
  // Filled on every request, because a dequeued cell still carries the buttons of its earlier row.
  cell->fillWithIconsArray(lintel::device::chooserRow(theDataSourceArray_, ip.row), ip, isPortrait_, this);
  return cell;
}

// Equals the strip's height in resetContentWithArray; change both together.
double LYChooseIconView::tableViewHeightForRowAtIndexPath(TableView*, IndexPath) { return 100; }
double LYChooseIconView::tableViewHeightForHeaderInSection(TableView*, int section) { return section == 0 ? 44 : 0; }
double LYChooseIconView::tableViewHeightForFooterInSection(TableView*, int) { return 0; }

QWidget* LYChooseIconView::tableViewViewForHeaderInSection(TableView* tv, int section) {
  if (section != 0) return nullptr;
  auto* header = new ImageView;
  header->setObjectName("chooseIconHeader");
  header->resize(tv->viewport()->width(), 44);
  header->setImageNamed("cell_backImage_header");
  auto* label = new Label(header);
  label->setObjectName("chooseIconHeaderLabel");
  // Takes the header's rect, so the header must have its size by now; its 44 matches
  // tableViewHeightForHeaderInSection.
  label->setGeometry(header->rect());
  label->setFontSize(28);
  label->setTextColor(Qt::black);
  label->setAlignment(Qt::AlignCenter);
  label->setAdjustsFontSizeToFitWidth(true);
  label->setText(QString("Icons:%1").arg(localized(theCurrentType_ == 100 ? "scene" : "area")));
  return header;
}
