#pragma once

#include <QPointer>
#include <QWidget>

class PlayerService;

// Wraps the page stack and shows each playback error once as a short message, also an error
// raised before the alert existed.
class PlayerErrorAlerter : public QWidget {
    Q_OBJECT
public:
    PlayerErrorAlerter(QWidget* child, QWidget* parent = nullptr);

    // Starts listening to the player (the root makes it after the frame).
    void setPlayer(PlayerService* player);

private:
    void show();

    QPointer<PlayerService> m_player;
};
