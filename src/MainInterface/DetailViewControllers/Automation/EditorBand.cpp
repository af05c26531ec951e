/*
 * Creates the widgets of an editor's top band as children of the caller's view, which owns them;
 * the returned struct holds plain pointers that are valid only while that view lives.
 */
#include "MainInterface/DetailViewControllers/Automation/EditorBand.h"

#include "platform/qt/pictures.h"
#include "platform/strings.h"

using namespace lintel::platform;

namespace lintel::automation {

// No geometry is set here, so the caller must lay the band out before it is usable, as
// GroupEditViewController::resetViewFrame does.
EditorBand makeEditorBand(QWidget* view, const char* iconName, TableViewDataSource* dataSource,
                          TableViewDelegate* delegate) {
  EditorBand band;
  band.icon = new ImageView(view);
  band.icon->setObjectName("theIconImageView");
  band.icon->setImage(imageNamed(iconName, QSize(60, 60)));
  band.countLabel = new Label(view);
  band.countLabel->setObjectName("selectAndAllCountLabel");
  band.textField = new QLineEdit(view);
  band.textField->setObjectName("textField");
  band.textField->setPlaceholderText(QString::fromStdString(localizedString("inputName")));
  band.line = new View(view);
  band.line->setObjectName("lineView");
  band.line->setBackgroundColor(QColor(0xD3, 0xD3, 0xD3));
  band.table = new TableView(TableViewStyle::Plain, view);
  band.table->setObjectName("theTableView");
  // Neither object is owned by the band, and both must outlive the table's use of them.
  band.table->setDataSource(dataSource);
  band.table->setDelegate(delegate);
  band.table->setSeparatorStyleNone(true);
  band.table->setBackgroundColor(Qt::transparent);
  return band;
}

}  // namespace lintel::automation
