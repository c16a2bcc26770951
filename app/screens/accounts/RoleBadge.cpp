/*
 * Draws an account's role as a rounded pill and hides the widget for roles without a colour.
 * colorFor decides both. setRole and language changes run refresh, which sets visibility and asks
 * the layout for a new size. sizeHint measures the localised text, and paintEvent draws the pill
 * and text.
 */
#include "screens/accounts/RoleBadge.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include "services/locale/L.h"
#include "widgets/kit/style/Fonts.h"

namespace {

constexpr double textPx = 11;
constexpr int paddingH = 8;
constexpr int paddingV = 3;
constexpr int fillAlpha = 38; // the faint fill, ~15 %
constexpr int borderAlpha = 150;

} // namespace

RoleBadge::RoleBadge(const QString& role, QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setRole(role);
}

std::optional<QColor> RoleBadge::colorFor(const QString& role)
{
    if (role == QLatin1String("owner"))
        return QColor(0xFFE0B341);
    if (role == QLatin1String("admin"))
        return QColor(0xFFE5534B);
    if (role == QLatin1String("tester"))
        return QColor(0xFF4FA3E0);
    return std::nullopt;
}

void RoleBadge::setRole(const QString& role)
{
    m_role = role;
    refresh();
}

QString RoleBadge::text() const
{
    // The lookup is redone on each call, so a language change picks up the new name.
    return shown() ? L::ofRuntimeKey(this, QStringLiteral("role_") + m_role) : QString();
}

void RoleBadge::refresh()
{
    // A badge with no pill hides, and a zero sizeHint keeps it from taking room in a layout.
    if (!shown()) {
        hide();
    } else if (isHidden()) {
        if (parentWidget()) {
            show();
        } else {
            // Not placed yet: back to a new widget's state, so a layout shows it with its parent.
            setAttribute(Qt::WA_WState_ExplicitShowHide, false);
        }
    }
    updateGeometry();
    update();
}

QSize RoleBadge::sizeHint() const
{
    if (!shown())
        return {0, 0};
    const QFontMetrics metrics(Fonts::text(textPx, 700));
    // The text's width and height plus padding on each side: an advance of 40 px and a font height
    // of 14 px give 56 × 20.
    return {metrics.horizontalAdvance(text()) + 2 * paddingH, metrics.height() + 2 * paddingV};
}

void RoleBadge::paintEvent(QPaintEvent*)
{
    const auto color = colorFor(m_role);
    if (!color)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1 px border falls on whole pixels. A radius of half the height
    // gives the pill round ends.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = *color;
    fill.setAlpha(fillAlpha);
    QColor border = *color;
    border.setAlpha(borderAlpha);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setPen(*color);
    painter.setFont(Fonts::text(textPx, 700));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void RoleBadge::changeEvent(QEvent* event)
{
    // The text, and with it the size, depends on the language.
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QWidget::changeEvent(event);
}
