/*
 * Holds a plain text with its newlines turned into spaces and shows as much of it as fits in
 * maxLines lines at the current width, ending the last shown line with an ellipsis. Every resize
 * recomputes the shown text from the full text.
 */
#include "screens/admin/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextLayout>

ElidedLabel::ElidedLabel(const QString& text, int maxLines, QWidget* parent)
    : QLabel(parent), m_full(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))), m_maxLines(maxLines)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setText(m_full);
    // Ignored width and a zero minimum width let layouts shrink the label below its text's width;
    // the text is cut instead.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    followDirection();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        followDirection();
    QLabel::changeEvent(event);
}

// The text starts at the reading side of the interface, whatever its own direction.
void ElidedLabel::followDirection()
{
    const Qt::Alignment side = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    // AlignAbsolute stops Qt from mirroring Left and Right again in right-to-left layouts.
    setAlignment(Qt::AlignAbsolute | side | Qt::AlignVCenter);
}

QSize ElidedLabel::minimumSizeHint() const
{
    return { 0, QLabel::minimumSizeHint().height() };
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    relayout();
}

void ElidedLabel::relayout()
{
    const int width = contentsRect().width();
    if (width <= 0)
        return;
    const QFontMetrics metrics(font());
    QTextLayout layout(m_full, font());
    layout.beginLayout();
    QString shown;
    int lines = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        ++lines;
        const QString part = m_full.mid(line.textStart(), line.textLength());
        if (lines == m_maxLines && line.textStart() + line.textLength() < m_full.size()) {
            shown += metrics.elidedText(m_full.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        shown += part;
    }
    layout.endLayout();
    if (shown != text())
        setText(shown);
}
