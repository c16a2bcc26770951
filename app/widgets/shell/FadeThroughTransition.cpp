/*
 * Plays a page push or pop as a fade-through drawn only from two snapshots. run() puts a
 * mouse-transparent layer over the stack and drives its progress with a QVariantAnimation that the
 * layer owns. When the animation finishes, the layer is hidden and deleted before done is called.
 * frameAt() turns a progress value into the two opacities, the rise and the scale, and the layer
 * reads it on each repaint. Going back runs the same frames from 1 to 0 with the snapshots
 * swapped.
 */
#include "widgets/shell/FadeThroughTransition.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include "widgets/kit/style/KitStyle.h"
#include "widgets/shell/NavStyle.h"

namespace {

// Paints the two snapshots over the stack while the animation runs.
class FadeThroughLayer : public QWidget {
public:
    FadeThroughLayer(QWidget* stack, QPixmap covered, QPixmap entering)
        : QWidget(stack), m_covered(std::move(covered)), m_entering(std::move(entering))
    {
        // Mouse-transparent so clicks reach the pages underneath. Raised so it covers the stack's
        // other children. The geometry is set once, from the stack's size at this moment.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(stack->rect());
        raise();
        show();
    }
    void setProgress(double t)
    {
        m_t = t;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const auto frame = FadeThroughTransition::frameAt(m_t);
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Dividing by the device pixel ratio draws a high-DPI grab at its logical size: a
        // 1600×1200 pixmap at ratio 2 fills 800×600.
        const QSizeF size = QSizeF(m_covered.size()) / m_covered.devicePixelRatio();
        painter.setOpacity(frame.coveredOpacity);
        painter.drawPixmap(QRectF(QPointF(0, 0), size), m_covered, m_covered.rect());
        const QSizeF enteringSize = QSizeF(m_entering.size()) / m_entering.devicePixelRatio();
        painter.setOpacity(frame.enteringOpacity);
        // The origin moves to the page's centre, lowered by enteringOffset of its height, and
        // scaling happens about that point. At t 0 on a 600 px page, the centre sits at y 324 and
        // the scale is 0.985.
        painter.translate(enteringSize.width() / 2, enteringSize.height() * (0.5 + frame.enteringOffset));
        painter.scale(frame.enteringScale, frame.enteringScale);
        painter.drawPixmap(QRectF(QPointF(-enteringSize.width() / 2, -enteringSize.height() / 2), enteringSize),
            m_entering, m_entering.rect());
    }

private:
    QPixmap m_covered;
    QPixmap m_entering;
    double m_t = 0;
};

} // namespace

FadeThroughTransition::Frame FadeThroughTransition::frameAt(double t)
{
    // OutCubic moves fast early and InCubic moves slow early, so the new page arrives quickly
    // while the covered page lingers. At t 0.5 entering is 0.875 and leaving is 0.125. That gives
    // both opacities 0.875, an offset of 0.005 and a scale of about 0.998.
    const double entering = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
    const double leaving = QEasingCurve(QEasingCurve::InCubic).valueForProgress(t);
    return Frame{1 - leaving, entering, NavStyle::pageSlideShare * (1 - entering),
        NavStyle::pageStartScale + (1 - NavStyle::pageStartScale) * entering};
}

void FadeThroughTransition::run(
    QWidget* stack, const QPixmap& from, const QPixmap& to, Direction direction, std::function<void()> done)
{
    const bool forward = direction == Direction::forward;
    // Going back plays the push backwards: the page that leaves is the one that entered.
    auto* layer = new FadeThroughLayer(stack, forward ? from : to, forward ? to : from);
    // Parented to the layer, so deleting the layer also deletes the animation.
    auto* animation = new QVariantAnimation(layer);
    animation->setDuration(KitStyle::pageTransitionMs);
    animation->setStartValue(forward ? 0.0 : 1.0);
    animation->setEndValue(forward ? 1.0 : 0.0);
    // Sets the start frame before the first paint, because the layer's default progress of 0 is
    // the wrong frame when going back.
    layer->setProgress(forward ? 0.0 : 1.0);
    QObject::connect(animation, &QVariantAnimation::valueChanged, layer,
        [layer](const QVariant& v) { layer->setProgress(v.toDouble()); });
    QPointer<FadeThroughLayer> guard(layer);
    QObject::connect(animation, &QVariantAnimation::finished, layer, [guard, done] {
        // Hidden before `done`, so nothing shown again in that call is painted over.
        if (guard) {
            guard->hide();
            // deleteLater because this runs inside a signal of the animation, which is the layer's
            // child.
            guard->deleteLater();
        }
        done();
    });
    animation->start();
}
