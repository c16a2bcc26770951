/*
 * Keeps the chosen interface language. It reads the language from the preferences store on load,
 * and on each accepted change it emits changed and then writes the language back.
 */
#include "services/locale/LocaleController.h"

#include "models/settings/AppLanguage.h"
#include "services/store/PreferencesStore.h"

LocaleController::LocaleController(PreferencesStore& store, QObject* parent) : QObject(parent), m_store(store)
{}

QString LocaleController::storedCode(const PreferencesStore& store)
{
    QString code;
    // A stored code wins; otherwise the older boolean key picks "en" when true and "tr" when
    // false.
    if (const auto stored = store.find(PrefKeys::appLanguage))
        code = *stored;
    else
        code = store.get(PrefKeys::appLanguageEnglish) ? QStringLiteral("en") : QStringLiteral("tr");
    // A code that is not offered, stored or derived, gives the key's default.
    return AppLanguage::isOffered(code) ? code : PrefKeys::appLanguage.defaultValue;
}

void LocaleController::load()
{
    m_code = storedCode(m_store);
    Q_EMIT changed();
}

void LocaleController::setCode(const QString& code)
{
    if (code == m_code || !AppLanguage::isOffered(code))
        return;
    m_code = code;
    Q_EMIT changed();
    m_store.set(PrefKeys::appLanguage, code);
}
