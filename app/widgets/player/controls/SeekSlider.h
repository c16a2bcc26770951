#pragma once

#include <QPointer>
#include <optional>

#include "widgets/player/controls/ValueSlider.h"

class PlayerService;

// The seek slider of the player screen and the player bar, in milliseconds: maximum = the
// duration in whole milliseconds (1 without one), value = the drag value while dragging, else
// the position; enabled only with a duration. Release seeks to the value rounded to the
// nearest millisecond.
class SeekSlider : public ValueSlider {
    Q_OBJECT
public:
    explicit SeekSlider(PlayerService* player, QWidget* parent = nullptr);

    // Re-reads the player (owners call it on each progress notification).
    void refresh();
    const std::optional<double>& dragValue() const { return m_drag; }
    // The value the elapsed time shows, in whole milliseconds.
    qint64 shownMs() const;

Q_SIGNALS:
    // After every change of what the slider shows.
    void shownChanged();

private:
    QPointer<PlayerService> m_player;
    std::optional<double> m_drag;
};
