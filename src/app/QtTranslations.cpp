/*
 * Swaps the one Qt translator the application holds for that of another language. The old one is
 * taken out before the new one is looked for, so a failed load leaves Qt's built-in English rather
 * than the previous language.
 */
#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

#include "platform/log.h"

namespace {

std::unique_ptr<QTranslator>& installed() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

}  // namespace

bool loadQtTranslations(const std::string& language) {
  if (auto& old = installed()) {
    QCoreApplication::removeTranslator(old.get());
    old.reset();
  }
  // "zh-Hans" reads as Chinese in simplified script (China), whose translation is "zh_CN".
  const QLocale locale(QString::fromStdString(language).replace('-', '_'));
  auto translator = std::make_unique<QTranslator>();
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!translator->load(locale, "qtbase", "_", folder)) {
    // Qt's own texts are English already.
    if (locale.language() == QLocale::English || locale.language() == QLocale::C) return true;
    LINTEL_LOGW("app", "no Qt translation for %s in %s: Qt's dialogs and menus stay English", language.c_str(),
                folder.toUtf8().constData());
    return false;
  }
  // installTranslator does not take ownership, so the pointer moves into the static holder, which
  // keeps the translator alive until the next call replaces it.
  QCoreApplication::installTranslator(translator.get());
  installed() = std::move(translator);
  return true;
}
