#include "app/PictureFileChooser.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPalette>
#include <QProxyStyle>
#include <QStandardPaths>
#include <QStyleFactory>
#include <memory>

#include "platform/qt/localized_text.h"

namespace {

// The chooser's drop-downs ("Look in", the file type) list their choices below their field (above
// it where the room below is short). The style's own way lays the list over the field, the
// chosen entry on it, and the field the list drops from is hidden.
class ListBelowTheField : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

}  // namespace

QString picturesFolder() {
  for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::PicturesLocation))
    if (QFileInfo(folder).isDir()) return folder;
  return QDir::homePath();
}

QFileDialog* openPictureFileChooser(QWidget* parent, const QString& title, const QString& objectName,
                                    const QString& patterns, std::function<void(const QString&)> picked,
                                    std::function<void()> cancelled) {
  const QString filter = lintel::platform::text("pictureFiles") + " (" + patterns + ")";
  auto* dialog = new QFileDialog(parent, title, picturesFolder(), filter);
  dialog->setObjectName(objectName);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  // Its greyed Open button still reads on the dialog's grey, and the headings of its lists
  // ("Recent Places") on their white.
  QPalette palette = dialog->palette();
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x6b, 0x6b, 0x70));
  palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6b, 0x6b, 0x70));
  dialog->setPalette(palette);
  auto done = std::make_shared<bool>(false);
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [picked = std::move(picked), done](const QString& path) {
    *done = true;
    if (picked) picked(path);
  });
  QObject::connect(dialog, &QDialog::finished, dialog, [cancelled = std::move(cancelled), done](int) {
    if (!*done && cancelled) cancelled();
  });
  dialog->open();
  auto* below = new ListBelowTheField(QStyleFactory::create(dialog->style()->name()));
  below->setParent(dialog);
  for (QComboBox* box : dialog->findChildren<QComboBox*>()) box->setStyle(below);
  dialog->setFocus();
  return dialog;
}
