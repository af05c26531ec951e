// Reading the dialogs and menus that Qt draws itself (a file chooser, a text field's right-click
// menu) as a user reads them, and a home of the test's own with or without a Pictures folder.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QStringList>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/QtTranslations.h"
#include "platform/strings.h"
#include "support/temp_dir.h"

namespace lintel::testing {

// A label's, menu entry's or button's words as they read: without the mnemonic ("复制(&C)" reads
// "复制", "文件名称(&N)：" reads "文件名称：", "&Copy" reads "Copy") and without a shortcut after a
// tab.
inline QString asRead(QString words) {
  words = words.section('\t', 0, 0);
  words.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
  words.remove('&');
  return words.trimmed();
}

// What Qt's own (non-native) file dialog shows: its title, the labels before its fields, the
// file type it lists, its buttons and the folder it shows.
struct FileDialogWords {
  QString title, lookIn, fileName, fileType, filter, folder;
  QStringList buttons;
};

inline FileDialogWords wordsOf(const QFileDialog* dialog) {
  FileDialogWords w;
  w.title = dialog->windowTitle();
  auto label = [dialog](const char* name) {
    auto* l = dialog->findChild<QLabel*>(name);
    return l ? asRead(l->text()) : QString();
  };
  w.lookIn = label("lookInLabel");
  w.fileName = label("fileNameLabel");
  w.fileType = label("fileTypeLabel");
  if (auto* types = dialog->findChild<QComboBox*>("fileTypeCombo")) w.filter = types->currentText();
  w.folder = QDir(dialog->directory()).canonicalPath();
  if (auto* box = dialog->findChild<QDialogButtonBox*>("buttonBox"))
    for (QAbstractButton* b : box->buttons()) w.buttons << asRead(b->text());
  return w;
}

// The dialog's button that accepts what it shows ("Open").
inline QAbstractButton* acceptButtonOf(const QFileDialog* dialog) {
  auto* box = dialog->findChild<QDialogButtonBox*>("buttonBox");
  if (!box) return nullptr;
  for (QAbstractButton* b : box->buttons())
    if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) return b;
  return nullptr;
}

// The words of a menu's entries, separators left out.
inline QStringList entriesOf(const QMenu* menu) {
  QStringList out;
  for (const QAction* a : menu->actions())
    if (!a->isSeparator()) out << asRead(a->text());
  return out;
}

// The Chinese application for as long as it lives: the string tables' language and Qt's
// translation of it, loaded as the application loads it at start; both put back when it goes.
class ChineseApplication {
 public:
  ChineseApplication() : language_(platform::currentLanguage()) {
    platform::setLanguage("zh-Hans");
    loaded_ = loadQtTranslations();
  }
  ~ChineseApplication() {
    loadQtTranslations("en");
    platform::setLanguage(language_);
  }
  ChineseApplication(const ChineseApplication&) = delete;
  ChineseApplication& operator=(const ChineseApplication&) = delete;
  // Whether Qt's translation was found.
  bool qtTranslated() const { return loaded_; }

 private:
  std::string language_;
  bool loaded_ = false;
};

// A home folder of the test's own ($HOME), whose desktop folders file
// ($XDG_CONFIG_HOME/user-dirs.dirs) names "<home>/Bilder" as the Pictures folder; made with
// that folder or without it. The variables are put back when it goes.
class HomeWithPictures {
 public:
  explicit HomeWithPictures(bool withPicturesFolder) : home_(QString::fromStdString(dir_.path())) {
    save("HOME");
    save("XDG_CONFIG_HOME");
    QDir(home_).mkpath(".config");
    QFile dirs(home_ + "/.config/user-dirs.dirs");
    if (dirs.open(QIODevice::WriteOnly))
      dirs.write(QStringLiteral("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n").toUtf8());
    dirs.close();
    if (withPicturesFolder) QDir(home_).mkpath("Bilder");
    ::setenv("HOME", home_.toUtf8().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_ + "/.config").toUtf8().constData(), 1);
  }
  ~HomeWithPictures() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }
  HomeWithPictures(const HomeWithPictures&) = delete;
  HomeWithPictures& operator=(const HomeWithPictures&) = delete;

  QString home() const { return QDir(home_).canonicalPath(); }
  QString pictures() const { return QDir(home_ + "/Bilder").canonicalPath(); }

 private:
  void save(const char* name) {
    const char* v = std::getenv(name);
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  TempDir dir_;
  QString home_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace lintel::testing
