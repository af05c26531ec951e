/*
 * Builds the parts a control screen's table is made of and changes how its slider takes a press.
 * Header and footer views are looked up by section in maps the caller holds, so a repeated request
 * for a section gets the same view. The maps hold guarded pointers: a view destroyed elsewhere
 * reads as null and is made again on the next request.
 */
#include "MainInterface/DetailViewControllers/Device/ControlPanel.h"

#include <QProxyStyle>
#include <QSlider>
#include <QStyleFactory>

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
  // A plain child widget paints its Window colour only with auto fill on, so the palette change
  // alone could leave the ground unpainted.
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
  // Indexing adds a null entry for a new section, and the reference lets the view made below land
  // in the map.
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
  // Deletion waits for the event loop; the entries stay in the map and turn null once their views
  // are gone.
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
  // Changing the parent hides a widget, so show() has to come after it.
  widget->setParent(parent);
  widget->setGeometry(frame);
  widget->show();
}

namespace {

class TrackPressStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    // The left button jumps to the pressed point, and no button is left to page.
    if (hint == SH_Slider_AbsoluteSetButtons) return Qt::LeftButton;
    if (hint == SH_Slider_PageSetButtons) return Qt::NoButton;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

}  // namespace

void setTrackPressMovesThumb(QSlider* slider) {
  if (!slider) return;
  // A proxy over a style of its own (a proxy owns its base), deleted with the slider.
  auto* style = new TrackPressStyle(QStyleFactory::create(slider->style()->name()));
  style->setParent(slider);
  slider->setStyle(style);
}

}  // namespace lintel::device
