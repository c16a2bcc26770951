#pragma once

#include <QPointer>
#include <QStringList>
#include <optional>

#include "models/library/LocalSong.h"
#include "widgets/library/SongRow.h"

class IconButton;
class PlayerService;
class QMenu;

// The row of a song of the local library. A stateless view: the page decides what the row can
// do by the actions it passes, and rebinds the row with set() whenever that changes. Only the
// menu's queue entries (the player the page passes) and its edit entry (the song-info
// editor) act by themselves.
class LocalSongTile : public SongRow {
    Q_OBJECT
public:
    struct Fields {
        LocalSong song;
        bool playing = false;
        bool favorite = false;
        Action onTap;
        Action onFavorite;
        Action onAddToPlaylist;
        Action onDelete;
        Action onEdited;
        Action onRemoveFromPlaylist;
        std::optional<bool> selected; // none: normal mode
        Action onLongPress;
        QPointer<PlayerService> player; // the queue entries act on it; none hides them
    };

    // The fields of a song that the page plays through `player`: the song, the player and
    // whether it is the song playing now.
    static Fields playableFields(const LocalSong& song, PlayerService* player);

    explicit LocalSongTile(QWidget* parent = nullptr);
    LocalSongTile(Fields fields, QWidget* parent = nullptr);

    void set(Fields fields);
    const Fields& fields() const { return m_fields; }

    IconButton* heartButton() const { return m_heart; }
    IconButton* menuButton() const { return m_menu; }
    // The values of the menu's entries as it would be built now ("next", "radio", "queue",
    // "playlist", "edit", "unlist", "delete").
    QStringList menuValues() const;
    // Runs the entry with that value as choosing it in the menu does.
    void choose(const QString& value);
    // The menu as it is shown under the three-dot button.
    QMenu* buildMenu();

private:
    void openMenu();
    void editSong();

    Fields m_fields;
    QWidget* m_overlay;
    IconButton* m_heart;
    IconButton* m_menu;
    QWidget* m_circle;
};
