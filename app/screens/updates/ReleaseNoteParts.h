#pragma once

#include <QColor>
#include <QScrollArea>
#include <QString>
#include <QWidget>

class QLabel;

// Pieces the update dialog, the what's-new dialog and the release-notes page share.
namespace ReleaseNoteParts {

inline constexpr int bodyPx = 14;
inline constexpr int headingPx = 15;
inline constexpr int dotSide = 6;
inline constexpr QRgb bodyColor = 0xFFDDDDDD;
inline constexpr QRgb dimColor = 0xFF9E9E9E;

// One line of notes: a small dot in `dot`'s colour, then the line as plain text.
QWidget* bulletRow(const QString& line, const QColor& dot, QWidget* parent = nullptr);
// A "•  " row in plain text, as the update dialog lists the notes of a version.
QLabel* textBullet(const QString& line, QWidget* parent = nullptr);
// A glyph of the icon font as a fixed-size label.
QLabel* iconLabel(const QString& icon, int pixels, const QColor& color, QWidget* parent = nullptr);

// A transparent scroll area as tall as its column needs at its width, up to a limit: a dialog's
// list grows with its notes and scrolls past the limit.
class FitScrollArea : public QScrollArea {
public:
    FitScrollArea(int maxWidth, int maxHeight, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    int m_maxWidth;
    int m_maxHeight;
};

} // namespace ReleaseNoteParts
