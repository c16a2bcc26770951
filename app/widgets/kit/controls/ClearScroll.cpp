#include "widgets/kit/controls/ClearScroll.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// A frameless area without a corner between two scroll bars draws nothing of its own, yet each
// repaint under it (over a moving backdrop, every frame) would still open a painter on it and ask
// the style for a frame.
class FramelessPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        const auto* area = static_cast<QAbstractScrollArea*>(watched);
        return area->frameShape() == QFrame::NoFrame
            && !(area->horizontalScrollBar()->isVisible() && area->verticalScrollBar()->isVisible());
    }
};

} // namespace

namespace ClearScroll {

void prepare(QAbstractScrollArea* area)
{
    area->installEventFilter(new FramelessPaint(area));
    area->setFrameShape(QFrame::NoFrame);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
}

void setContent(QScrollArea* area, QWidget* content)
{
    area->setWidget(content);
    content->setAutoFillBackground(false);
}

} // namespace ClearScroll
