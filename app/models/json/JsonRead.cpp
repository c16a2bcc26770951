/*
 * Implements the JSON readers the model records share. optText is the strict base that throws
 * JsonFormatError, and text and optDateTime build on it. anyAsText, truncatedNumber and isTrue do
 * not throw and fall back to empty text, no value or false. Date-times parse leniently and come
 * out in local time.
 */
#include "models/json/JsonRead.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>

namespace JsonRead {

std::optional<QString> optText(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw JsonFormatError("\"" + key.toStdString() + "\" is not text");
    return v.toString();
}

QString text(const QJsonObject& o, const QString& key, const QString& fallback)
{
    return optText(o, key).value_or(fallback);
}

QString anyAsText(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers below 9e15 in size print as integers, so 12.0 gives "12"; other numbers
        // use the shortest round-trip form, so 1.5 gives "1.5" and 1e20 gives "1e+20".
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    // Null and undefined give empty text.
    default: return QString();
    }
}

std::optional<qint64> truncatedNumber(const QJsonValue& v)
{
    if (!v.isDouble())
        return std::nullopt;
    // Truncation is toward zero: -2.7 gives -2.
    const double d = std::trunc(v.toDouble());
    if (!std::isfinite(d))
        return std::nullopt;
    constexpr double limit = 9.2e18;
    // Clamps to ±9.2e18, inside qint64's range of about ±9.22e18, so 1e30 gives
    // 9200000000000000000 and the cast cannot overflow.
    return static_cast<qint64>(std::clamp(d, -limit, limit));
}

bool isTrue(const QJsonValue& v)
{
    return v.isBool() && v.toBool();
}

std::optional<QDateTime> parseDateTime(const QString& raw)
{
    QString s = raw.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    // Accept a blank between date and time, and more than three fraction digits.
    if (s.size() > 10 && s.at(10) == QLatin1Char(' '))
        s[10] = QLatin1Char('T');
    static const QRegularExpression longFraction(QStringLiteral("(\\.\\d{3})\\d+"));
    // Keeps only the first three fraction digits, so .123456 becomes .123, the precision that
    // ISODateWithMs reads.
    s.replace(longFraction, QStringLiteral("\\1"));
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    // Falls back from the millisecond form to plain ISO, then to a bare date taken at the start of
    // that day.
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate day = QDate::fromString(s, Qt::ISODate);
        if (day.isValid())
            dt = day.startOfDay();
    }
    if (!dt.isValid())
        return std::nullopt;
    // Converted to local time whatever offset the text carried.
    return dt.toLocalTime();
}

std::optional<QDateTime> optDateTime(const QJsonObject& o, const QString& key)
{
    const std::optional<QString> t = optText(o, key);
    // A wrong-typed member throws through optText, but text that does not parse just gives no
    // value.
    return t ? parseDateTime(*t) : std::nullopt;
}

QString formatDateTime(const std::optional<QDateTime>& when)
{
    if (!when || !when->isValid())
        return QString();
    // No zone suffix is written, so parseDateTime reads the text back as local time.
    return when->toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace JsonRead
