#pragma once

#include <QColor>
#include <QPointer>

#include "widgets/kit/controls/IconButton.h"

class EqualizerService;
class LyricsService;
class PlayerService;

// The three icon buttons that open the playback option sheets. Each takes the accent colour
// while its setting is away from the default and follows its service's notifications. The
// player screen passes white and 23, the player bar white at 70 % and 21.
class PlaybackOptionsButton : public IconButton {
    Q_OBJECT
public:
    PlaybackOptionsButton(PlayerService* player, EqualizerService* equalizer, LyricsService* lyrics, QColor idle,
        int iconSize, QWidget* parent = nullptr);
    // Speed away from 1.0 or normalisation on.
    bool active() const;

private:
    void refresh();

    QPointer<PlayerService> m_player;
    QPointer<EqualizerService> m_equalizer;
    QPointer<LyricsService> m_lyrics;
    QColor m_idle;
};

class EqualizerButton : public IconButton {
    Q_OBJECT
public:
    EqualizerButton(EqualizerService* equalizer, QColor idle, int iconSize, QWidget* parent = nullptr);
    bool active() const;

private:
    void refresh();

    QPointer<EqualizerService> m_equalizer;
    QColor m_idle;
};

class SleepTimerButton : public IconButton {
    Q_OBJECT
public:
    SleepTimerButton(PlayerService* player, QColor idle, int iconSize, QWidget* parent = nullptr);
    // A timer is set (its end may have passed already) or the end of the song is chosen.
    bool active() const;

private:
    void refresh();

    QPointer<PlayerService> m_player;
    QColor m_idle;
};
