#pragma once

#include <QColor>
#include <QWidget>

// A thin horizontal slider over 0..maximum in real numbers (QSlider's int can hold neither
// 61,499.6 ms nor microseconds). Dragging reports every change; release reports the end.
class ValueSlider : public QWidget {
    Q_OBJECT
public:
    struct Look {
        int track = 3;
        int thumbRadius = 6;
        QColor active; // invalid: the accent colour
        QColor inactive = QColor(255, 255, 255, 0x3D);
        QColor thumb; // invalid: the active colour
    };

    explicit ValueSlider(QWidget* parent = nullptr);

    void setLook(const Look& look);
    void setMaximum(double maximum);
    double maximum() const { return m_max; }
    // Clamped to 0..maximum; emits nothing.
    void setValue(double value);
    double value() const { return m_value; }
    bool dragging() const { return m_dragging; }
    // The value under a point of the widget (tests and the mouse).
    double valueAt(int x) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // Every change the user makes, while dragging and by keys.
    void moved(double value);
    // The end of a drag or a key press, with the final value.
    void released(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRectF trackRect() const;
    void moveTo(double value);

    Look m_look;
    double m_max = 1;
    double m_value = 0;
    bool m_dragging = false;
};
