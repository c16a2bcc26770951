/*
 * Paints a slowly drifting backdrop of three soft colour blobs. The colours come from the current
 * song's cover palette, or from the accent when there is none. A song change starts an
 * asynchronous palette load, and each new set of colours fades in through a variant animation. A
 * timer whose rate follows the performance quality moves a looping time forward, and the animation
 * gate can stop the timer and skip the fade. Painting draws the blobs into a small image that is
 * then scaled up over the area.
 */
#include "widgets/backdrop/AnimatedCoverGradient.h"

#include <QCoroTask>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>
#include <utility>

#include "services/common/Guard.h"
#include "services/desktop/PerformanceService.h"
#include "services/media/PictureCaches.h"
#include "services/media/PictureScope.h"
#include "services/theme/ThemeController.h"
#include "widgets/backdrop/BackdropStyle.h"
#include "widgets/backdrop/SoftBlob.h"
#include "widgets/kit/motion/AnimationGate.h"
#include "widgets/kit/motion/Motion.h"

AnimatedCoverGradient::AnimatedCoverGradient(PerformanceService& performance, QWidget* parent)
    : BackdropView(parent), m_performance(performance), m_accent(QColor::fromRgba(ThemeController::defaultAccent))
{
    // The stopwatch runs from construction, and each frame takes its elapsed time modulo the
    // cycle, so the drift keeps its place across timer restarts.
    m_stopwatch.start();
    connect(&m_timer, &QTimer::timeout, this, &AnimatedCoverGradient::tick);
    connect(&m_performance, &PerformanceService::changed, this, &AnimatedCoverGradient::restart);
    // Starts watching the gate host and sets the timer before the first colours are chosen.
    gateHostChanged();
    updateColours();
}

void AnimatedCoverGradient::setSong(const std::optional<Song>& song)
{
    // The same song id only stores the new value and keeps any load already running; a different
    // song, or a change to or from none, starts a fresh load.
    const bool same = song.has_value() == m_song.has_value() && (!song || song->id == m_song->id);
    m_song = song;
    if (same)
        return;
    Guard::start(load());
}

void AnimatedCoverGradient::setAccent(const QColor& accent)
{
    if (accent == m_accent)
        return;
    m_accent = accent;
    updateColours();
}

QCoro::Task<> AnimatedCoverGradient::load()
{
    // The QPointer lets the code after co_await tell whether the view was destroyed while the
    // palette was computed.
    QPointer<AnimatedCoverGradient> self(this);
    if (!m_song) {
        m_loading = false;
        m_palette.clear();
        updateColours();
        co_return;
    }
    // The id is copied because m_song can change while the palette is computed.
    const QString id = m_song->id;
    m_loading = true;
    auto computing = PictureScope::of(this).palettes().of(*m_song);
    const QList<QColor> palette = co_await std::move(computing);
    // Dropped when the view went away or shows another song meanwhile.
    if (!self || !m_song || m_song->id != id)
        co_return;
    m_loading = false;
    m_palette = palette;
    updateColours();
}

QColor AnimatedCoverGradient::clampLightness(const QColor& colour)
{
    const QColor hsl = colour.toHsl();
    const double lightness =
        std::clamp(double(hsl.lightnessF()), BackdropStyle::minLightness, BackdropStyle::maxLightness);
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), lightness, hsl.alphaF()).toRgb();
}

QList<QColor> AnimatedCoverGradient::drawingColours() const
{
    // With no palette the accent alone is used; each blob takes source[i % size], so a two-colour
    // palette gives colours 0, 1 and 0.
    const QList<QColor> source = m_palette.isEmpty() ? QList<QColor>{m_accent} : m_palette;
    QList<QColor> colours;
    for (int i = 0; i < 3; ++i)
        colours.append(clampLightness(source[i % source.size()]));
    return colours;
}

void AnimatedCoverGradient::updateColours()
{
    const QList<QColor> colours = drawingColours();
    // Comparing rgba values avoids restarting the fade when a new palette clamps to the same
    // colours.
    bool same = colours.size() == m_colours.size();
    for (int i = 0; same && i < colours.size(); ++i)
        same = colours[i].rgba() == m_colours[i].rgba();
    if (same)
        return;
    m_colours = colours;
    // Stopping the running fade deletes it, since every fade is started with DeleteWhenStopped.
    if (m_fadeIn)
        m_fadeIn->stop();
    // When the gate forbids animation, the new colours appear at full strength at once.
    if (!AnimationGate::allows(gateHost())) {
        m_fade = 1;
        invalidate();
        return;
    }
    auto* animation = new QVariantAnimation(this);
    m_fadeIn = animation;
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(BackdropStyle::gradientFadeMs);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_fade = value.toDouble();
        invalidate();
    });
    // The fade starts at 0, where paintBlobs draws nothing, so the new colours grow in from
    // transparent.
    m_fade = 0;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    Motion::track(animation);
    invalidate();
}

int AnimatedCoverGradient::framesPerSecond() const
{
    // Low quality gives 0 frames per second, which stops the drift entirely.
    switch (m_performance.quality()) {
    case PerfQuality::high: return BackdropStyle::gradientFpsHigh;
    case PerfQuality::balanced: return BackdropStyle::gradientFpsBalanced;
    case PerfQuality::low: break;
    }
    return 0;
}

void AnimatedCoverGradient::gateHostChanged()
{
    QWidget* host = gateHost();
    // The gate watch is set up only when the host changes, so the same host is not watched twice
    // by this view.
    if (host != m_watched) {
        m_watched = host;
        AnimationGate::watch(host, [self = QPointer<AnimatedCoverGradient>(this)] {
            if (self)
                self->restart();
        });
    }
    restart();
}

void AnimatedCoverGradient::restart()
{
    // The early-frame flag is cleared on every restart, so a frame taken under the old timer does
    // not swallow the new timer's first tick.
    m_timer.stop();
    m_nextFrameTaken = false;
    const int fps = framesPerSecond();
    if (fps == 0 || !AnimationGate::allows(gateHost()))
        return;
    // For example, 30 frames per second gives a 33 ms interval through integer division.
    m_timer.start(1000 / fps);
}

void AnimatedCoverGradient::takeNextFrameNow()
{
    // A frame is shown ahead of the timer at most once per interval; the next tick is then skipped
    // so the rate does not double.
    if (!m_timer.isActive() || m_nextFrameTaken)
        return;
    m_nextFrameTaken = true;
    showNow();
}

void AnimatedCoverGradient::tick()
{
    // exchange clears the flag and returns its old value, so a tick right after an early frame
    // only resets the flag.
    if (!std::exchange(m_nextFrameTaken, false))
        showNow();
}

void AnimatedCoverGradient::showNow()
{
    // Elapsed time is wrapped into the cycle and scaled to [0, 1): with a 20000 ms cycle, 45000 ms
    // elapsed gives 0.25.
    setTime(double(m_stopwatch.elapsed() % BackdropStyle::gradientCycleMs) / BackdropStyle::gradientCycleMs);
}

void AnimatedCoverGradient::setTime(double t)
{
    // An unchanged time requests no repaint.
    if (t == m_time)
        return;
    m_time = t;
    invalidate();
}

void AnimatedCoverGradient::paintBlobs(QImage& picture, double t, const QList<QColor>& colours, double fade)
{
    // Fewer than three colours, as before the first colours are set, or a zero fade draws nothing.
    if (colours.size() < 3 || fade <= 0)
        return;
    const double w = picture.width();
    const double h = picture.height();
    const double m = std::max(w, h);
    // The angle makes one full turn per cycle, and every centre uses sines and cosines of a and
    // 2a. The path is therefore periodic, t = 0 and t = 1 give the same picture, and the wrap is
    // seamless.
    const double a = 2 * M_PI * t;
    const QPointF centres[3] = {
        {w * (0.25 + 0.15 * std::sin(a)), h * (0.3 + 0.15 * std::cos(2 * a))},
        {w * (0.75 + 0.12 * std::cos(a + 1)), h * (0.35 + 0.2 * std::sin(a + 2))},
        {w * (0.5 + 0.2 * std::sin(2 * a + 3)), h * (0.8 + 0.1 * std::cos(a + 4))},
    };
    for (int i = 0; i < 3; ++i) {
        QColor inner = colours[i];
        inner.setAlphaF(BackdropStyle::blobOpacity * fade);
        // The radius scales with the longer side, so the blobs keep their size relative to the
        // picture at any aspect.
        SoftBlob::paint(picture, centres[i], BackdropStyle::blobRadius * m, inner);
    }
}

void AnimatedCoverGradient::paintBlobsOver(QImage& picture) const
{
    paintBlobs(picture, m_time, m_colours, m_fade);
}

void AnimatedCoverGradient::paintLayer(QPainter& painter, const QRectF& area)
{
    // The blobs are soft through and through: drawn at an eighth of the size and scaled up
    // smoothly they look the same, for a sixty-fourth of the fill.
    const QSize reduced(std::max(1, int(std::ceil(area.width() * BackdropStyle::blobDrawScale))),
        std::max(1, int(std::ceil(area.height() * BackdropStyle::blobDrawScale))));
    // The image is reallocated only when the reduced size changes, and it is cleared each paint
    // because the blobs are blended over it.
    if (m_blobs.size() != reduced)
        m_blobs = QImage(reduced, QImage::Format_ARGB32_Premultiplied);
    m_blobs.fill(Qt::transparent);
    paintBlobs(m_blobs, m_time, m_colours, m_fade);
    painter.save();
    // Smooth scaling hides the pixel steps of the eightfold upscale.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(area, m_blobs);
    painter.restore();
}
