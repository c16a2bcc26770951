// One library-sync run's pure steps (stamping local changes, merging with the service's
// document, pruning, the stop comparison and the text of the new base) for 10,000 liked songs
// and 100 playlists of 100 songs, against reading and writing that document once.
// Prints both times and their ratio (sync / parse + write).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "models/json/JsonText.h"
#include "services/sync/LibrarySyncService.h"

namespace {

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
    QCoreApplication app(argc, argv);
    constexpr qint64 now = 1'800'000'000'000;

    LocalLibrary local;
    for (int i = 0; i < 10000; ++i) {
        local.addSong(QStringLiteral("local_%1").arg(i), QStringLiteral("Song number %1").arg(i),
            QStringLiteral("Artist %1").arg(i % 300), QStringLiteral("Album %1").arg(i % 900));
    }
    for (int i = 0; i < 10000; ++i)
        local.likedKeys.append(local.keyById.value(QStringLiteral("local_%1").arg(i)));
    for (int p = 0; p < 100; ++p) {
        Playlist playlist;
        playlist.id = QStringLiteral("pl_%1").arg(p);
        playlist.name = QStringLiteral("Playlist %1").arg(p);
        for (int s = 0; s < 100; ++s)
            playlist.songIds.append(QStringLiteral("local_%1").arg((p * 97 + s * 13) % 10000));
        local.playlists.append(playlist);
    }

    // The base and the service's document: the same library, one like switched off elsewhere.
    const nlohmann::ordered_json base =
        LibrarySyncService::withLocalChanges(LibrarySyncService::decode(std::nullopt), local, now - 1000);
    nlohmann::ordered_json server = base;
    nlohmann::ordered_json& entry = std::next(server["favorites"].begin(), 5000).value();
    entry["t"] = now - 10;
    entry["on"] = false;
    const QByteArray text = JsonText::toJson(server);

    nlohmann::ordered_json result;
    const double sync = bestOf(5, [&] {
        const nlohmann::ordered_json mine = LibrarySyncService::withLocalChanges(base, local, now);
        result = LibrarySyncService::prune(LibrarySyncService::merge(mine, LibrarySyncService::doc(server)), now);
        volatile bool same = JsonText::sameValue(result, server);
        (void)same;
        volatile auto size = JsonText::toJson(result).size();
        (void)size;
    });
    const double parseWrite = bestOf(5, [&] {
        const auto parsed = JsonText::parse(text);
        volatile auto size = JsonText::toJson(*parsed).size();
        (void)size;
    });
    std::printf("document: %lld bytes\n", static_cast<long long>(text.size()));
    std::printf("sync steps:   %8.2f ms\n", sync / 1e6);
    std::printf("parse+write:  %8.2f ms\n", parseWrite / 1e6);
    std::printf("ratio:        %8.2f\n", sync / parseWrite);
    return 0;
}
