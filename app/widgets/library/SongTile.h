#pragma once

#include "models/library/Song.h"
#include "widgets/library/SongRow.h"

class IconButton;

// The row of a song that is not a local file (a music-server or streamed song). Stateless:
// the heart is always there (disabled without onFavorite); the other buttons only with their
// actions.
class SongTile : public SongRow {
    Q_OBJECT
public:
    struct Fields {
        Song song;
        bool playing = false;
        bool downloaded = false;
        bool downloading = false;
        bool favorite = false;
        Action onTap;
        Action onDownload;
        Action onFavorite;
        Action onAddToPlaylist;
        Action onRemoveFromPlaylist;
    };

    explicit SongTile(QWidget* parent = nullptr);
    SongTile(Fields fields, QWidget* parent = nullptr);

    void set(Fields fields);
    const Fields& fields() const { return m_fields; }

    IconButton* heartButton() const { return m_heart; }
    IconButton* addButton() const { return m_add; }
    IconButton* removeButton() const { return m_remove; }
    IconButton* downloadButton() const { return m_download; }
    QWidget* spinner() const { return m_spinner; }

private:
    Fields m_fields;
    IconButton* m_heart;
    IconButton* m_add;
    IconButton* m_remove;
    IconButton* m_download;
    QWidget* m_spinner;
};
