#include "MainInterface/DetailViewControllers/Device/ControlPanel.h"

using namespace lintel::platform;

namespace lintel::device {

TableView* makeControlPanelTable(QWidget* view, TableViewDataSource* dataSource, TableViewDelegate* delegate) {
  auto* table = new TableView(TableViewStyle::Grouped, view);
  table->setObjectName("tableView");
  table->setDataSource(dataSource);
  table->setDelegate(delegate);
  table->setSeparatorStyleNone(true);
  table->setAllowsSelection(false);
  table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setBackgroundColor(kPanelScreenGround);
  view->setAutoFillBackground(true);
  QPalette pal = view->palette();
  pal.setColor(QPalette::Window, kPanelScreenGround);
  view->setPalette(pal);
  return table;
}

Label* panelTitleLabel(const QString& name) {
  auto* l = new Label;
  l->setObjectName(name);
  l->setTextColor(kPanelTitleBlue);
  l->setFontSize(16);
  return l;
}

View* panelHeaderView(PanelSectionViews& headers, int section, const QString& name) {
  QPointer<View>& holder = headers[section];
  if (!holder) {
    holder = new View;
    holder->setObjectName(name);
    holder->setBackgroundColor(kPanelHeaderGrey);
  }
  return holder;
}

View* panelFooterView(PanelSectionViews& footers, int section) {
  QPointer<View>& v = footers[section];
  if (!v) {
    v = new View;
    v->setBackgroundColor(Qt::transparent);
  }
  return v;
}

void deletePanelSectionViews(PanelSectionViews& views) {
  for (auto& [section, v] : views)
    if (v) v->deleteLater();
}

TableViewCell* panelCell(TableView* tv, const QString& identifier) {
  TableViewCell* cell = tv->dequeueReusableCellWithIdentifier(identifier);
  if (!cell) {
    cell = new TableViewCell(TableViewCell::StyleDefault, identifier);
    cell->setObjectName(identifier + "Cell");
  }
  cell->setSelectionStyle(TableViewCell::SelectionNone);
  cell->setBackgroundColor(kPanelCellGround);
  return cell;
}

void placeIn(QWidget* parent, QWidget* widget, const QRect& frame) {
  widget->setParent(parent);
  widget->setGeometry(frame);
  widget->show();
}

}  // namespace lintel::device
