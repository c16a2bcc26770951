#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <functional>
#include <optional>

#include "models/library/Song.h"
#include "services/store/SettingsService.h"
#include "widgets/backdrop/GlassPanel.h"

class Artwork;
class EqualizerButton;
class EqualizerService;
class IconButton;
class PlaybackControls;
class PlayerService;
class QLabel;
class SeekSlider;
class SleepTimerButton;
class SongTextPair;
class ValueSlider;

// The player strip of wide windows: the song with like and add-to-playlist at the left, the
// transport and seek row in the middle, and as many tools at the right as there is room for.
// Its three regions share the inner width 3 : 4 : 3. It updates its widgets in place on every
// progress notification.
class PlayerBar : public GlassPanel {
    Q_OBJECT
public:
    using OpenPlayer = std::function<void(bool lyrics)>;

    PlayerBar(PlayerService* player, EqualizerService* equalizer, SettingsService* settings,
        PerformanceService& performance, OpenPlayer onOpen, std::function<void()> onMini, QWidget* parent = nullptr);
    ~PlayerBar() override;

    // How the right region of `width` is filled: k optional tools (lyrics, sleep timer, mini
    // mode, equalizer in that order) and the volume slider's width (0 for none).
    struct Tools {
        int optional = 0;
        int sliderWidth = 0;
        bool operator==(const Tools&) const = default;
    };
    static Tools toolsFor(double regionWidth);

    // Parts, for the shell and tests.
    QRect leftRegion() const { return m_regions[0]; }
    QRect centreRegion() const { return m_regions[1]; }
    QRect rightRegion() const { return m_regions[2]; }
    bool showsLikes() const { return m_showLikes; }
    IconButton* likeButton() const { return m_like; }
    IconButton* addButton() const { return m_add; }
    IconButton* lyricsTool() const { return m_lyrics; }
    IconButton* queueTool() const { return m_queue; }
    IconButton* volumeTool() const { return m_volume; }
    ValueSlider* volumeSlider() const { return m_volumeSlider; }
    SeekSlider* seekSlider() const { return m_seek; }
    PlaybackControls* controls() const { return m_controls; }
    QLabel* elapsedLabel() const { return m_elapsed; }
    QLabel* totalLabel() const { return m_total; }
    Artwork* cover() const { return m_cover; }
    SongTextPair* songTexts() const { return m_texts; }
    // The tools in the right region that are shown now, in row order.
    QList<QWidget*> shownTools() const;
    const QSet<QString>& likedSet() const { return m_liked; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void retranslate();
    void loadLiked();
    void layoutRegions();
    void layoutLeft();
    void layoutRight();
    void like();
    QRect visual(const QRect& logical, const QRect& within) const;

    QPointer<PlayerService> m_player;
    QPointer<EqualizerService> m_equalizer;
    SettingsService m_settings;
    OpenPlayer m_onOpen;
    std::function<void()> m_onMini;
    QSet<QString> m_liked;
    bool m_showLikes = true;
    std::optional<Song> m_song;
    std::optional<bool> m_shownLiked;
    // The song whose id in the active library was looked up, and that id.
    std::optional<QString> m_likeSongId;
    std::optional<QString> m_libraryId;
    QRect m_regions[3];

    QWidget* m_left;
    QWidget* m_songArea;
    Artwork* m_cover;
    IconButton* m_like;
    IconButton* m_add;
    SongTextPair* m_texts;
    QWidget* m_noSong;
    QLabel* m_noSongText;
    QWidget* m_centre;
    PlaybackControls* m_controls;
    QLabel* m_elapsed;
    SeekSlider* m_seek;
    QLabel* m_total;
    QWidget* m_right;
    IconButton* m_lyrics;
    SleepTimerButton* m_sleep;
    IconButton* m_mini;
    EqualizerButton* m_eq;
    IconButton* m_queue;
    IconButton* m_volume;
    ValueSlider* m_volumeSlider;
    QMetaObject::Connection m_libraryConnection;
};
