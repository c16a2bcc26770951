/*
 * Paints a rounded track whose fill either eases toward a known fraction or, while the value is
 * unset, sweeps a segment across in a loop. setValue stores the target and starts m_ease, whose
 * valueChanged updates m_shown and repaints. m_run drives the sweep. followGate starts or stops
 * m_run from the target and AnimationGate. It is registered with AnimationGate::watch and also
 * runs after every new value.
 */
#include "screens/downloader/DownloadProgressBar.h"

#include <QPainter>
#include <QPainterPath>

#include "screens/downloader/DownloaderStyle.h"
#include "widgets/kit/motion/AnimationGate.h"
#include "widgets/kit/motion/Motion.h"

namespace {
constexpr int runMs = 1400;
// Width of the indeterminate segment, as a share of the track width.
constexpr double segmentShare = 0.3;
} // namespace

DownloadProgressBar::DownloadProgressBar(int height, QWidget* parent) : QWidget(parent)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_ease.setDuration(DownloaderStyle::progressAnimationMs);
    m_ease.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_ease, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_shown = v.toDouble();
        update();
    });
    m_run.setStartValue(0.0);
    m_run.setEndValue(1.0);
    m_run.setDuration(runMs);
    // A loop count of -1 repeats without end, so the sweep runs until followGate stops it.
    m_run.setLoopCount(-1);
    connect(&m_run, &QVariantAnimation::valueChanged, this, [this] { update(); });
    AnimationGate::watch(this, [this] { followGate(); });
}

void DownloadProgressBar::setAccent(const QColor& accent)
{
    m_accent = accent;
    update();
}

void DownloadProgressBar::followGate()
{
    const bool run = !m_target && AnimationGate::allows(this);
    if (run && m_run.state() != QAbstractAnimation::Running)
        m_run.start();
    else if (!run)
        m_run.stop();
}

void DownloadProgressBar::setValue(std::optional<double> value)
{
    // Equal optionals return early, and two empty ones count as equal. A repeated value therefore
    // never restarts the ease.
    if (value == m_target)
        return;
    m_target = value;
    if (value) {
        m_ease.stop();
        if (AnimationGate::allows(this)) {
            m_ease.setStartValue(m_shown);
            m_ease.setEndValue(*value);
            m_ease.start();
            Motion::track(&m_ease);
        } else {
            // When animation is not allowed, the bar jumps straight to the new value.
            m_shown = *value;
        }
    }
    followGate();
    update();
}

void DownloadProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole(rect());
    const double radius = whole.height() / 2;
    QPainterPath track;
    track.addRoundedRect(whole, radius, radius);
    painter.fillPath(track, QColor::fromRgba(DownloaderStyle::track));
    painter.setClipPath(track);
    QRectF bar;
    if (m_target) {
        bar = QRectF(0, 0, whole.width() * std::clamp(m_shown, 0.0, 1.0), whole.height());
    } else {
        // A stopped sweep is drawn frozen at phase 0.35. At phase 0 the segment lies wholly left
        // of the track (x = -segment). At phase 1 it starts at the right edge, so one loop carries
        // it all the way across.
        const double phase = m_run.state() == QAbstractAnimation::Running ? m_run.currentValue().toDouble() : 0.35;
        const double segment = whole.width() * segmentShare;
        bar = QRectF(-segment + (whole.width() + segment) * phase, 0, segment, whole.height());
    }
    // Mirrors the fill for right-to-left layouts. On a track 100 wide, a bar spanning 0..30 is
    // moved to start at 70 and spans 70..100.
    if (layoutDirection() == Qt::RightToLeft)
        bar.moveLeft(whole.width() - bar.right());
    QPainterPath fill;
    fill.addRoundedRect(bar, radius, radius);
    painter.fillPath(fill, m_accent);
}
