#include "MainInterface/DetailViewControllers/Device/HistoryLists.h"

#include "platform/ui/animation.h"
#include "platform/ui/controls.h"

using namespace lintel::platform;

namespace lintel::history {

namespace {
constexpr const char* kListCellId = "typecellid";
}  // namespace

TableView* dropDownList(const char* name, QWidget* parent, TableViewDataSource* source, TableViewDelegate* delegate) {
  auto* list = new TableView(TableViewStyle::Plain, parent);
  list->setObjectName(name);
  list->setStyleSheet(QStringLiteral("QScrollArea#%1 { border: 1px solid black; border-radius: 3px; }").arg(name));
  list->setRowHeight(kListRowHeight);
  list->hide();
  list->setDataSource(source);
  list->setDelegate(delegate);
  return list;
}

void toggleDropDownList(TableView* list) {
  if (list->isHidden()) {
    list->show();
    list->raise();
    list->reloadData();
    list->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  } else {
    list->hide();
  }
}

TableViewCell* dropDownListCell(TableView* list, const QString& title) {
  TableViewCell* cell = list->dequeueReusableCellWithIdentifier(kListCellId);
  if (!cell) {
    cell = new TableViewCell(TableViewCell::StyleDefault, kListCellId);
    auto* back = new ImageView(cell->contentView());
    back->setObjectName("cell_backImage");
    back->setImageNamed("cell_backImage");
    back->setAttribute(Qt::WA_TransparentForMouseEvents);
    back->lower();
  }
  if (auto* back = cell->contentView()->findChild<ImageView*>("cell_backImage"))
    back->resize(list->width(), kListRowHeight);
  cell->textLabel()->setText(title);
  return cell;
}

void placeFrames(const std::vector<std::pair<QWidget*, QRect>>& frames, double duration, QObject* guard) {
  if (duration > 0) {
    std::vector<AnimationTrack> tracks;
    for (const auto& [w, r] : frames) tracks.push_back(animateGeometry(w, r));
    animate(duration, std::move(tracks), {}, guard);
  } else {
    for (const auto& [w, r] : frames) w->setGeometry(r);
  }
}

}  // namespace lintel::history
