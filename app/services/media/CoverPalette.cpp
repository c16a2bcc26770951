/*
 * Derives up to three dominant colours from a song's cover and caches them by cover address, or by
 * stream address when there is none. of hands the shared cache to paletteOf, which returns a
 * cached palette or awaits compute. compute gets the bytes from CoverArt for local files or from
 * RemotePicture for web addresses, then decodes them on a worker at decodeWidth, racing the decode
 * against what remains of the time limit. fromPixels sorts opaque mid-lightness pixels into colour
 * cells, ranks the cells by saturation weight, and keeps colours far enough from those already
 * chosen.
 */
#include "services/media/CoverPalette.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "models/library/Song.h"
#include "services/common/Completion.h"
#include "services/common/FutureAwaiter.h"
#include "services/common/Guard.h"
#include "services/media/CoverArt.h"
#include "services/media/RemotePicture.h"

struct CoverPalette::Cache {
    QStringList order;
    QHash<QString, Palette> palettes;

    void store(const QString& key, const Palette& palette)
    {
        // Replacing an existing key keeps its place in order, so order records first insertion,
        // not last use.
        if (palettes.contains(key)) {
            palettes.insert(key, palette);
            return;
        }
        // The oldest first-inserted key is evicted. The check runs before the append, so order
        // settles at maxEntries + 1 keys.
        if (order.size() > maxEntries)
            palettes.remove(order.takeFirst());
        order.append(key);
        palettes.insert(key, palette);
    }
};

namespace {

// Holds the channel sums, pixel count and summed weight of one of the 512 colour cells.
struct Bucket {
    qint64 r = 0, g = 0, b = 0;
    int n = 0;
    double w = 0;
};

// Decodes on a worker and resolves `done` with the pixels, unless the limit resolved it first.
QCoro::Task<> decodeInto(QByteArray bytes, Completion done)
{
    // bytes is captured by value, so the worker keeps its own reference while the coroutine waits.
    QFuture<QByteArray> work = QtConcurrent::run(
        [bytes] { return CoverPalette::pixelsOf(RemotePicture::decodeAtWidth(bytes, CoverPalette::decodeWidth)); });
    FutureAwaiter<QByteArray> pending(work);
    const QByteArray pixels = co_await pending;
    done.resolve(pixels);
}

} // namespace

CoverPalette::CoverPalette(CoverArt& covers, std::shared_ptr<NetworkClient> web)
    : m_covers(covers), m_web(std::move(web)), m_cache(std::make_shared<Cache>())
{}

CoverPalette::~CoverPalette() = default;

QString CoverPalette::keyOf(const Song& song)
{
    // An empty cover address counts as none, so songs without a picture are keyed by their stream
    // address.
    return song.coverUrl && !song.coverUrl->isEmpty() ? *song.coverUrl : song.streamUrl;
}

CoverPalette::Palette CoverPalette::fromPixels(const QByteArray& rgba)
{
    std::array<Bucket, 512> buckets{};
    const auto* p = reinterpret_cast<const uchar*>(rgba.constData());
    const qsizetype groups = rgba.size() / 4;
    for (qsizetype i = 0; i < groups; ++i, p += 4) {
        const int r = p[0], g = p[1], b = p[2], a = p[3];
        // Pixels that are at least half transparent (alpha 127 or less) are ignored.
        if (a <= 127)
            continue;
        const double rf = r / 255.0, gf = g / 255.0, bf = b / 255.0;
        const double maxC = std::max({rf, gf, bf});
        const double minC = std::min({rf, gf, bf});
        const double lightness = (maxC + minC) / 2;
        // Near-black and near-white pixels, with lightness under 0.08 or over 0.92, are skipped.
        if (lightness < 0.08 || lightness > 0.92)
            continue;
        const double delta = maxC - minC;
        // This is HSL saturation. For (255,0,0), L is 0.5 and delta is 1, which gives 1; a grey
        // pixel has delta 0 and saturation 0.
        const double saturation = delta == 0 ? 0 : delta / (1 - std::abs(2 * lightness - 1));
        // The top three bits of each channel index an 8×8×8 grid. For example, (200,100,50) gives
        // r 6, g 3 and b 1, which is cell 6*64+3*8+1 = 409.
        Bucket& bucket = buckets[size_t((r >> 5) << 6 | (g >> 5) << 3 | (b >> 5))];
        bucket.r += r;
        bucket.g += g;
        bucket.b += b;
        bucket.n += 1;
        // Each pixel weighs its saturation plus 0.3, so grey pixels still count, while large vivid
        // areas rank first.
        bucket.w += saturation + 0.3;
    }
    std::vector<const Bucket*> order;
    for (const Bucket& bucket : buckets) {
        if (bucket.n > 0)
            order.push_back(&bucket);
    }
    // stable_sort keeps grid order among equal weights, so the same image always gives the same
    // palette.
    std::stable_sort(order.begin(), order.end(), [](const Bucket* x, const Bucket* y) { return x->w > y->w; });
    Palette palette;
    for (const Bucket* bucket : order) {
        // A cell's colour is the mean of its pixels, not the centre of the cell.
        const QColor colour(int(bucket->r / bucket->n), int(bucket->g / bucket->n), int(bucket->b / bucket->n));
        const bool near = std::any_of(palette.begin(), palette.end(), [&](const QColor& taken) {
            // Two colours count as near when their summed channel differences divided by 255 are
            // under 0.35, which is under 89.25 in total. For example, (200,100,50) and
            // (230,120,60) differ by 60, so the second is skipped.
            return (std::abs(taken.red() - colour.red()) + std::abs(taken.green() - colour.green())
                       + std::abs(taken.blue() - colour.blue()))
                / 255.0
                < 0.35;
        });
        if (near)
            continue;
        palette.append(colour);
        // Fewer than three colours result when there are too few distinct cells, and an empty or
        // fully filtered image gives an empty palette.
        if (palette.size() == 3)
            break;
    }
    return palette;
}

QByteArray CoverPalette::pixelsOf(const QImage& image)
{
    if (image.isNull())
        return {};
    // Converting fixes the byte order at R, G, B, A, which is the order fromPixels reads.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    QByteArray bytes;
    bytes.reserve(qsizetype(rgba.width()) * rgba.height() * 4);
    for (int y = 0; y < rgba.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), qsizetype(rgba.width()) * 4);
    return bytes;
}

QCoro::Task<CoverPalette::Palette> CoverPalette::of(Song song)
{
    return paletteOf(m_cache, m_covers, m_web, m_limitMs, std::move(song));
}

// `covers` is used only before the first wait, while its owner is sure to be there; the table
// the palette goes into is shared.
QCoro::Task<CoverPalette::Palette> CoverPalette::paletteOf(
    std::shared_ptr<Cache> cache, CoverArt& covers, std::shared_ptr<NetworkClient> web, int wholeMs, Song song)
{
    const QString key = keyOf(song);
    // An empty palette is cached too, so a failed or timed-out cover is not retried until clear.
    if (cache->palettes.contains(key))
        co_return cache->palettes.value(key);
    auto computing = compute(covers, std::move(web), wholeMs, song);
    const Palette palette = co_await std::move(computing);
    cache->store(key, palette);
    co_return palette;
}

QCoro::Task<CoverPalette::Palette> CoverPalette::compute(
    CoverArt& covers, std::shared_ptr<NetworkClient> web, int wholeMs, Song song)
{
    const std::optional<QUrl> address = RemotePicture::webAddress(song.coverUrl);
    QElapsedTimer clock;
    std::optional<QByteArray> bytes;
    if (!address) {
        auto loading = covers.load(song.streamUrl);
        bytes = co_await std::move(loading);
        // For local covers the clock starts only after loading, so the whole limit is left for
        // decoding; for web covers the fetch counts against it.
        clock.start();
    } else {
        clock.start();
        auto fetching = RemotePicture::fetch(std::move(web), *address, wholeMs);
        bytes = co_await std::move(fetching);
    }
    if (!bytes || bytes->isEmpty())
        co_return Palette();
    // For example, a limit of 1500 ms and a fetch that took 1200 ms leave 300 ms for decoding.
    const int left = wholeMs - int(clock.elapsed());
    if (left <= 0)
        co_return Palette();
    Completion decoded;
    Guard::start(decodeInto(*bytes, decoded));
    // If decoding already finished, no timer is needed; otherwise the timer resolves with an
    // invalid QVariant, which reads as a timeout.
    if (!decoded.isDone())
        QTimer::singleShot(left, QCoreApplication::instance(), [decoded] { decoded.resolve(QVariant()); });
    const QVariant pixels = co_await decoded;
    // An invalid value means the limit won the race, and the colours come out empty.
    if (!pixels.isValid())
        co_return Palette();
    co_return fromPixels(pixels.toByteArray());
}

QStringList CoverPalette::cachedKeys() const
{
    return m_cache->order;
}

void CoverPalette::store(const QString& key, const Palette& palette)
{
    m_cache->store(key, palette);
}

// The contents are replaced in place, so running computations that hold the shared cache store
// into the emptied one.
void CoverPalette::clear()
{
    *m_cache = Cache();
}

void CoverPalette::setLimitMs(int ms)
{
    // Zero or a negative value restores the default limitMs.
    m_limitMs = ms > 0 ? ms : limitMs;
}
