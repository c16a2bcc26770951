#pragma once

#include <QPointer>
#include <QWidget>

class IconButton;
class PlayerService;

// The transport row: shuffle, previous, play/pause, next and repeat, every size times `scale`
// (1 on the player screen, 0.62 in the player bar). It never disables a button itself.
class PlaybackControls : public QWidget {
    Q_OBJECT
public:
    PlaybackControls(PlayerService* player, double scale, QWidget* parent = nullptr);

    IconButton* shuffleButton() const { return m_shuffle; }
    IconButton* previousButton() const { return m_previous; }
    IconButton* playButton() const { return m_play; }
    IconButton* nextButton() const { return m_next; }
    IconButton* repeatButton() const { return m_repeat; }

private:
    void refresh();

    QPointer<PlayerService> m_player;
    double m_scale;
    IconButton* m_shuffle;
    IconButton* m_previous;
    IconButton* m_play;
    IconButton* m_next;
    IconButton* m_repeat;
};
