#pragma once

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>

#include "models/library/Song.h"
#include "services/store/SettingsService.h"

class Artwork;
class AudioVisualizer;
class CoverShadow;
class EqualizerService;
class GlassPanel;
class IconButton;
class LyricsService;
class LyricsView;
class PerformanceService;
class PlayerDetails;
class PlayerService;
class QLabel;
class VisualizerService;
class QScrollArea;
class SongListener;

// The full-window now-playing page over a backdrop made from the cover: the cover (or, in
// narrow windows, the lyrics), the details, the visualizer and, in wide pages, the lyrics beside
// them. Its app bar closes it and opens the sleep timer, equalizer, options and queue.
class PlayerScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideFrom = 900;

    PlayerScreen(PlayerService* player, SettingsService* settings, EqualizerService* equalizer,
        PerformanceService& performance, VisualizerService& visualizer, LyricsService* lyricsService, bool lyrics,
        QWidget* parent = nullptr);

    // Side A of the narrow layout's cover for its content area: clamp(w − 64, 160, H) with
    // H = clamp(h × 0.46, 160, 420).
    static int narrowCoverSide(int width, int height);
    // The wide layout's left column: clamp(page width × 0.38, 340, 480).
    static int wideColumnWidth(int pageWidth);
    // The wide layout's cover: clamp(min(w, h), 160, 460).
    static int wideCoverSide(int availableWidth, int availableHeight);

    bool wide() const { return m_wide; }
    bool showsLyricsPanel() const { return m_lyrics; }
    void setShowsLyricsPanel(bool on);
    IconButton* lyricsToggle() const { return m_lyricsToggle; }
    IconButton* queueButton() const { return m_queueButton; }
    Artwork* cover() const { return m_cover; }
    CoverShadow* coverShadow() const { return m_coverShadow; }
    PlayerDetails* details() const { return m_details; }
    // Holds the details; it scrolls them when the page is too short for the smallest cover and
    // all of them.
    QScrollArea* detailsArea() const { return m_detailsArea; }
    LyricsView* narrowLyrics() const { return m_narrowLyrics; }
    LyricsView* wideLyrics() const { return m_wideLyrics; }
    QLabel* emptyLabel() const { return m_empty; }
    SongListener* backdropListener() const { return m_listener; }
    const QSet<QString>& likedSet() const { return m_liked; }
    QWidget* leftColumn() const { return m_leftColumn; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void retranslate();
    void layoutContent();
    void placeDetails(int top, int width, int bottom);
    void followWindowWidth();
    void loadLiked();
    void like();
    void ensureLyricsViews();

    QPointer<PlayerService> m_player;
    QPointer<EqualizerService> m_equalizer;
    QPointer<LyricsService> m_lyricsService;
    PerformanceService& m_performance;
    SettingsService m_settings;
    bool m_lyrics;
    bool m_wide = false;
    QSet<QString> m_liked;
    std::optional<Song> m_song;
    // The song whose id in the active library was looked up, and that id.
    std::optional<QString> m_likeSongId;
    std::optional<QString> m_libraryId;

    QWidget* m_backdrop;
    SongListener* m_listener;
    QWidget* m_content;
    QWidget* m_appBar;
    IconButton* m_close;
    QLabel* m_title;
    IconButton* m_lyricsToggle;
    QWidget* m_sleep;
    QWidget* m_eq;
    QWidget* m_options;
    IconButton* m_queueButton;
    QWidget* m_body;
    QLabel* m_empty;
    QWidget* m_leftColumn;
    Artwork* m_cover;
    CoverShadow* m_coverShadow;
    AudioVisualizer* m_visualizer;
    PlayerDetails* m_details;
    QScrollArea* m_detailsArea;
    LyricsView* m_narrowLyrics = nullptr;
    GlassPanel* m_lyricsPanel = nullptr;
    LyricsView* m_wideLyrics = nullptr;
    QPointer<QWidget> m_watchedWindow;
};
