/*
 * Any character in the kept range U+F780 to U+F7FF, which stands for one raw byte of a path, is
 * turned into U+FFFD for showing; every other character stays as it is.
 */
#include "services/common/FileNames.h"

namespace {

constexpr char16_t kFirstKept = 0xF780;
constexpr char16_t kLastKept = 0xF7FF;

} // namespace

QString FileNames::readable(const QString& path)
{
    QString out = path;
    for (QChar& c : out) {
        if (c.unicode() >= kFirstKept && c.unicode() <= kLastKept)
            c = QChar::ReplacementCharacter;
    }
    return out;
}
