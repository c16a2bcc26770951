// The local songs of the active profile: records, overrides, copies, clean-up and path moves.
#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>
#include <QSet>
#include <QtConcurrent>
#include <algorithm>

#include "models/json/JsonRead.h"
#include "services/common/AllocatorTuning.h"
#include "services/common/FileNames.h"
#include "services/common/Guard.h"
#include "services/store/ParsedSongs.h"
#include "services/store/PathKeySet.h"
#include "services/store/PrefKeys.h"
#include "services/store/LibraryRecords.h"
#include "services/store/SettingsService.h"
#include "services/store/SongListReading.h"
#include "services/store/StoredRecords.h"

namespace {
// From this many records a pass over the whole library is worth giving its memory back after.
constexpr qsizetype largeLibrary = 5000;
// A stored list up to this size (about 1,500 records) is read where it is asked for; a larger one
// is read on a worker first, so that no frame waits for it. Records already parsed leave only the
// grouping of copies (a look-up and a file size per record): up to this many it is done on the spot.
constexpr qsizetype readOnTheSpotBytes = 256 * 1024;
constexpr qsizetype groupOnTheSpotRecords = 5000;

// The stored list: as this program writes it, read directly; any other text by the JSON reader.
QList<LocalSong> readLocalSongs(const QByteArray& utf8)
{
    if (std::optional<QList<LocalSong>> written = LocalSong::readWrittenList(utf8))
        return std::move(*written);
    return readStoredRecords<LocalSong>(utf8);
}

// Records parsed from text each hold their own copy of an artist or album name that hundreds
// of them share; one copy each keeps a large library's records smaller.
void shareNames(QList<LocalSong>& songs)
{
    QSet<QString> names;
    const auto share = [&](QString& name) {
        if (!name.isEmpty())
            name = *names.insert(name);
    };
    for (LocalSong& s : songs) {
        share(s.artist);
        share(s.album);
    }
}
} // namespace

LibraryCollections LibraryRecords::collections() const
{
    return LibraryCollections(m_store, m_changes);
}

QString LibraryRecords::normPath(const QString& path)
{
    // Made for every record at every scan: a path already in key form is shared, not copied.
    QString p = path;
    if (p.contains(QLatin1Char('\\')))
        p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    p = std::move(p).toLower();
    while (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

int LibraryRecords::depth(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return int(p.split(QLatin1Char('/'), Qt::SkipEmptyParts).size());
}

QString LibraryRecords::copyKey(const LocalSong& song)
{
    const qint64 size = song.path.isEmpty() ? -1 : FileNames::fileSize(song.path);
    if (size >= 0) {
        // Made for every record when the library changes: the name is cut out, not copied.
        const qsizetype cut =
            std::max(song.path.lastIndexOf(QLatin1Char('/')), song.path.lastIndexOf(QLatin1Char('\\')));
        return QStringView(song.path).mid(cut + 1).toString().toLower() + QLatin1Char('|') + QString::number(size);
    }
    return QStringLiteral("path:") + normPath(song.path);
}

QList<LocalSong> LibraryRecords::getRawLocalSongs() const
{
    const SettingKey<QString> storeKey = key(PrefKeys::localSongs);
    const quint64 revision = prefs().revision(storeKey.name);
    if (std::optional<QList<LocalSong>> known = prefs().parsedSongs().find(storeKey.name, revision))
        return *known;
    const std::optional<QByteArray> text = prefs().getTextUtf8(storeKey);
    if (!text)
        return {};
    QList<LocalSong> songs = readLocalSongs(*text);
    shareNames(songs);
    prefs().parsedSongs().remember(storeKey.name, revision, songs);
    // The parse of a large list leaves its document's blocks free among the records'.
    if (songs.size() >= largeLibrary)
        AllocatorTuning::giveBack();
    return songs;
}

void LibraryRecords::saveLocalSongs(const QList<LocalSong>& songs) const
{
    // Sized for ASCII records in one go: the member names and quotes take 60 bytes a record.
    qsizetype size = 2;
    for (const LocalSong& s : songs)
        size += 60 + s.id.size() + s.title.size() + s.artist.size() + s.album.size() + s.path.size();
    QByteArray text;
    text.reserve(size);
    text.append('[');
    // What was just written reads back as these records; a text that is not valid UTF-16 is
    // left to the reader to be sure.
    bool exact = true;
    for (qsizetype i = 0; i < songs.size(); ++i) {
        if (i)
            text.append(',');
        const LocalSong& s = songs[i];
        if (!s.writeJson(text)) {
            exact = exact && QStringView(s.id).isValidUtf16() && QStringView(s.title).isValidUtf16()
                && QStringView(s.artist).isValidUtf16() && QStringView(s.album).isValidUtf16()
                && QStringView(s.path).isValidUtf16();
        }
    }
    text.append(']');
    const SettingKey<QString> storeKey = key(PrefKeys::localSongs);
    prefs().setTextUtf8(storeKey, text);
    if (exact)
        prefs().parsedSongs().remember(storeKey.name, prefs().revision(storeKey.name), songs);
}

namespace {
void applyOverride(LocalSong& s, const QHash<QString, SongOverride>& overrides)
{
    const auto it = overrides.constFind(s.id);
    if (it == overrides.constEnd())
        return;
    s.title = it->title.value_or(s.title);
    s.artist = it->artist.value_or(s.artist);
    s.album = it->album.value_or(s.album);
}

QList<LocalSong> withOverrides(QList<LocalSong> songs, const QHash<QString, SongOverride>& overrides)
{
    if (overrides.isEmpty())
        return songs;
    for (LocalSong& s : songs)
        applyOverride(s, overrides);
    return songs;
}
} // namespace

QList<LocalSong> LibraryRecords::getLocalSongs() const
{
    return withOverrides(getRawLocalSongs(), getSongOverrides());
}

QHash<QString, LocalSong> LibraryRecords::findLocalSongs(const QStringList& ids) const
{
    // A walk of the shared records: no copy of the library, no hash of every id.
    const QSet<QString> wanted(ids.cbegin(), ids.cend());
    const QHash<QString, SongOverride> overrides = getSongOverrides();
    QHash<QString, LocalSong> found;
    const QList<LocalSong> songs = getRawLocalSongs();
    for (const LocalSong& s : songs) {
        if (!wanted.contains(s.id))
            continue;
        LocalSong edited = s;
        applyOverride(edited, overrides);
        found.insert(s.id, edited);
    }
    return found;
}

void LibraryRecords::addLocalSong(const LocalSong& song) const
{
    QList<LocalSong> songs = getRawLocalSongs();
    if (std::any_of(songs.cbegin(), songs.cend(), [&](const LocalSong& s) { return s.id == song.id; }))
        return;
    songs.append(song);
    saveLocalSongs(songs);
}

void LibraryRecords::removeLocalSong(const QString& id) const
{
    QList<LocalSong> songs = getRawLocalSongs();
    songs.removeIf([&](const LocalSong& s) { return s.id == id; });
    saveLocalSongs(songs);
}

namespace {

// The file name of a record as the last part of its path key (lower-cased, trailing separators
// dropped): two records with the same copy key always have the same.
QString keyName(const QString& path)
{
    const auto isSeparator = [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); };
    qsizetype end = path.size();
    while (end > 0 && isSeparator(path[end - 1]))
        --end;
    qsizetype start = end;
    while (start > 0 && !isSeparator(path[start - 1]))
        --start;
    return QStringView(path).mid(start, end - start).toString().toLower();
}

// Per record: whether another record has a file of the same name, so that the two may be copies.
QList<bool> sharedNames(const QList<LocalSong>& songs)
{
    QStringList names;
    names.reserve(songs.size());
    QHash<QString, int> counts;
    counts.reserve(songs.size());
    for (const LocalSong& song : songs) {
        names.append(keyName(song.path));
        ++counts[names.last()];
    }
    QList<bool> shared(songs.size());
    for (qsizetype i = 0; i < songs.size(); ++i)
        shared[i] = counts.value(names[i]) > 1;
    return shared;
}

// One record per group of copies (see getLocalSongsUnique).
QList<LocalSong> uniqueOf(const QList<LocalSong>& songs, const QSet<QString>& inCollections)
{
    // Groups of copies, in order of first appearance: the group of each record, and the
    // records of the groups with more than one. Copies share their file's name: only those
    // records' files are looked at for their sizes, not every file of the library.
    const QList<bool> shared = sharedNames(songs);
    QList<qsizetype> groupOf(songs.size());
    QList<qsizetype> firstOfGroup;
    QHash<QString, qsizetype> groupOfKey;
    for (qsizetype i = 0; i < songs.size(); ++i) {
        if (!shared[i]) {
            groupOf[i] = firstOfGroup.size();
            firstOfGroup.append(i);
            continue;
        }
        const QString k = LibraryRecords::copyKey(songs[i]);
        auto it = groupOfKey.find(k);
        if (it == groupOfKey.end()) {
            it = groupOfKey.insert(k, firstOfGroup.size());
            firstOfGroup.append(i);
        }
        groupOf[i] = *it;
    }
    QHash<qsizetype, QList<qsizetype>> members;
    if (firstOfGroup.size() < songs.size()) {
        QList<int> sizes(firstOfGroup.size(), 0);
        for (qsizetype g : std::as_const(groupOf))
            ++sizes[g];
        for (qsizetype i = 0; i < songs.size(); ++i) {
            if (sizes[groupOf[i]] > 1)
                members[groupOf[i]].append(i);
        }
    }

    // Per group: the first copy of the least depth among those in a collection, or among all.
    QList<qsizetype> chosen;
    chosen.reserve(firstOfGroup.size());
    for (qsizetype g = 0; g < firstOfGroup.size(); ++g) {
        const auto group = members.constFind(g);
        if (group == members.constEnd()) {
            chosen.append(firstOfGroup[g]);
            continue;
        }
        QList<qsizetype> candidates;
        for (qsizetype i : *group) {
            if (inCollections.contains(songs[i].id))
                candidates.append(i);
        }
        if (candidates.isEmpty())
            candidates = *group;
        qsizetype best = candidates.first();
        int bestDepth = LibraryRecords::depth(songs[best].path);
        for (qsizetype i : std::as_const(candidates)) {
            const int d = LibraryRecords::depth(songs[i].path);
            if (d < bestDepth) {
                best = i;
                bestDepth = d;
            }
        }
        chosen.append(best);
    }

    // Back into stored order; an id stored twice counts at its later place.
    QHash<QString, qsizetype> position;
    position.reserve(songs.size());
    for (qsizetype i = 0; i < songs.size(); ++i)
        position.insert(songs[i].id, i);
    QList<std::pair<qsizetype, qsizetype>> order; // place, record
    order.reserve(chosen.size());
    bool sorted = true;
    for (qsizetype i : std::as_const(chosen)) {
        const qsizetype place = position.value(songs[i].id);
        sorted = sorted && (order.isEmpty() || order.last().first <= place);
        order.append({place, i});
    }
    if (!sorted)
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // No copies and no id stored twice: the records as they are, sharing their list.
    if (sorted && chosen.size() == songs.size())
        return songs;
    QList<LocalSong> unique;
    unique.reserve(order.size());
    for (const auto& entry : std::as_const(order))
        unique.append(songs[entry.second]);
    return unique;
}

} // namespace

namespace {
// The stored values the one-record-per-copy list is made from, with their revisions.
ParsedSongs::Inputs uniqueInputs(const SettingsService& settings)
{
    ParsedSongs::Inputs inputs;
    const auto add = [&](const auto& base) {
        const QString storeKey = settings.key(base).name;
        inputs.append({storeKey, settings.store().revision(storeKey)});
    };
    add(PrefKeys::localSongs);
    add(PrefKeys::songOverrides);
    add(PrefKeys::favoriteSongs);
    add(PrefKeys::playlists);
    return inputs;
}

// The ids of the liked songs and of every playlist's songs.
QSet<QString> collectionIds(const SettingsService& settings)
{
    QSet<QString> inCollections = settings.collections().getFavoriteIdsSet();
    for (const Playlist& p : settings.collections().getPlaylists()) {
        for (const QString& id : p.songIds)
            inCollections.insert(id);
    }
    return inCollections;
}
} // namespace

QList<LocalSong> LibraryRecords::getLocalSongsUnique() const
{
    // Read by every page at every load: made once per change of what it derives from.
    ParsedSongs& parsed = prefs().parsedSongs();
    ParsedSongs::Inputs inputs = uniqueInputs(profile());
    if (std::optional<QList<LocalSong>> known = parsed.findUnique(inputs))
        return *known;

    const QList<LocalSong> songs = getLocalSongs();
    const QList<LocalSong> unique = uniqueOf(songs, collectionIds(profile()));
    parsed.rememberUnique(std::move(inputs), unique);
    // A large library's pass leaves a key and a hash node per record free behind it.
    if (songs.size() >= largeLibrary)
        AllocatorTuning::giveBack();
    return unique;
}

QList<LocalSong> LibraryRecords::findCopies(const LocalSong& song, const QList<LocalSong>& list)
{
    const QString songKey = copyKey(song);
    QList<LocalSong> copies;
    for (const LocalSong& s : list) {
        if (s.id == song.id || copyKey(s) == songKey)
            copies.append(s);
    }
    return copies;
}

int LibraryRecords::cleanupLibrary(const QStringList& roots) const
{
    return cleanupLibrary(getRawLocalSongs(), {}, roots);
}

namespace {
bool isAddress(const QString& path)
{
    return path.contains(QLatin1String("://"));
}

// Which records' missing files count as deleted: those of a root where the library still has
// a file. A root that is away or empty (a drive unplugged, a mount point left bare) has none.
// Records under no root are one group of their own.
class AbsenceRule {
public:
    AbsenceRule(const QStringList& roots, const QList<LocalSong>& songs, const QList<bool>& missing)
    {
        for (const QString& root : roots)
            m_rootKeys.append(LibraryRecords::normPath(root));
        m_hasFile = QList<bool>(m_rootKeys.size() + 1, false);
        QList<bool> asked(m_rootKeys.size() + 1, false);
        qsizetype open = 0;
        for (qsizetype i = 0; i < songs.size(); ++i) {
            if (!missing[i])
                continue;
            const qsizetype group = groupOf(songs[i].path);
            if (!asked[group]) {
                asked[group] = true;
                ++open;
            }
        }
        // One file present in each group asked about is enough.
        for (qsizetype i = 0; i < songs.size() && open > 0; ++i) {
            if (missing[i] || isAddress(songs[i].path))
                continue;
            const qsizetype group = groupOf(songs[i].path);
            if (asked[group] && !m_hasFile[group]) {
                m_hasFile[group] = true;
                --open;
            }
        }
    }

    bool countsAsDeleted(const QString& path) const { return m_hasFile[groupOf(path)]; }

private:
    qsizetype groupOf(const QString& path) const
    {
        const QString key = LibraryRecords::normPath(path);
        for (qsizetype r = 0; r < m_rootKeys.size(); ++r) {
            const QString& root = m_rootKeys[r];
            if (key.startsWith(root) && (key.size() == root.size() || key[root.size()] == QLatin1Char('/')))
                return r;
        }
        return m_rootKeys.size();
    }

    QStringList m_rootKeys;
    QList<bool> m_hasFile;
};
} // namespace

int LibraryRecords::cleanupLibrary(
    const QList<LocalSong>& songs, const QList<bool>& seen, const QStringList& roots) const
{
    QList<bool> missing(songs.size(), false);
    bool anyMissing = false;
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const LocalSong& s = songs[i];
        const bool known = i < seen.size() && seen[i];
        missing[i] = !known && !isAddress(s.path) && !FileNames::exists(s.path);
        anyMissing = anyMissing || missing[i];
    }
    const std::optional<AbsenceRule> absence =
        anyMissing ? std::optional<AbsenceRule>(std::in_place, roots, songs, missing) : std::nullopt;
    QList<qsizetype> removed;
    PathKeySet seenKeys;
    seenKeys.reserve(songs.size());
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const LocalSong& s = songs[i];
        if (missing[i] && absence->countsAsDeleted(s.path)) {
            removed.append(i);
            continue;
        }
        if (!seenKeys.insert(s.path))
            removed.append(i);
    }
    if (removed.isEmpty())
        return 0;
    QList<LocalSong> kept;
    kept.reserve(songs.size() - removed.size());
    QStringList removedIds;
    qsizetype next = 0;
    for (qsizetype i = 0; i < songs.size(); ++i) {
        if (next < removed.size() && removed[next] == i) {
            removedIds.append(songs[i].id);
            ++next;
        } else {
            kept.append(songs[i]);
        }
    }
    saveLocalSongs(kept);
    // An id that a kept record still carries stays liked and listed.
    QSet<QString> keptIds;
    for (const LocalSong& s : kept)
        keptIds.insert(s.id);
    for (const QString& id : removedIds) {
        if (!keptIds.contains(id))
            collections().removeSongIdFromCollections(id);
    }
    return int(removedIds.size());
}

void LibraryRecords::migrateStoredPaths(const QString& oldRoot, const QString& newRoot) const
{
    const QString prefix = normPath(oldRoot);
    // The part cut off is the root without its trailing separators, so that a root given as
    // "/a/b/" keeps the separator in front of the rest of the path.
    qsizetype cut = oldRoot.size();
    while (cut > 0 && (oldRoot[cut - 1] == QLatin1Char('/') || oldRoot[cut - 1] == QLatin1Char('\\')))
        --cut;
    QList<LocalSong> songs = getRawLocalSongs();
    bool matched = false;
    for (LocalSong& s : songs) {
        const QString np = normPath(s.path);
        if (np == prefix || np.startsWith(prefix + QLatin1Char('/'))) {
            s.path = newRoot + s.path.mid(cut);
            matched = true;
        }
    }
    if (matched)
        saveLocalSongs(songs);
}

QHash<QString, SongOverride> LibraryRecords::getSongOverrides() const
{
    const QJsonObject map = readMap(PrefKeys::songOverrides);
    QHash<QString, SongOverride> overrides;
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it.value().isObject())
            overrides.insert(it.key(), SongOverride::fromJson(it.value().toObject()));
    }
    return overrides;
}

void LibraryRecords::setSongOverride(const QString& songId, const QString& title, const QString& artist,
    const QString& album, const std::optional<QString>& cover) const
{
    QJsonObject map = readMap(PrefKeys::songOverrides);
    SongOverride next{title, artist, album, cover};
    if (!next.cover) {
        const QJsonValue previous = map.value(songId);
        if (previous.isObject())
            next.cover = SongOverride::fromJson(previous.toObject()).cover;
    }
    map.insert(songId, JsonText::toQt(next.toJson()));
    writeMap(PrefKeys::songOverrides, map);
}

void LibraryRecords::clearSongOverride(const QString& songId) const
{
    QJsonObject map = readMap(PrefKeys::songOverrides);
    if (!map.contains(songId))
        return;
    map.remove(songId);
    writeMap(PrefKeys::songOverrides, map);
}

QHash<QString, QString> LibraryRecords::getCoverPathOverrides() const
{
    const QHash<QString, SongOverride> overrides = getSongOverrides();
    QHash<QString, QString> covers;
    // Edits of tags alone need no walk of the library.
    if (std::none_of(overrides.cbegin(), overrides.cend(), [](const SongOverride& o) { return o.cover.has_value(); }))
        return covers;
    for (const LocalSong& s : getRawLocalSongs()) {
        const auto it = overrides.constFind(s.id);
        if (it != overrides.constEnd() && it->cover)
            covers.insert(s.path, *it->cover);
    }
    return covers;
}

// --- reading a large list on a worker ---

namespace {
// Whether the store still reads one of these values from its file.
bool storeReading(const SettingsService& settings, const ParsedSongs::Inputs& inputs)
{
    return std::any_of(inputs.cbegin(), inputs.cend(),
        [&](const std::pair<QString, quint64>& input) { return settings.store().reading(input.first); });
}

// Prepares the lists once the store has read its long texts.
QCoro::Task<> prepareAfterTexts(SettingsService settings, ParsedSongs::Inputs inputs, Completion done)
{
    const Completion read = settings.store().textsRead();
    co_await read;
    ParsedSongs& parsed = settings.store().parsedSongs();
    if (parsed.preparing() && parsed.preparing()->inputs == inputs)
        parsed.preparing().reset();
    const Completion prepared = SongListReading::prepare(settings);
    co_await prepared;
    done.resolve();
}
} // namespace

bool SongListReading::ready(const SettingsService& settings)
{
    ParsedSongs& parsed = settings.store().parsedSongs();
    const ParsedSongs::Inputs inputs = uniqueInputs(settings);
    if (parsed.findUnique(inputs))
        return true;
    if (storeReading(settings, inputs))
        return false;
    const auto& [storeKey, revision] = inputs.first();
    if (const std::optional<QList<LocalSong>> raw = parsed.find(storeKey, revision))
        return raw->size() <= groupOnTheSpotRecords;
    const std::optional<QByteArray> text = settings.store().getTextUtf8(settings.key(PrefKeys::localSongs));
    return !text || text->size() <= readOnTheSpotBytes;
}

namespace {
struct PreparedSongs {
    std::optional<QList<LocalSong>> raw; // parsed here, when it was not known before
    QList<LocalSong> unique;
};
} // namespace

Completion SongListReading::prepare(const SettingsService& settings)
{
    PreferencesStore& store = settings.store();
    ParsedSongs& parsed = store.parsedSongs();
    ParsedSongs::Inputs inputs = uniqueInputs(settings);
    if (ready(settings)) {
        Completion ready;
        ready.resolve();
        return ready;
    }
    if (const auto& running = parsed.preparing(); running && running->inputs == inputs)
        return running->done;
    // The store's own read of the file comes first.
    if (storeReading(settings, inputs)) {
        const Completion done;
        parsed.preparing() = ParsedSongs::Preparing{inputs, done};
        Guard::start(prepareAfterTexts(settings, inputs, done));
        return done;
    }

    // What the worker needs is taken here; it touches nothing of the store.
    const auto [storeKey, revision] = inputs.first();
    const std::optional<QList<LocalSong>> known = parsed.find(storeKey, revision);
    const std::optional<QByteArray> text = known ? std::nullopt : store.getTextUtf8(settings.key(PrefKeys::localSongs));
    const QHash<QString, SongOverride> overrides = settings.records().getSongOverrides();
    const QSet<QString> inCollections = collectionIds(settings);
    const Completion done;
    parsed.preparing() = ParsedSongs::Preparing{inputs, done};

    // The watcher lives with the store: a store that goes first never hears of the result, and
    // nothing waiting on it resumes over what went with the store.
    auto* watcher = new QFutureWatcher<PreparedSongs>(&store);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, settings, inputs, done] {
        const PreparedSongs result = watcher->result();
        watcher->deleteLater();
        ParsedSongs& cache = settings.store().parsedSongs();
        if (cache.preparing() && cache.preparing()->inputs == inputs)
            cache.preparing().reset();
        // A list written meanwhile is newer than this one: it is not replaced.
        if (uniqueInputs(settings) == inputs) {
            if (result.raw)
                cache.remember(inputs.first().first, inputs.first().second, *result.raw);
            cache.rememberUnique(inputs, result.unique);
        }
        if (result.unique.size() >= largeLibrary)
            AllocatorTuning::giveBack();
        done.resolve();
    });
    watcher->setFuture(QtConcurrent::run([known, text, overrides, inCollections] {
        PreparedSongs out;
        QList<LocalSong> songs;
        if (known) {
            songs = *known;
        } else if (text) {
            songs = readLocalSongs(*text);
            shareNames(songs);
            out.raw = songs;
        } else {
            out.raw = songs;
        }
        out.unique = uniqueOf(withOverrides(songs, overrides), inCollections);
        return out;
    }));
    return done;
}

namespace {
// Runs the first of the turns a moment from now, then schedules the next; the store is the
// timers' context, so nothing runs after it is gone.
void runTurns(PreferencesStore& store)
{
    QTimer::singleShot(1, Qt::PreciseTimer, &store, [&store] {
        QList<std::function<void()>>& turns = store.parsedSongs().turns();
        if (turns.isEmpty())
            return;
        // Taken off only once it ran: a turn queued meanwhile waits behind it, unscheduled.
        const std::function<void()> turn = turns.first();
        Guard::run(turn);
        turns.removeFirst();
        if (!turns.isEmpty())
            runTurns(store);
    });
}

void queueTurn(PreferencesStore& store, std::function<void()> turn)
{
    QList<std::function<void()>>& turns = store.parsedSongs().turns();
    turns.append(std::move(turn));
    if (turns.size() == 1)
        runTurns(store);
}
} // namespace

Completion SongListReading::preparedInTurn(const SettingsService& settings)
{
    const Completion turn;
    if (ready(settings)) {
        turn.resolve();
        return turn;
    }
    auto wait = [](Completion prepared, PreferencesStore* store, Completion resolved) -> QCoro::Task<> {
        co_await prepared;
        queueTurn(*store, [resolved] { resolved.resolve(); });
    };
    Guard::start(wait(prepare(settings), &settings.store(), turn));
    return turn;
}

bool SongListReading::readyOr(const SettingsService& settings, QObject* context, std::function<void()> then)
{
    if (ready(settings))
        return true;
    auto later = [](Completion ready, QPointer<QObject> guard, std::function<void()> call) -> QCoro::Task<> {
        co_await ready;
        if (guard)
            call();
    };
    Guard::start(later(preparedInTurn(settings), QPointer<QObject>(context), std::move(then)));
    return false;
}
