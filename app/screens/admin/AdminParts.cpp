/*
 * Builds small pieces the admin tabs share: a time formatter, a width-capped column centred in a
 * host, a tinted label, a centred grey message, and a checkable chip styled by a stylesheet from
 * an accent colour. Each function stands alone; each widget returned belongs to the given parent.
 */
#include "screens/admin/AdminParts.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "services/locale/L.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/text/Label.h"

namespace AdminParts {

QString when(std::optional<qint64> millis)
{
    if (!millis)
        return QStringLiteral("-");
    // The value is read as UTC milliseconds and shown in local time.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(*millis, Qt::UTC).toLocalTime();
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QVBoxLayout* centredColumn(QWidget* host, const QMargins& margins, int maxWidth, int spacing)
{
    // The layout is installed on `host`, so `host` must not have a layout yet.
    auto* centre = new QHBoxLayout(host);
    centre->setContentsMargins(margins);
    auto* column = new QWidget(host);
    column->setMaximumWidth(maxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    centre->addStretch(1);
    // Stretch 1000 against 1 gives the column nearly all spare width up to maxWidth; past that the
    // two equal side stretches share the rest, centring it.
    centre->addWidget(column, 1000, Qt::AlignTop);
    centre->addStretch(1);
    return layout;
}

QLabel* chip(const QString& text, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    PlainText::set(label, text);
    label->setFont(Fonts::text(12, 600));
    QColor fill = color;
    // The background is the same colour at 16% opacity; HexArgb keeps that alpha in the
    // stylesheet.
    fill.setAlphaF(0.16);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 2px 8px; }")
                             .arg(color.name(), fill.name(QColor::HexArgb)));
    // Maximum width policy keeps the label from growing past its text.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

QLabel* message(const QString& text, QWidget* parent)
{
    QLabel* label = Kit::label(text, 15, QColor::fromRgba(greyText), 400, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setObjectName(QStringLiteral("message"));
    return label;
}

QPushButton* choiceChip(const QString& text, bool selected, const QColor& accent, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setCheckable(true);
    button->setChecked(selected);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Fonts::text(13, 600));
    // %1 is the accent, %2 the text colour readable on it, and %3 the accent darkened, used when a
    // selected chip is disabled so it still reads as chosen.
    button->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: rgba(255,255,255,18); border: 1px solid rgba(255,255,255,40);"
        " border-radius: 15px; padding: 5px 14px; }"
        "QPushButton:hover { background: rgba(255,255,255,30); }"
        "QPushButton:checked { color: %2; background: %1; border: 1px solid %1; }"
        "QPushButton:disabled { color: rgba(255,255,255,90); }"
        "QPushButton:checked:disabled { color: %2; background: %3; }")
                              .arg(accent.name(), Kit::onAccent(accent).name(), accent.darker(140).name()));
    return button;
}

} // namespace AdminParts
