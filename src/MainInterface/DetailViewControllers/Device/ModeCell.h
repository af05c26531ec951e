// One table row of home tiles: as many 128 x 120 tiles as the row's width holds with a gap
// between them and at both ends (DeviceControlRules: tileRowLayout). Every fill makes new
// tiles; a device tile is registered in the hub's deviceModelViewArray, where the device tab
// finds it for badges.
#pragma once

#include <QPointer>
#include <functional>
#include <vector>

#include "MainInterface/DetailViewControllers/Device/ModeItemView.h"
#include "platform/ui/table_view.h"

class ModeCell : public lintel::platform::TableViewCell {
  Q_OBJECT
 public:
  explicit ModeCell(const QString& reuseIdentifier = QString());

  // Rebuilds the row's tiles and fills those its part of `list` needs. Without a list the
  // row is left as it is; an empty list hides every tile.
  void fillCellWithInfosArray(const std::vector<TileItem>* list, lintel::platform::IndexPath indexPath, unsigned type,
                              bool isPortrait, ZqDefaultViewController* viewController);
  // Recreates the row's empty tiles for the row's width (setRowWidth), or else the screen's
  // width in that orientation.
  void resetItemByPortrait(bool isPortrait);
  // The width the row is laid out in (0: the screen's width in the orientation).
  void setRowWidth(int width) { rowWidth_ = width; }

  int maxItemNum() const { return maxItemNum_; }
  const std::vector<QPointer<ModeItemView>>& itemArray() const { return itemArray_; }
  // The row's frames in points, before rounding to whole pixels.
  const lintel::device::TileRowLayout& layoutInPoints() const { return layout_; }

 private:
  int maxItemNum_ = 0;
  int rowWidth_ = 0;
  std::vector<QPointer<ModeItemView>> itemArray_;
  lintel::device::TileRowLayout layout_;
};

namespace lintel::device {

// The table of a home-tile tab in `parent`: white, without separators or selection, named
// "theTableView", reloaded by `refresh` when pulled down (the header shows `pullText`, then
// "releaseToRefresh" and "isRefreshing", and keeps its last date under `dateKey`).
lintel::platform::TableView* makeTileTable(lintel::platform::TableViewStyle style, QWidget* parent,
                                           lintel::platform::TableViewDataSource* dataSource,
                                           lintel::platform::TableViewDelegate* delegate, const QString& pullText,
                                           const char* dateKey, std::function<void()> refresh);

// The width a home-tile table gives its rows, which the tiles per row and their gaps follow:
// the table's width less the room of its vertical scroll bar (kept whether the bar shows or
// not, so that a bar that comes with more rows changes neither). `screenWidth` before the
// table is laid out.
int tileRowWidth(const lintel::platform::TableView* tv, int screenWidth);

// Row `ip` of a home-tile table (rows as wide as tileRowWidth): a reused (or new) ModeCell under `identifier`, filled with
// the tiles of `kind` from `items`.
ModeCell* tileRowCell(lintel::platform::TableView* tv, const char* identifier, const std::vector<TileItem>* items,
                      lintel::platform::IndexPath ip, unsigned kind, bool isPortrait,
                      ZqDefaultViewController* viewController);

}  // namespace lintel::device
