#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// One line of plain text cut with an ellipsis at whatever width it gets, starting at the
// reading side of the interface.
class ElidedText : public QWidget {
    Q_OBJECT
public:
    ElidedText(int pixelSize, int weight, QColor color, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setColor(const QColor& color);
    // The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_color;
};
