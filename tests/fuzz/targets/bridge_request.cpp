// The game bridge's request reader on arbitrary bytes, under small limits so that every limit
// is reached. The first byte picks where the bytes are cut into reads: the outcome must not
// depend on how the bytes arrive.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "services/bridge/BridgeHttp.h"

namespace {

BridgeLimits smallLimits()
{
    BridgeLimits limits;
    limits.headBytes = 160;
    limits.bodyBytes = 96;
    return limits;
}

BridgeRequestParser::State feedAll(BridgeRequestParser& parser, const QByteArray& bytes, int step)
{
    BridgeRequestParser::State state = parser.state();
    for (qsizetype at = 0; at < bytes.size() && state == BridgeRequestParser::State::NeedMore; at += step)
        state = parser.feed(bytes.mid(at, step));
    return state;
}

bool isLowerToken(const QByteArray& name)
{
    for (const char c : name) {
        if (c >= 'A' && c <= 'Z')
            return false;
    }
    return !name.isEmpty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int step = 1 + data[0] % 23;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));

    BridgeRequestParser whole(smallLimits());
    const BridgeRequestParser::State once = whole.feed(bytes);
    BridgeRequestParser pieces(smallLimits());
    const BridgeRequestParser::State split = feedAll(pieces, bytes, step);

    FUZZ_CHECK(once == split);
    FUZZ_CHECK(whole.failureStatus() == pieces.failureStatus());
    if (once == BridgeRequestParser::State::Failed) {
        const int status = whole.failureStatus();
        FUZZ_CHECK(status == 400 || status == 413 || status == 431);
        // A finished reader takes nothing more.
        FUZZ_CHECK(whole.feed(QByteArray("\r\n\r\n")) == BridgeRequestParser::State::Failed);
    }
    if (once != BridgeRequestParser::State::Complete)
        return 0;

    const BridgeRequest& a = whole.request();
    const BridgeRequest& b = pieces.request();
    FUZZ_CHECK(
        a.method == b.method && a.path == b.path && a.query == b.query && a.headers == b.headers && a.body == b.body);
    FUZZ_CHECK(a.path.startsWith(QLatin1Char('/')));
    FUZZ_CHECK(!a.method.isEmpty());
    FUZZ_CHECK(a.body.size() <= smallLimits().bodyBytes);
    for (const auto& [name, value] : a.headers) {
        FUZZ_CHECK(isLowerToken(name));
        FUZZ_CHECK(!value.startsWith(' ') && !value.endsWith(' '));
    }
    const std::optional<QByteArray> length = a.header("content-length");
    FUZZ_CHECK(a.body.size() == (length ? length->toLongLong() : 0));
    // The first of a repeated query name wins: each name once.
    for (qsizetype i = 0; i < a.query.size(); ++i) {
        for (qsizetype j = i + 1; j < a.query.size(); ++j)
            FUZZ_CHECK(a.query[i].first != a.query[j].first);
        FUZZ_CHECK(a.queryValue(a.query[i].first) == a.query[i].second);
    }
    FUZZ_CHECK(whole.feed(QByteArray("more")) == BridgeRequestParser::State::Complete);
    return 0;
}
