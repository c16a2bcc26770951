#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <stdexcept>

// A JSON value of the wrong type where a record expects another one.
class JsonFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Strict readers for the records' JSON forms: absent and null are "no value", a member of
// another JSON type is an error rather than a guess.
namespace JsonRead {

// Text or null/absent; another type throws.
std::optional<QString> optText(const QJsonObject& o, const QString& key);
QString text(const QJsonObject& o, const QString& key, const QString& fallback = QString());

// Any value as text ("" for null/absent): numbers without a trailing ".0", objects as JSON.
QString anyAsText(const QJsonValue& v);

// A JSON number truncated toward zero, or no value for anything else.
std::optional<qint64> truncatedNumber(const QJsonValue& v);

// True only for the JSON boolean true.
bool isTrue(const QJsonValue& v);

// Lenient ISO 8601 date-time in local time; "", garbage or null give no value.
std::optional<QDateTime> parseDateTime(const QString& text);
std::optional<QDateTime> optDateTime(const QJsonObject& o, const QString& key);

// Local date-time as ISO 8601 with milliseconds and no zone, or "" when absent.
QString formatDateTime(const std::optional<QDateTime>& when);

} // namespace JsonRead
