#include "widgets/backdrop/SmoothUpscale.h"

#include <algorithm>
#include <cmath>

namespace {

// One target row from two rows of the same width and one weight: the hot loop, written so it
// vectorises.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void mixRows(const uchar* __restrict a, const uchar* __restrict b, uchar* __restrict out, int bytes, unsigned w)
{
    const quint16 wb = quint16(w);
    const quint16 wa = quint16(256 - w);
    for (int i = 0; i < bytes; ++i)
        out[i] = uchar((a[i] * wa + b[i] * wb + 128) >> 8);
}

// The same with a weight for each byte (a source row widened).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void mixEach(const uchar* __restrict a, const uchar* __restrict b, const quint16* __restrict w, uchar* __restrict out,
    int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = uchar((a[i] * quint16(256 - w[i]) + b[i] * w[i] + 128) >> 8);
}

// Premultiplied source over: out = s + d (255 - alpha of s) / 255, as the painter rounds it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void overRow(const quint32* __restrict s, quint32* __restrict d, int count)
{
    for (int i = 0; i < count; ++i) {
        const quint32 a = 255 - (s[i] >> 24);
        quint32 low = (d[i] & 0xff00ff) * a;
        low = ((low + ((low >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
        quint32 high = ((d[i] >> 8) & 0xff00ff) * a;
        high = (high + ((high >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
        d[i] = s[i] + (high | low);
    }
}

} // namespace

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
    m_wide.assign(size_t(m_from.height()) * size_t(width), 0);
    m_firsts.assign(size_t(width), 0);
    m_seconds.assign(size_t(width), 0);
    m_weights.resize(size_t(width) * 4);
    for (int x = 0; x < width; ++x) {
        for (int channel = 0; channel < 4; ++channel)
            m_weights[size_t(x) * 4 + size_t(channel)] = quint16(m_columns[size_t(x)].weight);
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

void SmoothUpscale::into(const QImage& source, QSize size, QImage& out, QPoint origin, const QRect& wanted,
    const std::vector<Overlay>& overlays)
{
    if (source.isNull() || out.isNull() || source.depth() != 32 || out.depth() != 32)
        return;
    const QRect area = wanted.intersected(QRect(QPoint(), size)).intersected(out.rect().translated(-origin));
    if (area.isEmpty())
        return;
    prepare(source, size);
    const int width = size.width();
    // Each source row widened once (its two neighbours gathered, then mixed byte by byte), then
    // every target row mixed from two widened rows.
    const int firstRow = m_rows[size_t(area.top())].first;
    const int lastRow = m_rows[size_t(area.bottom())].second;
    for (int y = firstRow; y <= lastRow; ++y) {
        const auto* in = reinterpret_cast<const quint32*>(source.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const Tap& t = m_columns[size_t(x)];
            m_firsts[size_t(x)] = in[t.first];
            m_seconds[size_t(x)] = in[t.second];
        }
        const size_t from = size_t(area.left());
        mixEach(reinterpret_cast<const uchar*>(m_firsts.data() + from), reinterpret_cast<const uchar*>(m_seconds.data() + from),
            m_weights.data() + from * 4, reinterpret_cast<uchar*>(m_wide.data() + size_t(y) * size_t(width) + from),
            area.width() * 4);
    }
    // Where each overlay meets the area, in the target's pixels.
    std::vector<QRect> spans;
    spans.reserve(overlays.size());
    for (const Overlay& overlay : overlays) {
        const QRect placed(overlay.at, overlay.picture ? overlay.picture->size() : QSize());
        spans.push_back(placed.intersected(overlay.clip).intersected(area));
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const Tap& t = m_rows[size_t(y)];
        const size_t from = size_t(area.left());
        const auto* a = reinterpret_cast<const uchar*>(m_wide.data() + size_t(t.first) * size_t(width) + from);
        const auto* b = reinterpret_cast<const uchar*>(m_wide.data() + size_t(t.second) * size_t(width) + from);
        auto* row = reinterpret_cast<quint32*>(out.scanLine(y + origin.y())) + origin.x();
        mixRows(a, b, reinterpret_cast<uchar*>(row + from), area.width() * 4, t.weight);
        for (size_t i = 0; i < overlays.size(); ++i) {
            const QRect& span = spans[i];
            if (span.isEmpty() || y < span.top() || y > span.bottom())
                continue;
            const Overlay& overlay = overlays[i];
            const auto* over = reinterpret_cast<const quint32*>(overlay.picture->constScanLine(y - overlay.at.y()));
            overRow(over + (span.left() - overlay.at.x()), row + span.left(), span.width());
        }
    }
}
