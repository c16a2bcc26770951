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

bool isDocument(const OrderedJson& d)
{
    return d.isObject() && d.value(QStringLiteral("v")).isNumber() && d.value(QStringLiteral("favorites")).isObject()
        && d.value(QStringLiteral("playlists")).isObject();
}

// Every part of an entry that a run reads: only the format error may come out.
void readEntries(const OrderedJson& d)
{
    const OrderedJson playlists = d.value(QStringLiteral("playlists"));
    for (qsizetype i = 0; i < playlists.size(); ++i) {
        const OrderedJson& entry = playlists.at(i);
        (void)LibrarySyncService::t(entry);
        try {
            for (const OrderedJson& song : LibrarySyncService::songEntriesOf(entry))
                FUZZ_CHECK(song.value(QStringLiteral("k")).isString());
            (void)LibrarySyncService::optionalTextOf(entry, QStringLiteral("name"));
        } catch (const LibrarySyncFormatError&) {}
    }
    const OrderedJson favorites = d.value(QStringLiteral("favorites"));
    for (qsizetype i = 0; i < favorites.size(); ++i)
        (void)LibrarySyncService::t(favorites.at(i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = bytes.indexOf('\0');
    const QString first = QString::fromUtf8(cut < 0 ? bytes : bytes.left(cut));
    const std::optional<QString> second =
        cut < 0 ? std::nullopt : std::optional<QString>(QString::fromUtf8(bytes.mid(cut + 1)));

    const OrderedJson a = LibrarySyncService::decode(first);
    const OrderedJson b = LibrarySyncService::decode(second);
    FUZZ_CHECK(isDocument(a) && isDocument(b));
    readEntries(a);

    // A document read back from its own text is the same document.
    FUZZ_CHECK(LibrarySyncService::decode(QString::fromUtf8(a.toJson())) == a);
    FUZZ_CHECK(LibrarySyncService::merge(a, a) == a);

    const OrderedJson both = LibrarySyncService::merge(a, b);
    FUZZ_CHECK(isDocument(both));
    for (const QString& section : {QStringLiteral("favorites"), QStringLiteral("playlists")}) {
        const OrderedJson merged = both.value(section);
        const OrderedJson mine = a.value(section);
        const OrderedJson theirs = b.value(section);
        FUZZ_CHECK(merged.size() <= mine.size() + theirs.size());
        for (qsizetype i = 0; i < mine.size(); ++i)
            FUZZ_CHECK(merged.contains(mine.keyAt(i)));
        for (qsizetype i = 0; i < theirs.size(); ++i) {
            const OrderedJson* kept = merged.find(theirs.keyAt(i));
            FUZZ_CHECK(kept);
            // The later stamp wins; on a tie the second document's entry.
            FUZZ_CHECK(LibrarySyncService::t(*kept) >= LibrarySyncService::t(theirs.at(i)));
        }
    }
    FUZZ_CHECK(LibrarySyncService::merge(both, both) == both);

    const qint64 now = 1'800'000'000'000;
    const OrderedJson pruned = LibrarySyncService::prune(both, now);
    FUZZ_CHECK(isDocument(pruned));
    FUZZ_CHECK(LibrarySyncService::prune(pruned, now) == pruned);
    return 0;
}
