// Pieces that the two history screens (the device's and the lock's) share: the drop-down
// lists of time ranges and history types with their rows, the slice of records one page
// shows, and placing the views at once or over a rotation.
#pragma once

#include <QRect>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/ui/table_view.h"

class QObject;
class QWidget;

namespace lintel::history {

// Row height of the drop-down lists.
inline constexpr int kListRowHeight = 40;

// The drop-down lists' border, drawn inside their frames.
inline constexpr int kListBorder = 1;
// The height of a drop-down list that shows `rows` rows whole, without scrolling: the rows and
// the border above and below them.
inline constexpr int dropDownListHeight(int rows) { return rows > 0 ? kListRowHeight * rows + 2 * kListBorder : 0; }

// A hidden drop-down list named `name`, framed by a thin black border (kListBorder), rows
// kListRowHeight, filled by `source` and answered by `delegate`.
lintel::platform::TableView* dropDownList(const char* name, QWidget* parent, lintel::platform::TableViewDataSource* source,
                                          lintel::platform::TableViewDelegate* delegate);
// Shows a hidden list (reloaded, taking touches) beside `field` by the kit's drop-down rule, as
// high as its rows where the room takes them, following the field while it shows; or hides a
// shown one.
void toggleDropDownList(lintel::platform::TableView* list, QWidget* field);

// The filter buttons' words, and the room they keep inside their buttons above and below.
inline constexpr int kFilterFontSize = 15;
inline constexpr int kFilterTextInset = 4;
// The height of the filter bar: 5 % of the window's height, and never less than the words
// need at their size with kFilterTextInset above and below them.
int filterBarHeight(int windowHeight);
// A row of a drop-down list: the list's row background picture under `title`.
lintel::platform::TableViewCell* dropDownListCell(lintel::platform::TableView* list, const QString& title);

// Sets each widget's frame: at once when `duration` is 0, else animated over `duration`
// seconds (the animation lives no longer than `guard`).
void placeFrames(const std::vector<std::pair<QWidget*, QRect>>& frames, double duration, QObject* guard);

// The records of page `page` (from 1; below 1 counts as 1), `perPage` to a page; nothing past
// the end.
template <class Record>
std::vector<Record> recordsOfPage(const std::vector<Record>& records, int page, int perPage) {
  const std::size_t first = std::size_t(std::max(0, page - 1)) * std::size_t(perPage);
  if (first >= records.size()) return {};
  const std::size_t last = std::min(records.size(), first + std::size_t(perPage));
  return std::vector<Record>(records.begin() + std::ptrdiff_t(first), records.begin() + std::ptrdiff_t(last));
}

}  // namespace lintel::history
