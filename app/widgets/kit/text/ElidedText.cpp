/*
 * Keeps two texts: m_text is the whole text with line breaks turned to spaces, and the QLabel's
 * own text is the cut version. cut() rebuilds the cut version whenever the text, the line count,
 * the size or the font changes. paintEvent draws that cut text itself in m_color, so the label's
 * own rendering never applies. The size hints can use the font's height instead of the label's
 * line box.
 */
#include "widgets/kit/text/ElidedText.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/text/OwnDirection.h"

ElidedText::ElidedText(int pixelSize, int weight, QColor color, QWidget* parent)
    : QLabel(parent), m_color(std::move(color))
{
    setTextFormat(Qt::PlainText);
    setFont(Fonts::text(pixelSize, weight));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedText::setText(const QString& text)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // The comparison runs after the replacement, so "a\nb" and "a b" count as the same text and
    // cause no new cut or relayout.
    if (line == m_text)
        return;
    m_text = line;
    cut();
    updateGeometry();
    update();
}

void ElidedText::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void ElidedText::setMaxLines(int lines)
{
    // Zero or negative counts become one line; more than one turns on word wrap, so QLabel's
    // height hint grows with the wrapped lines.
    m_maxLines = std::max(1, lines);
    setWordWrap(m_maxLines > 1);
    cut();
}

void ElidedText::setFontHeight(bool on)
{
    m_fontHeight = on;
    setSizePolicy(QSizePolicy::Ignored, on ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    updateGeometry();
}

void ElidedText::setInterfaceDirection(bool on)
{
    m_interfaceDirection = on;
    update();
}

QSize ElidedText::sizeHint() const
{
    if (m_fontHeight)
        return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()};
    return QLabel::sizeHint();
}

QSize ElidedText::minimumSizeHint() const
{
    if (m_fontHeight)
        return {0, fontMetrics().height()};
    // Width 0 lets layouts squeeze the label to nothing, since cut() ellipsises at whatever width
    // remains.
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedText::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    cut();
}

void ElidedText::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        cut();
    QLabel::changeEvent(event);
}

// The label holds the text as it fits: the last line that fits cut with an ellipsis.
void ElidedText::cut()
{
    const int width = contentsRect().width();
    QString shown;
    // Before the first layout the width is 0 or less; the whole text is kept until resizeEvent
    // cuts it.
    if (width <= 0) {
        shown = m_text;
    } else if (m_maxLines == 1) {
        shown = fontMetrics().elidedText(m_text, Qt::ElideRight, width);
    } else {
        // Example: with two lines allowed and a text that needs three at this width, the first
        // line is copied as it is, and the second is elided from its start through the end of the
        // text.
        QTextLayout layout(m_text, font());
        layout.beginLayout();
        for (int lines = 1;; ++lines) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            // Only the last allowed line that leaves text over is elided; a text that fits in
            // fewer lines is copied whole, line by line, until createLine gives an invalid line.
            if (lines == m_maxLines && line.textStart() + line.textLength() < m_text.size()) {
                shown += fontMetrics().elidedText(m_text.mid(line.textStart()), Qt::ElideRight, width);
                break;
            }
            shown += m_text.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
    }
    // The label is set only on change, which spares QLabel::setText its relayout when the cut is
    // the same.
    if (shown != QLabel::text())
        QLabel::setText(shown);
}

void ElidedText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(m_color);
    // Plain drawing, never markup, from the reading side of the interface; without a forced
    // direction the painter takes the interface's.
    const Qt::Alignment side = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    const QString shown = shownText();
    int flags = int(Qt::AlignAbsolute | side | Qt::AlignVCenter);
    if (!m_interfaceDirection)
        flags |= Kit::ownDirection(shown);
    if (m_maxLines > 1)
        flags |= Qt::TextWordWrap;
    painter.drawText(contentsRect(), flags, shown);
}
