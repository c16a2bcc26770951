#pragma once

class QAbstractScrollArea;
class QScrollArea;
class QWidget;

// A scroll area over the backdrop that shows what lies under it. QScrollArea::setWidget turns
// the content's background filling on, and Qt counts a widget that fills its background with
// an opaque colour as painting every pixel: nothing under it is redrawn, even when the widget
// itself paints nothing (WA_NoSystemBackground), so old pixels stay on screen. Use setContent
// instead of setWidget on such areas.
namespace ClearScroll {

// No frame, and neither the area nor its viewport fills its background.
void prepare(QAbstractScrollArea* area);
// area->setWidget(content), with the content's background filling turned off again.
void setContent(QScrollArea* area, QWidget* content);

} // namespace ClearScroll
