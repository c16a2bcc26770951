#include "services/media/ImageBlur.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Index of a position beyond the edge, reflected back inside (…2 1 0 | 0 1 2 … n-1 | n-1 n-2…).
inline int mirror(int i, int n)
{
    if (n == 1)
        return 0;
    const int period = 2 * n;
    i %= period;
    if (i < 0)
        i += period;
    return i < n ? i : period - 1 - i;
}

// One box pass of radius r over `count` pixels spaced `stride` apart, from `in` to `out`.
void boxLine(const quint32* in, quint32* out, int count, int stride, int r)
{
    const int width = 2 * r + 1;
    quint32 sum[4] = {0, 0, 0, 0};
    auto add = [&](quint32 p, int sign) {
        sum[0] += sign * int(p & 0xFF);
        sum[1] += sign * int((p >> 8) & 0xFF);
        sum[2] += sign * int((p >> 16) & 0xFF);
        sum[3] += sign * int(p >> 24);
    };
    for (int i = -r; i <= r; ++i)
        add(in[mirror(i, count) * stride], 1);
    const quint32 half = quint32(width / 2);
    for (int x = 0; x < count; ++x) {
        out[x * stride] = ((sum[0] + half) / width) | (((sum[1] + half) / width) << 8)
            | (((sum[2] + half) / width) << 16) | (((sum[3] + half) / width) << 24);
        add(in[mirror(x - r, count) * stride], -1);
        add(in[mirror(x + r + 1, count) * stride], 1);
    }
}

} // namespace

void ImageBlur::boxSizes(double sigma, int sizes[3])
{
    // Widths of n = 3 boxes whose variance adds up to sigma².
    const int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4 * lower - 4);
    const int smaller = int(std::lround(m));
    for (int i = 0; i < n; ++i)
        sizes[i] = i < smaller ? lower : upper;
}

QImage ImageBlur::gaussian(const QImage& source, double sigma)
{
    if (source.isNull() || !(sigma > 0))
        return source.convertToFormat(QImage::Format_ARGB32_Premultiplied).copy();
    // A wide blur keeps no detail finer than a few pixels of sigma: blur a reduced copy and
    // scale it back, which costs a fraction and looks the same.
    const int factor = std::min(maxReduction, int(sigma / sigmaPerReducedPixel));
    if (factor >= 2 && source.width() >= 2 * factor && source.height() >= 2 * factor) {
        const QSize reduced(source.width() / factor, source.height() / factor);
        const QImage small = gaussianAtSize(source.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                                .convertToFormat(QImage::Format_ARGB32_Premultiplied),
            sigma * reduced.width() / source.width());
        QImage full(source.size(), QImage::Format_ARGB32_Premultiplied);
        full.fill(Qt::transparent);
        QPainter painter(&full);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(full.rect()), small);
        return full;
    }
    return gaussianAtSize(source.convertToFormat(QImage::Format_ARGB32_Premultiplied), sigma);
}

QImage ImageBlur::gaussianAtSize(QImage image, double sigma)
{
    const int w = image.width();
    const int h = image.height();
    int sizes[3];
    boxSizes(sigma, sizes);
    // Work on one tightly packed buffer; rows of a QImage may be padded.
    std::vector<quint32> a(size_t(w) * h);
    std::vector<quint32> b(a.size());
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        std::copy(line, line + w, a.begin() + size_t(y) * w);
    }
    for (int size : sizes) {
        const int r = (size - 1) / 2;
        if (r <= 0)
            continue;
        for (int y = 0; y < h; ++y)
            boxLine(a.data() + size_t(y) * w, b.data() + size_t(y) * w, w, 1, r);
        for (int x = 0; x < w; ++x)
            boxLine(b.data() + x, a.data() + x, h, w, r);
    }
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        std::copy(a.begin() + size_t(y) * w, a.begin() + size_t(y + 1) * w, line);
    }
    return image;
}
