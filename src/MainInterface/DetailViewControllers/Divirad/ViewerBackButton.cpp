#include "MainInterface/DetailViewControllers/Divirad/ViewerBackButton.h"

#include "app/ViewExtensions.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"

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
  if (view->objectName().isEmpty()) view->setObjectName(QStringLiteral("viewerScreen"));
  view->setStyleSheet(QStringLiteral("#%1 { background: %2; }").arg(view->objectName(), colour));
}

QScrollArea* columnScroller(QWidget* view, const QString& objectName, const QString& ground) {
  auto* scroller = new QScrollArea(view);
  scroller->setObjectName(objectName);
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);  // a column wider than a narrowed window
  scroller->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  scroller->setStyleSheet(
      QStringLiteral("QScrollArea#%1, QWidget#qt_scrollarea_viewport { background: %2; }").arg(objectName, ground));
  scroller->setGeometry(view->rect());
  return scroller;
}

void layOutColumn(QScrollArea* scroller, QWidget* column, int columnHeight, QWidget* view) {
  if (!scroller || !column) return;
  scroller->setGeometry(view->rect());
  column->resize(column->width(), std::max(columnHeight, view->height()));
}
