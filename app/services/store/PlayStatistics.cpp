// Play counts, play history, listening statistics, search history and the alarm record.
#include <QDateTime>
#include <QJsonDocument>

#include "models/json/JsonRead.h"
#include "models/json/JsonText.h"
#include "services/store/PlayStatistics.h"
#include "services/store/PrefKeys.h"
#include "services/store/SettingsService.h"

namespace {
// The play history keeps at most 200 ids, newest first, which is also getHistoryIds' default
// limit.
constexpr int kHistoryLimit = 200;
// The search history keeps at most 10 queries.
constexpr int kSearchHistoryLimit = 10;
} // namespace

// Each call builds a new SettingsService on the shared store and change object, so nothing is held
// between calls.
SettingsService PlayStatistics::profile() const
{
    return SettingsService(m_store, m_changes);
}

void PlayStatistics::recordPlay(const QString& songId) const
{
    QJsonObject counts = profile().readMap(PrefKeys::playCounts);
    const QJsonValue entry = counts.value(songId);
    // A song's entry is an object with "n" for its count and "t" for the time of its last play in
    // milliseconds; a missing or non-object entry counts as 0, so a first play stores n = 1 and a
    // stored n = 4 becomes 5.
    const qint64 n =
        entry.isObject() ? JsonRead::truncatedNumber(entry.toObject().value(QStringLiteral("n"))).value_or(0) : 0;
    QJsonObject next;
    next.insert(QStringLiteral("n"), n + 1);
    next.insert(QStringLiteral("t"), QDateTime::currentMSecsSinceEpoch());
    counts.insert(songId, next);
    profile().writeMap(PrefKeys::playCounts, counts);
}

QHash<QString, qint64> PlayStatistics::getPlayCounts() const
{
    const QJsonObject counts = profile().readMap(PrefKeys::playCounts);
    QHash<QString, qint64> result;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        // Entries that are not objects, or whose "n" gives no number, are left out rather than
        // counted as 0.
        if (!it.value().isObject())
            continue;
        const std::optional<qint64> n = JsonRead::truncatedNumber(it.value().toObject().value(QStringLiteral("n")));
        if (n)
            result.insert(it.key(), *n);
    }
    return result;
}

void PlayStatistics::recordHistory(const QString& songId) const
{
    const SettingKey<QStringList> k = profile().key(PrefKeys::playHistory);
    QStringList ids = m_store.get(k);
    // A replayed id moves to the front instead of appearing twice: [a, b, c] with b played becomes
    // [b, a, c].
    ids.removeOne(songId);
    ids.prepend(songId);
    if (ids.size() > kHistoryLimit)
        ids.resize(kHistoryLimit);
    m_store.set(k, ids);
}

QStringList PlayStatistics::getHistoryIds(int limit) const
{
    const QStringList ids = m_store.get(profile().key(PrefKeys::playHistory));
    // A negative limit gives an empty list; a limit past the end gives the whole list.
    return ids.mid(0, std::max(limit, 0));
}

void PlayStatistics::addListening(const Song& song, qint64 ms, bool play) const
{
    // A call with no time and no play start would change nothing, so nothing is read or written.
    if (ms <= 0 && !play)
        return;
    // Each update reads, changes and writes the whole value; calls are synchronous, so updates
    // follow one another and none overwrites another's change.
    try {
        ListeningStats stats = getListeningStats();
        stats.add(QDateTime::currentDateTime(), song.id, song.title, song.artist, ms, play);
        profile().writeMap(PrefKeys::listenStats, stats.toJson());
    } catch (const std::exception&) {
        // A broken stored value or a refused write drops this one update.
    }
}

ListeningStats PlayStatistics::getListeningStats() const
{
    return ListeningStats(profile().readMap(PrefKeys::listenStats));
}

QStringList PlayStatistics::getSearchHistory() const
{
    return m_store.get(profile().key(PrefKeys::searchHistory));
}

void PlayStatistics::addSearchQuery(const QString& text) const
{
    const QString query = text.trimmed();
    // Queries shorter than two characters after trimming are not kept.
    if (query.size() < 2)
        return;
    const QString folded = query.toLower();
    QStringList list = getSearchHistory();
    // Earlier entries that differ only in case are dropped, so after "Beatles" then "beatles" only
    // the newer spelling stays, at the front.
    list.removeIf([&](const QString& s) { return s.toLower() == folded; });
    list.prepend(query);
    if (list.size() > kSearchHistoryLimit)
        list.resize(kSearchHistoryLimit);
    m_store.set(profile().key(PrefKeys::searchHistory), list);
}

void PlayStatistics::removeSearchQuery(const QString& text) const
{
    QStringList list = getSearchHistory();
    // Only an exact, case-sensitive match is removed, and only the first one.
    list.removeOne(text);
    m_store.set(profile().key(PrefKeys::searchHistory), list);
}

void PlayStatistics::clearSearchHistory() const
{
    m_store.remove(profile().key(PrefKeys::searchHistory));
}

AlarmSettings PlayStatistics::getAlarm() const
{
    return AlarmSettings::fromStored(profile().readMap(PrefKeys::alarm));
}

void PlayStatistics::setAlarm(const AlarmSettings& alarm) const
{
    // The alarm is written as JSON text under the profile's key, the same value getAlarm reads
    // back through readMap.
    m_store.set(profile().key(PrefKeys::alarm), JsonText::toJsonText(alarm.toJson()));
}
