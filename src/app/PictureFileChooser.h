// The desktop's picture chooser: Qt's own file dialog (not the desktop's native one, so that
// it speaks the application's language through Qt's translations, QtTranslations.h), titled
// from the string tables, listing pictures under the tables' "pictureFiles" name, opened in the
// user's Pictures folder, else in the home folder (never the working folder).
#pragma once

#include <QFileDialog>
#include <QString>
#include <functional>

// The user's Pictures folder where it exists, else the home folder.
QString picturesFolder();

// Opens the chooser over `parent` (window-modal, without blocking) and returns it; it deletes
// itself when closed. `picked` hears the chosen file; `cancelled` (may be empty) runs when it
// closes without one. `patterns` are the file patterns listed ("*.png *.jpg").
QFileDialog* openPictureFileChooser(QWidget* parent, const QString& title, const QString& objectName,
                                    const QString& patterns, std::function<void(const QString&)> picked,
                                    std::function<void()> cancelled = {});
