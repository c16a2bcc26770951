/*
 * Draws a row of spectrum bars from levels polled from VisualizerService. sync decides whether
 * capture should run (setting on, animations allowed, player playing), starts or stops the service
 * only when that answer changes, and starts the poll timer at the performance tier's rate. Each
 * tick reads levels while active and smooths them against the current bands. It then repaints only
 * the area the bars moved through, and stops the timer once capture is off and every band is at
 * rest.
 */
#include "widgets/player/visualizer/AudioVisualizer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "services/desktop/PerformanceService.h"
#include "services/desktop/VisualizerService.h"
#include "services/playback/PlayerService.h"
#include "widgets/kit/motion/AnimationGate.h"
#include "widgets/player/visualizer/VisualizerPainter.h"

AudioVisualizer::AudioVisualizer(PlayerService* player, VisualizerService& visualizer,
    const PerformanceService& performance, QColor color, double height, QWidget* parent)
    : QWidget(parent), m_player(player), m_visualizer(visualizer), m_performance(performance), m_color(color),
      m_height(height)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A fractional height is rounded up, so 20.5 px becomes 21.
    setFixedHeight(int(std::ceil(height)));
    if (player)
        connect(player, &PlayerService::changed, this, &AudioVisualizer::sync);
    connect(&m_visualizer, &VisualizerService::enabledChanged, this, &AudioVisualizer::onEnabledChanged);
    connect(&m_timer, &QTimer::timeout, this, [this] { onTick(); });
    AnimationGate::watch(this, [this] {
        m_animationsOn = AnimationGate::allows(this);
        sync();
    });
    if (!m_visualizer.enabled())
        setVisible(false);
}

AudioVisualizer::~AudioVisualizer()
{
    // The timer stops first so no tick runs during destruction. The service is stopped only if
    // this view started it, which keeps start and stop paired.
    m_timer.stop();
    if (m_active)
        m_visualizer.stop();
}

int AudioVisualizer::frameIntervalMs(PerfQuality quality)
{
    // Integer division gives 66 ms for low, 16 ms for high, and 33 ms for balanced or any other
    // value.
    switch (quality) {
    case PerfQuality::low: return 1000 / 15;
    case PerfQuality::high: return 1000 / 60;
    case PerfQuality::balanced: break;
    }
    return 1000 / 30;
}

void AudioVisualizer::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize AudioVisualizer::sizeHint() const
{
    return QSize(200, int(std::ceil(m_height)));
}

void AudioVisualizer::onEnabledChanged()
{
    // The capture decision first: hiding also closes the animation gate.
    sync();
    setVisible(m_visualizer.enabled());
}

bool AudioVisualizer::anyAbove(const QList<double>& levels) const
{
    return std::any_of(levels.begin(), levels.end(), [](double v) { return v > restLevel; });
}

void AudioVisualizer::sync()
{
    const bool enabled = m_visualizer.enabled();
    const bool wanted = enabled && m_animationsOn && m_player && m_player->playing();
    if (wanted != m_active) {
        m_active = wanted;
        // Start and stop are called only on a change of m_active, so each start has exactly one
        // stop.
        if (wanted)
            m_visualizer.start();
        else
            m_visualizer.stop();
    }
    if (!enabled)
        return; // a running timer runs the bars down by itself
    // With capture off and all bars at rest there is nothing to animate, so no timer is started.
    if (!m_active && !anyAbove(m_bands))
        return;
    if (!m_timer.isActive()) {
        // The tier is read only when polling starts, so a tier change takes effect from the next
        // start.
        m_timer.setInterval(frameIntervalMs(m_performance.quality()));
        m_timer.start();
    }
}

QCoro::Task<> AudioVisualizer::onTick()
{
    // A tick that fires while a read is still awaited is skipped.
    if (m_reading)
        co_return;
    // The widget can be destroyed during the await, so self is checked before any member is
    // touched.
    QPointer<AudioVisualizer> self(this);
    m_reading = true;
    QList<double> levels;
    if (m_active) {
        auto reading = m_visualizer.read();
        levels = co_await std::move(reading);
    }
    if (!self)
        co_return;
    m_reading = false;
    // Bars that did not move (silence, bars at rest) are not painted again.
    QList<double> bands = VisualizerService::smooth(m_bands, levels);
    if (bands != m_bands) {
        // Only the rows the bars took or left are painted again (and the backdrop under them).
        const QRect changed = barsArea(m_bands) | barsArea(bands);
        m_bands = std::move(bands);
        // The writer gets first try; if there is none or it declines, the area is repainted as
        // usual.
        if (!m_writer || !m_writer(changed))
            update(changed);
        Q_EMIT bandsChanged();
    }
    // Polling ends once capture is off and no band is above restLevel (0.01).
    if (!m_active && !anyAbove(m_bands))
        m_timer.stop();
}

QRect AudioVisualizer::barsArea(const QList<double>& levels) const
{
    QRectF area;
    for (const QRectF& bar : VisualizerPainter(levels, m_color).bars(paintSize()))
        area |= bar;
    // A pixel more above: the rounded tops are antialiased into the row over them.
    return area.isEmpty() ? QRect() : area.toAlignedRect().adjusted(0, -1, 0, 0);
}

QSizeF AudioVisualizer::paintSize() const
{
    return QSizeF(width(), std::min<double>(height(), m_height));
}

void AudioVisualizer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintBars(painter);
}

void AudioVisualizer::paintBars(QPainter& painter) const
{
    VisualizerPainter(m_bands, m_color).paint(painter, paintSize());
}
