#pragma once

#include <QMouseEvent>
#include <QWidget>
#include <functional>

// A panel that runs its action when clicked (a tile's header, a list row). The action runs from
// the event loop, after the click, so it may rebuild the view that holds the row.
class ClickableRow : public QWidget {
public:
    explicit ClickableRow(QWidget* parent = nullptr) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }

    std::function<void()> onClick;
    void click()
    {
        if (!onClick || !isEnabled())
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (onClick)
                    onClick();
            },
            Qt::QueuedConnection);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            click();
    }
};
