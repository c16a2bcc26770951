#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

#include "models/library/Song.h"

class Artwork;
class ElidedText;
class EqualizerIcon;
class GlassPanel;
class IconButton;
class PerformanceService;
class PlayerService;
class ProgressLine;
class QLabel;
class QVariantAnimation;
class ValueSlider;

// The floating strip of narrow windows: the song (with the playing icon), a volume slider,
// play/pause, next and a thin progress line; a tap opens the player screen. Without a song it
// shrinks to no height. It follows the player's progress and changes its widgets in place.
class NowPlayingBar : public QWidget {
    Q_OBJECT
public:
    // What the bar shows, read from the player on every progress notification.
    struct State {
        std::optional<Song> song;
        bool playing = false;
        std::chrono::microseconds position{0};
        std::chrono::microseconds duration{0};
        double volume = 1;
    };

    NowPlayingBar(PlayerService* player, PerformanceService& performance, std::function<void()> onOpen,
        QWidget* parent = nullptr);

    void setState(const State& state);
    const State& state() const { return m_state; }

    GlassPanel* panel() const { return m_panel; }
    Artwork* cover() const { return m_cover; }
    ElidedText* titleLabel() const { return m_title; }
    ElidedText* artistLabel() const { return m_artist; }
    EqualizerIcon* playingIcon() const { return m_eq; }
    QLabel* volumeIcon() const { return m_volumeIcon; }
    ValueSlider* volumeSlider() const { return m_volume; }
    IconButton* playButton() const { return m_play; }
    IconButton* nextButton() const { return m_next; }
    ProgressLine* progressLine() const { return m_progress; }

Q_SIGNALS:
    // The bar grew or shrank (its owner lays out again).
    void heightChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void grow(bool open);
    void place();
    void retranslate();

    QPointer<PlayerService> m_player;
    PerformanceService& m_performance;
    std::function<void()> m_onOpen;
    State m_state;
    bool m_open = false;
    double m_openness = 0;
    QVariantAnimation* m_animation = nullptr;
    QString m_shownId;
    GlassPanel* m_panel;
    Artwork* m_cover;
    QWidget* m_titleRow;
    EqualizerIcon* m_eq = nullptr;
    ElidedText* m_title;
    ElidedText* m_artist;
    QLabel* m_volumeIcon;
    ValueSlider* m_volume;
    IconButton* m_play;
    IconButton* m_next;
    ProgressLine* m_progress;
};
