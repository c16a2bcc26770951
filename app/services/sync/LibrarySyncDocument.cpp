// The library-sync document: song keys, stamping local changes, merging and pruning.
#include "services/sync/LibrarySyncService.h"

#include <QSet>

#include "models/json/JsonRead.h"
#include "models/json/JsonText.h"
#include "models/library/LocalSong.h"
#include "services/store/keys/LibraryKeys.h"

namespace {
using nlohmann::ordered_json;
using Members = ordered_json::object_t;

// The two sections every document holds; doc, merge, withEdits and prune each walk exactly these
// two.
const char* const kFavorites = "favorites";
const char* const kPlaylists = "playlists";

// Lowercases the text, then keeps only letters and numbers, so spaces, punctuation, symbols and
// combining marks drop out: "AC/DC" and "ac dc" both give "acdc".
QString keyPart(const QString& text)
{
    const QString lower = text.toLower();
    QString kept;
    kept.reserve(lower.size());
    // By code point: letters outside the basic plane are pairs of QChars.
    for (const uint code : lower.toUcs4()) {
        const char32_t c = code;
        const QChar::Category category = QChar::category(c);
        const bool letter = category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other;
        const bool number = category >= QChar::Number_DecimalDigit && category <= QChar::Number_Other;
        if (letter || number) {
            // QString holds UTF-16, so a kept code point above U+FFFF goes back in as its two
            // surrogates.
            if (QChar::requiresSurrogates(c)) {
                kept.append(QChar(QChar::highSurrogate(c)));
                kept.append(QChar(QChar::lowSurrogate(c)));
            } else {
                kept.append(QChar(char16_t(c)));
            }
        }
    }
    return kept;
}

// The starting point of every decoded, normalised, merged or pruned document: version 1 with both
// sections empty.
ordered_json emptyDocument()
{
    return ordered_json::object({
        {"v", 1},
        {kFavorites, ordered_json::object()},
        {kPlaylists, ordered_json::object()},
    });
}

// A key missing from infoByKey gives a default SongInfo, so the entry still carries the key.
ordered_json songEntry(const QString& key, const LocalLibrary& local)
{
    const SongInfo info = local.infoByKey.value(key);
    return ordered_json::object({
        {"k", key},
        {"title", info.title},
        {"artist", info.artist},
        {"album", info.album},
    });
}

// A null pointer, a non-object or an entry whose deleted is true is not live.
bool isLive(const ordered_json* entry)
{
    return entry && entry->is_object() && JsonText::member(*entry, "deleted") != true;
}
} // namespace

// A missing or null list gives no songs, and any other non-array throws LibrarySyncFormatError.
// Items that are not objects with a text "k" are skipped.
QList<ordered_json> LibrarySyncService::songEntriesOf(const ordered_json& entry)
{
    QList<ordered_json> songs;
    const ordered_json* list = JsonText::find(entry, "songs");
    if (!list || list->is_null())
        return songs;
    if (!list->is_array())
        throw LibrarySyncFormatError("a playlist's songs are not a list");
    for (const ordered_json& item : *list) {
        if (item.is_object() && JsonText::member(item, "k").is_string())
            songs.append(item);
    }
    return songs;
}

// Absent or null gives nullopt and text gives its value. Anything else throws
// LibrarySyncFormatError naming the member.
std::optional<QString> LibrarySyncService::optionalTextOf(const ordered_json& entry, const QString& member)
{
    const ordered_json* value = JsonText::find(entry, JsonText::utf8(member));
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        throw LibrarySyncFormatError(QStringLiteral("a playlist's %1 is not text").arg(member).toStdString());
    return JsonText::text(*value);
}

// For example, "Hey Jude!" by "The Beatles" gives "heyjude|thebeatles".
QString LibrarySyncService::songKey(const QString& title, const QString& artist)
{
    return keyPart(title) + QLatin1Char('|') + keyPart(artist);
}

// A title and artist with no letters or digits both reduce to empty, leaving only "|", which is
// treated as no key.
std::optional<QString> LibrarySyncService::songKeyOf(const QString& title, const QString& artist)
{
    const QString key = songKey(title, artist);
    if (key == QLatin1String("|"))
        return std::nullopt;
    return key;
}

// For a device or downloader placeholder artist, the real artist is read from an "Artist - Title"
// title: "Queen - Bohemian Rhapsody" splits at 5 into artist "Queen" and title "Bohemian
// Rhapsody". When the title has no such split, both placeholders map to the device artist, so they
// give the same key.
std::optional<QString> LibrarySyncService::localSongKeyOf(const QString& title, const QString& artist)
{
    if (artist != LocalSong::deviceArtist() && artist != LocalSong::downloaderArtist())
        return songKeyOf(title, artist);
    const qsizetype split = title.indexOf(QStringLiteral(" - "));
    if (split > 0)
        return songKeyOf(title.mid(split + 3), title.left(split));
    return songKeyOf(title, LocalSong::deviceArtist());
}

// A non-object entry or an unreadable "t" reads as 0, so such an entry yields to any entry with a
// positive stamp.
qint64 LibrarySyncService::t(const ordered_json& entry)
{
    if (!entry.is_object())
        return 0;
    return JsonRead::truncatedNumber(JsonText::toQt(JsonText::member(entry, "t"))).value_or(0);
}

SettingKey<QString> LibrarySyncService::baseKey(const QString& userId, const QString& profileId)
{
    return PrefKeys::librarySyncBase.scoped(userId).scoped(profileId);
}

SettingKey<QStringList> LibrarySyncService::unappliedKey(const QString& userId, const QString& profileId)
{
    return PrefKeys::librarySyncUnapplied.scoped(userId).scoped(profileId);
}

// Collects the keys that are on in favorites or named in a live playlist but missing from local.
// Each key appears once, in the order it is first met.
QStringList LibrarySyncService::unappliedKeys(const ordered_json& document, const LocalLibrary& local)
{
    QStringList keys;
    QSet<QString> listed;
    const auto note = [&](const QString& key) {
        if (!local.has(key) && !listed.contains(key)) {
            listed.insert(key);
            keys.append(key);
        }
    };
    const ordered_json& favorites = JsonText::member(document, kFavorites);
    if (favorites.is_object()) {
        for (const auto& [name, entry] : favorites.get_ref<const Members&>()) {
            if (entry.is_object() && JsonText::member(entry, "on") == true)
                note(JsonText::qstring(name));
        }
    }
    const ordered_json& playlists = JsonText::member(document, kPlaylists);
    if (playlists.is_object()) {
        for (const auto& [id, entry] : playlists.get_ref<const Members&>()) {
            if (!isLive(&entry))
                continue;
            for (const ordered_json& song : songEntriesOf(entry))
                note(JsonText::text(JsonText::member(song, "k")));
        }
    }
    return keys;
}

// Missing text, text that is not a JSON object, or a section of the wrong type all give an empty
// document rather than an error.
ordered_json LibrarySyncService::decode(const std::optional<QString>& text)
{
    if (!text)
        return emptyDocument();
    const std::optional<ordered_json> value = JsonText::parseObject(text->toUtf8());
    if (!value)
        return emptyDocument();
    try {
        return doc(value);
    } catch (const LibrarySyncFormatError&) {
        return emptyDocument();
    }
}

// Keeps only the two sections under version 1 and drops any other top-level member. A missing or
// null section stays empty, and a non-object one throws.
ordered_json LibrarySyncService::doc(const std::optional<ordered_json>& value)
{
    ordered_json result = emptyDocument();
    if (!value || !value->is_object())
        return result;
    for (const char* section : {kFavorites, kPlaylists}) {
        const ordered_json* member = JsonText::find(*value, section);
        if (!member || member->is_null())
            continue;
        if (!member->is_object())
            throw LibrarySyncFormatError(
                QStringLiteral("\"%1\" is not an object").arg(QLatin1String(section)).toStdString());
        result[section] = *member;
    }
    return result;
}

// Stamps this device's state onto a normalised copy of base at time now. New likes and changed or
// new playlists are written with t = now, and songs unliked here and playlists removed here become
// tombstones. Entries this device never showed are left as they were.
ordered_json LibrarySyncService::withLocalChanges(
    const ordered_json& base, const LocalLibrary& local, qint64 now, const QSet<QString>& unapplied)
{
    // Only what this device has shown can have been taken away here.
    const auto applied = [&](const QString& key) { return local.has(key) && !unapplied.contains(key); };
    ordered_json document = doc(base);
    ordered_json& favorites = document[kFavorites];
    const QSet<QString> liked(local.likedKeys.cbegin(), local.likedKeys.cend());

    // An entry that is already on keeps its old stamp. Only a like that is new, or that replaces
    // an off or malformed entry, is stamped now.
    JsonText::MemberIndex favoriteIndex(favorites);
    for (const QString& key : local.likedKeys) {
        const std::string name = JsonText::utf8(key);
        const ordered_json* entry = favoriteIndex.find(name);
        if (entry && entry->is_object() && JsonText::member(*entry, "on") == true)
            continue;
        const SongInfo info = local.infoByKey.value(key);
        favoriteIndex.set(name,
            ordered_json::object({
                {"t", now},
                {"on", true},
                {"title", info.title},
                {"artist", info.artist},
                {"album", info.album},
            }));
    }
    // A like turns off only for a song this device has shown. A like on a song only another device
    // has stays on, even though it is not in likedKeys.
    for (auto& [name, entry] : favorites.get_ref<Members&>()) {
        if (!entry.is_object() || JsonText::member(entry, "on") != true)
            continue;
        const QString key = JsonText::qstring(name);
        if (applied(key) && !liked.contains(key)) {
            entry["t"] = now;
            entry["on"] = false;
        }
    }

    ordered_json& playlists = document[kPlaylists];
    JsonText::MemberIndex playlistIndex(playlists);
    QSet<QString> seen;
    for (const Playlist& playlist : local.playlists) {
        seen.insert(playlist.id);
        const QStringList keys = local.keysOf(playlist);
        const std::string id = JsonText::utf8(playlist.id);
        ordered_json* entry = playlistIndex.find(id);
        // A playlist with no live entry, whether new or tombstoned elsewhere, is written whole
        // from the local copy.
        if (!isLive(entry)) {
            ordered_json songs = ordered_json::array();
            for (const QString& key : keys)
                songs.push_back(songEntry(key, local));
            playlistIndex.set(id,
                ordered_json::object({
                    {"t", now},
                    {"name", playlist.name},
                    {"createdAt",
                        playlist.createdAt ? ordered_json(JsonRead::formatDateTime(playlist.createdAt))
                                           : ordered_json()},
                    {"songs", songs},
                }));
            continue;
        }
        const QList<ordered_json> entrySongs = songEntriesOf(*entry);
        // The entry's songs as the last apply showed them here, and as it would show them now.
        QStringList shown, showable;
        for (const ordered_json& song : entrySongs) {
            const QString key = JsonText::text(JsonText::member(song, "k"));
            if (local.has(key))
                showable.append(key);
            if (applied(key))
                shown.append(key);
        }
        // When the name matches and the local keys equal the songs as last shown or as showable
        // now, the entry and its stamp stay as they are. A name that is not text throws here.
        if (optionalTextOf(*entry, QStringLiteral("name")) == playlist.name && (keys == shown || keys == showable))
            continue;
        ordered_json songs = ordered_json::array();
        for (const QString& key : keys)
            songs.push_back(songEntry(key, local));
        // Songs this device never showed in the playlist survive an edit here: those only other
        // devices have, and those that came here since the last apply.
        const QSet<QString> kept(keys.cbegin(), keys.cend());
        for (const ordered_json& song : entrySongs) {
            const QString key = JsonText::text(JsonText::member(song, "k"));
            if (!applied(key) && !kept.contains(key))
                songs.push_back(song);
        }
        (*entry)["t"] = now;
        (*entry)["name"] = playlist.name;
        (*entry)["songs"] = songs;
    }
    // A live entry with no local playlist of that id was removed on this device, so it becomes a
    // tombstone that keeps only its name.
    for (auto& [id, entry] : playlists.get_ref<Members&>()) {
        if (!isLive(&entry) || seen.contains(JsonText::qstring(id)))
            continue;
        entry = ordered_json::object({
            {"t", now},
            {"deleted", true},
            {"name", JsonText::member(entry, "name")},
        });
    }
    return document;
}

// For each member, b's entry replaces a's unless a's stamp is strictly newer, and members only a
// has stay. For example, stamps 5 and 5 keep b's entry, while 6 against 5 keeps a's.
ordered_json LibrarySyncService::merge(const ordered_json& a, const ordered_json& b)
{
    ordered_json result = emptyDocument();
    for (const char* section : {kFavorites, kPlaylists}) {
        ordered_json merged = JsonText::member(a, section);
        if (!merged.is_object())
            merged = ordered_json::object();
        const ordered_json& theirs = JsonText::member(b, section);
        if (theirs.is_object()) {
            JsonText::MemberIndex index(merged);
            for (const auto& [key, entry] : theirs.get_ref<const Members&>()) {
                const ordered_json* mine = index.find(key);
                if (mine && t(entry) < t(*mine))
                    continue;
                index.set(key, entry);
            }
        }
        result[section] = std::move(merged);
    }
    return result;
}

// Lays onto document each member whose value in after differs from before, or that before lacks. A
// member only before has is not removed.
ordered_json LibrarySyncService::withEdits(
    const ordered_json& document, const ordered_json& before, const ordered_json& after)
{
    ordered_json result = doc(document);
    for (const char* section : {kFavorites, kPlaylists}) {
        const ordered_json& now = JsonText::member(after, section);
        if (!now.is_object())
            continue;
        const JsonText::MemberLookup was(JsonText::member(before, section));
        JsonText::MemberIndex target(result[section]);
        for (const auto& [key, entry] : now.get_ref<const Members&>()) {
            const ordered_json* old = was.find(key);
            if (!old || !JsonText::sameValue(*old, entry))
                target.set(key, entry);
        }
    }
    return result;
}

// Drops tombstones, meaning favourites not on and playlists marked deleted, whose stamp is below
// now minus tombstoneLifeMs. Live entries stay at any age. A tombstone with an unreadable "t"
// counts as 0, so it goes as soon as now passes the life.
ordered_json LibrarySyncService::prune(const ordered_json& document, qint64 now)
{
    const qint64 cutoff = now - tombstoneLifeMs;
    ordered_json result = emptyDocument();
    // Members are copied in order from one object, so their keys are already distinct.
    const auto kept = [&](const char* section, const auto& isTombstone) {
        ordered_json keptMembers = ordered_json::object();
        const ordered_json& members = JsonText::member(document, section);
        if (!members.is_object())
            return keptMembers;
        auto& into = keptMembers.get_ref<Members&>();
        for (const auto& [key, entry] : members.get_ref<const Members&>()) {
            if (entry.is_object() && isTombstone(entry) && t(entry) < cutoff)
                continue;
            into.emplace_back(key, entry);
        }
        return keptMembers;
    };
    result[kFavorites] =
        kept(kFavorites, [](const ordered_json& entry) { return JsonText::member(entry, "on") != true; });
    result[kPlaylists] =
        kept(kPlaylists, [](const ordered_json& entry) { return JsonText::member(entry, "deleted") == true; });
    return result;
}
