/*
 * Holds a progress value that a self-deleting QVariantAnimation drives from the old state to the
 * new one, repainting the owner on every value. Once that animation ends and deletes itself, the
 * guarded pointer to it reads null.
 */
#include "widgets/settings/ChoiceFade.h"

#include <QVariantAnimation>
#include <QWidget>

#include "widgets/kit/motion/Motion.h"

ChoiceFade::ChoiceFade(QWidget* owner, bool wasChosen, bool chosen, int durationMs, bool animate)
    : QObject(owner), m_progress(chosen ? 1.0 : 0.0), m_chosen(chosen)
{
    setObjectName(QStringLiteral("choiceFade"));
    if (!animate || wasChosen == chosen)
        return;
    // Only a real, allowed change rewinds progress to the old end before the move starts.
    m_progress = wasChosen ? 1.0 : 0.0;
    auto* move = new QVariantAnimation(this);
    move->setDuration(durationMs);
    move->setStartValue(m_progress);
    move->setEndValue(chosen ? 1.0 : 0.0);
    move->setEasingCurve(QEasingCurve::OutCubic);
    connect(move, &QVariantAnimation::valueChanged, owner, [this, owner](const QVariant& value) {
        m_progress = value.toDouble();
        owner->update();
    });
    m_animation = move;
    move->start(QAbstractAnimation::DeleteWhenStopped);
    Motion::track(move);
}
