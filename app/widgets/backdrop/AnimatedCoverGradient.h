#pragma once

#include <QColor>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <optional>

#include "models/library/Song.h"
#include "widgets/backdrop/BackdropView.h"

class PerformanceService;
class QVariantAnimation;

// A slowly moving wash of three soft colour blobs in the colours of the song's cover (the
// accent colour without a palette). It moves at 30 frames a second on the high tier, 12 on
// balanced, not at all on low or while animation is not allowed here; one cycle takes 24 s.
// New colours fade in over 900 ms.
class AnimatedCoverGradient : public BackdropView {
    Q_OBJECT
public:
    explicit AnimatedCoverGradient(PerformanceService& performance, QWidget* parent = nullptr);

    void setSong(const std::optional<Song>& song);
    void setAccent(const QColor& accent);

    const QList<QColor>& palette() const { return m_palette; }
    // The three drawing colours: palette entries (or the accent), lightness clamped.
    QList<QColor> drawingColours() const;
    double time() const { return m_time; }
    // Sets the animation time (0..1) and redraws; the frame timer calls it.
    void setTime(double t);
    double fade() const { return m_fade; }
    // The frame interval in milliseconds, 0 while the blobs stand still.
    int frameInterval() const { return m_timer.isActive() ? m_timer.interval() : 0; }
    // While the blobs move: shows the frame that is due next now, for a repaint of the window
    // that comes before it, and skips it when it falls due. A repaint then costs no paint of
    // its own; the frames keep their rate.
    void takeNextFrameNow();

    void paintLayer(QPainter& painter, const QRectF& area) override;
    bool settled() const override { return !m_loading; }
    // The blobs as they are now, painted straight over all of `picture` at whatever size it has
    // (they are soft enough to be drawn small and enlarged); RGB32 or premultiplied ARGB32.
    void paintBlobsOver(QImage& picture) const;

    // HSL lightness clamped to 0.3..0.55; hue, saturation and alpha kept.
    static QColor clampLightness(const QColor& colour);
    static void paintBlobs(QImage& picture, double t, const QList<QColor>& colours, double fade);
    // Frames per second for the current tier.
    int framesPerSecond() const;

protected:
    void gateHostChanged() override;

private:
    QCoro::Task<> load();
    void restart();
    void tick();
    void showNow();
    void updateColours();

    PerformanceService& m_performance;
    std::optional<Song> m_song;
    QColor m_accent;
    QList<QColor> m_palette;
    QList<QColor> m_colours;
    QImage m_blobs;
    double m_time = 0.1;
    double m_fade = 0;
    bool m_loading = false;
    bool m_nextFrameTaken = false;
    QElapsedTimer m_stopwatch;
    QTimer m_timer;
    QPointer<QVariantAnimation> m_fadeIn;
    QPointer<QWidget> m_watched;
};
