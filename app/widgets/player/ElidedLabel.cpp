/*
 * Draws one line of text in a chosen colour, cut with a trailing ellipsis to fit whatever width it
 * is given. It asks for its full text width but accepts any width down to zero, and lets mouse
 * events pass through to the widgets beneath it.
 */
#include "widgets/player/ElidedLabel.h"

#include <QPainter>

#include "widgets/kit/Fonts.h"

ElidedLabel::ElidedLabel(int pixelSize, int weight, QColor color, QWidget* parent) : QWidget(parent), m_color(std::move(color))
{
    setFont(Fonts::text(pixelSize, weight));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ElidedLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void ElidedLabel::setColor(const QColor& color)
{
    m_color = color;
    update();
}

QString ElidedLabel::shownText() const
{
    // Elision runs at paint time against the current width, so a resize changes the visible text
    // while m_text stays whole.
    return fontMetrics().elidedText(m_text, Qt::ElideRight, width());
}

QSize ElidedLabel::sizeHint() const
{
    return { fontMetrics().horizontalAdvance(m_text), fontMetrics().height() };
}

QSize ElidedLabel::minimumSizeHint() const
{
    return { 0, fontMetrics().height() };
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(m_color);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    p.drawText(rect(), Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, shownText());
}
