#pragma once

#include <QImage>

// Gaussian blur of a picture, approximated by three box blurs per axis. Edges continue by
// mirroring the picture, so a uniform picture blurs to itself (no dark rim). Pure: safe on a
// worker thread.
class ImageBlur {
public:
    // The blurred picture, premultiplied ARGB32 at the source's size; sigma 0 (or less) gives a
    // plain copy in that format.
    static QImage gaussian(const QImage& source, double sigma);
    // Wide blurs run on a copy reduced so that sigma stays at least this many of its pixels,
    // by at most maxReduction.
    static constexpr double sigmaPerReducedPixel = 4;
    static constexpr int maxReduction = 8;

    // The three box widths (odd) whose successive passes approximate `sigma`.
    static void boxSizes(double sigma, int sizes[3]);

private:
    static QImage gaussianAtSize(QImage image, double sigma);
};
