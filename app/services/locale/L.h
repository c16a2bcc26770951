#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <utility>

#include "services/locale/Texts.h"

class LocaleTable;
class QObject;

// Looks texts up by key: the asked language, else English, else the key itself.
class L {
public:
    // Placeholder values, applied in the order given: a value holding "{x}" can be filled by a
    // later pair. Placeholders without a pair stay as written.
    using Params = QList<std::pair<QString, QString>>;

    static inline const QString fallbackCode = QStringLiteral("en");

    // The text of `key` in the language `code` of the built-in table.
    static QString byCode(const QString& code, TextKey key, const Params& params = {});
    // The same for the language of the nearest LocaleScope above `context`; English without one.
    static QString of(const QObject* context, TextKey key, const Params& params = {});
    // `of` and `byCode` for a key made at run time: one of runtimeKeys(), or a text that is no key
    // (a message of a service), which comes back unchanged.
    static QString ofRuntimeKey(const QObject* context, const QString& key, const Params& params = {});
    static QString ofRuntimeKey(const QString& code, const QString& key, const Params& params = {});
    // The text of a failure: a KeyedError's key through ofRuntimeKey, "unexpected_error" for any
    // other failure or none.
    static QString ofFailure(const QObject* context, std::exception_ptr error);
    // Every key that reaches ofRuntimeKey.
    static const QStringList& runtimeKeys();

    // The lookup over any table (the built-in one above).
    static QString lookup(const LocaleTable& table, const QString& code, const QString& key, const Params& params = {});
    // Replaces every "{name}" by its value, pair by pair.
    static QString fill(QString text, const Params& params);
};
