#include "platform/ui/scroll_list.h"

#include <QApplication>
#include <QScrollBar>

namespace lintel::platform {

void setUpHorizontalStrip(QScrollArea* area) {
  area->setFrameShape(QFrame::NoFrame);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area->horizontalScrollBar()->setStyleSheet(
      "QScrollBar:horizontal { height: 4px; background: transparent; margin: 0; }"
      "QScrollBar::handle:horizontal { background: rgba(0,0,0,90); border-radius: 2px; min-width: 24px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { width: 0; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }");
  area->setWidgetResizable(false);
}

void setUpVerticalPage(QScrollArea* area) {
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Wide enough to take a mouse.
  area->verticalScrollBar()->setStyleSheet(
      "QScrollBar:vertical { width: 8px; background: transparent; margin: 0; }"
      "QScrollBar::handle:vertical { background: rgba(0,0,0,110); border-radius: 3px; min-height: 24px; margin: 0 1px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }");
  area->setWidgetResizable(false);
}

}  // namespace lintel::platform

namespace lintel::platform::detail {

void setUpListScrollArea(QScrollArea* area) {
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->verticalScrollBar()->setStyleSheet(
      "QScrollBar:vertical { width: 4px; background: transparent; margin: 0; }"
      "QScrollBar::handle:vertical { background: rgba(0,0,0,90); border-radius: 2px; min-height: 24px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }");
  area->setWidgetResizable(false);
}

void dropFocusWithin(QWidget* cell) {
  QWidget* focus = QApplication::focusWidget();
  if (focus && (focus == cell || cell->isAncestorOf(focus))) focus->clearFocus();
}

}  // namespace lintel::platform::detail
