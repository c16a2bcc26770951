// Reads and decodes a 10,000-song JSON value through the preferences store, and writes one key,
// each against a raw SQLite round trip of the same bytes. Prints the ratios (facade / raw).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

#include "models/library/Song.h"
#include "services/common/AppPaths.h"
#include "services/store/PreferencesStore.h"
#include "services/store/SettingKey.h"

namespace {

// Parses the text as one JSON array and builds a Song from each element through
// Song::fromStoredJson. Text that fails to parse, or is not an array, gives an empty array and so
// an empty list.
QList<Song> decode(const QByteArray& text)
{
    QList<Song> songs;
    for (const QJsonValue& v : QJsonDocument::fromJson(text).array())
        songs.append(Song::fromStoredJson(v.toObject()));
    return songs;
}

// Runs f the given number of rounds and keeps the shortest wall time in nanoseconds, so a round
// slowed by other work on the machine does not count. With rounds at zero the result stays 1e300.
template <typename F>
double bestOf(int rounds, F&& f)
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, double(t.nsecsElapsed()));
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    // HOME and XDG_DATA_HOME are set before the application object and the identity exist, so
    // paths resolved from them during the run fall inside this directory, which is removed when
    // home goes out of scope.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    QCoreApplication app(argc, argv);
    AppPaths::applyIdentity();

    // Artists cycle through 300 names and albums through 900: song 1234 gets "Artist 34", "Album
    // 334" and duration 181234.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < 10000; ++i) {
        Song s;
        s.id = QStringLiteral("local_%1").arg(i);
        s.title = QStringLiteral("Song number %1").arg(i);
        s.artist = QStringLiteral("Artist %1").arg(i % 300);
        s.album = QStringLiteral("Album %1").arg(i % 900);
        s.duration = 180000 + i;
        s.streamUrl = s.downloadUrl = QStringLiteral("/home/user/Music/Artist %1/Song %2.mp3").arg(i % 300).arg(i);
        list.push_back(s.toJson());
    }
    // The store and the raw table are given these same bytes (the store as a QString), so both
    // reads decode identical text.
    const QByteArray bytes = JsonText::toJson(list);
    const QString text = QString::fromUtf8(bytes);

    PreferencesStore store(PreferencesStore::defaultFilePath());
    const SettingKey<QString> songsKey{QStringLiteral("bench_songs")};
    const SettingKey<QString> oneKey{QStringLiteral("bench_one")};
    // Written once before any timing, so the read rounds measure only get and decode.
    store.set(songsKey, text);

    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(home.path() + QStringLiteral("/raw.sqlite")).constData(), &db);
    sqlite3_exec(db,
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
        "CREATE TABLE t(key TEXT PRIMARY KEY, value BLOB);",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* get = nullptr;
    // The placeholders are numbered so that ?2 is the key and ?1 the value, in the table's column
    // order; rawWrite binds by these numbers. The read statement names its key in its text and
    // needs no bind.
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO t VALUES(?2, ?1)", -1, &put, nullptr);
    sqlite3_prepare_v2(db, "SELECT value FROM t WHERE key = 'bench_songs'", -1, &get, nullptr);
    auto rawWrite = [&](const char* key, const QByteArray& b) {
        // The key is bound as static because only string literals are passed; the value is
        // transient so SQLite copies it, since the QByteArray may be a temporary. The reset lets
        // the statement run again.
        sqlite3_bind_text(put, 2, key, -1, SQLITE_STATIC);
        sqlite3_bind_blob(put, 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        sqlite3_step(put);
        sqlite3_reset(put);
    };
    rawWrite("bench_songs", bytes);

    const int rounds = 15;
    qsizetype sink = 0;
    const double facadeRead = bestOf(rounds, [&] { sink += decode(store.get(songsKey).toUtf8()).size(); });
    const double rawRead = bestOf(rounds, [&] {
        sqlite3_step(get);
        // The blob pointer is copied before the reset because SQLite keeps it valid only until the
        // statement is stepped or reset again.
        const QByteArray b(static_cast<const char*>(sqlite3_column_blob(get, 0)), sqlite3_column_bytes(get, 0));
        sqlite3_reset(get);
        sink += decode(b).size();
    });
    // A new value each round: the store writes nothing for a value it already holds.
    int written = 0;
    // Both write loops share written, so the facade writes 1 to 15 and the raw loop 16 to 30, each
    // a value new to its key.
    const double facadeWrite = bestOf(rounds, [&] { store.set(oneKey, QString::number(++written)); });
    const double rawWriteOne = bestOf(rounds, [&] { rawWrite("bench_one", QByteArray::number(++written)); });

    // Each of the 15 facade and 15 raw read rounds adds 10,000 to sink, so 300,000 / (2 × 15)
    // prints 10,000.
    std::printf("value: %lld bytes, %lld songs decoded\n", static_cast<long long>(bytes.size()),
        static_cast<long long>(sink) / (2 * rounds));
    // Times are in nanoseconds: /1e6 gives ms and /1e3 gives µs. A ratio above 1 means the store
    // took longer than the raw round trip.
    std::printf("read+decode: facade %.2f ms, raw sqlite %.2f ms, ratio %.2f\n", facadeRead / 1e6, rawRead / 1e6,
        facadeRead / rawRead);
    std::printf("one-key write: facade %.1f us, raw sqlite %.1f us, ratio %.2f\n", facadeWrite / 1e3, rawWriteOne / 1e3,
        facadeWrite / rawWriteOne);
    sqlite3_finalize(put);
    sqlite3_finalize(get);
    sqlite3_close(db);
    return 0;
}
