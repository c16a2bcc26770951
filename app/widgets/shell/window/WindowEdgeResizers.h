#pragma once

#include <QList>

#include "widgets/shell/window/WindowFollower.h"

class WindowChannel;

// The invisible resize zones along the window's edges and corners. The widget covers its
// parent but takes the pointer only inside the zones (its mask), so everything else reaches
// the content below. A press in a zone asks the host to resize from that edge; the host
// ignores it in mini mode and while maximised.
class WindowEdgeResizers : public WindowFollower {
    Q_OBJECT
public:
    // Windows hit-test codes of the edges, which the host hands to the system's resize.
    enum Edge {
        left = 10,
        right = 11,
        top = 12,
        topLeft = 13,
        topRight = 14,
        bottom = 15,
        bottomLeft = 16,
        bottomRight = 17
    };

    explicit WindowEdgeResizers(WindowChannel& channel, QWidget* parent = nullptr);

    // The zone's rectangle in a window of `size`.
    static QRect zoneRect(Edge edge, QSize size);
    // The edge code under `point`, the later zones (corners) on top; 0 outside every zone.
    int edgeAt(QPoint point) const;

protected:
    // Over the whole window, the zones its mask.
    void place() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    static QList<Edge> stackingOrder();

    WindowChannel& m_channel;
};
