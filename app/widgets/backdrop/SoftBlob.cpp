/*
 * Lays a soft round blob over a 32-bit picture. paint limits the work to the blob's bounding
 * square and, row by row, passes the squared vertical distance to a row painter: eight pixels at a
 * time with AVX2 when the processor has it, otherwise one at a time. Each pixel takes the blob's
 * premultiplied colour, scaled by a share that falls linearly from 1 at the centre to 0 at the
 * radius, plus the old pixel scaled by what that alpha leaves, rounded by scaledBy. The AVX2
 * painter repeats the scalar arithmetic and hands its last fewer-than-eight pixels to the scalar
 * one.
 */
#include "widgets/backdrop/SoftBlob.h"

#include <algorithm>
#include <cmath>

#include "widgets/backdrop/Avx2.h"

namespace {

// The blob's colour premultiplied, in 0..255, and where it lies.
struct Blob {
    // Centre in picture pixels; the radius is kept inverted so each pixel multiplies instead of
    // dividing.
    float cx;
    float cy;
    float inverseRadius;
    float a;
    float r;
    float g;
    float b;
};

// d (255 - alpha) / 255 with the painter's rounding.
inline int scaledBy(int d, int k)
{
    // Rounded division by 255 without a divide, e.g. d 200, k 128: m is 25728, plus 100 is 25828,
    // shifted gives 100 (200·128/255 ≈ 100.4).
    const int m = d * k + 128;
    return (m + (m >> 8)) >> 8;
}

quint32 over(quint32 pixel, const Blob& blob, float dx, float dy2)
{
    // dx already measures from the pixel centre; e.g. radius 10 at distance 5 gives share 0.5.
    const float share = 1.0f - std::sqrt(dx * dx + dy2) * blob.inverseRadius;
    if (share <= 0)
        return pixel;
    // k is how much of the old pixel still shows through the blob at this share.
    const int a = int(blob.a * share + 0.5f);
    const int k = 255 - a;
    const int r = int(blob.r * share + 0.5f) + scaledBy(int((pixel >> 16) & 0xff), k);
    const int g = int(blob.g * share + 0.5f) + scaledBy(int((pixel >> 8) & 0xff), k);
    const int b = int(blob.b * share + 0.5f) + scaledBy(int(pixel & 0xff), k);
    // No channel spills into its neighbour: a blob channel never exceeds its alpha, and
    // scaledBy(255, k) is exactly k, so every sum stays within 255.
    return quint32(a + scaledBy(int(pixel >> 24), k)) << 24 | quint32(r) << 16 | quint32(g) << 8 | quint32(b);
}

void paintRow(quint32* row, int left, int right, const Blob& blob, float dy2)
{
    // Pixel centres sit at x + 0.5, as the painter samples its gradients.
    for (int x = left; x < right; ++x)
        row[x] = over(row[x], blob, float(x) + 0.5f - blob.cx, dy2);
}

#ifdef TAVIX_AVX2
__attribute__((target("avx2"), always_inline)) inline __m256i scaledBy(__m256i d, __m256i k)
{
    const __m256i m = _mm256_add_epi32(_mm256_mullo_epi32(d, k), _mm256_set1_epi32(128));
    return _mm256_srli_epi32(_mm256_add_epi32(m, _mm256_srli_epi32(m, 8)), 8);
}

// A premultiplied channel of the blob at eight pixels, rounded.
__attribute__((target("avx2"), always_inline)) inline __m256i channelAt(float value, __m256 share)
{
    return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(value), share), _mm256_set1_ps(0.5f)));
}

// The same eight pixels at a time, the same rounding.
__attribute__((target("avx2"))) void paintRowAvx2(quint32* row, int left, int right, const Blob& blob, float dy2)
{
    // The centres of the eight lanes relative to x.
    const __m256 steps = _mm256_setr_ps(0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f);
    const __m256 centre = _mm256_set1_ps(blob.cx);
    const __m256 rows = _mm256_set1_ps(dy2);
    const __m256 inverse = _mm256_set1_ps(blob.inverseRadius);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256i low = _mm256_set1_epi32(0xff);
    const __m256i full = _mm256_set1_epi32(255);
    int x = left;
    for (; x + 8 <= right; x += 8) {
        const __m256 dx = _mm256_sub_ps(_mm256_add_ps(_mm256_set1_ps(float(x)), steps), centre);
        const __m256 distance = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), rows));
        // Clamping to zero stands in for the scalar early return: a zero share gives a 0 and k
        // 255, and scaledBy(d, 255) is d, so the pixel comes back unchanged.
        const __m256 share = _mm256_max_ps(_mm256_setzero_ps(), _mm256_sub_ps(one, _mm256_mul_ps(distance, inverse)));
        const __m256i a = channelAt(blob.a, share);
        const __m256i k = _mm256_sub_epi32(full, a);
        // Unaligned load and store: row + x need not be 32-byte aligned.
        auto* at = reinterpret_cast<__m256i*>(row + x);
        const __m256i pixel = _mm256_loadu_si256(at);
        const __m256i outA = _mm256_add_epi32(a, scaledBy(_mm256_srli_epi32(pixel, 24), k));
        const __m256i outR = _mm256_add_epi32(
            channelAt(blob.r, share), scaledBy(_mm256_and_si256(_mm256_srli_epi32(pixel, 16), low), k));
        const __m256i outG =
            _mm256_add_epi32(channelAt(blob.g, share), scaledBy(_mm256_and_si256(_mm256_srli_epi32(pixel, 8), low), k));
        const __m256i outB = _mm256_add_epi32(channelAt(blob.b, share), scaledBy(_mm256_and_si256(pixel, low), k));
        const __m256i out = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(outA, 24), _mm256_slli_epi32(outR, 16)),
            _mm256_or_si256(_mm256_slli_epi32(outG, 8), outB));
        _mm256_storeu_si256(at, out);
    }
    // The remaining pixels, fewer than eight, or the whole span when it is shorter than eight.
    paintRow(row, x, right, blob, dy2);
}
#endif

} // namespace

namespace SoftBlob {

void paint(QImage& picture, QPointF centre, double radius, const QColor& colour)
{
    const bool plain =
        picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32_Premultiplied;
    // The assertion only checks debug builds; in release any other format returns below and draws
    // nothing.
    Q_ASSERT(plain || picture.isNull());
    if (radius <= 0 || !plain || colour.alpha() == 0)
        return;
    // The blob works in premultiplied channels, so a translucent colour is scaled by its alpha
    // once here.
    const QRgb premultiplied = qPremultiply(colour.rgba());
    const Blob blob{float(centre.x()), float(centre.y()), float(1 / radius), float(qAlpha(premultiplied)),
        float(qRed(premultiplied)), float(qGreen(premultiplied)), float(qBlue(premultiplied))};
    // Beyond the radius the blob is clear: only its square is visited.
    const int top = std::max(0, int(std::floor(centre.y() - radius)));
    const int bottom = std::min(picture.height(), int(std::ceil(centre.y() + radius)));
    const int left = std::max(0, int(std::floor(centre.x() - radius)));
    const int right = std::min(picture.width(), int(std::ceil(centre.x() + radius)));
    // Nothing to draw when the square lies wholly left or right of the picture; a square above or
    // below just leaves the row loop empty.
    if (left >= right)
        return;
    for (int y = top; y < bottom; ++y) {
        const float dy = float(y) + 0.5f - blob.cy;
        auto* row = reinterpret_cast<quint32*>(picture.scanLine(y));
#ifdef TAVIX_AVX2
        // Checked at run time, so the build runs on processors without AVX2.
        if (Avx2::available()) {
            paintRowAvx2(row, left, right, blob, dy * dy);
            continue;
        }
#endif
        paintRow(row, left, right, blob, dy * dy);
    }
}

} // namespace SoftBlob
