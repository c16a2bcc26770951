/*
 * Resolves text keys against a LocaleTable. Every entry point ends in lookup, which tries the
 * asked language, then English, then the key itself, and fills placeholders last.
 */
#include "services/locale/L.h"

#include "services/common/KeyedError.h"
#include "services/locale/LocaleScope.h"
#include "services/locale/LocaleTable.h"

QString L::byCode(const QString& code, TextKey key, const Params& params)
{
    return lookup(LocaleTable::builtIn(), code, key.toString(), params);
}

QString L::of(const QObject* context, TextKey key, const Params& params)
{
    return byCode(LocaleScope::codeOf(context), key, params);
}

QString L::ofRuntimeKey(const QObject* context, const QString& key, const Params& params)
{
    return ofRuntimeKey(LocaleScope::codeOf(context), key, params);
}

QString L::ofRuntimeKey(const QString& code, const QString& key, const Params& params)
{
    return lookup(LocaleTable::builtIn(), code, key, params);
}

QString L::ofFailure(const QObject* context, std::exception_ptr error)
{
    try {
        // A null exception_ptr skips the rethrow and gets the general message.
        if (error)
            std::rethrow_exception(error);
    } catch (const KeyedError& failure) {
        return ofRuntimeKey(context, failure.key());
    } catch (...) {
        // Any other failure gets the general message below.
    }
    return of(context, Texts::unexpected_error);
}

QString L::lookup(const LocaleTable& table, const QString& code, const QString& key, const Params& params)
{
    std::optional<QString> text = table.text(code, key);
    if (!text)
        text = table.text(fallbackCode, key);
    // Placeholders are filled in the key itself too, so an unknown key holding "{n}" still has it
    // replaced.
    return fill(text.value_or(key), params);
}

QString L::fill(QString text, const Params& params)
{
    for (const auto& [name, value] : params)
        text.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
    return text;
}
