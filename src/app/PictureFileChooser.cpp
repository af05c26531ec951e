#include "app/PictureFileChooser.h"

#include <QDir>
#include <QFileInfo>
#include <QPalette>
#include <QStandardPaths>
#include <memory>

#include "platform/qt/localized_text.h"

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
  // Its greyed Open button still reads on the dialog's grey.
  QPalette palette = dialog->palette();
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x6b, 0x6b, 0x70));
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
  dialog->setFocus();
  return dialog;
}
