#pragma once

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "models/settings/PerfQuality.h"

class PerformanceService;
class PlayerService;
class VisualizerService;

// The row of spectrum bars: while the setting is on, animations are allowed where it stands and
// the player plays, it keeps the host's capture running and polls the band levels at the
// performance tier's rate; afterwards it lets the bars fall and then stops polling. While the
// setting is off it takes no space.
class AudioVisualizer : public QWidget {
    Q_OBJECT
public:
    // The smoothed level under which a bar counts as down.
    static constexpr double restLevel = 0.01;

    AudioVisualizer(PlayerService* player, VisualizerService& visualizer, const PerformanceService& performance,
        QColor color, double height, QWidget* parent = nullptr);
    ~AudioVisualizer() override;

    static int frameIntervalMs(PerfQuality quality);

    const QList<double>& bands() const { return m_bands; }
    bool isActive() const { return m_active; }
    bool isPolling() const { return m_timer.isActive(); }
    int pollIntervalMs() const { return m_timer.interval(); }

    void setColor(const QColor& color);
    QSize sizeHint() const override;
    // Where a moving backdrop can write the bars straight into the window, the writer does so
    // for the area given (this view's pixels) and answers whether it did; else the area is
    // repainted as usual.
    void setWriter(std::function<bool(const QRect&)> writer) { m_writer = std::move(writer); }
    // The bars as they are now, in this view's pixels.
    void paintBars(QPainter& painter) const;

Q_SIGNALS:
    void bandsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();
    void onEnabledChanged();
    QCoro::Task<> onTick();
    bool anyAbove(const QList<double>& levels) const;
    // Where bars at these levels are drawn (empty without bars).
    QRect barsArea(const QList<double>& levels) const;
    QSizeF paintSize() const;

    QPointer<PlayerService> m_player;
    VisualizerService& m_visualizer;
    const PerformanceService& m_performance;
    QColor m_color;
    double m_height;
    QList<double> m_bands;
    std::function<bool(const QRect&)> m_writer;
    QTimer m_timer;
    bool m_active = false;
    bool m_reading = false;
    bool m_animationsOn = false;
};
