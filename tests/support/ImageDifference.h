#pragma once

#include <QImage>

#include <algorithm>
#include <cstdlib>

// The largest difference of one colour channel between two images of the same size, in 0..255.
// Alpha counts only where a test draws translucent pictures.
enum class AlphaChannel { ignored, compared };

inline int largestDifference(const QImage& a, const QImage& b, AlphaChannel alpha = AlphaChannel::ignored)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({ largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)) });
            if (alpha == AlphaChannel::compared)
                largest = std::max(largest, std::abs(qAlpha(p) - qAlpha(q)));
        }
    }
    return largest;
}
