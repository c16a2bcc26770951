/*
 * Paints the focus ring as a stroked rounded rectangle inside its parent, taking the accent and
 * radius from the parent.
 */
#include "widgets/kit/style/FocusRingView.h"

#include <QPainter>
#include <algorithm>

#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/FocusCue.h"

FocusRingView::FocusRingView(QWidget* target) : QWidget(target)
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void FocusRingView::paintEvent(QPaintEvent*)
{
    const QWidget* target = parentWidget();
    // Skipped while the parent shows no focus cue.
    if (!Kit::showsFocus(target))
        return;
    QPainter painter(this);
    paint(painter, rect(), Kit::accent(target), Kit::focusRadius(target).value_or(defaultRadius));
}

void FocusRingView::paint(QPainter& painter, const QRectF& box, const QColor& color, double radius)
{
    // Inset by half the pen so the stroke stays inside the box: a 100×40 box at 2 px gives a 98×38
    // line at (1, 1).
    const QRectF line = box.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    const double corner = std::min(radius, std::min(line.width(), line.height()) / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(line, corner, corner);
    painter.restore();
}
