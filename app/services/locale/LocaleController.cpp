#include "services/locale/LocaleController.h"

#include "models/settings/AppLanguage.h"
#include "services/store/PreferencesStore.h"

LocaleController::LocaleController(QObject* parent) : QObject(parent)
{}

QString LocaleController::storedCode()
{
    const PreferencesStore& store = PreferencesStore::shared();
    QString code;
    if (const auto stored = store.getString(PrefKeys::appLanguage))
        code = *stored;
    else
        code = store.getBool(PrefKeys::appLanguageEnglish).value_or(PrefKeys::appLanguageEnglishDefault)
            ? QStringLiteral("en")
            : QStringLiteral("tr");
    return AppLanguage::isOffered(code) ? code : PrefKeys::appLanguageDefault;
}

QCoro::Task<> LocaleController::load()
{
    m_code = storedCode();
    Q_EMIT changed();
    co_return;
}

QCoro::Task<> LocaleController::setCode(QString code)
{
    if (code == m_code || !AppLanguage::isOffered(code))
        co_return;
    m_code = code;
    Q_EMIT changed();
    PreferencesStore::shared().setString(PrefKeys::appLanguage, code);
}
