/*
 * Builds the table of a home-tile tab and fills its rows. tileRowCell() takes a reused or new
 * cell, gives it the width from tileRowWidth() and fills it; the fill drops the old tiles, makes
 * new ones through resetItemByPortrait() and hands each its item by index. The width must be set
 * before the fill, because it decides how many tiles a row holds and so which items belong to it.
 */
#include "MainInterface/DetailViewControllers/Device/ModeCell.h"

#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "MainInterface/DetailTabBarViewController.h"
#include "platform/strings.h"
#include "platform/ui/application.h"

using namespace lintel::platform;

ModeCell::ModeCell(const QString& reuseIdentifier) : TableViewCell(StyleDefault, reuseIdentifier) {
  setSelectionStyle(SelectionNone);
  setBackgroundColor(Qt::transparent);
}

void ModeCell::resetItemByPortrait(bool isPortrait) {
  Application& app = Application::sharedApplication();
  const int width = rowWidth_ > 0 ? rowWidth_ : isPortrait ? app.mainScreenShorterSide() : app.mainScreenLongerSide();
  layout_ = lintel::device::tileRowLayout(width);
  maxItemNum_ = layout_.maxItemNum;
  // Only the list is cleared here. Earlier tiles are children of the content view and stay there
  // unless the caller has removed them, as fillCellWithInfosArray() does.
  itemArray_.clear();
  for (int i = 0; i < maxItemNum_; ++i) {
    ModeItemView* tile = ModeItemView::instanceModeItemView();
    if (!tile) continue;
    tile->setObjectName(QString("tile%1").arg(1000 + i));
    tile->setParent(contentView());
    const auto& f = layout_.frames[i];
    tile->setGeometry(int(std::lround(f.x)), int(std::lround(f.y)), int(f.width), int(f.height));
    tile->show();
    itemArray_.push_back(tile);
  }
}

void ModeCell::fillCellWithInfosArray(const std::vector<TileItem>* list, IndexPath indexPath, unsigned type,
                                      bool isPortrait, ZqDefaultViewController* viewController) {
  if (!list) return;
  for (auto& tile : itemArray_) {
    if (!tile) continue;
    // Lets the tile pass on its open pop-ups and a held press before it goes. Hiding it matters
    // too, since deleteLater() deletes it only once control is back in the event loop.
    tile->removeTheItemSelf();
    tile->hide();
    tile->deleteLater();
  }
  itemArray_.clear();
  resetItemByPortrait(isPortrait);
  const int shown = lintel::device::tilesShownInRow(int(list->size()), maxItemNum_, indexPath.row);
  auto* hub = DetailTabBarViewController::defaultDetailTabBarViewController();
  for (int i = 0; i < int(itemArray_.size()); ++i) {
    ModeItemView* tile = itemArray_[i];
    if (i < shown) {
      tile->show();
      // With 3 tiles per row, row 2 starts at item 6. The index also becomes the tile's tag, by
      // which a scene tile knows whether it is one of the first two.
      const int k = i + maxItemNum_ * indexPath.row;
      tile->fillItemViewWithInfo((*list)[k], type, viewController, k);
      if (type == lintel::device::DeviceTile) hub->deviceModelViewArray().push_back(tile);
    } else {
      tile->hide();
    }
  }
}

namespace lintel::device {

TableView* makeTileTable(TableViewStyle style, QWidget* parent, TableViewDataSource* dataSource,
                         TableViewDelegate* delegate, const QString& pullText, const char* dateKey,
                         std::function<void()> refresh) {
  auto* table = new TableView(style, parent);
  table->setObjectName("theTableView");
  table->setDataSource(dataSource);
  table->setDelegate(delegate);
  table->setSeparatorStyleNone(true);
  table->setBackgroundColor(Qt::white);
  table->setAllowsSelection(false);
  RefreshControl* header = table->addHeaderRefresh(std::move(refresh));
  header->setTexts(pullText, QString::fromStdString(localizedString("releaseToRefresh")),
                   QString::fromStdString(localizedString("isRefreshing")));
  header->setDateKey(dateKey);
  return table;
}

int tileRowWidth(const TableView* tv, int screenWidth) {
  // Until the table has been given a size its width is only a default, which would yield a wrong
  // number of tiles.
  if (!tv || !tv->testAttribute(Qt::WA_Resized)) return screenWidth;
  const QScrollBar* bar = tv->verticalScrollBar();
  const int barRoom = tv->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                          ? 0
                          : bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
  // A table 375 wide without a frame and with a scroll bar of 15 gives 360. The max keeps a very
  // narrow table from giving a negative width.
  return std::max(0, tv->width() - 2 * tv->frameWidth() - barRoom);
}

ModeCell* tileRowCell(TableView* tv, const char* identifier, const std::vector<TileItem>* items, IndexPath ip,
                      unsigned kind, bool isPortrait, ZqDefaultViewController* viewController) {
  auto* cell = qobject_cast<ModeCell*>(tv->dequeueReusableCellWithIdentifier(identifier));
  if (!cell) cell = new ModeCell(identifier);
  cell->setSelectionStyle(TableViewCell::SelectionNone);
  Application& app = Application::sharedApplication();
  // Set on reused cells as well, since they still hold the width of their last use.
  cell->setRowWidth(tileRowWidth(tv, isPortrait ? app.mainScreenShorterSide() : app.mainScreenLongerSide()));
  cell->fillCellWithInfosArray(items, ip, kind, isPortrait, viewController);
  return cell;
}

}  // namespace lintel::device
