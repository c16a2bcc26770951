#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include "services/library/SongGroup.h"
#include "services/store/SettingsService.h"

class PlayerService;
class RecyclingList;
class LibraryTopBar;

// The pushed page of one artist or album: a header with the group's cover, name and counts,
// play-all and shuffle, and its songs as rows. It returns nothing.
class SongGroupScreen : public QWidget {
    Q_OBJECT
public:
    SongGroupScreen(
        SongGroup group, PlayerService* player, SettingsService settings, bool isAlbum, QWidget* parent = nullptr);

    // The group's songs in page order: by title on an album page, by album then title on an
    // artist page (keys trimmed and lower-cased, code-unit order).
    const QList<LocalSong>& sortedSongs() const { return m_sorted; }
    // Distinct non-blank albums among the songs (an artist page shows the count).
    int albumCount() const { return m_albums; }
    const QSet<QString>& liked() const { return m_liked; }
    RecyclingList* list() const { return m_list; }
    // The header's line of counts as shown.
    QString infoLine() const;

    static QList<LocalSong> sortForPage(const QList<LocalSong>& songs, bool isAlbum);
    static int countAlbums(const QList<LocalSong>& songs);

    void playFrom(int index);
    void shuffleAll();
    void toggleFavorite(const QString& id);

private:
    QWidget* makeHeader();
    void bindRow(QWidget* row, int index);

    SongGroup m_group;
    QPointer<PlayerService> m_player;
    SettingsService m_settings;
    bool m_isAlbum;
    QList<LocalSong> m_sorted;
    int m_albums = 0;
    QSet<QString> m_liked;
    RecyclingList* m_list;
    class QLabel* m_info = nullptr;
};
