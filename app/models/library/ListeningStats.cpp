/*
 * Updates the stored per-year statistics in place as a QJsonObject. add reads the year object, its
 * months list and the song entry into local copies, checks each shape, and adds the time. Only at
 * the end does it write the year back into m_json, so a thrown JsonFormatError leaves the
 * statistics unchanged.
 */
#include "models/library/ListeningStats.h"

#include <QJsonArray>
#include <cmath>

#include "models/json/JsonRead.h"

namespace {
// Absent or null gives an empty object to start from; any other non-object is a broken value and
// throws.
QJsonObject objectOrEmpty(const QJsonObject& parent, const QString& key)
{
    const QJsonValue v = parent.value(key);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isObject())
        throw JsonFormatError("\"" + key.toStdString() + "\" is not an object");
    return v.toObject();
}

// The number under `key`, 0 when absent or null; anything else is a broken value.
double numberOrZero(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return 0;
    if (!v.isDouble())
        throw JsonFormatError("\"" + key.toStdString() + "\" is not a number");
    return v.toDouble();
}

QJsonValue number(double d)
{
    // Whole values stay integers in the written text.
    if (std::fabs(d) < 9.0e15 && d == std::trunc(d))
        return QJsonValue(qint64(d));
    return QJsonValue(d);
}
} // namespace

QJsonObject ListeningStats::year(int year) const
{
    const QJsonValue v = m_json.value(QString::number(year));
    // A broken year here reads as empty instead of throwing.
    return v.isObject() ? v.toObject() : QJsonObject();
}

void ListeningStats::add(
    const QDateTime& at, const QString& songId, const QString& title, const QString& artist, qint64 ms, bool play)
{
    const QDate day = at.toLocalTime().date();
    const QString yearKey = QString::number(day.year());
    const int month = day.month();

    QJsonObject yearObj = objectOrEmpty(m_json, yearKey);

    QJsonArray months;
    const QJsonValue storedMonths = yearObj.value(QStringLiteral("months"));
    if (storedMonths.isUndefined() || storedMonths.isNull()) {
        // A new year starts with twelve zero months.
        for (int i = 0; i < 12; ++i)
            months.append(0);
    } else {
        if (!storedMonths.isArray())
            throw JsonFormatError("\"months\" is not a list");
        months = storedMonths.toArray();
        if (months.size() < 12)
            throw JsonFormatError("\"months\" has fewer than 12 entries");
    }
    // The index is the month minus one, so March adds to element 2; entries past the twelfth are
    // kept as they are.
    if (!months.at(month - 1).isDouble())
        throw JsonFormatError("a month's time is not a number");
    months[month - 1] = number(months.at(month - 1).toDouble() + double(ms));

    QJsonObject songs = objectOrEmpty(yearObj, QStringLiteral("songs"));
    QJsonObject entry = objectOrEmpty(songs, songId);
    // With play false only the times grow, and n keeps its count.
    const double n = numberOrZero(entry, QStringLiteral("n")) + (play ? 1 : 0);
    const double songMs = numberOrZero(entry, QStringLiteral("ms")) + double(ms);
    const double yearMs = numberOrZero(yearObj, QStringLiteral("ms")) + double(ms);
    entry.insert(QStringLiteral("n"), number(n));
    entry.insert(QStringLiteral("ms"), number(songMs));
    // Title and artist are overwritten on each call, so the entry shows the latest names.
    entry.insert(QStringLiteral("t"), title);
    entry.insert(QStringLiteral("a"), artist);
    songs.insert(songId, entry);

    yearObj.insert(QStringLiteral("ms"), number(yearMs));
    yearObj.insert(QStringLiteral("months"), months);
    yearObj.insert(QStringLiteral("songs"), songs);
    m_json.insert(yearKey, yearObj);
}
