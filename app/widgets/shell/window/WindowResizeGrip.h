#pragma once

#include <QPixmap>
#include <QPoint>

#include "widgets/shell/window/WindowFollower.h"

class WindowChannel;

// The resize grip in the window's bottom-right corner: a drag on it grows or shrinks the
// window by the pointer's moves, in physical pixels.
class WindowResizeGrip : public WindowFollower {
    Q_OBJECT
public:
    explicit WindowResizeGrip(WindowChannel& channel, QWidget* parent = nullptr);

    // Logical pixels to physical ones, read once when the grip is made.
    double ratio() const { return m_ratio; }

protected:
    // In the corner, above everything else in the window.
    void place() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    WindowChannel& m_channel;
    double m_ratio;
    bool m_dragging = false;
    // Global positions: the grip moves with the corner, so local ones would feed back.
    QPoint m_last;
    QPixmap m_lines;
};
