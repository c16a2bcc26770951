#include "widgets/backdrop/SmoothUpscale.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "widgets/backdrop/Avx2.h"

namespace {

// One target row from two rows of the same width and one weight: the hot loop, written so it
// vectorises.
__attribute__((always_inline)) inline void mixRowsLoop(
    const uchar* __restrict a, const uchar* __restrict b, uchar* __restrict out, int bytes, unsigned w)
{
    const quint16 wb = quint16(w);
    const quint16 wa = quint16(256 - w);
    for (int i = 0; i < bytes; ++i)
        out[i] = uchar((a[i] * wa + b[i] * wb + 128) >> 8);
}

// The same with a weight for each byte (a source row widened).
__attribute__((always_inline)) inline void mixEachLoop(
    const uchar* __restrict a, const uchar* __restrict b, const quint16* __restrict w, uchar* __restrict out, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = uchar((a[i] * quint16(256 - w[i]) + b[i] * w[i] + 128) >> 8);
}

#ifdef TAVIX_AVX2_AUTO
__attribute__((target("avx2"))) void mixRowsAuto(
    const uchar* __restrict a, const uchar* __restrict b, uchar* __restrict out, int bytes, unsigned w)
{
    mixRowsLoop(a, b, out, bytes, w);
}

__attribute__((target("avx2"))) void mixEachAuto(
    const uchar* __restrict a, const uchar* __restrict b, const quint16* __restrict w, uchar* __restrict out, int bytes)
{
    mixEachLoop(a, b, w, out, bytes);
}
#endif

void mixRows(const uchar* __restrict a, const uchar* __restrict b, uchar* __restrict out, int bytes, unsigned w)
{
#ifdef TAVIX_AVX2_AUTO
    if (Avx2::available()) {
        mixRowsAuto(a, b, out, bytes, w);
        return;
    }
#endif
    mixRowsLoop(a, b, out, bytes, w);
}

void mixEach(
    const uchar* __restrict a, const uchar* __restrict b, const quint16* __restrict w, uchar* __restrict out, int bytes)
{
#ifdef TAVIX_AVX2_AUTO
    if (Avx2::available()) {
        mixEachAuto(a, b, w, out, bytes);
        return;
    }
#endif
    mixEachLoop(a, b, w, out, bytes);
}

// Premultiplied source over: out = s + d (255 - alpha of s) / 255, as the painter rounds it.
// Either source is a row of pixels or, for a picture's fill, one colour (step 0).
void overPlain(const quint32* __restrict s, int step, quint32* __restrict d, int count)
{
    for (int i = 0; i < count; ++i) {
        const quint32 source = s[i * step];
        const quint32 a = 255 - (source >> 24);
        quint32 low = (d[i] & 0xff00ff) * a;
        low = ((low + ((low >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
        quint32 high = ((d[i] >> 8) & 0xff00ff) * a;
        high = (high + ((high >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
        d[i] = source + (high | low);
    }
}

#ifdef TAVIX_AVX2
// d (255 - alpha) / 255 in 16-bit lanes.
__attribute__((target("avx2"), always_inline)) inline __m256i scaled(__m256i d, __m256i alpha)
{
    __m256i x = _mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(255), alpha));
    x = _mm256_add_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), _mm256_set1_epi16(0x80));
    return _mm256_srli_epi16(x, 8);
}

// The same eight pixels at a time in 16-bit lanes, the same rounding: the 32-bit form needs two
// slow 32-bit multiplies for every eight pixels.
__attribute__((target("avx2"), always_inline)) inline __m256i overBlock(__m256i source, __m256i target)
{
    const __m256i zero = _mm256_setzero_si256();
    // The alpha byte of each pixel to the four 16-bit lanes of its channels.
    const __m256i alphasLow = _mm256_setr_epi8(
        3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1, 3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    const __m256i alphasHigh = _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1, 11, -1,
        11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
    const __m256i low = scaled(_mm256_unpacklo_epi8(target, zero), _mm256_shuffle_epi8(source, alphasLow));
    const __m256i high = scaled(_mm256_unpackhi_epi8(target, zero), _mm256_shuffle_epi8(source, alphasHigh));
    return _mm256_add_epi8(source, _mm256_packus_epi16(low, high));
}

// The same eight pixels at a time in 16-bit lanes, the same rounding: the 32-bit form needs two
// slow 32-bit multiplies for every eight pixels. The last pixels (or a run shorter than eight:
// the glyphs of a line of text are many) go through masked loads and stores.
__attribute__((target("avx2"))) void overAvx2(const quint32* __restrict s, int step, quint32* __restrict d, int count)
{
    const __m256i one = _mm256_set1_epi32(int(s[0]));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i source = step ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)) : one;
        const __m256i target = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), overBlock(source, target));
    }
    if (i == count)
        return;
    const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i source = step ? _mm256_maskload_epi32(reinterpret_cast<const int*>(s + i), mask) : one;
    const __m256i target = _mm256_maskload_epi32(reinterpret_cast<const int*>(d + i), mask);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(d + i), mask, overBlock(source, target));
}

// mixRows with the same rounding in fewer steps: a (256 - w) + b w = 256 a + (b - a) w, and
// ((b - a) w + 128) >> 8 is one rounded high multiply of (b - a) by w << 7.
struct MixedHalves {
    __m256i low;
    __m256i high;
};
// 32 bytes of a and b mixed, as the 16-bit lanes of their low and high halves.
__attribute__((target("avx2"), always_inline)) inline MixedHalves mixBlock(__m256i va, __m256i vb, __m256i weight)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i aLow = _mm256_unpacklo_epi8(va, zero);
    const __m256i aHigh = _mm256_unpackhi_epi8(va, zero);
    return {_mm256_add_epi16(aLow, _mm256_mulhrs_epi16(_mm256_sub_epi16(_mm256_unpacklo_epi8(vb, zero), aLow), weight)),
        _mm256_add_epi16(aHigh, _mm256_mulhrs_epi16(_mm256_sub_epi16(_mm256_unpackhi_epi8(vb, zero), aHigh), weight))};
}

__attribute__((target("avx2"))) void mixRowsAvx2(
    const uchar* __restrict a, const uchar* __restrict b, uchar* __restrict out, int bytes, unsigned w)
{
    const __m256i weight = _mm256_set1_epi16(short(w << 7));
    int i = 0;
    for (; i + 32 <= bytes; i += 32) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const auto [low, high] = mixBlock(va, vb, weight);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(low, high));
    }
    // The last bytes as one more block ending at the end (out is neither a nor b).
    if (i < bytes)
        mixRowsAvx2(a + bytes - 32, b + bytes - 32, out + bytes - 32, 32, w);
}

// Eight target pixels of a widened source row: the two neighbours of each gathered, then mixed by
// its weight (w << 7 in both halves of a 32-bit lane) with mixRows' rounding.
__attribute__((target("avx2"), always_inline)) inline void widenBlock(
    const quint32* in, int width, const int* firsts, const int* seconds, const quint32* weights, quint32* out)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i firstColumns = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(firsts));
    const __m256i secondColumns = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(seconds));
    __m256i first;
    __m256i second;
    // Enlarged, eight target pixels mostly lie between a few source pixels: eight loaded at once
    // and shuffled cost less than a gather.
    const int base = firsts[0];
    if (seconds[7] - base < 8 && base + 8 <= width) {
        const __m256i near = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + base));
        const __m256i shift = _mm256_set1_epi32(base);
        first = _mm256_permutevar8x32_epi32(near, _mm256_sub_epi32(firstColumns, shift));
        second = _mm256_permutevar8x32_epi32(near, _mm256_sub_epi32(secondColumns, shift));
    } else {
        first = _mm256_i32gather_epi32(reinterpret_cast<const int*>(in), firstColumns, 4);
        second = _mm256_i32gather_epi32(reinterpret_cast<const int*>(in), secondColumns, 4);
    }
    const __m256i weight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights));
    const __m256i firstLow = _mm256_unpacklo_epi8(first, zero);
    const __m256i firstHigh = _mm256_unpackhi_epi8(first, zero);
    const __m256i low = _mm256_add_epi16(firstLow,
        _mm256_mulhrs_epi16(
            _mm256_sub_epi16(_mm256_unpacklo_epi8(second, zero), firstLow), _mm256_unpacklo_epi32(weight, weight)));
    const __m256i high = _mm256_add_epi16(firstHigh,
        _mm256_mulhrs_epi16(
            _mm256_sub_epi16(_mm256_unpackhi_epi8(second, zero), firstHigh), _mm256_unpackhi_epi32(weight, weight)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_packus_epi16(low, high));
}

// One source row of `width` pixels widened eight target pixels at a time; `count` is at least
// eight, and the columns only grow from left to right.
__attribute__((target("avx2"))) void widenAvx2(const quint32* in, int width, const int* firsts, const int* seconds,
    const quint32* weights, quint32* out, int count)
{
    int i = 0;
    for (; i + 8 <= count; i += 8)
        widenBlock(in, width, firsts + i, seconds + i, weights + i, out + i);
    // The last pixels as one more block ending at the end (out is not in).
    if (i < count)
        widenBlock(in, width, firsts + count - 8, seconds + count - 8, weights + count - 8, out + count - 8);
}

// A translucent fill laid over a row of the enlargement as it is mixed: mixRows, then over()
// with the fill, the same rounding, without writing and reading the row in between. `count` is
// at least eight.
__attribute__((target("avx2"))) void mixFillAvx2(
    const uchar* __restrict a, const uchar* __restrict b, quint32* __restrict out, int count, unsigned w, quint32 fill)
{
    const __m256i weight = _mm256_set1_epi16(short(w << 7));
    const __m256i alpha = _mm256_set1_epi16(short(fill >> 24));
    const __m256i source = _mm256_set1_epi32(int(fill));
    for (int i = 0; i < count; i += 8) {
        // The last pixels as one more block ending at the end: made from a and b again, the
        // pixels it repeats come out the same.
        i = std::min(i, count - 8);
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i * 4));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i * 4));
        const auto [low, high] = mixBlock(va, vb, weight);
        const __m256i result = _mm256_add_epi8(source, _mm256_packus_epi16(scaled(low, alpha), scaled(high, alpha)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), result);
    }
}
#endif

void mix(const uchar* a, const uchar* b, uchar* out, int bytes, unsigned w)
{
#ifdef TAVIX_AVX2
    if (bytes >= 32 && Avx2::available()) {
        mixRowsAvx2(a, b, out, bytes, w);
        return;
    }
#endif
    mixRows(a, b, out, bytes, w);
}

void mixFill(const uchar* a, const uchar* b, quint32* out, int count, unsigned w, quint32 fill)
{
#ifdef TAVIX_AVX2
    if (count >= 8 && Avx2::available()) {
        mixFillAvx2(a, b, out, count, w, fill);
        return;
    }
#endif
    mixRows(a, b, reinterpret_cast<uchar*>(out), count * 4, w);
    overPlain(&fill, 0, out, count);
}

void over(const quint32* s, int step, quint32* d, int count)
{
#ifdef TAVIX_AVX2
    if (count > 0 && Avx2::available()) {
        overAvx2(s, step, d, count);
        return;
    }
#endif
    overPlain(s, step, d, count);
}

// Shorter runs of one kind are blended with their neighbours: blending is right for any pixel.
constexpr int shortestRun = 8;

} // namespace

SmoothUpscale::Shape SmoothUpscale::Shape::of(const QImage& picture)
{
    Shape shape;
    if (picture.isNull() || picture.format() != QImage::Format_ARGB32_Premultiplied)
        return shape;
    const int width = picture.width();
    const int height = picture.height();
    // The fill: the translucent colour of most pixels in a sample, when it is a quarter of them.
    QHash<quint32, int> counts;
    int sampled = 0;
    for (int y = 0; y < height; y += 3) {
        const auto* pixels = reinterpret_cast<const quint32*>(picture.constScanLine(y));
        for (int x = 0; x < width; x += 5) {
            ++sampled;
            const quint32 alpha = pixels[x] >> 24;
            if (alpha != 0 && alpha != 255)
                ++counts[pixels[x]];
        }
    }
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            shape.m_fill = it.key();
        }
    }
    if (most * 4 < sampled)
        shape.m_fill = 0;
    const auto kindOf = [fill = shape.m_fill](quint32 pixel) {
        const quint32 alpha = pixel >> 24;
        return alpha == 0 ? Kind::clear : alpha == 255 ? Kind::solid : pixel == fill ? Kind::fill : Kind::mixed;
    };
    std::vector<Run> row;
    shape.m_rowStarts.reserve(size_t(height) + 1);
    for (int y = 0; y < height; ++y) {
        shape.m_rowStarts.push_back(int(shape.m_runs.size()));
        const auto* pixels = reinterpret_cast<const quint32*>(picture.constScanLine(y));
        row.clear();
        for (int x = 0; x < width;) {
            const Kind kind = kindOf(pixels[x]);
            int end = x + 1;
            while (end < width && kindOf(pixels[end]) == kind)
                ++end;
            // A short clear run at an end of the row is still skipped; between others it is blended.
            const bool atEnd = x == 0 || end == width;
            const bool kept = end - x >= shortestRun || kind == Kind::mixed || (kind == Kind::clear && atEnd);
            const Kind as = kept ? kind : Kind::mixed;
            if (!row.empty() && row.back().kind == as)
                row.back().right = end;
            else
                row.push_back({x, end, as, 0});
            x = end;
        }
        for (Run run : row) {
            if (run.kind == Kind::clear)
                continue;
            run.pixels = shape.m_pixels.size();
            if (run.kind != Kind::fill)
                shape.m_pixels.insert(shape.m_pixels.end(), pixels + run.left, pixels + run.right);
            shape.m_runs.push_back(run);
        }
    }
    shape.m_rowStarts.push_back(int(shape.m_runs.size()));
    shape.m_size = picture.size();
    // The opaque rectangle: the widest opaque run of the middle row, as many rows up and down as
    // it stays opaque.
    std::vector<std::pair<int, int>> widest(size_t(height), {0, 0});
    for (int y = 0; y < height; ++y) {
        for (int r = shape.m_rowStarts[size_t(y)]; r < shape.m_rowStarts[size_t(y) + 1]; ++r) {
            const Run& run = shape.m_runs[size_t(r)];
            auto& [left, right] = widest[size_t(y)];
            if (run.kind == Kind::solid && run.right - run.left > right - left)
                widest[size_t(y)] = {run.left, run.right};
        }
    }
    if (height > 0) {
        const auto [left, right] = widest[size_t(height / 2)];
        const auto holds = [&, left = left, right = right](
                               int y) { return widest[size_t(y)].first <= left && widest[size_t(y)].second >= right; };
        int top = height / 2;
        int bottom = top;
        while (top > 0 && holds(top - 1))
            --top;
        while (bottom + 1 < height && holds(bottom + 1))
            ++bottom;
        if (right > left)
            shape.m_opaque = QRect(left, top, right - left, bottom - top + 1);
    }
    return shape;
}

std::vector<SmoothUpscale::Tap> SmoothUpscale::taps(int from, int to)
{
    std::vector<Tap> result(size_t(std::max(0, to)));
    for (int i = 0; i < to; ++i) {
        const double position = (i + 0.5) * from / to - 0.5;
        int first = int(std::floor(position));
        unsigned weight = unsigned(std::lround((position - first) * 256));
        if (weight >= 256) {
            ++first;
            weight = 0;
        }
        result[size_t(i)] = {std::clamp(first, 0, from - 1), std::clamp(first + 1, 0, from - 1), weight};
    }
    return result;
}

void SmoothUpscale::prepare(const QImage& source, QSize target)
{
    if (source.size() == m_from && target == m_to)
        return;
    const int width = target.width();
    m_from = source.size();
    m_to = target;
    m_columns = taps(m_from.width(), m_to.width());
    m_rows = taps(m_from.height(), m_to.height());
    m_wide.assign(2 * size_t(width), 0);
    m_firsts.assign(size_t(width), 0);
    m_seconds.assign(size_t(width), 0);
    m_weights.resize(size_t(width) * 4);
    m_firstColumns.resize(size_t(width));
    m_secondColumns.resize(size_t(width));
    m_columnWeights.resize(size_t(width));
    for (int x = 0; x < width; ++x) {
        const Tap& t = m_columns[size_t(x)];
        for (int channel = 0; channel < 4; ++channel)
            m_weights[size_t(x) * 4 + size_t(channel)] = quint16(t.weight);
        m_firstColumns[size_t(x)] = t.first;
        m_secondColumns[size_t(x)] = t.second;
        m_columnWeights[size_t(x)] = (t.weight << 7) | (t.weight << 23);
    }
}

void SmoothUpscale::into(const QImage& source, QImage& target)
{
    into(source, target, target.rect(), {});
}

void SmoothUpscale::into(const QImage& source, QImage& target, const QRect& area, const std::vector<Overlay>& overlays)
{
    into(source, target.size(), target, QPoint(), area, overlays);
}

void SmoothUpscale::into(const QImage& source, QSize size, QImage& out, QPoint origin, const QRegion& wanted,
    const std::vector<Overlay>& overlays)
{
    if (source.isNull() || out.isNull() || source.depth() != 32 || out.depth() != 32)
        return;
    const QRegion region = wanted & QRect(QPoint(), size) & out.rect().translated(-origin);
    if (region.isEmpty())
        return;
    prepare(source, size);
    plan(overlays);
    m_slots[0] = m_slots[1] = {};
    // Band by band (pieces sharing their rows), top to bottom: the two source rows a target row
    // is mixed from are widened once for all the pieces of all the rows between them.
    for (auto band = region.begin(); band != region.end();) {
        auto bandEnd = band;
        while (bandEnd != region.end() && bandEnd->top() == band->top() && bandEnd->bottom() == band->bottom())
            ++bandEnd;
        int left = band->left();
        int right = band->right() + 1;
        for (auto piece = band; piece != bandEnd; ++piece) {
            left = std::min(left, piece->left());
            right = std::max(right, piece->right() + 1);
        }
        for (int y = band->top(); y <= band->bottom(); ++y) {
            const Tap& t = m_rows[size_t(y)];
            const auto* a = reinterpret_cast<const uchar*>(widened(source, t.first, left, right));
            const auto* b = reinterpret_cast<const uchar*>(widened(source, t.second, left, right));
            auto* target = reinterpret_cast<quint32*>(out.scanLine(y + origin.y())) + origin.x();
            for (auto piece = band; piece != bandEnd; ++piece)
                makeRow(y, a, b, t.weight, piece->left(), piece->right() + 1, target);
        }
        band = bandEnd;
    }
}

const quint32* SmoothUpscale::widened(const QImage& source, int y, int left, int right)
{
    // Rows come in order, and the two a target row needs are neighbours: one slot each.
    Slot& slot = m_slots[size_t(y & 1)];
    quint32* wide = m_wide.data() + size_t(y & 1) * size_t(m_to.width());
    if (slot.row == y && slot.left <= left && right <= slot.right)
        return wide;
    if (slot.row == y) {
        left = std::min(left, slot.left);
        right = std::max(right, slot.right);
    }
    slot = {y, left, right};
    const auto* in = reinterpret_cast<const quint32*>(source.constScanLine(y));
    const int count = right - left;
    const size_t from = size_t(left);
#ifdef TAVIX_AVX2
    if (count >= 8 && Avx2::available()) {
        widenAvx2(in, source.width(), m_firstColumns.data() + from, m_secondColumns.data() + from,
            m_columnWeights.data() + from, wide + from, count);
        return wide;
    }
#endif
    for (int x = left; x < right; ++x) {
        const Tap& t = m_columns[size_t(x)];
        m_firsts[size_t(x)] = in[t.first];
        m_seconds[size_t(x)] = in[t.second];
    }
    mixEach(reinterpret_cast<const uchar*>(m_firsts.data() + from),
        reinterpret_cast<const uchar*>(m_seconds.data() + from), m_weights.data() + from * 4,
        reinterpret_cast<uchar*>(wide + from), count * 4);
    return wide;
}

void SmoothUpscale::makeRow(
    int y, const uchar* a, const uchar* b, unsigned weight, int areaLeft, int areaRight, quint32* row) const
{
    const Step* steps = m_flat.data() + m_flatStarts[size_t(y)];
    const Step* stepsEnd = m_flat.data() + m_flatStarts[size_t(y) + 1];
    for (const Step* step = steps; step != stepsEnd; ++step) {
        const int left = std::max(step->left, areaLeft);
        const int right = std::min(step->right, areaRight);
        if (left >= right)
            continue;
        if (step->kind == Shape::Kind::clear) {
            const size_t at = size_t(left) * 4;
            mix(a + at, b + at, reinterpret_cast<uchar*>(row + left), (right - left) * 4, weight);
        } else if (step->onWash) {
            const size_t at = size_t(left) * 4;
            mixFill(a + at, b + at, row + left, right - left, weight, step->fill);
        } else {
            take(*step, row, left, right);
        }
    }
}

void SmoothUpscale::plan(const std::vector<Overlay>& overlays)
{
    std::vector<OverlayKey> keys;
    keys.reserve(overlays.size());
    for (const Overlay& overlay : overlays) {
        const QImage* picture = overlay.picture;
        keys.push_back({picture ? picture->constBits() : nullptr, picture ? picture->cacheKey() : 0,
            picture ? picture->size() : QSize(), overlay.at, overlay.clip, overlay.shape});
    }
    const QRect all(QPoint(), m_to);
    // Where each overlay meets the target, in its pixels.
    std::vector<QRect> spans;
    spans.reserve(overlays.size());
    for (const Overlay& overlay : overlays) {
        const QRect placed(overlay.at, overlay.picture ? overlay.picture->size() : QSize());
        spans.push_back(placed.intersected(overlay.clip).intersected(all));
    }
    if (m_planSize == m_to && keys == m_planned)
        return;
    // A picture that came, went or changed replans the rows it covers now or covered before; the
    // others keep their steps while the pictures that stayed keep their order.
    bool whole = m_planSize != m_to;
    std::vector<bool> stale(size_t(m_to.height()), false);
    const auto markRows = [&](const QRect& span) {
        for (int y = span.top(); y <= span.bottom(); ++y)
            stale[size_t(y)] = true;
    };
    std::vector<bool> stayed(m_planned.size(), false);
    std::ptrdiff_t previous = -1;
    for (size_t i = 0; i < keys.size() && !whole; ++i) {
        const auto found = std::find_if(m_planned.begin(), m_planned.end(),
            [&](const OverlayKey& before) { return !stayed[size_t(&before - m_planned.data())] && before == keys[i]; });
        if (found == m_planned.end()) {
            markRows(spans[i]);
            continue;
        }
        const std::ptrdiff_t at = found - m_planned.begin();
        whole = at < previous;
        stayed[size_t(at)] = true;
        previous = at;
    }
    for (size_t i = 0; i < m_planned.size() && !whole; ++i) {
        if (!stayed[i])
            markRows(QRect(m_planned[i].at, m_planned[i].size).intersected(m_planned[i].clip).intersected(all));
    }
    if (whole)
        stale.assign(size_t(m_to.height()), true);
    m_plan.resize(size_t(m_to.height()));
    for (int y = 0; y < m_to.height(); ++y) {
        if (stale[size_t(y)])
            planRow(y, overlays, spans);
    }
    m_planned = std::move(keys);
    m_planSize = m_to;
    // The steps of all rows one after another, as a frame reads them: the rows above the first
    // replanned one stay where they are.
    const size_t rows = m_plan.size();
    size_t first = 0;
    if (m_flatStarts.size() == rows + 1) {
        while (first < rows && !stale[first])
            ++first;
    }
    m_flat.resize(first == 0 ? 0 : m_flatStarts[first]);
    m_flatStarts.resize(first + 1);
    m_flatStarts[0] = 0;
    for (size_t y = first; y < rows; ++y) {
        m_flat.insert(m_flat.end(), m_plan[y].begin(), m_plan[y].end());
        m_flatStarts.push_back(m_flat.size());
    }
}

void SmoothUpscale::planRow(int y, const std::vector<Overlay>& overlays, const std::vector<QRect>& spans)
{
    std::vector<Step>& steps = m_plan[size_t(y)];
    steps.clear();
    runsOfRow(y, overlays, spans);
    const auto add = [&](const RowRun& run, int left, int right) {
        const quint32 fill = run.kind == Shape::Kind::fill ? overlays[run.overlay].shape->m_fill : 0;
        steps.push_back({left, right, fill, run.kind, false, run.pixels ? run.pixels + (left - run.left) : nullptr});
    };
    // The enlargement, but where an opaque run covers it.
    std::vector<Piece> wash(1, {0, m_to.width()});
    for (const size_t solid : m_solids)
        cut(wash, m_rowRuns[solid].left, m_rowRuns[solid].right);
    // The pictures in their order, each but where an opaque run of a later one covers it.
    for (size_t r = 0; r < m_rowRuns.size(); ++r) {
        const RowRun& run = m_rowRuns[r];
        if (run.kind == Shape::Kind::clear)
            continue;
        const auto coveredBy = [&](size_t solid) {
            const RowRun& above = m_rowRuns[solid];
            return solid > r && above.overlay != run.overlay && above.left < run.right && run.left < above.right;
        };
        if (std::none_of(m_solids.begin(), m_solids.end(), coveredBy)) {
            add(run, run.left, run.right);
            continue;
        }
        m_pieces.assign(1, {run.left, run.right});
        for (const size_t solid : m_solids) {
            if (coveredBy(solid))
                cut(m_pieces, m_rowRuns[solid].left, m_rowRuns[solid].right);
        }
        for (const Piece& piece : m_pieces)
            add(run, piece.left, piece.right);
    }
    // A fill with only the enlargement under it is blended as the enlargement is made.
    for (size_t i = 0; i < steps.size(); ++i) {
        Step& step = steps[i];
        if (step.kind != Shape::Kind::fill)
            continue;
        step.onWash = std::none_of(steps.begin(), steps.begin() + std::ptrdiff_t(i),
            [&](const Step& below) { return below.left < step.right && step.left < below.right; });
        if (step.onWash)
            cut(wash, step.left, step.right);
    }
    std::vector<Step> clear;
    clear.reserve(wash.size());
    for (const Piece& piece : wash)
        clear.push_back({piece.left, piece.right, 0, Shape::Kind::clear, false, nullptr});
    steps.insert(steps.begin(), clear.begin(), clear.end());
    // The steps that lay fresh pixels (the enlargement, alone or under a fill, and opaque runs)
    // meet none before them and none of each other: they go first, from left to right, so a row
    // is written in one sweep; the ones blended over them keep their order after.
    const auto fresh = [](const Step& step) {
        return step.kind == Shape::Kind::clear || step.kind == Shape::Kind::solid || step.onWash;
    };
    const auto end = std::stable_partition(steps.begin(), steps.end(), fresh);
    std::sort(steps.begin(), end, [](const Step& a, const Step& b) { return a.left < b.left; });
}

void SmoothUpscale::take(const Step& step, quint32* row, int left, int right)
{
    const int count = right - left;
    const quint32* from = step.pixels + (left - step.left);
    switch (step.kind) {
    case Shape::Kind::solid: std::memcpy(row + left, from, size_t(count) * 4); break;
    case Shape::Kind::fill: over(&step.fill, 0, row + left, count); break;
    case Shape::Kind::clear: break;
    case Shape::Kind::mixed: over(from, 1, row + left, count); break;
    }
}

void SmoothUpscale::runsOfRow(int y, const std::vector<Overlay>& overlays, const std::vector<QRect>& spans)
{
    m_rowRuns.clear();
    m_solids.clear();
    for (size_t i = 0; i < overlays.size(); ++i) {
        const QRect& span = spans[i];
        if (span.isEmpty() || y < span.top() || y > span.bottom())
            continue;
        const Overlay& overlay = overlays[i];
        const Shape* shape = overlay.shape;
        if (!shape || shape->empty() || shape->m_size != overlay.picture->size()) {
            const auto* pixels = reinterpret_cast<const quint32*>(overlay.picture->constScanLine(y - overlay.at.y()));
            m_rowRuns.push_back(
                {i, span.left(), span.right() + 1, Shape::Kind::mixed, pixels + (span.left() - overlay.at.x())});
            continue;
        }
        const int row = y - overlay.at.y();
        for (int r = shape->m_rowStarts[size_t(row)]; r < shape->m_rowStarts[size_t(row) + 1]; ++r) {
            const Shape::Run& run = shape->m_runs[size_t(r)];
            const int left = std::max(run.left + overlay.at.x(), span.left());
            const int right = std::min(run.right + overlay.at.x(), span.right() + 1);
            if (left < right) {
                const quint32* pixels = run.kind == Shape::Kind::fill
                    ? nullptr
                    : shape->m_pixels.data() + run.pixels + (left - overlay.at.x() - run.left);
                if (run.kind == Shape::Kind::solid)
                    m_solids.push_back(m_rowRuns.size());
                m_rowRuns.push_back({i, left, right, run.kind, pixels});
            }
        }
    }
}

void SmoothUpscale::cut(std::vector<Piece>& pieces, int left, int right)
{
    m_cutScratch.clear();
    for (const Piece& piece : pieces) {
        if (right <= piece.left || left >= piece.right) {
            m_cutScratch.push_back(piece);
            continue;
        }
        if (piece.left < left)
            m_cutScratch.push_back({piece.left, left});
        if (right < piece.right)
            m_cutScratch.push_back({right, piece.right});
    }
    pieces.swap(m_cutScratch);
}
