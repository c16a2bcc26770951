// The keyless web search's page reader on hostile and ordinary pages of 2 MiB, against decoding
// the same bytes from UTF-8 (the step before it), in the same run: the reader must stay a small
// multiple of the decoding on every shape. The result-anchor pattern applied by a backtracking
// engine is timed on the unclosed-anchors page at 64 KiB for contrast (it grows with the square).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <benchmark/benchmark.h>

#include "services/search/WebSearchPage.h"

namespace {

constexpr qsizetype pageBytes = 2 * 1024 * 1024;

QByteArray filled(const QByteArray& unit, qsizetype size)
{
    QByteArray page;
    while (page.size() < size)
        page += unit;
    return page;
}

QByteArray pageOf(int shape, qsizetype size)
{
    switch (shape) {
    case 0: return filled("<a class=\"result__a\" href=\"https://open.spotify.com/\">x ", size);
    case 1: return filled("class=\"result__a\" href=\"a\" ", size);
    case 2: return "class=\"result__a\"" + filled(" href=\"a\"", size);
    default: {
        // An ordinary page: result blocks, a few of them Spotify tracks.
        QByteArray page;
        for (int i = 0; page.size() < size; ++i) {
            page += "<div class=\"result results_links\"><h2 class=\"result__title\"><a rel=\"nofollow\" "
                    "class=\"result__a\" href=\"//duckduckgo.com/l/?uddg=https%3A%2F%2Fopen.spotify.com%2Ftrack%2F"
                + QByteArray::number(1000000000000000000LL + i).leftJustified(22, 'A') + "&amp;rut=0a\">Song "
                + QByteArray::number(i)
                + " - song and lyrics by Artist | Spotify</a></h2><a class=\"result__snippet\">snippet</a></div>\n";
        }
        return page;
    }
    }
}

void readPage(benchmark::State& state)
{
    const QByteArray bytes = pageOf(int(state.range(0)), pageBytes);
    double readMs = 0;
    double decodeMs = 0;
    qint64 n = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QString html = QString::fromUtf8(bytes);
        decodeMs += double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        benchmark::DoNotOptimize(WebSearchPage::results(html, 15));
        readMs += double(timer.nsecsElapsed()) / 1e6;
        ++n;
    }
    state.counters["read_ms"] = readMs / double(n);
    state.counters["decode_ms"] = decodeMs / double(n);
    state.counters["ratio"] = readMs / std::max(1e-9, decodeMs);
}
BENCHMARK(readPage)->DenseRange(0, 3)->ArgName("shape")->Unit(benchmark::kMillisecond)->UseRealTime();

void backtrackingPattern(benchmark::State& state)
{
    static const QRegularExpression anchor(QStringLiteral("class=\"result__a\"[^>]*href=\"([^\"]+)\"[^>]*>(.*?)</a>"),
        QRegularExpression::DotMatchesEverythingOption);
    const QString html = QString::fromUtf8(pageOf(0, 64 * 1024));
    for (auto _ : state) {
        int count = 0;
        for (auto matches = anchor.globalMatch(html); matches.hasNext(); matches.next())
            ++count;
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(backtrackingPattern)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
