/*
 * Paints a pill-shaped on/off track with a round thumb. The accent comes from LibraryParts::accent
 * at construction until setAccent replaces it, and sizeHint gives a fixed size taken from
 * SettingsStyle.
 */
#include "widgets/settings/SettingsSwitch.h"

#include <QPainter>

#include "widgets/library/LibraryParts.h"
#include "widgets/settings/SettingsStyle.h"

SettingsSwitch::SettingsSwitch(QWidget* parent) : QAbstractButton(parent), m_accent(LibraryParts::accent(parent))
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SettingsSwitch::setAccent(const QColor& accent)
{
    m_accent = accent;
    update();
}

QSize SettingsSwitch::sizeHint() const
{
    return {SettingsStyle::switchWidth, SettingsStyle::switchHeight};
}

void SettingsSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Everything painted after this, track and thumb, is dimmed together.
    if (!isEnabled())
        painter.setOpacity(0.38);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? m_accent : QColor(255, 255, 255, 60));
    painter.drawRoundedRect(track, radius, radius);
    // The thumb is inset 3 px from every side of the track.
    const double thumb = track.height() - 6;
    // The thumb sits at the end that matches the value, mirrored in right-to-left, so a checked
    // switch in right-to-left has its thumb on the left.
    const bool right = isChecked() != (layoutDirection() == Qt::RightToLeft);
    const double x = right ? track.right() - 3 - thumb : track.left() + 3;
    painter.setBrush(isChecked() ? QColor(Qt::white) : QColor(0xE0, 0xE0, 0xE0));
    painter.drawEllipse(QRectF(x, track.top() + 3, thumb, thumb));
}
