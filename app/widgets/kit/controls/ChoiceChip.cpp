/*
 * Paints a rounded chip whose Look sets its sizes, weights, fills and borders. When the chip is
 * checkable its selection is the checked state; otherwise it is a private flag. Each change of
 * selection or look updates the size hint and repaints, because a selected chip can use a heavier
 * weight and a check mark that widen it. Painting chooses fill and border from selection and
 * hover, draws any check mark on the leading side, and centres the text in the space left.
 */
#include "widgets/kit/controls/ChoiceChip.h"

#include <QPainter>

#include "services/theme/AppThemeScope.h"
#include "services/theme/ThemeController.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"

namespace {

constexpr int markSize = 16;
constexpr int markGap = 2;

QColor accentOf(const QObject* context)
{
    if (ThemeController* theme = AppThemeScope::maybeOf(context))
        return theme->accentColor();
    return QColor::fromRgba(ThemeController::defaultAccent);
}

} // namespace

ChoiceChip::ChoiceChip(const QString& text, QWidget* parent) : ChoiceChip(text, Look{}, parent)
{}

ChoiceChip::ChoiceChip(const QString& text, const Look& look, QWidget* parent) : QAbstractButton(parent), m_look(look)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(text);
    // A checked chip is drawn selected; repaint when the state moves.
    connect(this, &QAbstractButton::toggled, this, [this] {
        updateGeometry();
        update();
    });
}

void ChoiceChip::setSelected(bool selected)
{
    // A checkable chip keeps nothing in m_selected, so the two ways of selecting cannot disagree.
    if (isCheckable()) {
        setChecked(selected);
        return;
    }
    // An unchanged selection skips the relayout and repaint.
    if (m_selected == selected)
        return;
    m_selected = selected;
    updateGeometry();
    update();
}

bool ChoiceChip::selected() const
{
    return isCheckable() ? isChecked() : m_selected;
}

void ChoiceChip::setSelectedFill(const QColor& fill)
{
    m_selectedFill = fill;
    update();
}

void ChoiceChip::setLook(const Look& look)
{
    m_look = look;
    updateGeometry();
    update();
}

QSize ChoiceChip::sizeHint() const
{
    const bool chosen = selected();
    const QFontMetrics metrics(Fonts::text(m_look.pixelSize, chosen ? m_look.selectedWeight : m_look.weight));
    // The text is measured at the weight it is drawn with, plus padding on both sides and 18
    // pixels for a shown mark; the height is fixed by the look.
    const int check = chosen && m_look.checkMark ? markSize + markGap : 0;
    return {metrics.horizontalAdvance(text()) + 2 * m_look.paddingH + check, m_look.height};
}

void ChoiceChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool chosen = selected();
    const QColor accent = accentOf(this);
    QColor fill = m_selectedFill;
    // An invalid fill, the default, means the accent at the look's selected opacity, 0.30 unless
    // set.
    if (!fill.isValid()) {
        fill = accent;
        fill.setAlphaF(m_look.selectedOpacity);
    }
    const bool hover = underMouse();
    QColor border = QColor::fromRgba(hover ? m_look.hoverBorder : m_look.border);
    // Selection overrides hover for the border: the accent, or transparent.
    if (chosen)
        border = m_look.accentBorder ? accent : QColor(Qt::transparent);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(border, 1));
    p.setBrush(chosen ? fill : QColor::fromRgba(hover ? m_look.hoverFill : m_look.fill));
    p.drawRoundedRect(box, m_look.radius, m_look.radius);
    p.setFont(Fonts::text(m_look.pixelSize, chosen ? m_look.selectedWeight : m_look.weight));
    p.setPen(Qt::white);
    // The text area keeps the padding less 4 pixels on each side: a padding of 14 leaves 10.
    QRect area = rect().adjusted(m_look.paddingH - 4, 0, -(m_look.paddingH - 4), 0);
    if (chosen && m_look.checkMark) {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The mark sits at the leading edge, on the right in right-to-left layouts, centred
        // vertically; the text area then gives up the mark's width plus the gap.
        const QRect mark = rtl ? QRect(area.right() - markSize, area.center().y() - markSize / 2, markSize, markSize)
                               : QRect(area.left(), area.center().y() - markSize / 2, markSize, markSize);
        Icons::paint(p, mark, Icons::check, Qt::white);
        area = rtl ? area.adjusted(0, 0, -(markSize + markGap), 0) : area.adjusted(markSize + markGap, 0, 0, 0);
    }
    p.drawText(area, Qt::AlignCenter, text());
}
