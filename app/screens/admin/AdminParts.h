#pragma once

#include <QColor>
#include <QString>
#include <optional>

class QLabel;
class QMargins;
class QPushButton;
class QVBoxLayout;
class QWidget;

// Pieces the admin console's three tabs share.
namespace AdminParts {

inline constexpr QRgb greyText = 0xFF9E9E9E;
inline constexpr QRgb dangerRed = 0xFFEF5350;
inline constexpr int columnMaxWidth = 640;
inline constexpr int listMaxWidth = 760;

// Milliseconds since 1970 as local "YYYY-MM-DD HH:MM"; "-" for none.
QString when(std::optional<qint64> millis);
// A small rounded label tinted with `color`; the text is plain.
QLabel* chip(const QString& text, const QColor& color, QWidget* parent = nullptr);
// A column of at most `maxWidth` centred across `host` inside `margins`, its items `spacing`
// apart and kept at the top.
QVBoxLayout* centredColumn(QWidget* host, const QMargins& margins, int maxWidth, int spacing);
// A centred, greyed text for empty lists and errors.
QLabel* message(const QString& text, QWidget* parent = nullptr);
// A chip that can be chosen: filled in the accent colour while selected.
QPushButton* choiceChip(const QString& text, bool selected, const QColor& accent, QWidget* parent = nullptr);

} // namespace AdminParts
