/*
 * Loads Qt's own qtbase translations for Chinese (China) from the Qt installation's translations
 * folder and installs them, returning true only if both the load and the install succeed.
 */
#include "qx/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace qx::ui {

bool installQtTranslations(QCoreApplication &app) {
    auto *translator = new QTranslator(&app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          folder)) {
        // A translator that failed to load is deleted here, rather than left as an unused child of
        // the application.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace qx::ui
