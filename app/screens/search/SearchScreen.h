/*
 * Declares the Search tab page. The page holds the loaded song lists, their filtered results and
 * per-song state sets, and exposes them read-only through the accessors. The logic in
 * SearchScreen.cpp and the widgets in SearchScreenView.cpp share these members, and m_mode selects
 * which body, result list and refresh path are in use. LibraryRefreshState supplies the visibility
 * and refresh hooks that the protected overrides answer.
 */
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "models/library/LocalSong.h"
#include "models/library/Song.h"
#include "services/library/ServerApi.h"
#include "services/store/SettingsService.h"
#include "widgets/library/LibraryRefreshState.h"

class BusySpinner;
class DownloadService;
class IconButton;
class PlayerService;
class ProfileService;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class RecyclingList;
class SearchModeBar;
class TextController;
class QVariantAnimation;

// The Search tab: one search text, shared with the shell's search bar, filters either the local
// library or the music server's songs. Library mode offers past search texts as chips. The shell
// makes the page once and keeps it alive behind other tabs.
class SearchScreen : public QWidget, public LibraryRefreshState {
    Q_OBJECT
public:
    // Pause after the last text change before that text is stored as history.
    static constexpr int historyDelayMs = 1800;
    // Trimmed length below which a text is never recorded.
    static constexpr int minHistoryLength = 2;

    SearchScreen(SettingsService settings, DownloadService* downloads, PlayerService* player, ProfileService* profiles,
        TextController* searchController, bool tabVisible, QWidget* parent = nullptr);
    ~SearchScreen() override;

    // 0 library mode, 1 server mode.
    int mode() const { return m_mode; }
    // True until the first library load finishes; later loads never set it again.
    bool loading() const { return m_loading; }
    bool serverLoading() const { return m_serverLoading; }
    bool serverError() const { return m_serverError; }
    // The filtered library songs that the local list's rows bind to, by index.
    const QList<LocalSong>& localResults() const { return m_localResults; }
    const QList<Song>& serverResults() const { return m_serverResults; }
    const QStringList& history() const { return m_history; }
    const QSet<QString>& liked() const { return m_liked; }
    // Ids of server songs with a download running; a second download of the same id is refused.
    const QSet<QString>& downloading() const { return m_downloading; }
    // Filled from settings on each server load and extended when a download succeeds.
    const QSet<QString>& downloaded() const { return m_downloaded; }

    // A song whose stream address lies under the server address: same scheme, host (any case)
    // and port (defaults filled in), and a path that continues the server's at a "/".
    static bool isUnderServer(const QString& streamUrl, const QString& serverAddress);
    // A song matches when its lower-cased title, artist or album contains the query.
    static QString queryOf(const QString& text) { return text.trimmed().toLower(); }
    // Expects a query that has already passed through queryOf.
    static bool matches(const QString& query, const QString& title, const QString& artist, const QString& album);

protected:
    // Reports the visibility given at construction.
    bool initialVisibility() const override { return m_initialVisible; }
    QCoro::Task<> onRefreshLibrary() override;
    QCoro::Task<> onLibraryVisible() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend struct SearchScreenAccess;

    // scan=true rescans the download folder before the library is read.
    QCoro::Task<> load(bool scan = true);
    QCoro::Task<> loadServer();
    void filter(const QString& text);
    void scheduleHistory(const QString& text);
    void recordHistory();
    void loadHistory();
    void useHistory(const QString& text);
    // probe carries the server song when there is one; local rows pass std::nullopt.
    void toggleFavorite(const QString& id, const std::optional<Song>& probe);
    QCoro::Task<> addToPlaylist(QString id, std::optional<Song> probe);
    void saveMetaIfRemote(const Song& song);
    QCoro::Task<> downloadSong(Song song);
    QCoro::Task<> deleteSong(LocalSong song);
    void onExternalSearchChanged(const QString& text);
    void onProfileChanged();
    void setMode(int mode);
    void computeResults(int mode);
    QString activeProfileId() const;
    bool mounted() const;

    // The view (SearchScreenView.cpp).
    void buildUi();
    QWidget* topBar();
    QWidget* libraryBody();
    QWidget* historyBar();
    QWidget* serverBody();
    void refreshLibraryBody();
    void refreshHistoryBar();
    void refreshServerBody();
    void refreshClearButton();
    void showModeBody(bool animate);
    void bindLocalRow(QWidget* row, int index);
    void bindServerRow(QWidget* row, int index);
    void followPlayer();
    void retranslate();

    SettingsService m_settings;
    // These pointers become null if the service is destroyed; the coroutines check them again
    // after awaiting.
    QPointer<DownloadService> m_downloads;
    QPointer<PlayerService> m_player;
    QPointer<ProfileService> m_profiles;
    QPointer<TextController> m_controller;
    bool m_initialVisible;
    // Fetches the server's song list in loadServer.
    ServerApi m_server;

    int m_mode = 0;
    // Every local song of the active profile; m_localResults is the filtered view of it.
    QList<LocalSong> m_localSongs;
    QList<LocalSong> m_localResults;
    bool m_loading = true;
    QList<Song> m_serverSongs;
    QList<Song> m_serverResults;
    bool m_serverLoading = false;
    bool m_serverError = false;
    QSet<QString> m_downloading;
    QSet<QString> m_downloaded;
    QSet<QString> m_liked;
    QStringList m_history;
    // Delays history recording; m_pendingHistory holds the text to record when it fires.
    QTimer m_historyTimer;
    QString m_pendingHistory;

    // The view pointers stay null until buildUi, and the refresh methods return early while they
    // are.
    QLineEdit* m_field = nullptr;
    IconButton* m_clearButton = nullptr;
    SearchModeBar* m_modeBar = nullptr;
    // Index 0 is the library body and index 1 the server body, matching m_mode.
    QStackedWidget* m_bodies = nullptr;
    // Pages: 0 spinner, 1 no-results message, 2 history bar with the list.
    QStackedWidget* m_libraryStates = nullptr;
    QLabel* m_noResults = nullptr;
    QWidget* m_historyBar = nullptr;
    QHBoxLayout* m_historyChips = nullptr;
    RecyclingList* m_localList = nullptr;
    // Pages: 0 spinner, 1 error with retry, 2 empty message, 3 list.
    QStackedWidget* m_serverStates = nullptr;
    QLabel* m_serverMessage = nullptr;
    QLabel* m_serverEmpty = nullptr;
    QWidget* m_refreshButton = nullptr;
    RecyclingList* m_serverList = nullptr;
    // Held through QPointer because the animation deletes itself when stopped.
    QPointer<QVariantAnimation> m_bodySlide;
};
