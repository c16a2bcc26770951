#pragma once

#include <QImage>
#include <QList>
#include <QRect>

namespace tavix::test {

// Where two pictures of the same size differ by more than anti-aliasing does: a pixel counts
// when one of its colour channels moved by more than `noise` (of 255). Pictures of different
// sizes differ everywhere.
struct ImageDifference {
    qsizetype pixels = 0;
    QRect bounds;
    double share = 0; // of the first picture's pixels

    static constexpr int defaultNoise = 24;
    static ImageDifference between(const QImage& a, const QImage& b, int noise = defaultNoise);
    // "1.25 % within 10,20 300x40"
    QString describe() const;
};

// The columns where two pictures of the same size differ at all, within the rows [top, bottom)
// and outside the columns of `skip`.
QList<int> differingColumns(const QImage& a, const QImage& b, int top, int bottom, QRect skip = {});

// Pictures of one line in the right-to-left layout, showing no text, "Words" and "01 Words", in
// the rows [top, bottom) and outside the columns of `skip`: empty when the line reads as written
// (the words at the reading side, where "Words" alone stands, and the digits to their left),
// else what is wrong. Laid out right to left it would read "Words 01", the digits at the right.
QString numberedLineFault(
    const QImage& none, const QImage& words, const QImage& numbered, int top, int bottom, QRect skip = {});

} // namespace tavix::test

// The largest difference of one colour channel between two pictures of the same size, in 0..255.
// Alpha counts only where a test draws translucent pictures.
enum class AlphaChannel { ignored, compared };
int largestDifference(const QImage& a, const QImage& b, AlphaChannel alpha = AlphaChannel::ignored);
