#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

// Plain text cut with an ellipsis at whatever width it gets: one line, or up to a few lines
// wrapped at words with the last one cut. It starts at the reading side of the interface; line
// breaks in the text become spaces, and it keeps its own direction ("@name" in the Arabic
// interface). text() is the whole text; the label holds what is drawn.
class ElidedText : public QLabel {
    Q_OBJECT
public:
    ElidedText(int pixelSize, int weight, QColor color, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setColor(const QColor& color);
    // Wraps at words over at most `lines` lines (one by default).
    void setMaxLines(int lines);
    // Asks for the font's height a line instead of a label's line box, which rounds up.
    void setFontHeight(bool on);
    // Lays the text out in the interface's direction instead of its own: for the program's own
    // texts (the settings menu's subtitles), never for outside ones (titles, artists, names).
    void setInterfaceDirection(bool on);
    // The text as drawn at the current width.
    QString shownText() const { return QLabel::text(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void cut();

    QString m_text;
    QColor m_color;
    int m_maxLines = 1;
    bool m_fontHeight = false;
    bool m_interfaceDirection = false;
};
