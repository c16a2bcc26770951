/*
 * Blends the theme from the accent last applied to a new one. moveTo runs a QVariantAnimation
 * whose frames reach the apply callback unsettled, and its end applies the target settled; jumpTo
 * and a refused gate apply at once.
 */
#include "app/root/ThemeTransition.h"

#include <QWidget>

#include "widgets/kit/motion/AnimationGate.h"

ThemeTransition::ThemeTransition(QWidget* gateWidget, Apply apply)
    : QObject(gateWidget), m_gateWidget(gateWidget), m_apply(std::move(apply))
{
    m_animation.setDuration(durationMs);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (running())
            show(value.value<QColor>(), false);
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] { show(m_target, true); });
}

void ThemeTransition::moveTo(const QColor& accent)
{
    // m_shown stays invalid until the first apply, so the first call always goes through even when
    // accent already equals m_target.
    if (accent == m_target && m_shown.isValid())
        return;
    m_target = accent;
    m_animation.stop();
    if (!m_shown.isValid() || !AnimationGate::allows(m_gateWidget)) {
        show(accent, true);
        return;
    }
    m_animation.setStartValue(m_shown);
    m_animation.setEndValue(accent);
    m_animation.start();
}

void ThemeTransition::jumpTo(const QColor& accent)
{
    m_animation.stop();
    m_target = accent;
    show(accent, true);
}

void ThemeTransition::show(const QColor& accent, bool settled)
{
    m_shown = accent;
    m_apply(accent, settled);
}
