// The viewer's cloud lists (alarms, rings) come a page at a time: a pull at the top asks
// for the newest page again, a pull at the bottom for the page before the oldest row shown.
#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "Common/MessageTips.h"
#include "platform/strings.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

namespace lintel::viewer {

// A table footer that ends the rows (no separators below the last one) and takes no room: a
// plain widget keeps Qt's default size of 640 x 480, a blank that long under the rows.
inline QWidget* emptyTableFooter() {
  auto* footer = new QWidget;
  footer->resize(0, 0);
  return footer;
}

// Takes a page that came: ends the pull that asked for it (after a pull at the top the list
// starts again) and appends the page's items. When a page brings nothing for a list that has
// rows, a tip over `screen` says there is no more. The caller reloads the table.
template <class Item>
void takeListPage(lintel::platform::ViewController* screen, lintel::platform::TableView* table, bool isHeadRefresh,
                  QList<std::shared_ptr<Item>>& list, const QList<std::shared_ptr<Item>>& page) {
  if (isHeadRefresh) {
    list.clear();
    if (table->refreshHeader()) table->refreshHeader()->endRefreshing();
  } else if (table->refreshFooter()) {
    table->refreshFooter()->endRefreshing();
  }
  if (page.isEmpty() && !list.isEmpty()) presentMessageTips(screen, QString::fromStdString(lintel::platform::localizedString("noMoreData")));
  for (const auto& item : page)
    if (item) list.append(item);
}

}  // namespace lintel::viewer
