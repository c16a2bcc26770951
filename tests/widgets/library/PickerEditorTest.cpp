/*
 * Tests the playlist picker sheet and the song info editor by driving them through the overlay
 * that the library UI fixture shows, then checking the stored playlists, song overrides, cover
 * files and the message bar. Each picker test starts a sheet coroutine, keeps it in `running`,
 * clicks a row by object name and spins the event loop until the task is ready before it reads any
 * result. The editor tests keep the dialog's Task<bool> the same way and await it to learn whether
 * the dialog saved. A last plain test checks how FileDialogs::imageSuffix picks an image suffix
 * from a path.
 */
#include <QLineEdit>
#include <QRegularExpression>

#include "screens/library/LibraryUiFixture.h"
#include "services/library/DownloadService.h"
#include "widgets/library/PlaylistPicker.h"
#include "widgets/library/SongInfoEditor.h"
#include "support/FullDisk.h"

namespace {

using namespace tavix::test;

// Fixture for the picker sheet: `running` owns the sheet's coroutine so it outlives each helper
// call and can be polled by finished() after a row is chosen.
class PlaylistPickerTest : public LibraryUiTest {
protected:
    // Opens the picker for `ids` and waits for its sheet.
    void open(const QStringList& ids)
    {
        // The task is stored before waiting because the sheet only appears once the event loop
        // runs inside waitOverlay(1); an ASSERT failing here returns from open() alone, not from
        // the calling test.
        running = std::make_unique<QCoro::Task<>>(showAddSongsToPlaylistSheet(window.get(), settings, ids));
        ASSERT_TRUE(waitOverlay(1));
    }
    void choose(const QString& objectName)
    {
        // Rows are looked up by object name, such as "playlist_0" for the first listed playlist or
        // "newPlaylist" for the create entry.
        auto* row = overlay()->findChild<QAbstractButton*>(objectName);
        click(row);
    }
    bool finished()
    {
        // Polls with spinUntil so queued events and the sheet's final save can run; it gives false
        // if the coroutine is still unfinished when spinUntil gives up.
        return spinUntil([&] { return running->isReady(); });
    }
    QStringList songsOf(const QString& playlistId) const
    {
        // Reads the saved playlists afresh on each call; an unknown id yields an empty list, so a
        // missing playlist and an empty one look the same here.
        for (const Playlist& p : settings.collections().getPlaylists()) {
            if (p.id == playlistId)
                return p.songIds;
        }
        return {};
    }

    std::unique_ptr<QCoro::Task<>> running;
};

// Mix already holds b and d, so choosing it for a, b, c, d, e appends only a, c and e in the order
// given, giving b, d, a, c, e and a count of 3 in the message; the row's allIn is false because
// not every chosen song is present.
TEST_F(PlaylistPickerTest, AddsTheSongsThatAreNotThereYetAndSaysHowMany)
{
    const Playlist mix = settings.collections().createPlaylist(QStringLiteral("Mix"));
    settings.collections().addToPlaylist(mix.id, QStringLiteral("b"));
    settings.collections().addToPlaylist(mix.id, QStringLiteral("d"));
    open({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")});
    EXPECT_FALSE(overlay()->findChild<QAbstractButton*>(QStringLiteral("playlist_0"))->property("allIn").toBool());
    choose(QStringLiteral("playlist_0"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(songsOf(mix.id),
        (QStringList{
            QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("e")}));
    EXPECT_EQ(message(), QStringLiteral("3 songs added to \"Mix\""));
}

// Uses the single-song entry point; with "a" already in Mix the row reports allIn true, and
// choosing it leaves the list at one entry and shows the "already" message instead of a count.
TEST_F(PlaylistPickerTest, ASongAlreadyThereChangesNothing)
{
    const Playlist mix = settings.collections().createPlaylist(QStringLiteral("Mix"));
    settings.collections().addToPlaylist(mix.id, QStringLiteral("a"));
    running = std::make_unique<QCoro::Task<>>(showAddToPlaylistSheet(window.get(), settings, QStringLiteral("a")));
    ASSERT_TRUE(waitOverlay(1));
    EXPECT_TRUE(overlay()->findChild<QAbstractButton*>(QStringLiteral("playlist_0"))->property("allIn").toBool());
    choose(QStringLiteral("playlist_0"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(songsOf(mix.id), QStringList{QStringLiteral("a")});
    EXPECT_EQ(message(), QStringLiteral("Song is already in this playlist"));
}

TEST_F(PlaylistPickerTest, APlaylistDeletedWhileTheSheetIsOpenIsSaidToBeGone)
{
    const Playlist mix = settings.collections().createPlaylist(QStringLiteral("Mix"));
    open({QStringLiteral("a")});
    // The playlist is deleted after the sheet has listed it, so "playlist_0" is a stale row;
    // choosing it must not bring the playlist back and must report that it is gone.
    settings.collections().deletePlaylist(mix.id);
    choose(QStringLiteral("playlist_0"));
    ASSERT_TRUE(finished());
    EXPECT_TRUE(settings.collections().getPlaylists().isEmpty());
    EXPECT_EQ(message(), QStringLiteral("This playlist no longer exists."));
}

TEST_F(PlaylistPickerTest, ANewPlaylistFromTheSheet)
{
    // Each case pairs what is typed with the name stored: surrounding blanks are trimmed, and an
    // entry of blanks only falls back to the default name in the second case.
    const struct {
        QString typed;
        QString name;
    } cases[] = {{QStringLiteral("  Road trip "), QStringLiteral("Road trip")},
        {QStringLiteral("   "), QStringLiteral("Çalma listesi")}};
    for (const auto& c : cases) {
        // Clears all playlists so each round starts from none and the size check of 1 sees only
        // the playlist just created.
        settings.collections().savePlaylists({});
        open({QStringLiteral("a")});
        choose(QStringLiteral("newPlaylist"));
        ASSERT_TRUE(
            spinUntil([&] { return overlay() && overlay()->objectName() == QStringLiteral("playlistNameDialog"); }));
        auto* field = overlay()->findChild<QLineEdit*>(QStringLiteral("playlistName"));
        field->setText(c.typed);
        // Emitting returnPressed submits the typed name the way Enter would, without sending key
        // events.
        Q_EMIT field->returnPressed();
        ASSERT_TRUE(finished());
        const QList<Playlist> playlists = settings.collections().getPlaylists();
        ASSERT_EQ(playlists.size(), 1);
        EXPECT_EQ(playlists.first().name, c.name);
        EXPECT_EQ(playlists.first().songIds, QStringList{QStringLiteral("a")});
        EXPECT_EQ(message(), QStringLiteral("Added to \"") + c.name + QStringLiteral("\""));
    }
}

// A playlist that cannot be stored is not made, and the user is told.
TEST_F(PlaylistPickerTest, ANewPlaylistOnAFullDiskSaysItWasNotCreated)
{
    open({QStringLiteral("a")});
    choose(QStringLiteral("newPlaylist"));
    ASSERT_TRUE(
        spinUntil([&] { return overlay() && overlay()->objectName() == QStringLiteral("playlistNameDialog"); }));
    auto* field = overlay()->findChild<QLineEdit*>(QStringLiteral("playlistName"));
    field->setText(QStringLiteral("Road trip"));
    {
        // The FullDisk guard lives only for the submit and the wait for the task, so the later
        // read of the playlists runs after it has been destroyed.
        const FullDisk full(0);
        Q_EMIT field->returnPressed();
        ASSERT_TRUE(finished());
    }
    EXPECT_TRUE(settings.collections().getPlaylists().isEmpty());
    EXPECT_EQ(message(),
        QStringLiteral("The playlist couldn't be created. The disk may be full; free some space and try again."));
}

// Covers both ways out: dismissing the sheet itself, then dismissing the name prompt reached
// through "newPlaylist"; afterwards only Mix exists, it is still empty, and no message was shown.
TEST_F(PlaylistPickerTest, DismissingTheSheetOrThePromptChangesNothing)
{
    const Playlist mix = settings.collections().createPlaylist(QStringLiteral("Mix"));
    open({QStringLiteral("a")});
    Overlays::dismissTop(window.get());
    ASSERT_TRUE(finished());

    open({QStringLiteral("a")});
    choose(QStringLiteral("newPlaylist"));
    ASSERT_TRUE(
        spinUntil([&] { return overlay() && overlay()->objectName() == QStringLiteral("playlistNameDialog"); }));
    Overlays::dismissTop(window.get());
    ASSERT_TRUE(finished());
    EXPECT_EQ(settings.collections().getPlaylists().size(), 1);
    EXPECT_TRUE(songsOf(mix.id).isEmpty());
    EXPECT_EQ(message(), QStringLiteral(""));
}

TEST_F(PlaylistPickerTest, AskPlaylistNameForARename)
{
    // The prompt is pre-filled with the given name and offers a Save button; the test keeps the
    // task and awaits it only after clicking.
    auto asking = askPlaylistName(window.get(), QStringLiteral("Old"));
    ASSERT_TRUE(waitOverlay(1));
    auto* field = overlay()->findChild<QLineEdit*>(QStringLiteral("playlistName"));
    EXPECT_EQ(field->text(), QStringLiteral("Old"));
    EXPECT_NE(buttonWithText(overlay(), QStringLiteral("Save")), nullptr);
    field->setText(QStringLiteral(" New "));
    click(buttonWithText(overlay(), QStringLiteral("Save")));
    // The answer is the text exactly as typed, blanks included, so trimming is left to whoever
    // asked for the name.
    EXPECT_EQ(await(std::move(asking)), std::optional<QString>(QStringLiteral(" New ")));
}

// Fixture for the editor dialog: `running` holds the dialog's Task<bool>, which ends true after a
// save and false after a cancel or dismiss.
class SongEditorTest : public LibraryUiTest {
protected:
    SongInfoEditor* openEditor(const LocalSong& s)
    {
        running = std::make_unique<QCoro::Task<bool>>(showEditSongDialog(window.get(), s));
        EXPECT_TRUE(waitOverlay(1));
        return qobject_cast<SongInfoEditor*>(overlay());
    }
    // Moves the task out to await it, so each opened dialog can be awaited only once.
    bool result() { return await(std::move(*running)); }
    // Lists only regular files in the covers directory, which the tests use to count the covers
    // that were copied there.
    QStringList coverFiles() const { return QDir(DownloadService::coversDir()).entryList(QDir::Files); }

    std::unique_ptr<QCoro::Task<bool>> running;
};

// Traces the rules for text: a blank title keeps the song's own title "Own", the artist is trimmed
// to "New artist", and a cleared album is stored as an empty string rather than left unset.
TEST_F(SongEditorTest, SavesTextsAndAPickedCover)
{
    const LocalSong s =
        song(QStringLiteral("local_1"), QStringLiteral("Own"), QStringLiteral("Artist"), QStringLiteral("Album"));
    const QString picked = png(QStringLiteral("My.Pics/cover.PNG"));
    answerImage(picked);
    SongInfoEditor* editor = openEditor(s);
    ASSERT_NE(editor, nullptr);
    editor->titleField()->setText(QStringLiteral("  "));
    editor->artistField()->setText(QStringLiteral(" New artist "));
    editor->albumField()->setText(QStringLiteral(""));
    editor->pickImage();
    // Picking is asynchronous, so the test spins until the answered image is recorded; saving
    // earlier would see no pick.
    ASSERT_TRUE(spinUntil([&] { return editor->pickedImage().has_value(); }));
    editor->save();
    EXPECT_TRUE(result());

    const SongOverride stored = settings.records().getSongOverrides().value(QStringLiteral("local_1"));
    EXPECT_EQ(stored.title, std::optional<QString>(QStringLiteral("Own")));
    EXPECT_EQ(stored.artist, std::optional<QString>(QStringLiteral("New artist")));
    EXPECT_EQ(stored.album, std::optional<QString>(QStringLiteral("")));
    const QStringList files = coverFiles();
    ASSERT_EQ(files.size(), 1);
    // The copied cover is named from coverHash of the song id, an underscore, digits and a
    // lowercase "png", even though the picked file is "cover.PNG" inside a folder with a dot in
    // its name.
    const QRegularExpression name("^" + QString::number(DownloadService::coverHash("local_1")) + "_[0-9]+\\.png$");
    EXPECT_TRUE(name.match(files.first()).hasMatch()) << files.first().toStdString();
    ASSERT_TRUE(stored.cover.has_value());
    EXPECT_EQ(*stored.cover, QDir(DownloadService::coversDir()).filePath(files.first()));
    EXPECT_EQ(await(homePictures().covers().load(s.path)), std::optional<QByteArray>(AudioFiles::png(8, 0x00ff00)));
}

// A save with no new pick keeps the cover path that the stored override already had, while the
// album text changes.
TEST_F(SongEditorTest, TextChangesKeepAnEarlierCover)
{
    const LocalSong s = song(QStringLiteral("local_1"), QStringLiteral("Own"));
    settings.records().setSongOverride(QStringLiteral("local_1"), QStringLiteral("Own"), QStringLiteral("Artist"),
        QStringLiteral("Album"), QStringLiteral("/covers/old.jpg"));
    SongInfoEditor* editor = openEditor(settings.records().getLocalSongs().first());
    editor->albumField()->setText(QStringLiteral("Other"));
    editor->save();
    EXPECT_TRUE(result());
    const SongOverride stored = settings.records().getSongOverrides().value(QStringLiteral("local_1"));
    EXPECT_EQ(stored.album, std::optional<QString>(QStringLiteral("Other")));
    EXPECT_EQ(stored.cover, std::optional<QString>(QStringLiteral("/covers/old.jpg")));
}

// Reset drops a pending pick and refills the fields from the song passed in; saving then removes
// the whole override, writes no cover file, and the covers cache has nothing for the song's path.
TEST_F(SongEditorTest, ResetDropsThePickAndTheWholeOverride)
{
    const LocalSong s = song(QStringLiteral("local_1"), QStringLiteral("Own"));
    settings.records().setSongOverride(QStringLiteral("local_1"), QStringLiteral("Shown"), QStringLiteral("X"),
        QStringLiteral("Y"), png(QStringLiteral("old.png")));
    homePictures().covers().setOverride(s.path, homeFile(QStringLiteral("old.png")));
    answerImage(png(QStringLiteral("new.png")));
    SongInfoEditor* editor = openEditor(LocalSong{
        QStringLiteral("local_1"), QStringLiteral("Shown"), QStringLiteral("X"), QStringLiteral("Y"), s.path});
    editor->pickImage();
    ASSERT_TRUE(spinUntil([&] { return editor->pickedImage().has_value(); }));
    editor->reset();
    EXPECT_FALSE(editor->pickedImage().has_value());
    EXPECT_EQ(editor->titleField()->text(), QStringLiteral("Shown"));
    EXPECT_EQ(editor->artistField()->text(), QStringLiteral("X"));
    editor->save();
    EXPECT_TRUE(result());
    EXPECT_FALSE(settings.records().getSongOverrides().contains(QStringLiteral("local_1")));
    EXPECT_TRUE(coverFiles().isEmpty());
    EXPECT_EQ(await(homePictures().covers().load(s.path)), std::nullopt);
}

// A pick made after reset clears the reset request, so the save stores the new title together with
// a copied cover.
TEST_F(SongEditorTest, APickAfterResetClearsTheReset)
{
    const LocalSong s = song(QStringLiteral("local_1"), QStringLiteral("Own"));
    answerImage(png(QStringLiteral("new.png")));
    SongInfoEditor* editor = openEditor(s);
    editor->reset();
    editor->pickImage();
    ASSERT_TRUE(spinUntil([&] { return editor->pickedImage().has_value(); }));
    EXPECT_FALSE(editor->resetRequested());
    editor->titleField()->setText(QStringLiteral("Renamed"));
    editor->save();
    EXPECT_TRUE(result());
    const SongOverride stored = settings.records().getSongOverrides().value(QStringLiteral("local_1"));
    EXPECT_EQ(stored.title, std::optional<QString>(QStringLiteral("Renamed")));
    EXPECT_TRUE(stored.cover.has_value());
    EXPECT_EQ(coverFiles().size(), 1);
}

// Each dialog is closed before its result is awaited; both cancel and dismiss give false, and the
// text typed before cancelling is never stored.
TEST_F(SongEditorTest, CancelOrDismissChangesNothing)
{
    const LocalSong s = song(QStringLiteral("local_1"), QStringLiteral("Own"));
    SongInfoEditor* editor = openEditor(s);
    editor->titleField()->setText(QStringLiteral("Changed"));
    editor->cancel();
    EXPECT_FALSE(result());
    openEditor(s);
    Overlays::dismissTop(window.get());
    EXPECT_FALSE(result());
    EXPECT_TRUE(settings.records().getSongOverrides().isEmpty());
}

// The answered image file is never created, so copying fails; the save still succeeds with the
// artist change and leaves the cover unset.
TEST_F(SongEditorTest, ACoverThatCannotBeCopiedIsLeftOut)
{
    const LocalSong s = song(QStringLiteral("local_1"), QStringLiteral("Own"));
    answerImage(homeFile(QStringLiteral("gone.png")));
    SongInfoEditor* editor = openEditor(s);
    editor->pickImage();
    ASSERT_TRUE(spinUntil([&] { return editor->pickedImage().has_value(); }));
    editor->artistField()->setText(QStringLiteral("B"));
    editor->save();
    EXPECT_TRUE(result());
    const SongOverride stored = settings.records().getSongOverrides().value(QStringLiteral("local_1"));
    EXPECT_EQ(stored.artist, std::optional<QString>(QStringLiteral("B")));
    EXPECT_FALSE(stored.cover.has_value());
}

// The suffix comes from the last path component only and is lowercased: a dot in a folder name or
// before a slash does not count, and an empty, over-long or non-ASCII suffix falls back to "jpg",
// while a four-letter "jpeg" is kept.
TEST(FileDialogsSuffix, FromTheFileNameOnly)
{
    const struct {
        QString path;
        QString suffix;
    } cases[] = {
        {QStringLiteral("/a/cover.PNG"), QStringLiteral("png")},
        {QStringLiteral("/a/My.Pics/cover"), QStringLiteral("jpg")},
        {QStringLiteral("/a/x.jpeg"), QStringLiteral("jpeg")},
        {QStringLiteral("/a/x.toolong"), QStringLiteral("jpg")},
        {QStringLiteral("/a/x.p/ng"), QStringLiteral("jpg")},
        {QStringLiteral("/a/x."), QStringLiteral("jpg")},
        {QStringLiteral("/a/x.w€bp"), QStringLiteral("jpg")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileDialogs::imageSuffix(c.path), c.suffix) << c.path.toStdString();
}

} // namespace
