/*
 * Builds each test's PlayerService over a SongAudioHandler that owns a fake audio player, with a
 * clock that returns the fixture's clockMs. Tests drive playback through play() and at(), and they
 * call makeService() to check what a new service reads from the same home store. Teardown disposes
 * the service and drops it before the handler it points into.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <memory>

#include "fakes/FakeAudioPlayer.h"
#include "services/playback/LoudnessService.h"
#include "services/playback/PlayerService.h"
#include "services/playback/SongAudioHandler.h"
#include "support/Await.h"
#include "support/SongRecords.h"
#include "support/TempHome.h"

// A player service over a real handler and a fake audio player, with a hand-driven clock.
class PlayerTestBase : public tavix::test::TempHomeTest {
protected:
    using Micros = std::chrono::microseconds;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        makeService();
    }
    void TearDown() override
    {
        // Dispose runs before the reset, and the service goes before the handler because it was
        // given the handler's raw pointer.
        if (service)
            service->dispose();
        service.reset();
        handler.reset();
        TempHomeTest::TearDown();
    }

    void makeService()
    {
        if (service)
            service->dispose();
        service.reset();
        handler.reset();
        // The handler takes ownership of the fake, and fake stays a plain pointer to it for as
        // long as the handler lives.
        auto player = std::make_unique<tavix::test::FakeAudioPlayer>();
        fake = player.get();
        handler = std::make_unique<SongAudioHandler>(std::move(player));
        service = std::make_unique<PlayerService>(homeSettings(), handler.get(), loudness);
        // The service reads time only from clockMs, so tests move time by assigning to it.
        service->setClock([this] { return clockMs; });
        tavix::test::spinUntil([] { return false; }, 20); // let the restores settle
    }

    static Song remote(const QString& id)
    {
        Song s;
        s.id = id;
        s.title = id;
        s.artist = QStringLiteral("Artist");
        s.streamUrl = QStringLiteral("http://127.0.0.1:9/") + id;
        return s;
    }

    LocalSong local(const QString& id, bool exists = true, const QString& artist = QStringLiteral("Artist"))
    {
        const QString path = homeFile(QStringLiteral("music/") + id + QStringLiteral(".mp3"));
        QDir().mkpath(homeFile(QStringLiteral("music")));
        // An existing song gets a one-byte file, while a missing song gets only the path, which is
        // what the player's file checks act on.
        if (exists) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write("x");
        }
        return tavix::test::localSong(id, {.artist = artist, .album = QStringLiteral("Album"), .path = path});
    }

    void play(const Song& song, Micros duration)
    {
        // Plays the song as a one-song list, then sets the duration and the playing state on the
        // fake so that later position updates from at() are counted.
        tavix::test::await(service->playSong(song, {song}));
        fake->setDuration(duration);
        fake->setPlaying(true);
    }

    void at(Micros p) { fake->setPosition(p); }

    QStringList queueIds() const
    {
        QStringList ids;
        for (const auto& s : service->queue())
            ids.append(s.id);
        return ids;
    }

    qint64 clockMs = 1'000'000'000;
    tavix::test::FakeAudioPlayer* fake = nullptr;
    // loudness is declared before handler and service, so it is built before them and destroyed
    // after them.
    LoudnessService loudness{homeStore()};
    std::unique_ptr<SongAudioHandler> handler;
    std::unique_ptr<PlayerService> service;
};
