#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace Kit {

// A plain-text label in Noto Sans whose text starts at the reading side of the interface.
QLabel* label(const QString& text, int pixelSize, const QColor& color, int weight = 400, QWidget* parent = nullptr);
// The same label, wrapping its words.
QLabel* paragraph(const QString& text, int pixelSize, const QColor& color, int weight = 400, QWidget* parent = nullptr);

} // namespace Kit
