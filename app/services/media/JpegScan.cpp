/*
 * Walks a JPEG from its start-of-image marker through each length-prefixed segment and each scan's
 * coded data. It calls the bytes complete only when the end-of-image marker turns up inside them.
 */
#include "services/media/JpegScan.h"

namespace {

bool isRestart(unsigned char marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

} // namespace

bool JpegScan::isJpeg(const QByteArray& bytes)
{
    // The start-of-image marker FF D8, then the 0xFF of the next marker, which the walk reads from
    // offset 2.
    return bytes.size() >= 3 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xD8 && uchar(bytes[2]) == 0xFF;
}

bool JpegScan::isComplete(const QByteArray& bytes)
{
    if (!isJpeg(bytes))
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype at = 2;
    while (at + 1 < n) {
        // A byte other than 0xFF where a marker belongs means the data is damaged or cut.
        if (p[at] != 0xFF)
            return false;
        const unsigned char marker = p[at + 1];
        if (marker == 0xFF) { // fill byte before a marker
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0xD9)
            return true;
        // These markers stand alone, with no length field after them.
        if (marker == 0x01 || isRestart(marker))
            continue;
        if (at + 1 >= n)
            return false;
        // The big-endian length counts its own two bytes, so 2 is the least. A segment reaching
        // past the end means a cut file.
        const qsizetype length = (qsizetype(p[at]) << 8) | p[at + 1];
        if (length < 2 || at + length > n)
            return false;
        at += length;
        if (marker != 0xDA)
            continue;
        // The coded data of a scan runs to the next marker other than a stuffed zero or a restart.
        while (at + 1 < n && !(p[at] == 0xFF && p[at + 1] != 0x00 && p[at + 1] != 0xFF && !isRestart(p[at + 1])))
            ++at;
    }
    return false;
}
