// The top band of the group and scene editors: the kind's icon (60 x 60), the "selected/all"
// count, the name field (placeholder "inputName") and a light grey line under them; below it
// the editor's device table (plain, transparent, without separators). Each editor lays the
// band out itself.
#pragma once

#include <QLineEdit>

#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"

namespace lintel::automation {

struct EditorBand {
  lintel::platform::ImageView* icon = nullptr;
  lintel::platform::Label* countLabel = nullptr;
  QLineEdit* textField = nullptr;
  lintel::platform::View* line = nullptr;
  lintel::platform::TableView* table = nullptr;
};

EditorBand makeEditorBand(QWidget* view, const char* iconName, lintel::platform::TableViewDataSource* dataSource,
                          lintel::platform::TableViewDelegate* delegate);

}  // namespace lintel::automation
