// The library-sync document reader and the merge on arbitrary stored text: two documents cut
// from the input at its first NUL byte. Reading never fails; merging a document with itself
// changes nothing; the merge keeps every entry of both; pruning twice prunes once.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "services/sync/LibrarySyncService.h"

namespace {

bool isDocument(const nlohmann::ordered_json& d)
{
    return d.is_object() && JsonText::member(d, "v").is_number() && JsonText::member(d, "favorites").is_object()
        && JsonText::member(d, "playlists").is_object();
}

// Every part of an entry that a run reads: only the format error may come out.
void readEntries(const nlohmann::ordered_json& d)
{
    for (const nlohmann::ordered_json& entry : JsonText::member(d, "playlists")) {
        (void)LibrarySyncService::t(entry);
        try {
            for (const nlohmann::ordered_json& song : LibrarySyncService::songEntriesOf(entry))
                FUZZ_CHECK(JsonText::member(song, "k").is_string());
            (void)LibrarySyncService::optionalTextOf(entry, QStringLiteral("name"));
        } catch (const LibrarySyncFormatError&) {}
    }
    for (const nlohmann::ordered_json& entry : JsonText::member(d, "favorites"))
        (void)LibrarySyncService::t(entry);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = bytes.indexOf('\0');
    const QString first = QString::fromUtf8(cut < 0 ? bytes : bytes.left(cut));
    const std::optional<QString> second =
        cut < 0 ? std::nullopt : std::optional<QString>(QString::fromUtf8(bytes.mid(cut + 1)));

    const nlohmann::ordered_json a = LibrarySyncService::decode(first);
    const nlohmann::ordered_json b = LibrarySyncService::decode(second);
    FUZZ_CHECK(isDocument(a) && isDocument(b));
    readEntries(a);

    // A document read back from its own text is the same document.
    FUZZ_CHECK(JsonText::sameValue(LibrarySyncService::decode(JsonText::toJsonText(a)), a));
    FUZZ_CHECK(JsonText::sameValue(LibrarySyncService::merge(a, a), a));

    const nlohmann::ordered_json both = LibrarySyncService::merge(a, b);
    FUZZ_CHECK(isDocument(both));
    for (const char* section : {"favorites", "playlists"}) {
        const nlohmann::ordered_json& merged = JsonText::member(both, section);
        const nlohmann::ordered_json& mine = JsonText::member(a, section);
        const nlohmann::ordered_json& theirs = JsonText::member(b, section);
        FUZZ_CHECK(merged.size() <= mine.size() + theirs.size());
        const JsonText::MemberLookup mergedByKey(merged);
        for (const auto& [key, entry] : mine.items())
            FUZZ_CHECK(mergedByKey.find(key));
        for (const auto& [key, entry] : theirs.items()) {
            const nlohmann::ordered_json* kept = mergedByKey.find(key);
            FUZZ_CHECK(kept);
            // The later stamp wins; on a tie the second document's entry.
            FUZZ_CHECK(LibrarySyncService::t(*kept) >= LibrarySyncService::t(entry));
        }
    }
    FUZZ_CHECK(JsonText::sameValue(LibrarySyncService::merge(both, both), both));

    const qint64 now = 1'800'000'000'000;
    const nlohmann::ordered_json pruned = LibrarySyncService::prune(both, now);
    FUZZ_CHECK(isDocument(pruned));
    FUZZ_CHECK(JsonText::sameValue(LibrarySyncService::prune(pruned, now), pruned));
    return 0;
}
