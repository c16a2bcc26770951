/*
 * Paints one named glyph centred in the button, over an optional filled circle and a translucent
 * circle for hover, press or focus. switchIcon() swaps glyphs by scale: a QVariantAnimation
 * running from 0 to 1 gives the new glyph's scale, while the old glyph shrinks linearly in time
 * from the scale it had when the switch began. m_switch points to that animation while it runs,
 * and only then does paintEvent draw two glyphs. A switch animates only when AnimationGate allows
 * it, and Motion counts it while it runs.
 */
#include "widgets/kit/controls/IconButton.h"

#include <QPainter>
#include <QVariantAnimation>

#include "widgets/kit/motion/AnimationGate.h"
#include "widgets/kit/style/FocusCue.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/motion/Motion.h"

namespace {
// Space on each side of the glyph: sizeHint is the glyph plus 16, so 40×40 for the default
// 24-pixel glyph.
constexpr int padding = 8;
constexpr double disabledOpacity = 0.38;
// Alpha of the white hover circle; a pressed button doubles it.
constexpr int hoverAlpha = 0x1F;
}

IconButton::IconButton(const QString& icon, QWidget* parent) : QAbstractButton(parent), m_icon(icon)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The ring follows the round hover circle.
    Kit::setFocusRadius(this, 1e4);
    setAccessibleName(icon);
}

void IconButton::setIconName(const QString& icon)
{
    // Listeners set the same icon on every position tick: an unchanged button keeps its picture.
    if (icon == m_icon)
        return;
    m_icon = icon;
    update();
}

void IconButton::switchIcon(const QString& icon, int ms, QEasingCurve::Type curve)
{
    if (icon == m_icon)
        return;
    // Read before the current switch is stopped: if a switch was halfway, at scale 0.6, the glyph
    // now leaving starts shrinking from 0.6 and does not jump back to full size.
    const double shownScale = incomingScale();
    if (m_switch)
        m_switch->stop(); // deletes itself
    // Without permission to animate, or with no positive duration, the swap is immediate; clearing
    // the outgoing name keeps outgoingScale at 0.
    if (!AnimationGate::allows(this) || ms <= 0) {
        m_outgoingIcon.clear();
        setIconName(icon);
        return;
    }
    // The glyph leaving shrinks from the size it has now.
    m_outgoingIcon = m_icon;
    m_outgoingColor = m_color;
    m_outgoingFrom = shownScale;
    // m_icon changes at once, so iconName() and the accessible name report the new icon while it
    // is still growing in.
    m_icon = icon;
    setAccessibleName(icon);
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(ms);
    animation->setEasingCurve(curve);
    // Each value step repaints; paintEvent reads the current value through incomingScale().
    connect(animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // When the switch ends, the outgoing glyph is dropped and m_switch is cleared, so paint goes
    // back to a single full-size glyph.
    connect(animation, &QAbstractAnimation::finished, this, [this] {
        m_switch = nullptr;
        m_outgoingIcon.clear();
        update();
    });
    m_switch = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    // Motion counts the animation until it stops, so waiting for a still screen also waits for
    // icon switches.
    Motion::track(animation);
    update();
}

double IconButton::incomingScale() const
{
    // During a switch the new glyph's scale is the eased value, for example 0.5 halfway along a
    // linear curve; with no switch running it is full size.
    return m_switch ? m_switch->currentValue().toDouble() : 1.0;
}

double IconButton::outgoingScale() const
{
    if (!m_switch || m_outgoingIcon.isEmpty())
        return 0.0;
    // Linear in elapsed time whatever the easing curve; std::max(1, …) keeps a zero duration from
    // dividing by zero. Example: from 0.6, 100 ms into 200 ms gives 0.6 × 0.5 = 0.3.
    const double t = double(m_switch->currentTime()) / std::max(1, m_switch->duration());
    return m_outgoingFrom * std::max(0.0, 1.0 - t);
}

QAbstractAnimation* IconButton::switchAnimation() const
{
    return m_switch;
}

void IconButton::setIconColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void IconButton::setGlyphSize(int pixels)
{
    m_glyph = pixels;
    updateGeometry();
    update();
}

void IconButton::setCircle(std::optional<QColor> fill)
{
    m_circle = std::move(fill);
    update();
}

QSize IconButton::sizeHint() const
{
    return {m_glyph + 2 * padding, m_glyph + 2 * padding};
}

void IconButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void IconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(disabledOpacity);
    // Both circles use the shorter side, centred, so a wide button still gets a round circle.
    const double side = qMin(width(), height());
    const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    painter.setPen(Qt::NoPen);
    if (m_circle) {
        painter.setBrush(*m_circle);
        painter.drawEllipse(circle);
    }
    // The tint is drawn over the filled circle, and never on a disabled button.
    if ((m_hover || isDown() || Kit::showsFocus(this)) && isEnabled()) {
        painter.setBrush(QColor(255, 255, 255, isDown() ? 2 * hoverAlpha : hoverAlpha));
        painter.drawEllipse(circle);
    }
    if (!m_switch) {
        paintGlyph(painter, m_icon, m_color, 1.0);
        return;
    }
    // The outgoing glyph goes first, so the incoming one paints over it.
    if (const double out = outgoingScale(); out > 0)
        paintGlyph(painter, m_outgoingIcon, m_outgoingColor, out);
    paintGlyph(painter, m_icon, m_color, incomingScale());
}

void IconButton::paintGlyph(QPainter& painter, const QString& icon, const QColor& color, double scale) const
{
    // A scale of 0 draws nothing, as at the start of a switch.
    if (scale <= 0)
        return;
    // Scaled about the centre; the circle behind stays as it is.
    const QRectF glyph((width() - m_glyph) / 2.0, (height() - m_glyph) / 2.0, m_glyph, m_glyph);
    painter.save();
    painter.translate(glyph.center());
    painter.scale(scale, scale);
    painter.translate(-glyph.center());
    Icons::paint(painter, glyph, icon, color);
    painter.restore();
}
