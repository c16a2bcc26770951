#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class QObject;

// The figures of one year of the stored listening statistics.
struct ListeningSummary {
    struct TopSong {
        QString artist;
        qint64 ms = 0;
        qint64 plays = 0;
        QString title;
    };
    struct TopArtist {
        QString artist;
        qint64 ms = 0;
    };
    static constexpr int topCount = 5;

    qint64 totalMs = 0;
    qint64 totalPlays = 0;
    int songCount = 0;
    QList<TopSong> topSongs;
    QList<TopArtist> topArtists;
    std::array<qint64, 12> months{};

    // One year's map of the statistics; none for a year without data.
    static ListeningSummary fromYear(const std::optional<QJsonObject>& year);

    // The years on offer: `currentYear` and every key that reads as a whole number, once
    // each, newest first.
    static QList<int> years(const QJsonObject& stats, int currentYear);
    // "n_minutes" below 120 minutes, else "n_hours", with the whole number for {n}.
    struct TimeText {
        QString key;
        qint64 n = 0;
    };
    static TimeText timeOf(qint64 ms);
    static QString timeText(const QObject* context, qint64 ms);
    // The short name of a month (1..12) in a language: its first word cut to three
    // characters, whole for Japanese and Chinese.
    static QString monthLabel(const QString& languageCode, int month);
    // A bar's height in pixels for `value` against the largest month `reference`.
    static int barHeight(qint64 value, qint64 reference, int full = 110);
};
