#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>

// A soft round blob: a colour at its centre that fades linearly to clear at its radius, laid
// over a picture as the painter lays a radial gradient of those two stops (interpolated
// premultiplied, sampled at the pixel centres, source over). The moving washes draw three on a
// small frame every frame; the painter's gradient fill costs several times this there.
namespace SoftBlob {

// `picture` is 32 bits a pixel, RGB32 or premultiplied ARGB32.
void paint(QImage& picture, QPointF centre, double radius, const QColor& colour);

} // namespace SoftBlob
