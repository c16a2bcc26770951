#pragma once

#include <QList>
#include <QString>

// One offered interface language: its code (a language of the text table) and its own name.
struct AppLanguage {
    QString code;
    QString ownName;

    // The offered languages in the order of the language picker and of the supported locales.
    static const QList<AppLanguage>& all();
    static bool isOffered(const QString& code);
    // The languages laid out right to left.
    static bool isRightToLeft(const QString& code);
};
