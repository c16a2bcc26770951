#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

// A small turning arc in the accent colour: a running scan, import, download or load. It turns
// only while the animation gate allows.
class BusySpinner : public QWidget {
public:
    explicit BusySpinner(int side, QWidget* parent = nullptr, int box = 0);
    // Another colour than the accent (on an accent-filled button).
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    int m_side;
    QColor m_color;
    QVariantAnimation m_turn;
};
