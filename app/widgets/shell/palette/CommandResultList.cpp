/*
 * Paints the palette's result rows at a fixed height each and turns clicks into row indices.
 * setResults stores the list and the selected row, and sets the widget's fixed height to rows ×
 * rowHeight so the enclosing scroll area can scroll it. paintEvent draws only the rows the dirty
 * rectangle touches. Hit testing, painting and the palette's scroll logic all use the same rule,
 * row = y / rowHeight.
 */
#include "widgets/shell/palette/CommandResultList.h"

#include <QMouseEvent>
#include <QPainter>

#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/shell/palette/PaletteStyle.h"
#include "widgets/kit/text/OwnDirection.h"

CommandResultList::CommandResultList(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("commandResults"));
    setCursor(Qt::PointingHandCursor);
}

QString CommandResultList::iconFor(CommandKind kind)
{
    switch (kind) {
    case CommandKind::Action: return Icons::bolt;
    case CommandKind::Song: return Icons::musicNote;
    case CommandKind::Artist: return Icons::person;
    case CommandKind::Album: return Icons::album;
    case CommandKind::Playlist: return Icons::queueMusic;
    }
    // The fallback after the switch covers values outside the enum.
    return Icons::bolt;
}

void CommandResultList::setResults(const CommandList& results, int selected)
{
    m_results = results;
    m_selected = selected;
    // A list with zero results is zero pixels high.
    setFixedHeight(int(results.size()) * PaletteStyle::rowHeight);
    update();
}

void CommandResultList::setAccent(const QColor& accent)
{
    m_accent = accent;
    update();
}

QSize CommandResultList::sizeHint() const
{
    // The hinted width is the palette's largest width, and the hinted height matches the fixed
    // height set in setResults.
    return QSize(PaletteStyle::maxWidth, int(m_results.size()) * PaletteStyle::rowHeight);
}

void CommandResultList::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // Integer division gives the row under the point. A point past the last row gives an index
    // that fails the bounds check.
    const int row = int(event->position().y()) / PaletteStyle::rowHeight;
    if (row >= 0 && row < m_results.size() && onClick)
        onClick(row);
}

void CommandResultList::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QFont titleFont = Fonts::text(PaletteStyle::titleSize, 400);
    const QFont subtitleFont = Fonts::text(PaletteStyle::subtitleSize, 400);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics subtitleMetrics(subtitleFont);
    QColor dim = Qt::white;
    dim.setAlphaF(PaletteStyle::dimOpacity);
    // Limits the loop to the rows inside the dirty rectangle. If rowHeight were 50, a rectangle
    // from y 120 to y 260 would draw rows 2 to 5, and last never goes past the final result.
    const int first = std::max(0, event->rect().top() / PaletteStyle::rowHeight);
    const int last = std::min(int(m_results.size()) - 1, event->rect().bottom() / PaletteStyle::rowHeight);
    for (int i = first; i <= last; ++i) {
        const CommandEntry& entry = m_results[i];
        const QRect row(0, i * PaletteStyle::rowHeight, width(), PaletteStyle::rowHeight);
        const bool selected = i == m_selected;
        if (selected) {
            QColor tint = m_accent;
            tint.setAlphaF(PaletteStyle::selectedAlpha);
            painter.fillRect(row, tint);
        }
        // The icon sits on the leading side: left to right, it is rowInset from the left edge;
        // right to left, it is rowInset from the right edge.
        const int iconLeft =
            rtl ? row.right() - PaletteStyle::rowInset - PaletteStyle::rowIconSize : PaletteStyle::rowInset;
        const QRectF icon(iconLeft, row.center().y() - PaletteStyle::rowIconSize / 2.0, PaletteStyle::rowIconSize,
            PaletteStyle::rowIconSize);
        Icons::paint(painter, icon, iconFor(entry.kind), selected ? m_accent : dim);

        const int textStart = PaletteStyle::rowInset + PaletteStyle::rowIconSize + PaletteStyle::rowGap;
        // The text box runs from past the icon to the far inset, and is mirrored right to left.
        const QRect textBox =
            row.adjusted(rtl ? PaletteStyle::rowInset : textStart, 0, rtl ? -textStart : -PaletteStyle::rowInset, 0);
        const bool hasSubtitle = !entry.subtitle.isEmpty();
        // The title, the 2 px gap and the subtitle are centred as one block. A row without a
        // subtitle centres the title alone.
        const int lines = titleMetrics.height() + (hasSubtitle ? subtitleMetrics.height() + 2 : 0);
        int y = row.center().y() - lines / 2;
        painter.setFont(titleFont);
        painter.setPen(Qt::white);
        // AlignAbsolute keeps left and right literal, so the alignment follows the palette's
        // direction, while Kit::ownDirection sets the direction of each string.
        painter.drawText(QRect(textBox.left(), y, textBox.width(), titleMetrics.height()),
            int(Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter)
                | Kit::ownDirection(entry.title),
            titleMetrics.elidedText(entry.title, Qt::ElideRight, textBox.width()));
        if (hasSubtitle) {
            y += titleMetrics.height() + 2;
            painter.setFont(subtitleFont);
            painter.setPen(dim);
            painter.drawText(QRect(textBox.left(), y, textBox.width(), subtitleMetrics.height()),
                int(Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter)
                    | Kit::ownDirection(entry.subtitle),
                subtitleMetrics.elidedText(entry.subtitle, Qt::ElideRight, textBox.width()));
        }
    }
}
