#include "widgets/kit/text/ElidedText.h"

#include <QPainter>

#include "widgets/kit/style/Fonts.h"

ElidedText::ElidedText(int pixelSize, int weight, QColor color, QWidget* parent) : QWidget(parent), m_color(std::move(color))
{
    setFont(Fonts::text(pixelSize, weight));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ElidedText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void ElidedText::setColor(const QColor& color)
{
    m_color = color;
    update();
}

QString ElidedText::shownText() const
{
    return fontMetrics().elidedText(m_text, Qt::ElideRight, width());
}

QSize ElidedText::sizeHint() const
{
    return { fontMetrics().horizontalAdvance(m_text), fontMetrics().height() };
}

QSize ElidedText::minimumSizeHint() const
{
    return { 0, fontMetrics().height() };
}

void ElidedText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(m_color);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    p.drawText(rect(), Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, shownText());
}
