#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class AppBackdrop;
class PerformanceService;
class PlayerService;

// The window's backdrop behind everything, with the window content over it: redrawn when the
// current song changes, never on position ticks or other player changes.
class BackdropHost : public QWidget {
    Q_OBJECT
public:
    explicit BackdropHost(PerformanceService& performance, QWidget* parent = nullptr);

    // The content drawn over the backdrop; the host owns it.
    void setContent(QWidget* content);
    void setPlayer(PlayerService* player);
    const std::optional<QString>& songId() const { return m_songId; }
    int redraws() const { return m_redraws; }
    AppBackdrop* backdrop() const { return m_backdrop; }

private:
    void onPlayer();

    AppBackdrop* m_backdrop;
    QPointer<PlayerService> m_player;
    std::optional<QString> m_songId;
    int m_redraws = 0;
};
