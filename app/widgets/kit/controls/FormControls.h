#pragma once

#include <QColor>
#include <QString>

class QLineEdit;
class QPushButton;
class QTime;
class QTimeEdit;
class QWidget;

// The buttons and the field of forms, cards and dialogs.
namespace Kit {

// A flat text button; `color` for its text.
QPushButton* textButton(const QString& text, const QColor& color, QWidget* parent = nullptr);
// The look of textButton in that colour (to recolour one).
QString textButtonStyle(const QColor& color);
// A rounded button filled with `fill`, its text black or white to suit it.
QPushButton* filledButton(const QString& text, const QColor& fill, QWidget* parent = nullptr);
// A single-line field on a faint fill, with a hint.
QLineEdit* field(const QString& text, const QString& hint, QWidget* parent = nullptr);
// A field of hours and minutes ("07:30") with the look of field, in large type; it reads left to
// right in every language, as a clock does.
QTimeEdit* timeField(const QTime& time, QWidget* parent = nullptr);

} // namespace Kit
