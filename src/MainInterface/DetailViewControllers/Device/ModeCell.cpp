#include "MainInterface/DetailViewControllers/Device/ModeCell.h"

#include <cmath>

#include "MainInterface/DetailTabBarViewController.h"
#include "platform/ui/application.h"

using namespace lintel::platform;

ModeCell::ModeCell(const QString& reuseIdentifier) : TableViewCell(StyleDefault, reuseIdentifier) {
  setSelectionStyle(SelectionNone);
  setBackgroundColor(Qt::transparent);
}

void ModeCell::resetItemByPortrait(bool isPortrait) {
  Application& app = Application::sharedApplication();
  const int width = isPortrait ? app.mainScreenShorterSide() : app.mainScreenLongerSide();
  layout_ = lintel::device::tileRowLayout(width);
  maxItemNum_ = layout_.maxItemNum;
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
      const int k = i + maxItemNum_ * indexPath.row;
      tile->fillItemViewWithInfo((*list)[k], type, viewController, k);
      if (type == lintel::device::DeviceTile) hub->deviceModelViewArray().push_back(tile);
    } else {
      tile->hide();
    }
  }
}
