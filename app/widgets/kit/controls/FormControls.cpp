/*
 * Builds the kit's styled buttons and single-line field from Qt style sheets. Each factory sets a
 * font, a pointing or plain cursor and a sheet whose colours come from its arguments. The *Style
 * functions return the same sheets, so callers can recolour an existing button or give another
 * field type the same look.
 */
#include "widgets/kit/controls/FormControls.h"

#include <QLineEdit>
#include <QPushButton>

#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"

namespace Kit {

QPushButton* textButton(const QString& text, const QColor& color, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFont(Fonts::text(14, 600));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(textButtonStyle(color));
    return button;
}

QString textButtonStyle(const QColor& color)
{
    // %1 is the text colour as #rrggbb; a disabled button fades its text to the same grey whatever
    // the colour.
    return QStringLiteral(
        "QPushButton { color: %1; background: transparent; border: none; padding: 8px 14px; border-radius: 16px; }"
        "QPushButton:hover { background: rgba(255,255,255,20); }"
        "QPushButton:disabled { color: rgba(255,255,255,90); }")
        .arg(color.name());
}

QPushButton* filledButton(const QString& text, const QColor& fill, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFont(Fonts::text(14, 600));
    button->setCursor(Qt::PointingHandCursor);
    // The text colour comes from onAccent(fill) so that it reads on the fill; hover fills with
    // that colour made 12 % lighter (lighter(112)).
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: none; padding: 10px 20px; border-radius: "
                       "18px; min-height: 18px; }"
                       "QPushButton:hover { background: %3; }"
                       "QPushButton:disabled { background: rgba(255,255,255,30); color: rgba(255,255,255,90); }")
            .arg(onAccent(fill).name(), fill.name(), fill.lighter(112).name()));
    return button;
}

QString fieldStyle(const QString& type, const QColor& accent)
{
    // %1 is the widget type used as the selector, so one look serves QLineEdit, QSpinBox or any
    // other field; %2 colours both the selection and the focused border.
    return QStringLiteral("%1 { color: white; background: rgba(255,255,255,26); border: 1px solid rgba(255,255,255,20);"
                          " border-radius: 10px; padding: 9px 12px; selection-background-color: %2; }"
                          "%1:focus { border: 1px solid %2; }")
        .arg(type, accent.name());
}

QLineEdit* field(const QString& text, const QString& hint, QWidget* parent)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setPlaceholderText(hint);
    edit->setFont(Fonts::text(15));
    // The focus colour is the accent found from `parent` at creation, so it stays the same if the
    // field later moves elsewhere.
    edit->setStyleSheet(fieldStyle(QStringLiteral("QLineEdit"), accent(parent)));
    return edit;
}

} // namespace Kit
