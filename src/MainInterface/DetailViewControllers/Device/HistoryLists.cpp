/*
 * Builds, fills and toggles the drop-down lists of the history screens, sizes their filter bar and
 * moves their views. A list starts hidden with its source and delegate attached; toggling reloads
 * it, measures it from its rows and shows it beside its field. The rows come from the list's reuse
 * pool.
 */
#include "MainInterface/DetailViewControllers/Device/HistoryLists.h"

#include <QFontMetrics>
#include <QPointer>
#include <algorithm>

#include "platform/ui/animation.h"
#include "platform/ui/controls.h"
#include "platform/ui/drop_down.h"

using namespace lintel::platform;

namespace lintel::history {

namespace {
constexpr const char* kListCellId = "typecellid";

// A row of a drop-down list: its background picture spans the row at every width the list
// gives it (the list is laid out again when the window changes size, its rows with it).
class DropDownListCell : public TableViewCell {
 public:
  // The picture ignores the mouse and lies below its siblings, so taps reach the row and the title
  // stays readable.
  DropDownListCell() : TableViewCell(StyleDefault, kListCellId) {
    back_ = new ImageView(contentView());
    back_->setObjectName("cell_backImage");
    back_->setImageNamed("cell_backImage");
    back_->setAttribute(Qt::WA_TransparentForMouseEvents);
    back_->lower();
  }
  void layoutSubviews() override {
    TableViewCell::layoutSubviews();
    back_->setGeometry(contentView()->rect());
  }

 private:
  ImageView* back_;
};
}  // namespace

TableView* dropDownList(const char* name, QWidget* parent, TableViewDataSource* source, TableViewDelegate* delegate) {
  auto* list = new TableView(TableViewStyle::Plain, parent);
  list->setObjectName(name);
  // The selector names this one object, which keeps the border off child widgets; it must match
  // the object name set above.
  list->setStyleSheet(QStringLiteral("QScrollArea#%1 { border: %2px solid black; border-radius: 3px; }").arg(name).arg(kListBorder));
  list->setRowHeight(kListRowHeight);
  list->hide();
  list->setDataSource(source);
  list->setDelegate(delegate);
  return list;
}

void toggleDropDownList(TableView* list, QWidget* field) {
  if (list->isHidden()) {
    // Reloaded before the rows are counted, so the height fits the current data: three rows give 3
    // * 40 + 2 = 122.
    list->reloadData();
    list->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // The callback may run after the list is destroyed, hence the guarded pointer.
    QPointer<TableView> guard(list);
    showDropDown(list, field, dropDownListHeight(list->numberOfRowsInSection(0)), [guard] {
      if (guard) guard->hide();
    });
  } else {
    list->hide();
  }
}

int filterBarHeight(int windowHeight) {
  QFont font;
  font.setPixelSize(kFilterFontSize);
  // A window 800 high gives 40. At 300 the share is only 15, so the text decides: a font height of
  // 18 gives 26.
  return std::max(int(0.05 * windowHeight), QFontMetrics(font).height() + 2 * kFilterTextInset);
}

TableViewCell* dropDownListCell(TableView* list, const QString& title) {
  TableViewCell* cell = list->dequeueReusableCellWithIdentifier(kListCellId);
  if (!cell) cell = new DropDownListCell;
  cell->textLabel()->setText(title);
  return cell;
}

void placeFrames(const std::vector<std::pair<QWidget*, QRect>>& frames, double duration, QObject* guard) {
  if (duration > 0) {
    // All tracks go into one animation, so the widgets move together.
    std::vector<AnimationTrack> tracks;
    for (const auto& [w, r] : frames) tracks.push_back(animateGeometry(w, r));
    animate(duration, std::move(tracks), {}, guard);
  } else {
    for (const auto& [w, r] : frames) w->setGeometry(r);
  }
}

}  // namespace lintel::history
