/*
 * Makes the bar buttons and page grounds that the viewer's screens share, and sizes a scrolled
 * column to its window. The buttons are created without a parent, so the caller has to hand them
 * to an owner. A scrolling page is made once with columnScroller, then passed to layOutColumn
 * after each change of size.
 */
#include "MainInterface/DetailViewControllers/Divirad/ViewerBackButton.h"

#include "app/ViewExtensions.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/scroll_list.h"

#include <QScrollBar>

#include <algorithm>

using namespace lintel::platform;

namespace {
// The arrow's own proportions (12 x 20), a little smaller than the bar's 30-point buttons.
const QSize kArrow(10, 16);
}  // namespace

Button* viewerBackButton(const QString& objectName) {
  auto* back = new Button;
  back->setObjectName(objectName);
  back->setGeometry(0, 2, 50, 30);
  back->setImage(imageNamed(QStringLiteral("icon_back_normal"), kArrow));
  back->setImage(imageNamed(QStringLiteral("icon_back_pressed"), kArrow), StateSelected);
  back->setTitle(QString::fromStdString(localizedString("goback")));
  back->setTitleColor(Qt::white);
  back->setTitleAdjustsFontSizeToFitWidth(true);
  autoFitFontSizeToFitTheButtonWithscale(back, 0.6);
  back->setBorder(0.5, Qt::transparent);
  back->setCornerRadius(5);
  return back;
}

Button* viewerEditButton(const char* selectedTitleKey) {
  const QColor orange = kBarOrange;
  auto* edit = new Button;
  edit->setObjectName(QStringLiteral("editBtn"));
  edit->setGeometry(0, 2, 50, 30);
  edit->setTitle(QString::fromStdString(localizedString("Edit")));
  edit->setTitle(QString::fromStdString(localizedString(selectedTitleKey)), StateSelected);
  edit->setTitleColor(orange);
  edit->setTitleColor(orange, StateSelected);
  return edit;
}

void setViewerGround(QWidget* view, const QString& colour) {
  // The name serves as the style sheet's selector, so a view without one is given a name first; a
  // name already set is kept.
  if (view->objectName().isEmpty()) view->setObjectName(QStringLiteral("viewerScreen"));
  view->setStyleSheet(QStringLiteral("#%1 { background: %2; }").arg(view->objectName(), colour));
}

QScrollArea* columnScroller(QWidget* view, const QString& objectName, const QString& ground) {
  auto* scroller = new QScrollArea(view);
  scroller->setObjectName(objectName);
  // The column is never wider than the scroller shows: nothing to scroll sideways. The scroll
  // bar's thumb stands out on its track, where the page is.
  setUpVerticalPage(scroller);
  scroller->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  scroller->setStyleSheet(
      QStringLiteral("QScrollArea#%1, QWidget#qt_scrollarea_viewport { background: %2; }").arg(objectName, ground));
  scroller->setGeometry(view->rect());
  return scroller;
}

void layOutColumn(QScrollArea* scroller, QWidget* column, QWidget* view, const std::function<int(int width)>& layOut) {
  if (!scroller || !column || !view) return;
  scroller->setGeometry(view->rect());
  // At least 1, because std::clamp needs its upper bound not to lie below the lower one.
  const int room = std::max(1, view->width());
  int width = std::clamp(Application::sharedApplication().mainScreenShorterSide(), 1, room);
  // The callback may run twice in one pass, so it must place everything afresh from the width it
  // gets.
  int height = layOut(width) + kColumnFoot;
  if (height > view->height()) {
    // It scrolls: the scroll bar takes its share of the width.
    const int bar = scroller->verticalScrollBar()->sizeHint().width();
    // With a view 400 wide and a bar of 14, a column of 400 is laid out again at 386; in a view
    // 900 wide it already fits beside the bar and keeps its width.
    if (width > room - bar) {
      width = std::max(1, room - bar);
      height = layOut(width) + kColumnFoot;
    }
  }
  column->resize(width, std::max(height, view->height()));
}
