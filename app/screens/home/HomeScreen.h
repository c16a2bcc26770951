#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "models/library/LocalSong.h"
#include "models/library/Playlist.h"
#include "screens/home/HomeClock.h"
#include "screens/home/HomeLayout.h"
#include "services/playback/DailyMix.h"
#include "services/store/SettingsService.h"
#include "widgets/library/LibraryTabPage.h"
#include "services/locale/Texts.h"

class BusySpinner;
class PageRoutes;
class DownloadService;
class HomeCarousel;
class LocalSongTile;
class PlayerService;
class ProfileService;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// The Home tab: a greeting with the library's size, then the sections in the user's order:
// playlists, daily mixes, recently played, most played (with the yearly summary) and
// recently added. The shell makes it once and keeps it alive behind other tabs.
class HomeScreen : public LibraryTabPage {
    Q_OBJECT
public:
    static constexpr int mostPlayedCount = 10;
    static constexpr int recentCount = 12;
    static constexpr int historyConsidered = 20;

    HomeScreen(SettingsService settings, DownloadService* downloads, PlayerService* player, ProfileService* profiles,
        PageRoutes& routes, bool tabVisible, HomeClock clock = {}, QWidget* parent = nullptr);
    ~HomeScreen() override;

    // "good_morning" 5..11, "good_afternoon" 12..17, else "good_evening".
    static QString greetingKey(int hour);

    bool loading() const { return m_loading; }
    // Whether a load still waits for its scan of the music folder.
    bool scanning() const { return m_scans > 0; }
    const QList<LocalSong>& library() const { return m_library; }
    const QList<LocalSong>& mostPlayed() const { return m_mostPlayed; }
    const QList<LocalSong>& recentlyPlayed() const { return m_recentlyPlayed; }
    QList<LocalSong> recentlyAdded() const;
    const QList<DailyMix>& mixes() const { return m_mixes; }
    const QList<Playlist>& playlists() const { return m_playlists; }
    const std::optional<QString>& folderFilter() const { return m_folderFilter; }
    const HomeLayout& layout() const { return m_layout; }
    // The ids of the sections drawn now, in order.
    QStringList drawnSections() const { return m_drawn; }

protected:
    QCoro::Task<> onRefreshLibrary() override;
    QCoro::Task<> onLibraryVisible() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct HomeScreenAccess;

    QCoro::Task<> load(bool scan = false);
    // Reads the library and its lists from the store and applies them in one step.
    void showStored();
    void loadLayout();
    void saveLayout();
    QCoro::Task<> customize();
    void applyLayout(const HomeLayout& layout);
    void shuffleAll();
    void toggleFavorite(const LocalSong& song);
    QCoro::Task<> newPlaylist();
    QCoro::Task<> importPlaylist();
    QCoro::Task<> openPlaylist(std::optional<Playlist> playlist);
    void setFolderFilter(const std::optional<QString>& folder);
    void playList(const QList<LocalSong>& list, int index);
    void pullToRefresh();
    bool mounted() const;

    // The view (HomeScreenView.cpp).
    void buildUi();
    // Makes anew only the parts whose content changed; the others stay as they are.
    void rebuild();
    // What a part (the header or a section) shows, as one text.
    QString partKey(const QString& id) const;
    QWidget* header();
    QWidget* section(const QString& id, QWidget* prior);
    QWidget* sectionTitle(TextKey key, QList<QWidget*> actions = {});
    QWidget* playlistsSection();
    QWidget* mixesSection();
    QWidget* carouselSection(TextKey titleKey, const QList<LocalSong>& list, QWidget* before = nullptr);
    // Rows of songs still listed are taken over from the prior section, so that what a row
    // opened (the song-info editor) stays open.
    QWidget* addedSection(QWidget* prior);
    // The action cards of the section, in a row; none when it has none.
    QWidget* actionCards(const QString& section);
    QWidget* folderChips();
    HomeCarousel* carousel(const QList<LocalSong>& list);
    void followPlayer();

    HomeClock m_clock;

    QList<LocalSong> m_library;
    QList<Playlist> m_playlists;
    QSet<QString> m_liked;
    QList<LocalSong> m_mostPlayed;
    QList<LocalSong> m_recentlyPlayed;
    QList<DailyMix> m_mixes;
    QHash<QString, QString> m_folders;
    std::optional<QString> m_folderFilter;
    bool m_loading = true;
    int m_scans = 0;
    HomeLayout m_layout;
    QStringList m_drawn;
    QString m_drawnGreeting;
    int m_drawnYear = 0;

    bool m_pulling = false;
    int m_pullWheel = 0;
    std::optional<int> m_pressY;

    QStackedWidget* m_states = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    BusySpinner* m_pullSpinner = nullptr;
    QHash<QString, QPointer<QWidget>> m_parts;
    QHash<QString, QString> m_partKeys;
    int m_textsGeneration = 0;
    QList<QPointer<HomeCarousel>> m_carousels;
    QList<QPointer<LocalSongTile>> m_tiles;
};
