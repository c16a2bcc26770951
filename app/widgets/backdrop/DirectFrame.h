#pragma once

#include <QPoint>
#include <QRegion>
#include <functional>

class QImage;
class QWidget;

// Writes a frame of a moving view straight into its window's backing store and onto the
// screen, past Qt's painting: no widget is visited and no paint event sent. For a view at a
// pixel ratio of 1 in a raster window, outside any graphics effect or mask; what other widgets
// paint over the view is the caller's to leave out (coveredFromAbove).
namespace DirectFrame {

// Whether `view` can be written straight now.
bool possible(const QWidget* view);
// What of `view` (in its coordinates) the widgets stacked above it outside it cover; those that
// paint nothing (SeeThrough) cover nothing but their children, and those `layIn` takes (handed
// the widget and its place in the view, in painting order) cover nothing.
QRegion coveredFromAbove(const QWidget* view, const std::function<bool(QWidget*, QPoint)>& layIn = {});
// Hands `write` the window's picture, the view's origin in it and `region` (view coordinates),
// then shows the region. False, with nothing written, when the window's picture is no plain
// 32-bit image.
bool write(QWidget* view, const QRegion& region, const std::function<void(QImage&, QPoint, const QRegion&)>& write);

} // namespace DirectFrame
