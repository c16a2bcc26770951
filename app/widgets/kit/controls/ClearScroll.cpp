#include "widgets/kit/controls/ClearScroll.h"

#include <QScrollArea>

namespace ClearScroll {

void prepare(QAbstractScrollArea* area)
{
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
