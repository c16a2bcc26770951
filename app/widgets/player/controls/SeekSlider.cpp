/*
 * Binds a ValueSlider to the player's clock in milliseconds. refresh pulls duration and position
 * from the player. While a drag runs, m_drag holds the thumb so position ticks don't pull it back,
 * and release clears the drag and seeks.
 */
#include "widgets/player/controls/SeekSlider.h"

#include <cmath>

#include "services/common/Guard.h"
#include "services/playback/PlayerService.h"

SeekSlider::SeekSlider(PlayerService* player, QWidget* parent) : ValueSlider(parent), m_player(player)
{
    setObjectName(QStringLiteral("seekSlider"));
    connect(this, &ValueSlider::moved, this, [this](double value) {
        m_drag = value;
        refresh();
    });
    connect(this, &ValueSlider::released, this, [this](double value) {
        m_drag.reset();
        if (m_player && isEnabled()) {
            // The value is rounded to whole milliseconds, then scaled to microseconds: 61,499.6
            // becomes 61,500,000.
            const auto target = std::chrono::microseconds(std::llround(value) * 1000);
            Guard::start(m_player->seek(target));
        }
        refresh();
    });
}

void SeekSlider::refresh()
{
    const qint64 durationMs = m_player ? m_player->duration().count() / 1000 : 0;
    const qint64 positionMs = m_player ? m_player->position().count() / 1000 : 0;
    // Without a duration the maximum is 1 and the slider is disabled, so it can't be dragged.
    setMaximum(durationMs > 0 ? double(durationMs) : 1.0);
    setEnabled(durationMs > 0);
    setValue(m_drag ? *m_drag : double(positionMs));
    Q_EMIT shownChanged();
}

qint64 SeekSlider::shownMs() const
{
    return std::llround(value());
}
