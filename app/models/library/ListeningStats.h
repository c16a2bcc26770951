#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// Yearly listening statistics of a profile: year (decimal text) to
// {"ms": total, "months": [12 totals, January first], "songs": {id: {"n", "ms", "t", "a"}}},
// all times in milliseconds. Kept as the stored JSON so members we do not know survive.
class ListeningStats {
public:
    ListeningStats() = default;
    explicit ListeningStats(QJsonObject json) : m_json(std::move(json)) {}

    const QJsonObject& toJson() const { return m_json; }
    bool isEmpty() const { return m_json.isEmpty(); }
    // The object of one year, or an empty object when there is none.
    QJsonObject year(int year) const;

    // Adds `ms` of listening (and one counted play when `play`) to the song and to the year and
    // month of `at` (local calendar). Throws JsonFormatError when the stored shape is unexpected
    // (a "months" list shorter than 12, a non-numeric "n" or "ms"); the statistics are then
    // unchanged.
    void add(
        const QDateTime& at, const QString& songId, const QString& title, const QString& artist, qint64 ms, bool play);

private:
    QJsonObject m_json;
};
