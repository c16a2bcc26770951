/*
 * Holds the fixed list of offered interface languages and answers two questions about a code.
 * Whether it is offered is found by a linear scan with an exact, case-sensitive match. Whether it
 * is laid out right to left holds only for "ar".
 */
#include "models/settings/AppLanguage.h"

const QList<AppLanguage>& AppLanguage::all()
{
    // Built once, on the first call, and shared by every caller afterwards; the row order is the
    // order the picker shows.
    static const QList<AppLanguage> languages{
        {QStringLiteral("tr"), QStringLiteral("Türkçe")},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("es"), QStringLiteral("Español")},
        {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("pt"), QStringLiteral("Português")},
        {QStringLiteral("ru"), QStringLiteral("Русский")},
        {QStringLiteral("ar"), QStringLiteral("العربية")},
        {QStringLiteral("zh"), QStringLiteral("中文")},
        {QStringLiteral("ja"), QStringLiteral("日本語")},
        {QStringLiteral("hi"), QStringLiteral("हिन्दी")},
    };
    return languages;
}

bool AppLanguage::isOffered(const QString& code)
{
    for (const AppLanguage& language : all()) {
        if (language.code == code)
            return true;
    }
    return false;
}

bool AppLanguage::isRightToLeft(const QString& code)
{
    return code == QLatin1String("ar");
}
