/*
 * Provides the building blocks of the player's sheets: a one-pixel divider, a scroll wrapper that
 * reports its content's height, a self-painted row button and a wrapping flow layout. Each
 * SheetRow setter stores a value and repaints, and paintEvent lays out the lead mark, the texts
 * and the room for the trailing widget from those fields. The trailing widget itself is positioned
 * when it is set, on resize and on a direction change. FlowLayout uses one arrange pass both to
 * measure height for heightForWidth and to place items in setGeometry.
 */
#include "widgets/player/PlayerParts.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include "services/theme/AppThemeScope.h"
#include "services/theme/ThemeController.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/FocusCue.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/text/OwnDirection.h"
#include "widgets/player/PlayerStyle.h"

namespace PlayerParts {

QWidget* divider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    // The height is fixed at one pixel and the width is left to the layout. The colour goes in the
    // Window role, which the auto-filled background paints.
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, QColor::fromRgba(PlayerStyle::divider));
    line->setPalette(p);
    return line;
}

namespace {

// Asks for the height its content needs at the width it gets and scrolls when it gets less.
class SheetScroll : public QScrollArea {
public:
    // The content tracks the viewport width while horizontal scrolling is off, so only vertical
    // scrolling can occur; the style sheet makes the area and the widget nested inside it
    // transparent.
    explicit SheetScroll(QWidget* content)
    {
        setObjectName(QStringLiteral("sheetScroll"));
        setWidget(content);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        // Watching the content lets a LayoutRequest there invalidate this area's geometry, so the
        // enclosing layout asks for the height again.
        content->installEventFilter(this);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        QWidget* content = widget();
        // Content without height-for-width falls back to the height of its size hint.
        return content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
    }
    // Reporting the content's own size hint makes the parent reserve room for all of it; when
    // given less, the area scrolls.
    QSize sizeHint() const override { return widget()->sizeHint(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

} // namespace

QWidget* scrolling(QWidget* content)
{
    return new SheetScroll(content);
}

} // namespace PlayerParts

SheetRow::SheetRow(const QString& title, QWidget* parent) : QAbstractButton(parent)
{
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    // WA_Hover repaints on enter and leave, which keeps the hover fill current. Tab-only focus
    // means a click does not leave a focus cue behind.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(PlayerStyle::rowHeight);
}

void SheetRow::setTitle(const QString& title)
{
    setText(title);
    setAccessibleName(title);
    update();
}

void SheetRow::setSubtitle(const QString& subtitle)
{
    m_subtitle = subtitle;
    // A dense row is always 44 px; otherwise a row is 64 px with a subtitle and 52 px without one.
    setFixedHeight(m_dense ? PlayerStyle::denseRowHeight
                           : (m_subtitle.isEmpty() ? PlayerStyle::rowHeight : PlayerStyle::rowTallHeight));
    update();
}

void SheetRow::setIcon(const QString& icon)
{
    m_icon = icon;
    m_lead = icon.isEmpty() ? Lead::none : Lead::icon;
    update();
}

void SheetRow::setRadio(bool shown, bool selected)
{
    m_lead = shown ? Lead::radio : Lead::none;
    m_selected = selected;
    update();
}

void SheetRow::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void SheetRow::setDense(bool dense)
{
    m_dense = dense;
    // Re-applies the same subtitle only to recompute the fixed height under the new density.
    setSubtitle(m_subtitle);
}

void SheetRow::setTrailing(QWidget* widget)
{
    m_trailing = widget;
    // Reparenting makes the row the widget's owner; the pointer is dereferenced, so it must not be
    // null.
    widget->setParent(this);
    placeTrailing();
}

QSize SheetRow::sizeHint() const
{
    // Offers 320 px of width; the height is whatever fixed height the row currently has.
    return {320, height()};
}

void SheetRow::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    placeTrailing();
}

void SheetRow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        placeTrailing();
    QAbstractButton::changeEvent(event);
}

void SheetRow::placeTrailing()
{
    if (!m_trailing)
        return;
    const QSize size = m_trailing->sizeHint();
    const int pad = PlayerStyle::sheetPadding;
    // The trailing widget sits sheetPadding from the trailing edge and is centred vertically. In a
    // 400 px left-to-right row with a 40 px switch, x = 400 - 20 - 40 = 340; right to left, x =
    // 20.
    const int x = layoutDirection() == Qt::RightToLeft ? pad : width() - pad - size.width();
    m_trailing->setGeometry(x, (height() - size.height()) / 2, size.width(), size.height());
}

void SheetRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The row is highlighted both on hover and while it shows a keyboard focus cue.
    if (underMouse() || Kit::showsFocus(this))
        p.fillRect(rect(), QColor::fromRgba(PlayerStyle::hoverFill));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int pad = PlayerStyle::sheetPadding;
    QRect area = rect().adjusted(pad, 0, -pad, 0);
    // Cuts a side-by-side box at the leading edge of area, centred vertically, and shrinks area by
    // side + 16. In a 400 px left-to-right row, area starts at x 20 with width 360; lead(24)
    // returns a box at x 20, leaving area from x 60 with width 320.
    const auto lead = [&](int side) {
        const QRect box = rtl ? QRect(area.right() - side + 1, area.center().y() - side / 2, side, side)
                              : QRect(area.left(), area.center().y() - side / 2, side, side);
        area = rtl ? area.adjusted(0, 0, -(side + 16), 0) : area.adjusted(side + 16, 0, 0, 0);
        return box;
    };
    if (m_lead == Lead::icon) {
        Icons::paint(p, lead(24), m_icon, m_color);
    } else if (m_lead == Lead::radio) {
        // The 22 px box is inset to 18 px, and the outline is inset one more pixel so the 2 px pen
        // stays inside it. The selected dot is inset 5 px, giving an 8 px disc.
        const QRectF box = QRectF(lead(22)).adjusted(2, 2, -2, -2);
        const QColor mark = m_selected ? Kit::accent(this) : QColor::fromRgba(PlayerStyle::idleMark);
        p.setPen(QPen(mark, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(box.adjusted(1, 1, -1, -1));
        if (m_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(mark);
            p.drawEllipse(box.adjusted(5, 5, -5, -5));
        }
    }
    if (m_trailing) {
        // Keeps the text clear of the trailing widget plus a 12 px gap, measured from the same
        // size hint that placeTrailing uses.
        const int room = m_trailing->sizeHint().width() + 12;
        area = rtl ? area.adjusted(room, 0, 0, 0) : area.adjusted(0, 0, -room, 0);
    }
    // AlignAbsolute makes Left and Right literal, so rtl alone decides which side the text starts
    // on.
    const Qt::Alignment align = Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    p.setFont(Fonts::text(PlayerStyle::rowTitlePx, 500));
    const QFontMetrics titleMetrics(p.font());
    p.setPen(m_color);
    if (m_subtitle.isEmpty()) {
        p.drawText(area, int(align) | Kit::ownDirection(text()),
            titleMetrics.elidedText(text(), Qt::ElideRight, area.width()));
        return;
    }
    // With a subtitle, in a 64 px row the title box spans y 10 with height 24, and the subtitle
    // box starts at center().y() + 2 = 33 with height 20.
    const QRect top(area.left(), area.top() + 10, area.width(), area.height() / 2 - 8);
    const QRect bottom(area.left(), area.center().y() + 2, area.width(), area.height() / 2 - 12);
    p.drawText(
        top, int(align) | Kit::ownDirection(text()), titleMetrics.elidedText(text(), Qt::ElideRight, area.width()));
    p.setFont(Fonts::text(PlayerStyle::rowSubtitlePx));
    p.setPen(QColor::fromRgba(PlayerStyle::secondaryText));
    p.drawText(bottom, int(align) | Kit::ownDirection(m_subtitle),
        QFontMetrics(p.font()).elidedText(m_subtitle, Qt::ElideRight, area.width()));
}

FlowLayout::FlowLayout(QWidget* parent, int spacing, bool centred)
    : QLayout(parent), m_spacing(spacing), m_centred(centred)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt returns null once the list is empty, which ends the loop after every owned item has
    // been deleted.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    // An out-of-range index returns null, as QLayout callers expect, instead of reaching the list.
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

QSize FlowLayout::minimumSize() const
{
    // The minimum size is the largest single item's minimum, because any item can sit alone on its
    // own line.
    QSize size;
    for (QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // The size hint lays every item on one line: items 60 and 80 wide with spacing 8 give a
        // width of 148, at the height of the tallest item.
        width += item->sizeHint().width() + (width ? m_spacing : 0);
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    // Starts with one empty line so that lines.last() is valid even when there are no items.
    QList<QList<QLayoutItem*>> lines(1);
    int lineWidth = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const int w = item->sizeHint().width();
        // An item starts a new line when spacing plus its width would overflow the line, but never
        // onto an empty line, so an item wider than the area still gets a line of its own. At
        // width 200 with spacing 8, items 90, 90 and 40 break after the second one: 188 + 8 + 40 =
        // 236.
        if (!lines.last().isEmpty() && lineWidth + m_spacing + w > area.width()) {
            lines.append(QList<QLayoutItem*>());
            lineWidth = 0;
        }
        lineWidth += (lines.last().isEmpty() ? 0 : m_spacing) + w;
        lines.last().append(item);
    }
    int y = area.top();
    for (const QList<QLayoutItem*>& line : lines) {
        if (line.isEmpty())
            continue;
        int total = 0;
        int lineHeight = 0;
        for (QLayoutItem* item : line) {
            total += item->sizeHint().width() + (total ? m_spacing : 0);
            lineHeight = std::max(lineHeight, item->sizeHint().height());
        }
        // A centred line starts at half the leftover width, so a 188 px line in 200 px gets an
        // offset of 6. The offset never goes negative, and right to left it is measured from the
        // right edge.
        int offset = m_centred ? std::max(0, (area.width() - total) / 2) : 0;
        for (QLayoutItem* item : line) {
            const QSize size = item->sizeHint();
            const int x = rtl ? area.right() + 1 - offset - size.width() : area.left() + offset;
            // heightForWidth calls this pass with apply false and a zero-height rect, so it only
            // measures. Each placed item is centred vertically in its line.
            if (apply)
                item->setGeometry(QRect(QPoint(x, y + (lineHeight - size.height()) / 2), size));
            offset += size.width() + m_spacing;
        }
        y += lineHeight + m_spacing;
    }
    const QMargins m = contentsMargins();
    return std::max(0, y - m_spacing - area.top()) + m.top() + m.bottom();
}
