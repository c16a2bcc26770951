/*
 * Paints an on/off switch entirely from its Look: a rounded track centred in the widget and inset
 * by margin, with a round thumb inset by thumbInset. The colour when on is the accent set on the
 * switch, or else the nearest theme's accent, or else the default accent. The shared focus ring is
 * asked for only when the Look draws none of its own.
 */
#include "widgets/kit/controls/ToggleSwitch.h"

#include <QPainter>

#include "services/theme/AppThemeScope.h"
#include "services/theme/ThemeController.h"
#include "widgets/kit/style/FocusCue.h"

ToggleSwitch::ToggleSwitch(QWidget* parent) : ToggleSwitch(Look{}, parent)
{}

ToggleSwitch::ToggleSwitch(const Look& look, QWidget* parent) : QAbstractButton(parent), m_look(look)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // When look.focusRing is set the switch draws its own ring in paintEvent, so the shared one is
    // turned off.
    Kit::setWantsFocusRing(this, !m_look.focusRing);
}

void ToggleSwitch::setLook(const Look& look)
{
    m_look = look;
    Kit::setWantsFocusRing(this, !m_look.focusRing);
    // A new Look may change the size, so the layout is told before the repaint.
    updateGeometry();
    update();
}

void ToggleSwitch::setAccent(const QColor& accent)
{
    m_accent = accent;
    update();
}

QColor ToggleSwitch::accent() const
{
    if (m_accent.isValid())
        return m_accent;
    // Looked up on each paint, so a switch with no accent of its own shows the current theme's
    // accent whenever it repaints.
    if (ThemeController* theme = AppThemeScope::maybeOf(this))
        return theme->accentColor();
    return QColor::fromRgba(ThemeController::defaultAccent);
}

QSize ToggleSwitch::sizeHint() const
{
    return m_look.size;
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(m_look.disabledOpacity);
    const QSizeF size(m_look.size);
    // The track is the Look's size centred in the widget, then shrunk by margin; the widget itself
    // may be larger than its sizeHint.
    const QRectF track = QRectF(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), size)
                             .adjusted(m_look.margin, m_look.margin, -m_look.margin, -m_look.margin);
    const double radius = track.height() / 2;
    const QColor on = accent();
    // When on, the track is the accent with its alpha set to trackOnOpacity.
    QColor trackColor = isChecked() ? on : QColor::fromRgba(m_look.trackOff);
    if (isChecked())
        trackColor.setAlphaF(m_look.trackOnOpacity);
    p.setPen(Qt::NoPen);
    p.setBrush(trackColor);
    p.drawRoundedRect(track, radius, radius);
    const double inset = m_look.thumbInset;
    // Thumb diameter: a 22-pixel track with a 2-pixel inset on both sides gives 18.
    const double thumb = track.height() - 2 * inset;
    // The != acts as an exclusive or: when on, the thumb sits right in a left-to-right window and
    // left in a right-to-left one.
    const bool right = isChecked() != (layoutDirection() == Qt::RightToLeft);
    const double x = right ? track.right() - inset - thumb : track.left() + inset;
    const QColor thumbOn = m_look.accentThumb ? on : QColor(Qt::white);
    p.setBrush(isChecked() ? thumbOn : QColor::fromRgba(m_look.thumbOff));
    p.drawEllipse(QRectF(x, track.top() + inset, thumb, thumb));
    if (m_look.focusRing && Kit::showsFocus(this)) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 90), 1));
        // The ring lies one pixel outside the track, with its radius grown to match.
        p.drawRoundedRect(track.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }
}
