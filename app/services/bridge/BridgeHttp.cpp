/*
 * Reads and writes the plain HTTP/1.x exchanges of the bridge server. BridgeRequestParser::feed
 * collects bytes in a buffer until the head ends and hands it to parseHead. parseHead fills the
 * request and the expected body length, or calls fail with a status. feed then waits until the
 * whole body has arrived, and once the parser leaves NeedMore, further feeds return that state
 * without reading. BridgeRequest offers lookups over the parsed query and headers, and
 * BridgeResponse turns a status, headers and body into the bytes of one closing answer.
 */
#include "services/bridge/BridgeHttp.h"

#include <QUrl>

namespace {

// ASCII letters, digits and the listed punctuation make up the characters allowed in methods and
// header names.
bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArray("!#$%&'*+-.^_`|~").contains(c);
}

// An empty text is no token, so "GET" passes while "" or "GE T" fails.
bool isToken(const QByteArray& text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text)
        if (!isTokenChar(c))
            return false;
    return true;
}

// allowTab lets header lines hold tabs while the request target may not; DEL (0x7F) also counts as
// a control byte.
bool hasControl(const QByteArray& text, bool allowTab)
{
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && !(allowTab && c == '\t')) || u == 0x7F)
            return true;
    }
    return false;
}

// Strips only spaces and tabs from both ends, the blanks that may surround a header value.
QByteArray trimBlanks(const QByteArray& text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && (text[from] == ' ' || text[from] == '\t'))
        ++from;
    while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t'))
        --to;
    return text.mid(from, to - from);
}

} // namespace

// Returns the value of the first pair with that name; parseQuery already keeps one pair per name.
std::optional<QString> BridgeRequest::queryValue(const QString& name) const
{
    for (const auto& [key, value] : query)
        if (key == name)
            return value;
    return std::nullopt;
}

// Compares exactly, so callers must pass the name lower-cased, as parseHead stores it.
int BridgeRequest::headerCount(const QByteArray& lowerName) const
{
    int n = 0;
    for (const auto& h : headers)
        n += h.first == lowerName ? 1 : 0;
    return n;
}

std::optional<QByteArray> BridgeRequest::header(const QByteArray& lowerName) const
{
    for (const auto& h : headers)
        if (h.first == lowerName)
            return h.second;
    return std::nullopt;
}

QByteArray BridgeResponse::reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Unknown";
    }
}

QByteArray BridgeResponse::serialize() const
{
    // For example, status 404 with no body and no headers gives "HTTP/1.1 404 Not
    // Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n".
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    if (!contentType.isEmpty())
        out += "Content-Type: " + contentType + "\r\n";
    for (const auto& [name, value] : headers)
        out += name + ": " + value + "\r\n";
    // The length is taken from the body itself, and every answer asks the client to close.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    out += body;
    return out;
}

QList<std::pair<QString, QString>> BridgeRequestParser::parseQuery(const QByteArray& query)
{
    QList<std::pair<QString, QString>> out;
    // '+' becomes a space before percent-decoding, so "b=%20x+y" gives " x y"; a literal plus must
    // arrive as %2B.
    const auto decode = [](QByteArray part) {
        part.replace('+', ' ');
        return QUrl::fromPercentEncoding(part);
    };
    for (const QByteArray& piece : query.split('&')) {
        if (piece.isEmpty())
            continue;
        const qsizetype eq = piece.indexOf('=');
        // A piece without '=' becomes a key with an empty value, e.g. "flag" gives ("flag", "").
        const QString key = decode(eq < 0 ? piece : piece.left(eq));
        const QString value = eq < 0 ? QString() : decode(piece.mid(eq + 1));
        // Only the first occurrence of a key is kept: "a=1&a=2" yields just ("a", "1").
        bool seen = false;
        for (const auto& item : out)
            seen = seen || item.first == key;
        if (!seen)
            out.append({key, value});
    }
    return out;
}

// Drops the buffered bytes so a failed parser holds nothing; the status is read later through
// failureStatus.
BridgeRequestParser::State BridgeRequestParser::fail(int status)
{
    m_state = State::Failed;
    m_failure = status;
    m_buffer.clear();
    return m_state;
}

BridgeRequestParser::State BridgeRequestParser::feed(const QByteArray& bytes)
{
    // After Complete or Failed, more bytes are neither stored nor parsed.
    if (m_state != State::NeedMore)
        return m_state;
    m_buffer += bytes;
    if (!m_headDone) {
        // Both CRLF CRLF and bare LF LF end a head, whichever comes first; skip is that
        // separator's length. For example, "GET / HTTP/1.1\n\nabc" gives end 14, skip 2.
        const qsizetype crlf = m_buffer.indexOf("\r\n\r\n");
        const qsizetype lf = m_buffer.indexOf("\n\n");
        qsizetype end = -1, skip = 0;
        if (crlf >= 0 && (lf < 0 || crlf <= lf)) {
            end = crlf;
            skip = 4;
        } else if (lf >= 0) {
            end = lf;
            skip = 2;
        }
        // Too large only once no end can start within the limit: the end of a head that fits may
        // still be on its way (up to three of its four bytes already here).
        if (end < 0)
            return m_buffer.size() > m_limits.headBytes + 3 ? fail(431) : m_state;
        // end is the head's length, so a separator found beyond headBytes still fails with 431.
        if (end > m_limits.headBytes)
            return fail(431);
        // parseHead has already called fail when it returns false, so m_state is Failed here.
        if (!parseHead(m_buffer.left(end)))
            return m_state;
        // Removes the head and its separator; what remains is the start of the body.
        m_buffer.remove(0, end + skip);
        m_headDone = true;
    }
    // m_bodyLength is 0 without Content-Length, so such a request completes as soon as its head is
    // in; with Content-Length 5 and 3 bytes buffered it keeps waiting.
    if (m_buffer.size() < m_bodyLength)
        return m_state;
    // One request per connection: anything after the body is ignored.
    m_request.body = m_buffer.left(m_bodyLength);
    m_buffer.clear();
    m_state = State::Complete;
    return m_state;
}

bool BridgeRequestParser::parseHead(const QByteArray& head)
{
    // Splitting on '\n' and then chopping a trailing '\r' accepts both CRLF and bare LF line ends.
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    // The request line must be exactly method, target and version; a doubled space gives an empty
    // fourth part and is refused.
    const QList<QByteArray> parts = lines.first().split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || !parts[1].startsWith('/') || hasControl(parts[1], false)
        || (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0")) {
        fail(400);
        return false;
    }
    m_request.method = parts[0];
    // The path keeps any percent escapes as sent; only the query after the first '?' is decoded.
    const qsizetype mark = parts[1].indexOf('?');
    m_request.path = QString::fromLatin1(mark < 0 ? parts[1] : parts[1].left(mark));
    if (mark >= 0)
        m_request.query = parseQuery(parts[1].mid(mark + 1));

    std::optional<qint64> length;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        // colon <= 0 rejects lines with no colon or an empty name; a folded line starting with a
        // blank fails the token check.
        const qsizetype colon = line.indexOf(':');
        // Folded continuation lines and names with blanks are refused.
        if (colon <= 0 || !isToken(line.left(colon)) || hasControl(line, true)) {
            fail(400);
            return false;
        }
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = trimBlanks(line.mid(colon + 1));
        // Any Transfer-Encoding is refused, so the body length can come only from Content-Length.
        if (name == "transfer-encoding") {
            fail(400);
            return false;
        }
        if (name == "content-length") {
            // At most 12 digits keeps toLongLong in range. A repeated Content-Length passes only
            // with the same value: "5" then "5" passes, "5" then "6" gives 400.
            bool digits = !value.isEmpty() && value.size() <= 12;
            for (const char c : value)
                digits = digits && c >= '0' && c <= '9';
            if (!digits || (length && *length != value.toLongLong())) {
                fail(400);
                return false;
            }
            length = value.toLongLong();
        }
        m_request.headers.append({name, value});
    }
    // Checked after all headers, so an oversized declared body is refused with 413 before any of
    // it is read.
    if (length && *length > m_limits.bodyBytes) {
        fail(413);
        return false;
    }
    m_bodyLength = length.value_or(0);
    return true;
}
