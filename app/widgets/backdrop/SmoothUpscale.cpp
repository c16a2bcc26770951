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

void SmoothUpscale::into(const QImage& source, QImage& target)
{
    if (source.isNull() || target.isNull() || source.depth() != 32 || target.depth() != 32)
        return;
    const int width = target.width();
    if (source.size() != m_from || target.size() != m_to) {
        m_from = source.size();
        m_to = target.size();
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
    // Each source row widened once (its two neighbours gathered, then mixed byte by byte), then
    // every target row mixed from two widened rows.
    for (int y = 0; y < m_from.height(); ++y) {
        const auto* in = reinterpret_cast<const quint32*>(source.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const Tap& t = m_columns[size_t(x)];
            m_firsts[size_t(x)] = in[t.first];
            m_seconds[size_t(x)] = in[t.second];
        }
        mixEach(reinterpret_cast<const uchar*>(m_firsts.data()), reinterpret_cast<const uchar*>(m_seconds.data()),
            m_weights.data(), reinterpret_cast<uchar*>(m_wide.data() + size_t(y) * size_t(width)), width * 4);
    }
    for (int y = 0; y < m_to.height(); ++y) {
        const Tap& t = m_rows[size_t(y)];
        const auto* a = reinterpret_cast<const uchar*>(m_wide.data() + size_t(t.first) * size_t(width));
        const auto* b = reinterpret_cast<const uchar*>(m_wide.data() + size_t(t.second) * size_t(width));
        mixRows(a, b, target.scanLine(y), width * 4, t.weight);
    }
}
