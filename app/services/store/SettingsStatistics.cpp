// Play counts, play history, listening statistics, search history and the alarm record.
#include <QDateTime>
#include <QJsonDocument>

#include "models/json/JsonRead.h"
#include "services/store/PrefKeys.h"
#include "services/store/SettingsService.h"

namespace {
// History keeps the 200 most recent songs and search history the 10 most recent queries.
constexpr int kHistoryLimit = 200;
constexpr int kSearchHistoryLimit = 10;
} // namespace

void SettingsService::recordPlay(const QString& songId) const
{
    QJsonObject counts = readMap(PrefKeys::playCounts);
    const QJsonValue entry = counts.value(songId);
    // Each entry is an object {n: plays, t: last play in ms since epoch}. A missing or non-object
    // entry counts from 0, so a first play stores n=1, and an entry with n=4 becomes 5.
    const qint64 n =
        entry.isObject() ? JsonRead::truncatedNumber(entry.toObject().value(QStringLiteral("n"))).value_or(0) : 0;
    QJsonObject next;
    next.insert(QStringLiteral("n"), n + 1);
    next.insert(QStringLiteral("t"), QDateTime::currentMSecsSinceEpoch());
    counts.insert(songId, next);
    writeMap(PrefKeys::playCounts, counts);
}

QHash<QString, qint64> SettingsService::getPlayCounts() const
{
    const QJsonObject counts = readMap(PrefKeys::playCounts);
    QHash<QString, qint64> result;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        if (!it.value().isObject())
            continue;
        // Entries without a readable count are left out rather than reported as zero.
        const std::optional<qint64> n = JsonRead::truncatedNumber(it.value().toObject().value(QStringLiteral("n")));
        if (n)
            result.insert(it.key(), *n);
    }
    return result;
}

void SettingsService::recordHistory(const QString& songId) const
{
    const QString k = key(PrefKeys::playHistory);
    QStringList ids = prefs().getStringList(k).value_or(QStringList());
    // A replayed song moves to the front instead of appearing twice; entries past the limit, the
    // oldest, are cut off.
    ids.removeOne(songId);
    ids.prepend(songId);
    if (ids.size() > kHistoryLimit)
        ids.resize(kHistoryLimit);
    prefs().setStringList(k, ids);
}

QStringList SettingsService::getHistoryIds(int limit) const
{
    const QStringList ids = prefs().getStringList(key(PrefKeys::playHistory)).value_or(QStringList());
    // A negative limit yields an empty list, and a limit beyond the size returns the whole list.
    return ids.mid(0, std::max(limit, 0));
}

void SettingsService::addListening(const Song& song, qint64 ms, bool play) const
{
    // Returns only when nothing was heard and no play is counted; ms 0 with play true still
    // records the play.
    if (ms <= 0 && !play)
        return;
    // Each update reads, changes and writes the whole value; calls are synchronous, so updates
    // follow one another and none overwrites another's change.
    try {
        ListeningStats stats = getListeningStats();
        stats.add(QDateTime::currentDateTime(), song.id, song.title, song.artist, ms, play);
        writeMap(PrefKeys::listenStats, stats.toJson());
    } catch (const std::exception&) {
        // A broken stored value or a refused write drops this one update.
    }
}

ListeningStats SettingsService::getListeningStats() const
{
    return ListeningStats(readMap(PrefKeys::listenStats));
}

QStringList SettingsService::getSearchHistory() const
{
    return prefs().getStringList(key(PrefKeys::searchHistory)).value_or(QStringList());
}

void SettingsService::addSearchQuery(const QString& text) const
{
    const QString query = text.trimmed();
    // A query shorter than two characters after trimming is not recorded.
    if (query.size() < 2)
        return;
    const QString folded = query.toLower();
    QStringList list = getSearchHistory();
    // Duplicates are matched case-insensitively: adding "Rock" after "rock" replaces it and puts
    // the new spelling first.
    list.removeIf([&](const QString& s) { return s.toLower() == folded; });
    list.prepend(query);
    if (list.size() > kSearchHistoryLimit)
        list.resize(kSearchHistoryLimit);
    prefs().setStringList(key(PrefKeys::searchHistory), list);
}

void SettingsService::removeSearchQuery(const QString& text) const
{
    QStringList list = getSearchHistory();
    // Removal matches the exact text only, unlike the case-insensitive match when adding.
    list.removeOne(text);
    prefs().setStringList(key(PrefKeys::searchHistory), list);
}

void SettingsService::clearSearchHistory() const
{
    // With the key removed, getSearchHistory reads an empty list.
    prefs().remove(key(PrefKeys::searchHistory));
}

AlarmSettings SettingsService::getAlarm() const
{
    return AlarmSettings::fromStored(readMap(PrefKeys::alarm));
}

void SettingsService::setAlarm(const AlarmSettings& alarm) const
{
    // Stored as JSON text, which getAlarm reads back through readMap as an object.
    prefs().setString(key(PrefKeys::alarm), JsonText::toJsonText(alarm.toJson()));
}
