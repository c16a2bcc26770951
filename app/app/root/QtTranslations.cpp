/*
 * Loads the qtbase translation for a language code through its QLocale, from Qt's translations
 * folder.
 */
#include "app/root/QtTranslations.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool loadQtTranslations(QTranslator& translator, const QString& code)
{
    return translator.load(QLocale(code), QStringLiteral("qtbase"), QStringLiteral("_"),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}
