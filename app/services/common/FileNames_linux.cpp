/*
 * Linux side of FileNames. decode checks the bytes against strict UTF-8 and turns each byte that
 * does not start a well-formed sequence into one private-use character; encode turns those
 * characters back into their bytes. The file queries stat or unlink the encoded bytes, so a name
 * decoded this way still finds its file.
 */
#include "services/common/FileNames.h"

#include <QFile>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char16_t kFirstKept = 0xF780;
constexpr char16_t kLastKept = 0xF7FF;

// Length of the well-formed UTF-8 sequence at p (shortest form, no surrogates, at most
// U+10FFFF), or 0.
int sequenceLength(const unsigned char* p, qsizetype left)
{
    const unsigned char b = p[0];
    if (b < 0x80)
        return 1;
    int n = 0;
    // The range allowed for the second byte narrows for some lead bytes. E0 and F0 rule out
    // overlong forms, ED rules out surrogates, and F4 rules out anything above U+10FFFF. For
    // example, E0 80 80 gives 0 because 0x80 is below 0xA0.
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF)
        n = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0)
            low = 0xA0;
        if (b == 0xED)
            high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0)
            low = 0x90;
        if (b == 0xF4)
            high = 0x8F;
    } else
        return 0;
    // The length is checked before p[1] is read, so a sequence cut off at the end of the bytes
    // gives 0 and reads nothing past them.
    if (left < n || p[1] < low || p[1] > high)
        return 0;
    for (int k = 2; k < n; ++k) {
        if (p[k] < 0x80 || p[k] > 0xBF)
            return 0;
    }
    return n;
}

bool isKept(char16_t c)
{
    return c >= kFirstKept && c <= kLastKept;
}

struct stat* statOf(const QString& path, struct stat& st)
{
    return ::stat(FileNames::encode(path).constData(), &st) == 0 ? &st : nullptr;
}

} // namespace

QString FileNames::decode(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    // The first pass finds the longest well-formed prefix. When that prefix is the whole input,
    // the plain fromUtf8 result is returned and nothing is kept.
    qsizetype at = 0;
    while (at < size) {
        const int n = sequenceLength(p + at, size - at);
        if (n == 0)
            break;
        at += n;
    }
    if (at == size)
        return QString::fromUtf8(bytes);
    QString out = QString::fromUtf8(bytes.constData(), at);
    while (at < size) {
        const int n = sequenceLength(p + at, size - at);
        if (n == 0) {
            // Only bytes 0x80 to 0xFF can get here, because a byte below 0x80 is always a sequence
            // of length 1. For example, 0xFF becomes U+F780 + 0x7F = U+F7FF, and 0x80 becomes
            // U+F780.
            out.append(QChar(char16_t(kFirstKept + (p[at] - 0x80))));
            ++at;
        } else {
            out.append(QString::fromUtf8(bytes.constData() + at, n));
            at += n;
        }
    }
    return out;
}

QByteArray FileNames::encode(const QString& path)
{
    if (std::none_of(path.cbegin(), path.cend(), [](QChar c) { return isKept(c.unicode()); }))
        return QFile::encodeName(path);
    QByteArray out;
    out.reserve(path.size() * 3);
    qsizetype from = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!isKept(path[i].unicode()))
            continue;
        out += QStringView(path).mid(from, i - from).toUtf8();
        // This reverses decode: U+F7A5 gives byte 0x80 + 0x25 = 0xA5. The text between kept
        // characters is written as UTF-8.
        out += char(0x80 + (path[i].unicode() - kFirstKept));
        from = i + 1;
    }
    out += QStringView(path).mid(from).toUtf8();
    return out;
}

qint64 FileNames::fileSize(const QString& path)
{
    struct stat st;
    // stat follows a symbolic link, so a link to a regular file reports the size of that file; a
    // folder or a missing path gives -1.
    return statOf(path, st) && S_ISREG(st.st_mode) ? qint64(st.st_size) : -1;
}

bool FileNames::exists(const QString& path)
{
    struct stat st;
    return statOf(path, st) != nullptr;
}

bool FileNames::remove(const QString& path)
{
    return ::unlink(encode(path).constData()) == 0;
}
