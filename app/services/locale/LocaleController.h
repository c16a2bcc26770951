#pragma once

#include <QCoroTask>
#include <QLocale>
#include <QObject>
#include <QString>

#include "services/store/keys/LanguageKeys.h"

class PreferencesStore;

// The current interface language, always one of the offered codes; "en" until loaded.
class LocaleController : public QObject {
    Q_OBJECT
public:
    explicit LocaleController(PreferencesStore& store, QObject* parent = nullptr);

    QString code() const { return m_code; }
    // The locale of the code alone, for the application's locale.
    QLocale locale() const { return QLocale(m_code); }

    // Reads the stored choice (or the older boolean) and notifies, changed or not. Writes nothing.
    void load();
    // Nothing happens for the current code or one not offered. Otherwise the language changes and
    // is announced first, then stored; a failed write (PreferencesError) reaches the caller.
    void setCode(const QString& code);

    // The code `load` picks from the store.
    static QString storedCode(const PreferencesStore& store);

Q_SIGNALS:
    void changed();

private:
    PreferencesStore& m_store;
    QString m_code = PrefKeys::appLanguage.defaultValue;
};
