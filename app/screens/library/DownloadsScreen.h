/*
 * Declares the Library tab page, a LibraryTabPage. Read-only accessors expose its state: loading,
 * scanning and importing flags, sort order, view, selection, all songs and the filtered lists. It
 * overrides the base class's refresh and visibility hooks and the key, mouse and resize events.
 * Its private data and action members are defined in DownloadsScreen.cpp, and its widget-building
 * and refresh members in DownloadsScreenView.cpp. The widget pointers start null and are set by
 * the build functions called from the constructor.
 */
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>

#include "models/library/LocalSong.h"
#include "screens/library/LibrarySort.h"
#include "services/library/SongGroup.h"
#include "services/store/SettingsService.h"
#include "widgets/library/LibraryTabPage.h"

class DownloadService;
class PageRoutes;
class PlayerService;
class ProfileService;
class RecyclingList;
class LibraryTopBar;
class IconButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class BusySpinner;

// The Library tab: every song of the local library, searched, sorted and viewed by song, artist
// or album; plays, likes, adds to playlists, edits, deletes, scans the music folder and imports
// files. The shell makes it once and keeps it alive behind other tabs.
class DownloadsScreen : public LibraryTabPage {
    Q_OBJECT
public:
    // The values double as the ids and the order of the three view-switch buttons;
    // setView(View(id)) depends on this.
    enum class View { songs = 0, artists = 1, albums = 2 };

    DownloadsScreen(SettingsService settings, DownloadService* downloads, PlayerService* player,
        ProfileService* profiles, PageRoutes& routes, bool tabVisible, QWidget* parent = nullptr);
    ~DownloadsScreen() override;

    // A back navigation (Escape, the mouse's back button, the shell's back): leaves selection
    // mode and answers true, or answers false when there is nothing to leave.
    bool handleBack();

    // True until the first load() that reads the store completes.
    bool loading() const { return m_loading; }
    bool scanning() const { return m_scanning; }
    bool importing() const { return m_importing; }
    LibrarySort sort() const;
    View view() const { return m_view; }
    // Returns the selection state described at m_selection.
    const std::optional<QSet<QString>>& selection() const { return m_selection; }
    const QList<LocalSong>& songs() const { return m_songs; }
    // Recomputed on every call, unlike the cached m_visible.
    QList<LocalSong> visibleSongs() const;
    QList<SongGroup> visibleGroups() const;

protected:
    QCoro::Task<> onRefreshLibrary() override;
    QCoro::Task<> onLibraryVisible() override;

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend struct DownloadsScreenAccess;

    void load();
    QCoro::Task<> scan();
    QCoro::Task<> importSongs();
    void setSort(LibrarySort sort);
    void setView(View view);
    void setQuery(const QString& query);
    void toggleFavorite(const LocalSong& song);
    void addToPlaylist(const LocalSong& song);
    QCoro::Task<> deleteSong(LocalSong song);
    void toggleSelect(const QString& id);
    void startSelection();
    void endSelection();
    void selectAllVisible();
    // The selected ids in the order the list shows them, then the others.
    QStringList selectedInListOrder() const;
    QCoro::Task<> addSelectedToPlaylist();
    QCoro::Task<> deleteSelected();
    void openGroup(const SongGroup& group, bool isAlbum);
    void playVisibleFrom(int index);

    void buildUi();
    QWidget* buildTopBar();
    QWidget* buildSelectionBar();
    QWidget* buildBody();
    QWidget* buildLoadingPage();
    QWidget* buildEmptyPage();
    QWidget* buildLibraryPage();
    QHBoxLayout* buildSearchRow(QWidget* library);
    QHBoxLayout* buildViewSwitch(QWidget* library);
    QStackedWidget* buildLists(QWidget* library);
    void refreshView();
    void refreshBars();
    void bindSongRow(QWidget* row, int index);
    void openSortMenu();
    void placeFloatingButton();
    void retranslate();

    // Every song read from the store; the visible list and the groups are derived from it.
    QList<LocalSong> m_songs;
    QSet<QString> m_liked;
    // Play counts keyed by song id, passed to the song filter and sort.
    QHash<QString, qint64> m_playCounts;
    // The raw search text; visibleGroups() trims and lowercases it before matching.
    QString m_query;
    View m_view = View::songs;
    // Starts true, so the body shows its spinner page until load() first succeeds.
    bool m_loading = true;
    bool m_importing = false;
    bool m_scanning = false;
    // No value means selection mode is off; an empty set means selection mode with nothing chosen.
    std::optional<QSet<QString>> m_selection;
    // Snapshot taken at each refreshView(); row indexes in bindSongRow() and playVisibleFrom()
    // refer to it.
    QList<LocalSong> m_visible;
    // Recomputed only when the view is not songs, so it can be stale while the songs view shows.
    QList<SongGroup> m_groups;

    // Page 0 is the top bar and page 1 is the selection bar.
    QStackedWidget* m_bars = nullptr;
    LibraryTopBar* m_topBar = nullptr;
    IconButton* m_sortButton = nullptr;
    IconButton* m_selectButton = nullptr;
    IconButton* m_scanButton = nullptr;
    BusySpinner* m_scanSpinner = nullptr;
    QLabel* m_selectionTitle = nullptr;
    IconButton* m_selectAllButton = nullptr;
    IconButton* m_addSelectedButton = nullptr;
    IconButton* m_deleteSelectedButton = nullptr;
    // Page 0 is the spinner, page 1 the empty library and page 2 the library.
    QStackedWidget* m_body = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyText = nullptr;
    QPushButton* m_emptyButton = nullptr;
    QLineEdit* m_search = nullptr;
    IconButton* m_clearButton = nullptr;
    QLabel* m_countLabel = nullptr;
    QList<QPushButton*> m_viewButtons;
    // Holds the song list, the artist list, the album grid and m_noMatch.
    QStackedWidget* m_content = nullptr;
    RecyclingList* m_songList = nullptr;
    RecyclingList* m_artistList = nullptr;
    RecyclingList* m_albumGrid = nullptr;
    QLabel* m_noMatch = nullptr;
    // A child of the page outside any layout; placeFloatingButton() positions it.
    QPushButton* m_importButton = nullptr;
    // Created by the first refreshBars() and parented to the import button.
    BusySpinner* m_importSpinner = nullptr;
};
