#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class PlayerService;

// The window's background behind everything: redrawn when the current song changes, never on
// position ticks or other player changes.
class BackdropHost : public QWidget {
    Q_OBJECT
public:
    explicit BackdropHost(QWidget* parent = nullptr);

    void setPlayer(PlayerService* player);
    const std::optional<QString>& songId() const { return m_songId; }
    int redraws() const { return m_redraws; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onPlayer();

    QPointer<PlayerService> m_player;
    std::optional<QString> m_songId;
    int m_redraws = 0;
};
