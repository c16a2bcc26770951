/*
 * Converts between UTF-8 and UTF-16. The decoder checks each sequence by its lead byte and the
 * allowed range of its second byte, and puts U+FFFD in place of each invalid sequence. The encoder
 * first cuts the input with cutUtf16, then turns the whole result into "" on any unpaired
 * surrogate.
 */
#include "host/core/TextConversion.h"

namespace tavix::host {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isHigh(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLow(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// U+1F600 gives 0xF600 after the subtraction, so the units are 0xD800+0x3D = 0xD83D and
// 0xDC00+0x200 = 0xDE00.
void appendCodePoint(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

} // namespace

std::u16string utf8ToWide(std::string_view text)
{
    std::u16string out;
    // Each input byte yields at most one unit (a four-byte sequence yields two), so the output
    // never needs more than this.
    out.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        int length = 0;
        char32_t cp = 0;
        // These bounds shut out overlong forms (E0, F0), surrogates (ED) and code points above
        // U+10FFFF (F4). Later bytes keep 80..BF.
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            cp = b0 & 0x0F;
            if (b0 == 0xE0)
                low = 0xA0; // no overlong forms
            if (b0 == 0xED)
                high = 0x9F; // no surrogates
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            cp = b0 & 0x07;
            if (b0 == 0xF0)
                low = 0x90;
            if (b0 == 0xF4)
                high = 0x8F; // nothing above U+10FFFF
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool valid = true;
        // `j` advances only after a byte is accepted, so on failure it points at the rejected
        // byte, or at `n`.
        for (int k = 1; k < length; ++k, ++j) {
            if (j >= n) {
                valid = false;
                break;
            }
            const auto b = static_cast<unsigned char>(text[j]);
            const unsigned char lo = k == 1 ? low : 0x80;
            const unsigned char hi = k == 1 ? high : 0xBF;
            if (b < lo || b > hi) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        if (!valid) {
            // The bytes read so far form one maximal invalid sequence.
            out.push_back(kReplacement);
            // The rejected byte is read again as a possible lead. For E2 82 41, E2 82 gives one
            // U+FFFD and 41 then decodes as 'A'.
            i = j;
            continue;
        }
        appendCodePoint(out, cp);
        i = j;
    }
    return out;
}

std::string wideToUtf8(std::u16string_view text)
{
    // Cutting first keeps the limit from splitting a pair. A longer text converts only its prefix.
    const std::u16string cut = cutUtf16(text, kWideToUtf8MaxUnits);
    std::string out;
    out.reserve(cut.size());
    for (size_t i = 0; i < cut.size(); ++i) {
        char32_t cp = cut[i];
        if (isHigh(cut[i])) {
            // cutUtf16 drops a trailing high surrogate only when a low one follows it. So a high
            // surrogate left at the end was unpaired in the input too.
            if (i + 1 >= cut.size() || !isLow(cut[i + 1]))
                return {};
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((static_cast<char32_t>(cut[i]) - 0xD800) << 10) + (cut[i + 1] - 0xDC00);
            ++i;
        } else if (isLow(cut[i])) {
            return {};
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u16string cutUtf16(std::u16string_view text, size_t maxUnits)
{
    if (text.size() <= maxUnits)
        return std::u16string(text);
    size_t n = maxUnits;
    // `n > 0` keeps text[n - 1] in range, and text[n] exists because the text is longer than
    // maxUnits. For maxUnits 3 on "ab" followed by D83D DE00, the result is "ab".
    if (n > 0 && isHigh(text[n - 1]) && isLow(text[n]))
        --n; // keep the pair whole by leaving it out
    return std::u16string(text.substr(0, n));
}

} // namespace tavix::host
