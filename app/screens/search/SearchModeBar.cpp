/*
 * Paints a two-choice switch. Each choice is a rounded idle chip, and an accent gradient fill
 * slides between the chips' places, following m_position. m_glide animates m_position from where
 * it is to the new index in setCurrent. Labels and icons are read by index, so a missing one gives
 * empty text or no icon. A click reports the chip's index through chipClicked; the bar never
 * changes its selection itself, so the owner calls setCurrent.
 */
#include "screens/search/SearchModeBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "widgets/kit/motion/AnimationGate.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/motion/Motion.h"

namespace {
constexpr int gap = 8;
constexpr double radius = 14;
constexpr QRgb idleFill = 0x14FFFFFF;
constexpr QRgb idleText = 0xFF9E9E9E;
}

SearchModeBar::SearchModeBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("modeBar"));
    // height here is the bar's own constant, the same one chipRect uses, not QWidget::height().
    setFixedHeight(height);
    setCursor(Qt::PointingHandCursor);
    m_glide.setDuration(changeMs);
    m_glide.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_glide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_position = v.toDouble();
        update();
    });
}

void SearchModeBar::setLabels(const QStringList& labels)
{
    m_labels = labels;
    update();
}

void SearchModeBar::setIcons(const QStringList& icons)
{
    m_icons = icons;
    update();
}

// Indexes are meant to be 0 or 1: m_position 0 puts the fill on the first chip and 1 on the
// second.
void SearchModeBar::setCurrent(int index, bool animate)
{
    m_current = index;
    const double target = index;
    m_glide.stop();
    if (animate && AnimationGate::allows(this)) {
        // The glide starts from the fill's present position, so a change during a running glide
        // continues smoothly rather than jumping.
        m_glide.setStartValue(m_position);
        m_glide.setEndValue(target);
        m_glide.start();
        Motion::track(&m_glide);
    } else {
        m_position = target;
    }
    update();
}

QRect SearchModeBar::chipRect(int index) const
{
    // Example: a 300-wide bar gives chips 146 wide, at x = 0 and x = 154. Right-to-left swaps
    // which index takes which slot.
    const int w = (width() - gap) / 2;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int slot = rtl ? 1 - index : index;
    return QRect(slot * (w + gap), 2, w, height - 4);
}

void SearchModeBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Kit::accent(this);
    for (int i = 0; i < 2; ++i) {
        QPainterPath path;
        path.addRoundedRect(QRectF(chipRect(i)), radius, radius);
        p.fillPath(path, QColor::fromRgba(idleFill));
    }
    // The fill between the two chips' places, following the glide.
    const QRectF a = chipRect(0), b = chipRect(1);
    // Example: halfway through a glide from chip 0 at x 0 to chip 1 at 154, the fill sits at x 77.
    // In right-to-left layouts a.x is the larger value, so the fill slides leftwards.
    const QRectF fill(a.x() + (b.x() - a.x()) * m_position, a.y(), a.width(), a.height());
    // Each channel moves toward white by gradientTowardWhite. With a fraction of 0.5, a channel of
    // 0.2 becomes 0.6.
    const QColor light = QColor::fromRgbF(accent.redF() + (1 - accent.redF()) * gradientTowardWhite,
        accent.greenF() + (1 - accent.greenF()) * gradientTowardWhite,
        accent.blueF() + (1 - accent.blueF()) * gradientTowardWhite);
    // Draws three rings, widest first, each shifted 2 pixels down at low alpha, so their overlap
    // builds a soft shadow under the fill.
    for (int i = 3; i >= 1; --i) {
        QPainterPath shadow;
        shadow.addRoundedRect(fill.adjusted(-i, -i + 2, i, i + 2), radius + i, radius + i);
        QColor c = accent;
        c.setAlphaF(0.06);
        p.fillPath(shadow, c);
    }
    QLinearGradient gradient(fill.topLeft(), fill.bottomRight());
    gradient.setColorAt(0, accent);
    gradient.setColorAt(1, light);
    QPainterPath chip;
    chip.addRoundedRect(fill, radius, radius);
    p.fillPath(chip, gradient);

    const QColor onAccent = Kit::onAccent(accent);
    p.setFont(Fonts::text(14, 600));
    for (int i = 0; i < 2; ++i) {
        const QRect r = chipRect(i);
        // Only the current index gets the on-accent colour, which switches at once while the fill
        // is still gliding.
        const QColor color = i == m_current ? onAccent : QColor::fromRgba(idleText);
        const QString label = m_labels.value(i);
        const int iconSide = 18;
        const int textWidth = p.fontMetrics().horizontalAdvance(label);
        const bool withIcon = !m_icons.value(i).isEmpty();
        const int total = textWidth + (withIcon ? iconSide + 8 : 0);
        // Icon, 8-pixel gap and text are centred as one group. In right-to-left layouts the icon
        // goes after the text.
        int x = r.center().x() - total / 2;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        if (withIcon) {
            const int ix = rtl ? x + textWidth + 8 : x;
            Icons::paint(p, QRect(ix, r.center().y() - iconSide / 2, iconSide, iconSide), m_icons[i], color);
            if (!rtl)
                x += iconSide + 8;
        }
        p.setPen(color);
        // The text box is one pixel wider than the measured advance so the last glyph is not
        // clipped.
        p.drawText(QRect(x, r.y(), textWidth + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    }
}

void SearchModeBar::mouseReleaseEvent(QMouseEvent* event)
{
    for (int i = 0; i < 2; ++i) {
        if (chipRect(i).contains(event->position().toPoint())) {
            Q_EMIT chipClicked(i);
            return;
        }
    }
    // Releases in the gap between the chips, or outside both, go on to the base class.
    QWidget::mouseReleaseEvent(event);
}
