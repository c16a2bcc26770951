#pragma once

#include <QColor>
#include <QString>

class QLineEdit;
class QPushButton;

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
// The look of field for a field of another type ("QSpinBox"), its frame in `accent` while focused.
QString fieldStyle(const QString& type, const QColor& accent);

} // namespace Kit
