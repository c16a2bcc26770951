/*
 * Paints a rounded card whose fill follows the background style of the theme bound to it.
 * bindTheme asks AppThemeScope for the widget's theme and moves its single changed-signal
 * connection to that theme, to trigger repaints. It runs at construction and again on each parent
 * change, since moving the card can put it under another scope.
 */
#include "widgets/kit/controls/CardPanel.h"

#include <QEvent>
#include <QPainter>

#include "services/theme/AppThemeScope.h"
#include "services/theme/ThemeController.h"
#include "widgets/kit/style/KitStyle.h"

CardPanel::CardPanel(QWidget* parent) : QWidget(parent), m_radius(KitStyle::cardRadius)
{
    bindTheme();
}

void CardPanel::setRadius(double radius)
{
    m_radius = radius;
    update();
}

QColor CardPanel::fillFor(BackgroundStyle style)
{
    switch (style) {
    case BackgroundStyle::amoled: return QColor::fromRgba(ThemeController::amoledPanel);
    case BackgroundStyle::classic: return QColor::fromRgba(ThemeController::classicPanel);
    default: return QColor::fromRgba(ThemeController::otherPanel);
    }
}

QColor CardPanel::borderColor()
{
    QColor border(Qt::white);
    border.setAlphaF(KitStyle::cardBorderOpacity);
    return border;
}

BackgroundStyle CardPanel::style() const
{
    // Without a theme the card draws the classic fill.
    return m_theme ? m_theme->backgroundStyle() : BackgroundStyle::classic;
}

void CardPanel::bindTheme()
{
    ThemeController* theme = AppThemeScope::maybeOf(this);
    // The same theme keeps its connection and needs no repaint.
    if (theme == m_theme)
        return;
    // The old connection goes first, so the card never repaints for two themes.
    disconnect(m_connection);
    m_theme = theme;
    if (theme)
        m_connection = connect(theme, &ThemeController::changed, this, qOverload<>(&QWidget::update));
    update();
}

bool CardPanel::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        bindTheme();
    return QWidget::event(event);
}

void CardPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(borderColor(), 1));
    painter.setBrush(fillFor(style()));
    // The half-pixel inset puts the 1-pixel border on pixel centres, inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}
