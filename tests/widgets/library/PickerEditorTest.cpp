#include <QLineEdit>
#include <QRegularExpression>

#include "screens/library/LibraryUiFixture.h"
#include "services/library/DownloadService.h"
#include "widgets/library/PlaylistPicker.h"
#include "widgets/library/SongInfoEditor.h"
#include "support/FullDisk.h"

namespace {

using namespace tavix::test;

class PlaylistPickerTest : public LibraryUiTest {
protected:
    // Opens the picker for `ids` and waits for its sheet.
    void open(const QStringList& ids)
    {
        running = std::make_unique<QCoro::Task<>>(showAddSongsToPlaylistSheet(window.get(), settings, ids));
        ASSERT_TRUE(waitOverlay(1));
    }
    void choose(const QString& objectName)
    {
        auto* row = overlay()->findChild<QAbstractButton*>(objectName);
        click(row);
    }
    bool finished()
    {
        return spinUntil([&] { return running->isReady(); });
    }
    QStringList songsOf(const QString& playlistId) const
    {
        for (const Playlist& p : settings.getPlaylists()) {
            if (p.id == playlistId)
                return p.songIds;
        }
        return {};
    }

    std::unique_ptr<QCoro::Task<>> running;
};

TEST_F(PlaylistPickerTest, AddsTheSongsThatAreNotThereYetAndSaysHowMany)
{
    const Playlist mix = settings.createPlaylist("Mix");
    settings.addToPlaylist(mix.id, "b");
    settings.addToPlaylist(mix.id, "d");
    open({"a", "b", "c", "d", "e"});
    EXPECT_FALSE(overlay()->findChild<QAbstractButton*>("playlist_0")->property("allIn").toBool());
    choose("playlist_0");
    ASSERT_TRUE(finished());
    EXPECT_EQ(songsOf(mix.id), (QStringList{"b", "d", "a", "c", "e"}));
    EXPECT_EQ(message(), "3 songs added to \"Mix\"");
}

TEST_F(PlaylistPickerTest, ASongAlreadyThereChangesNothing)
{
    const Playlist mix = settings.createPlaylist("Mix");
    settings.addToPlaylist(mix.id, "a");
    running = std::make_unique<QCoro::Task<>>(showAddToPlaylistSheet(window.get(), settings, "a"));
    ASSERT_TRUE(waitOverlay(1));
    EXPECT_TRUE(overlay()->findChild<QAbstractButton*>("playlist_0")->property("allIn").toBool());
    choose("playlist_0");
    ASSERT_TRUE(finished());
    EXPECT_EQ(songsOf(mix.id), QStringList{"a"});
    EXPECT_EQ(message(), "Song is already in this playlist");
}

TEST_F(PlaylistPickerTest, APlaylistDeletedWhileTheSheetIsOpenIsSaidToBeGone)
{
    const Playlist mix = settings.createPlaylist("Mix");
    open({"a"});
    settings.deletePlaylist(mix.id);
    choose("playlist_0");
    ASSERT_TRUE(finished());
    EXPECT_TRUE(settings.getPlaylists().isEmpty());
    EXPECT_EQ(message(), "This playlist no longer exists.");
}

TEST_F(PlaylistPickerTest, ANewPlaylistFromTheSheet)
{
    const struct {
        QString typed;
        QString name;
    } cases[] = {{"  Road trip ", "Road trip"}, {"   ", "Çalma listesi"}};
    for (const auto& c : cases) {
        settings.savePlaylists({});
        open({"a"});
        choose("newPlaylist");
        ASSERT_TRUE(spinUntil([&] { return overlay() && overlay()->objectName() == "playlistNameDialog"; }));
        auto* field = overlay()->findChild<QLineEdit*>("playlistName");
        field->setText(c.typed);
        Q_EMIT field->returnPressed();
        ASSERT_TRUE(finished());
        const QList<Playlist> playlists = settings.getPlaylists();
        ASSERT_EQ(playlists.size(), 1);
        EXPECT_EQ(playlists.first().name, c.name);
        EXPECT_EQ(playlists.first().songIds, QStringList{"a"});
        EXPECT_EQ(message(), "Added to \"" + c.name + "\"");
    }
}

// A playlist that cannot be stored is not made, and the user is told.
TEST_F(PlaylistPickerTest, ANewPlaylistOnAFullDiskSaysItWasNotCreated)
{
    open({"a"});
    choose("newPlaylist");
    ASSERT_TRUE(spinUntil([&] { return overlay() && overlay()->objectName() == "playlistNameDialog"; }));
    auto* field = overlay()->findChild<QLineEdit*>("playlistName");
    field->setText("Road trip");
    {
        const FullDisk full(0);
        Q_EMIT field->returnPressed();
        ASSERT_TRUE(finished());
    }
    EXPECT_TRUE(settings.getPlaylists().isEmpty());
    EXPECT_EQ(message(), "The playlist couldn't be created. The disk may be full; free some space and try again.");
}

TEST_F(PlaylistPickerTest, DismissingTheSheetOrThePromptChangesNothing)
{
    const Playlist mix = settings.createPlaylist("Mix");
    open({"a"});
    Overlays::dismissTop(window.get());
    ASSERT_TRUE(finished());

    open({"a"});
    choose("newPlaylist");
    ASSERT_TRUE(spinUntil([&] { return overlay() && overlay()->objectName() == "playlistNameDialog"; }));
    Overlays::dismissTop(window.get());
    ASSERT_TRUE(finished());
    EXPECT_EQ(settings.getPlaylists().size(), 1);
    EXPECT_TRUE(songsOf(mix.id).isEmpty());
    EXPECT_EQ(message(), "");
}

TEST_F(PlaylistPickerTest, AskPlaylistNameForARename)
{
    auto asking = askPlaylistName(window.get(), "Old");
    ASSERT_TRUE(waitOverlay(1));
    auto* field = overlay()->findChild<QLineEdit*>("playlistName");
    EXPECT_EQ(field->text(), "Old");
    EXPECT_NE(buttonWithText(overlay(), "Save"), nullptr);
    field->setText(" New ");
    click(buttonWithText(overlay(), "Save"));
    EXPECT_EQ(await(std::move(asking)), std::optional<QString>(" New "));
}

class SongEditorTest : public LibraryUiTest {
protected:
    SongInfoEditor* openEditor(const LocalSong& s)
    {
        running = std::make_unique<QCoro::Task<bool>>(showEditSongDialog(window.get(), s));
        EXPECT_TRUE(waitOverlay(1));
        return qobject_cast<SongInfoEditor*>(overlay());
    }
    bool result() { return await(std::move(*running)); }
    QStringList coverFiles() const { return QDir(DownloadService::coversDir()).entryList(QDir::Files); }

    std::unique_ptr<QCoro::Task<bool>> running;
};

TEST_F(SongEditorTest, SavesTextsAndAPickedCover)
{
    const LocalSong s = song("local_1", "Own", "Artist", "Album");
    const QString picked = png("My.Pics/cover.PNG");
    answerImage(picked);
    SongInfoEditor* editor = openEditor(s);
    ASSERT_NE(editor, nullptr);
    editor->titleField()->setText("  ");
    editor->artistField()->setText(" New artist ");
    editor->albumField()->setText("");
    editor->pickImage();
    ASSERT_TRUE(spinUntil([&] { return editor->pickedImage().has_value(); }));
    editor->save();
    EXPECT_TRUE(result());

    const SongOverride stored = settings.getSongOverrides().value("local_1");
    EXPECT_EQ(stored.title, std::optional<QString>("Own"));
    EXPECT_EQ(stored.artist, std::optional<QString>("New artist"));
    EXPECT_EQ(stored.album, std::optional<QString>(""));
    const QStringList files = coverFiles();
    ASSERT_EQ(files.size(), 1);
    const QRegularExpression name("^" + QString::number(DownloadService::coverHash("local_1")) + "_[0-9]+\\.png$");
    EXPECT_TRUE(name.match(files.first()).hasMatch()) << files.first().toStdString();
    ASSERT_TRUE(stored.cover.has_value());
    EXPECT_EQ(*stored.cover, QDir(DownloadService::coversDir()).filePath(files.first()));
    EXPECT_EQ(await(homePictures().covers().load(s.path)), std::optional<QByteArray>(AudioFiles::png(8, 0x00ff00)));
}

TEST_F(SongEditorTest, TextChangesKeepAnEarlierCover)
{
    const LocalSong s = song("local_1", "Own");
    settings.setSongOverride("local_1", "Own", "Artist", "Album", "/covers/old.jpg");
    SongInfoEditor* editor = openEditor(settings.getLocalSongs().first());
    editor->albumField()->setText("Other");
    editor->save();
    EXPECT_TRUE(result());
    const SongOverride stored = settings.getSongOverrides().value("local_1");
    EXPECT_EQ(stored.album, std::optional<QString>("Other"));
    EXPECT_EQ(stored.cover, std::optional<QString>("/covers/old.jpg"));
}

TEST_F(SongEditorTest, ResetDropsThePickAndTheWholeOverride)
{
    const LocalSong s = song("local_1", "Own");
    settings.setSongOverride("local_1", "Shown", "X", "Y", png("old.png"));
    homePictures().covers().setOverride(s.path, homeFile("old.png"));
    answerImage(png("new.png"));
    SongInfoEditor* editor = openEditor(LocalSong{"local_1", "Shown", "X", "Y", s.path});
    editor->pickImage();
    ASSERT_TRUE(spinUntil([&] { return editor->pickedImage().has_value(); }));
    editor->reset();
    EXPECT_FALSE(editor->pickedImage().has_value());
    EXPECT_EQ(editor->titleField()->text(), "Shown");
    EXPECT_EQ(editor->artistField()->text(), "X");
    editor->save();
    EXPECT_TRUE(result());
    EXPECT_FALSE(settings.getSongOverrides().contains("local_1"));
    EXPECT_TRUE(coverFiles().isEmpty());
    EXPECT_EQ(await(homePictures().covers().load(s.path)), std::nullopt);
}

TEST_F(SongEditorTest, APickAfterResetClearsTheReset)
{
    const LocalSong s = song("local_1", "Own");
    answerImage(png("new.png"));
    SongInfoEditor* editor = openEditor(s);
    editor->reset();
    editor->pickImage();
    ASSERT_TRUE(spinUntil([&] { return editor->pickedImage().has_value(); }));
    EXPECT_FALSE(editor->resetRequested());
    editor->titleField()->setText("Renamed");
    editor->save();
    EXPECT_TRUE(result());
    const SongOverride stored = settings.getSongOverrides().value("local_1");
    EXPECT_EQ(stored.title, std::optional<QString>("Renamed"));
    EXPECT_TRUE(stored.cover.has_value());
    EXPECT_EQ(coverFiles().size(), 1);
}

TEST_F(SongEditorTest, CancelOrDismissChangesNothing)
{
    const LocalSong s = song("local_1", "Own");
    SongInfoEditor* editor = openEditor(s);
    editor->titleField()->setText("Changed");
    editor->cancel();
    EXPECT_FALSE(result());
    openEditor(s);
    Overlays::dismissTop(window.get());
    EXPECT_FALSE(result());
    EXPECT_TRUE(settings.getSongOverrides().isEmpty());
}

TEST_F(SongEditorTest, ACoverThatCannotBeCopiedIsLeftOut)
{
    const LocalSong s = song("local_1", "Own");
    answerImage(homeFile("gone.png"));
    SongInfoEditor* editor = openEditor(s);
    editor->pickImage();
    ASSERT_TRUE(spinUntil([&] { return editor->pickedImage().has_value(); }));
    editor->artistField()->setText("B");
    editor->save();
    EXPECT_TRUE(result());
    const SongOverride stored = settings.getSongOverrides().value("local_1");
    EXPECT_EQ(stored.artist, std::optional<QString>("B"));
    EXPECT_FALSE(stored.cover.has_value());
}

TEST(FileDialogsSuffix, FromTheFileNameOnly)
{
    const struct {
        QString path;
        QString suffix;
    } cases[] = {
        {"/a/cover.PNG", "png"},
        {"/a/My.Pics/cover", "jpg"},
        {"/a/x.jpeg", "jpeg"},
        {"/a/x.toolong", "jpg"},
        {"/a/x.p/ng", "jpg"},
        {"/a/x.", "jpg"},
        {"/a/x.w€bp", "jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileDialogs::imageSuffix(c.path), c.suffix) << c.path.toStdString();
}

} // namespace
