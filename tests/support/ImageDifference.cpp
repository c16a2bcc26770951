/*
 * Compares pictures pixel by pixel for tests. between() counts and bounds the pixels whose red,
 * green or blue moved past a noise threshold. differingColumns() lists the columns with any exact
 * change in a band of rows, and numberedLineFault() uses it to check where the words and digits of
 * a right-to-left line landed. describe() turns a difference into a one-line message, and
 * largestDifference() gives the worst single-channel change.
 */
#include "support/ImageDifference.h"

#include <algorithm>
#include <cstdlib>

namespace tavix::test {

ImageDifference ImageDifference::between(const QImage& a, const QImage& b, int noise)
{
    ImageDifference d;
    // A null or resized picture counts as wholly different: every pixel of a is counted, bounds is
    // a's whole rect and share is 1. A 10x4 picture against a 10x5 one gives 40 pixels.
    if (a.isNull() || a.size() != b.size()) {
        d.pixels = qsizetype(a.width()) * a.height();
        d.bounds = a.rect();
        d.share = 1;
        return d;
    }
    // Both pictures are converted to one 32-bit format, so each scanline can be read as QRgb
    // values whatever their source formats were.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            // Alpha is not compared. With noise 24, a channel going from 100 to 124 still matches,
            // while 100 to 125 counts.
            if (std::abs(qRed(p[col]) - qRed(q[col])) > noise || std::abs(qGreen(p[col]) - qGreen(q[col])) > noise
                || std::abs(qBlue(p[col]) - qBlue(q[col])) > noise) {
                ++d.pixels;
                // bounds starts null, so the first union is that pixel itself; later unions grow
                // it to the smallest rectangle holding every counted pixel.
                d.bounds |= QRect(col, row, 1, 1);
            }
        }
    }
    d.share = double(d.pixels) / (double(x.width()) * x.height());
    return d;
}

QList<int> differingColumns(const QImage& a, const QImage& b, int top, int bottom, QRect skip)
{
    QList<int> columns;
    for (int x = 0; x < a.width(); ++x) {
        // A null skip rect skips nothing; otherwise its columns, right edge included, are left
        // out.
        if (!skip.isNull() && x >= skip.left() && x <= skip.right())
            continue;
        for (int y = top; y < bottom; ++y) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                columns.append(x);
                // One differing pixel is enough for a column, so the row scan stops there, which
                // keeps the list ascending and free of duplicates.
                break;
            }
        }
    }
    return columns;
}

QString numberedLineFault(
    const QImage& none, const QImage& words, const QImage& numbered, int top, int bottom, QRect skip)
{
    if (none.size() != words.size() || none.size() != numbered.size())
        return QStringLiteral("the pictures differ in size");
    // wordInk is where "Words" put ink on the empty line; added is where the digits changed the
    // "Words" picture.
    const QList<int> wordInk = differingColumns(none, words, top, bottom, skip);
    const QList<int> added = differingColumns(words, numbered, top, bottom, skip);
    if (wordInk.isEmpty() || added.isEmpty())
        return QStringLiteral("no text drawn");
    // The words must start in the right half: on a 400-wide line, their first column must be above
    // 200.
    if (wordInk.first() <= none.width() / 2)
        return QStringLiteral("the words start at x %1, not at the reading side").arg(wordInk.first());
    // One column of overlap is allowed: with the words starting at 300, digit ink ending at 301
    // passes and ending at 302 fails.
    if (added.last() > wordInk.first() + 1)
        return QStringLiteral("the digits start at x %1 and end at %2; the words span %3 to %4")
            .arg(added.first())
            .arg(added.last())
            .arg(wordInk.first())
            .arg(wordInk.last());
    return {};
}

QString ImageDifference::describe() const
{
    // share is a fraction, so 0.0125 prints as 1.25 with two decimals.
    return QStringLiteral("%1 % within %2,%3 %4x%5")
        .arg(share * 100, 0, 'f', 2)
        .arg(bounds.x())
        .arg(bounds.y())
        .arg(bounds.width())
        .arg(bounds.height());
}

} // namespace tavix::test

int largestDifference(const QImage& a, const QImage& b, AlphaChannel alpha)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max(
                {largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            if (alpha == AlphaChannel::compared)
                largest = std::max(largest, std::abs(qAlpha(p) - qAlpha(q)));
        }
    }
    return largest;
}
