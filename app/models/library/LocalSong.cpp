/*
 * Converts a library record to and from JSON, with a fast path for the stored list. writeJson
 * prints a record's members in a fixed order with no spaces, and WrittenListReader matches exactly
 * that byte sequence literally, so the two must change together. Any reordering, added member or
 * whitespace makes readWrittenList return none, and the caller then falls back to a full JSON
 * parse.
 */
#include "models/library/LocalSong.h"

#include <QStringDecoder>
#include <cstring>

#include "models/json/JsonRead.h"
#include "models/library/Song.h"

nlohmann::ordered_json LocalSong::toJson() const
{
    return nlohmann::ordered_json::object({
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("artist"), artist},
        {QStringLiteral("album"), album},
        {QStringLiteral("path"), path},
    });
}

bool LocalSong::writeJson(QByteArray& out) const
{
    out.append(R"({"id":)");
    // ascii stays true only if every appendString call reports its member as written unchanged.
    bool ascii = JsonText::appendString(out, id);
    out.append(R"(,"title":)");
    ascii &= JsonText::appendString(out, title);
    out.append(R"(,"artist":)");
    ascii &= JsonText::appendString(out, artist);
    out.append(R"(,"album":)");
    ascii &= JsonText::appendString(out, album);
    out.append(R"(,"path":)");
    ascii &= JsonText::appendString(out, path);
    out.append('}');
    return ascii;
}

LocalSong LocalSong::fromJson(const QJsonObject& json)
{
    using namespace JsonRead;
    LocalSong s;
    s.id = anyAsText(json.value(QStringLiteral("id")));
    s.title = text(json, QStringLiteral("title"), kUnknownTitle);
    s.artist = text(json, QStringLiteral("artist"), kUnknownArtist);
    s.album = text(json, QStringLiteral("album"));
    s.path = text(json, QStringLiteral("path"));
    return s;
}

namespace {

// Reads the written form of one record after another; any other text stops it.
class WrittenListReader {
public:
    explicit WrittenListReader(const QByteArray& utf8) : m_at(utf8.constData()), m_end(m_at + utf8.size()) {}

    std::optional<QList<LocalSong>> read()
    {
        QList<LocalSong> songs;
        // A record takes more than 100 bytes of text: no regrowth on the way for most lists.
        songs.reserve(qsizetype(m_end - m_at) / 100);
        if (!take("["))
            return std::nullopt;
        if (take("]"))
            return m_at == m_end ? std::optional(songs) : std::nullopt;
        do {
            LocalSong s;
            if (!(take(R"({"id":)") && string(s.id) && take(R"(,"title":)") && string(s.title) && take(R"(,"artist":)")
                    && string(s.artist) && take(R"(,"album":)") && string(s.album) && take(R"(,"path":)")
                    && string(s.path) && take("}")))
                return std::nullopt;
            songs.append(std::move(s));
        } while (take(","));
        // Trailing bytes after the closing bracket, even a newline, make the whole read fail.
        if (!take("]") || m_at != m_end)
            return std::nullopt;
        return songs;
    }

private:
    bool take(const char* literal)
    {
        const size_t n = std::strlen(literal);
        // The length check comes first, so memcmp never reads past the end.
        if (size_t(m_end - m_at) < n || std::memcmp(m_at, literal, n) != 0)
            return false;
        m_at += n;
        return true;
    }

    // A string without escapes or control characters; UTF-8 that does not decode stops the read.
    bool string(QString& out)
    {
        if (!take("\""))
            return false;
        const char* from = m_at;
        bool ascii = true;
        while (m_at < m_end && *m_at != '"') {
            const auto c = static_cast<unsigned char>(*m_at);
            // Any escape or control byte means the text was not written in this form, so the read
            // gives up instead of decoding escapes.
            if (c < 0x20 || c == '\\')
                return false;
            ascii = ascii && c < 0x80;
            ++m_at;
        }
        if (m_at == m_end)
            return false;
        const QByteArrayView bytes(from, m_at - from);
        ++m_at;
        // Bytes that are all below 0x80 are the same in Latin-1 and UTF-8, so fromLatin1 is exact
        // and quicker.
        if (ascii) {
            out = QString::fromLatin1(bytes);
            return true;
        }
        // A stateless decoder reports invalid sequences through hasError, which turns them into a
        // failed read.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        out = decoder(bytes);
        return !decoder.hasError();
    }

    const char* m_at;
    const char* m_end;
};

} // namespace

std::optional<QList<LocalSong>> LocalSong::readWrittenList(const QByteArray& utf8)
{
    return WrittenListReader(utf8).read();
}
