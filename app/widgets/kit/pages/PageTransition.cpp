/*
 * SlideFadeTransition::run lays a TransitionCanvas over the stack that paints the two snapshots,
 * then runs an animation from 0 to 1 that sets the canvas's progress. The animation is a child of
 * the canvas, so it goes away with it. When the animation finishes, the canvas is hidden and
 * deleted, and then `done` is called.
 */
#include "widgets/kit/pages/PageTransition.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

#include "widgets/kit/style/KitStyle.h"
#include "widgets/kit/motion/Motion.h"

namespace {

// Paints the two snapshots at the animation's progress, above the stack's pages.
class TransitionCanvas : public QWidget {
public:
    TransitionCanvas(QWidget* stack, QPixmap from, QPixmap to, PageTransition::Direction direction)
        : QWidget(stack), m_from(std::move(from)), m_to(std::move(to)), m_direction(direction)
    {
        // Mouse events pass through the canvas, so clicks reach the real page the stack shows
        // underneath during the move.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The canvas covers the stack's rect as it is at creation and does not follow later
        // resizes.
        setGeometry(stack->rect());
    }

    void setProgress(double progress)
    {
        m_progress = progress;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const bool forward = m_direction == PageTransition::Direction::forward;
        const double sign = layoutDirection() == Qt::RightToLeft ? -1 : 1;
        const double shift = width() * KitStyle::pageSlideShare;
        // Forward: the new page comes in over the old; back: the old page leaves over the new.
        const QPixmap& below = forward ? m_from : m_to;
        const QPixmap& above = forward ? m_to : m_from;
        // Example, forward at progress 0.25: t is 0.25, so the new page is drawn at opacity 0.25,
        // shifted by 0.75 of the slide share. Back at progress 0.25: t is 0.75, so the old page is
        // still mostly opaque and only a quarter of the way out. The sign flips the shift under
        // right-to-left layouts.
        const double t = forward ? m_progress : 1 - m_progress;
        painter.drawPixmap(0, 0, below);
        painter.setOpacity(t);
        painter.drawPixmap(QPointF(sign * shift * (1 - t), 0), above);
    }

private:
    QPixmap m_from;
    QPixmap m_to;
    PageTransition::Direction m_direction;
    double m_progress = 0;
};

} // namespace

void SlideFadeTransition::run(
    QWidget* stack, const QPixmap& from, const QPixmap& to, Direction direction, std::function<void()> done)
{
    auto* canvas = new TransitionCanvas(stack, from, to, direction);
    canvas->show();
    canvas->raise();
    auto* animation = new QVariantAnimation(canvas);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(KitStyle::pageTransitionMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(animation, &QVariantAnimation::valueChanged, canvas,
        [canvas](const QVariant& value) { canvas->setProgress(value.toDouble()); });
    QObject::connect(animation, &QVariantAnimation::finished, canvas, [canvas, done = std::move(done)] {
        // The canvas is hidden before deleteLater, so no frame paints it after the end; `done`
        // runs last, once per finished signal.
        canvas->hide();
        canvas->deleteLater();
        done();
    });
    animation->start();
    Motion::track(animation);
}
