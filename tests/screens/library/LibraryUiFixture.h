#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <memory>

#include "services/engine/AudioEngine.h"
#include "services/playback/LoudnessService.h"
#include "services/playback/PlayerService.h"
#include "services/playback/SongAudioHandler.h"
#include "support/Await.h"
#include "support/AudioFiles.h"
#include "support/MusicFolderFixture.h"
#include "support/SongRecords.h"
#include "widgets/common/FileDialogs.h"
#include "widgets/kit/overlays/MessageBar.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/library/LibraryRefreshState.h"

namespace tavix::test {

// A shown window over a temporary home with a music folder; a real player over libmpv's null
// output on demand; file dialogs answered by the test.
class LibraryUiTest : public MusicFolderTest {
protected:
    void SetUp() override
    {
        MusicFolderTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        if (player)
            player->dispose();
        player.reset();
        handler.reset();
        MusicFolderTest::TearDown();
    }

    // A page of the fixture polls too rarely to refresh by itself during a test.
    template <typename Page>
    static Page* calm(Page* page)
    {
        page->setLibraryPollPeriod(std::chrono::hours(1));
        return page;
    }

    void startPlayer()
    {
        qputenv("TAVIX_AUDIO_OUTPUT", "null");
        handler = std::make_unique<SongAudioHandler>(AudioEngine().createPlayer());
        player = std::make_unique<PlayerService>(homeSettings(), handler.get(), loudness);
    }

    // A song recorded in the library, its file a few bytes in the music folder.
    LocalSong song(const QString& id, const QString& title, const QString& artist = QStringLiteral("Artist"),
        const QString& album = QStringLiteral("Album"))
    {
        const LocalSong s = tavix::test::localSong(
            id, {.title = title, .artist = artist, .album = album, .path = put(inMusic(id + QStringLiteral(".mp3")))});
        settings.records().addLocalSong(s);
        return s;
    }
    // A real audio file in the music folder (for playback).
    QString tone(const QString& name)
    {
        const QString path = inMusic(name);
        QDir().mkpath(music);
        EXPECT_TRUE(AudioFiles::writeTone(path, 1.0));
        return path;
    }

    QWidget* overlay() const { return Overlays::topContent(window.get()); }
    bool waitOverlay(int count) const
    {
        return spinUntil([&] { return Overlays::count(window.get()) == count; });
    }
    QString message() const
    {
        MessageBar* bar = MessageBar::current(window.get());
        return bar ? bar->text() : QString();
    }
    // The button with that text inside `root`.
    static QAbstractButton* buttonWithText(QWidget* root, const QString& text)
    {
        for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }
    static void click(QAbstractButton* button)
    {
        ASSERT_NE(button, nullptr);
        button->click();
    }
    void answerImage(std::optional<QString> path)
    {
        dialogs.setImagePicker([path](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return path; });
    }
    void answerSave(std::optional<QString> path, QString* suggested = nullptr)
    {
        dialogs.setSavePicker(
            [path, suggested](QWidget*, QString, QString name) -> QCoro::Task<std::optional<QString>> {
                if (suggested)
                    *suggested = name;
                co_return path;
            });
    }
    QString png(const QString& name, unsigned rgb = 0x00ff00) const
    {
        const QString path = homeFile(name);
        put(path, AudioFiles::png(8, rgb));
        return path;
    }

    std::unique_ptr<QWidget> window;
    // The dialogs every view of the test opens.
    FileDialogs dialogs{nullptr};
    LoudnessService loudness{homeStore()};
    std::unique_ptr<SongAudioHandler> handler;
    std::unique_ptr<PlayerService> player;
};

} // namespace tavix::test
