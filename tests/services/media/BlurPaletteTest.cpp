/*
 * Tests the Gaussian blur helper, the cover palette extraction and its cache, and the lightness
 * clamp used when drawing the animated cover gradient. The blur tests check size, edge handling,
 * symmetry and kept energy. The palette tests feed flat RGBA byte strings built by the local
 * helper into fromPixels and compare the colours as ARGB values. The cache tests run in a
 * temporary home: they check eviction once a 102nd key arrives, a cover loaded over a fake HTTP
 * peer, and the time limit that turns a stalled download into an empty palette that is still
 * cached.
 */
#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include "fakes/FakeHttpPeer.h"
#include "models/library/Song.h"
#include "services/media/CoverPalette.h"
#include "services/media/PictureCaches.h"
#include "services/media/ImageBlur.h"
#include "support/Await.h"
#include "support/TempHome.h"
#include "widgets/backdrop/AnimatedCoverGradient.h"

namespace {

// Builds a flat byte string with four bytes per pixel in the given order and repeats the whole
// pixel list repeat times; for example one pixel with repeat 50 gives 200 bytes.
QByteArray rgba(std::initializer_list<std::array<int, 4>> pixels, int repeat = 1)
{
    QByteArray bytes;
    for (int i = 0; i < repeat; ++i) {
        for (const auto& p : pixels) {
            for (int c : p)
                bytes.append(char(c));
        }
    }
    return bytes;
}

} // namespace

// A uniform image must come back unchanged for every sigma, zero included. The sampled points
// cover corners, edge midpoints and the centre, so edge handling that pulled in black would show
// at once.
TEST(ImageBlur, UniformPictureBlursToItselfAndSigmaZeroCopies)
{
    QImage uniform(64, 40, QImage::Format_ARGB32);
    uniform.fill(QColor(200, 80, 30));
    for (double sigma : {0.0, 1.5, 8.0, 60.0}) {
        const QImage out = ImageBlur::gaussian(uniform, sigma);
        ASSERT_EQ(out.size(), uniform.size());
        // Mirrored edges: no dark rim, not even in the corners.
        for (const QPoint p : {QPoint(0, 0), QPoint(63, 39), QPoint(32, 0), QPoint(0, 20), QPoint(32, 20)})
            EXPECT_EQ(out.pixel(p), uniform.pixel(p)) << sigma << " at " << p.x() << "," << p.y();
    }
}

// A single white pixel on black, blurred with sigma 3, must spread the same way left and right and
// up and down, peak where it started, and keep a total red of about 255.
TEST(ImageBlur, SpreadsAPointEvenlyAndKeepsItsEnergy)
{
    QImage dot(41, 41, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::black);
    dot.setPixel(20, 20, qRgb(255, 255, 255));
    const QImage out = ImageBlur::gaussian(dot, 3);
    EXPECT_EQ(qRed(out.pixel(17, 20)), qRed(out.pixel(23, 20)));
    EXPECT_EQ(qRed(out.pixel(20, 17)), qRed(out.pixel(20, 23)));
    EXPECT_GT(qRed(out.pixel(20, 20)), qRed(out.pixel(23, 20)));
    int total = 0;
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x)
            total += qRed(out.pixel(x, y));
    EXPECT_NEAR(total, 255, 40); // rounding per pass only
    // A box of width s has variance (s*s - 1)/12, and three passes add their variances. So the
    // square root of the sum for the chosen widths must land near the requested sigma of 3.
    int sizes[3];
    ImageBlur::boxSizes(3, sizes);
    double variance = 0;
    for (int s : sizes)
        variance += (s * s - 1) / 12.0;
    EXPECT_NEAR(std::sqrt(variance), 3, 0.35);
}

TEST(CoverPalette, FromPixels)
{
    // Each case pairs a byte string with the expected palette in ARGB order. The last case's
    // palette is left empty because only its size is checked below.
    const struct {
        const char* what;
        QByteArray pixels;
        QList<QRgb> palette;
    } cases[] = {
        {"one pure colour", rgba({{200, 40, 40, 255}}, 50), {0xFFC82828}},
        {"black", rgba({{0, 0, 0, 255}}, 50), {}},
        {"white", rgba({{255, 255, 255, 255}}, 50), {}},
        {"translucent pixels are skipped", rgba({{200, 40, 40, 127}}, 50), {}},
        {"an incomplete last group is ignored", rgba({{200, 40, 40, 255}}) + QByteArray(3, char(90)), {0xFFC82828}},
        {"empty", QByteArray(), {}},
        // Averages 0.3 apart in total: only the heavier (more pixels) is kept.
        {"near colours merge", rgba({{100, 100, 100, 255}}, 30) + rgba({{100, 100, 176, 255}}, 10), {0xFF646464}},
        {"far colours both stay, heavier first", rgba({{40, 200, 40, 255}}, 10) + rgba({{200, 40, 40, 255}}, 30),
            {0xFFC82828, 0xFF28C828}},
        {"at most three", rgba({{200, 40, 40, 255}, {40, 200, 40, 255}, {40, 40, 200, 255}, {200, 200, 40, 255}}, 5),
            {}},
    };
    for (const auto& c : cases) {
        const QList<QColor> palette = CoverPalette::fromPixels(c.pixels);
        // Four distinct colours in equal amounts: which three survive is not fixed here, only that
        // the list stops at three.
        if (QByteArray(c.what) == "at most three") {
            EXPECT_EQ(palette.size(), 3) << c.what;
            continue;
        }
        QList<QRgb> got;
        for (const QColor& colour : palette)
            got.append(colour.rgba());
        EXPECT_EQ(got, c.palette) << c.what;
    }
}

TEST(CoverPalette, PixelsAreStraightRgbaBytes)
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(200, 100, 50, 128));
    // pixelsOf must give non-premultiplied bytes in R, G, B, A order, even for a half-transparent
    // pixel, which is the layout fromPixels reads.
    const QByteArray bytes = CoverPalette::pixelsOf(image);
    ASSERT_EQ(bytes.size(), 4);
    EXPECT_EQ(uchar(bytes[0]), 200);
    EXPECT_EQ(uchar(bytes[1]), 100);
    EXPECT_EQ(uchar(bytes[2]), 50);
    EXPECT_EQ(uchar(bytes[3]), 128);
}

TEST(CoverPalette, LightnessClamp)
{
    const struct {
        double lightness;
        double drawn;
    } cases[] = {{0.9, 0.55}, {0.1, 0.3}, {0.4, 0.4}, {0.3, 0.3}, {0.55, 0.55}, {0.0, 0.3}, {1.0, 0.55}};
    for (const auto& c : cases) {
        const QColor colour = QColor::fromHslF(0.6, 0.7, c.lightness, 0.8);
        const QColor drawn = AnimatedCoverGradient::clampLightness(colour).toHsl();
        EXPECT_NEAR(drawn.lightnessF(), c.drawn, 0.01) << c.lightness;
        EXPECT_NEAR(drawn.alphaF(), 0.8, 0.01);
        // Hue and saturation are checked only for lightness strictly between 0 and 1, because pure
        // black and pure white carry no hue after conversion.
        if (c.lightness > 0 && c.lightness < 1) {
            EXPECT_NEAR(drawn.hslHueF(), 0.6, 0.01);
            EXPECT_NEAR(drawn.hslSaturationF(), 0.7, 0.02);
        }
    }
}

class CoverPaletteCache : public tavix::test::TempHomeTest {
protected:
    // The cache belongs to the pictures service of the fixture's temporary home, and the test
    // fills it by storing keys directly.
    CoverPalette& palettes = homePictures().palettes();
};

TEST_F(CoverPaletteCache, HoldsAHundredAndOneThenDropsTheOldest)
{
    for (int i = 1; i <= 101; ++i)
        palettes.store(QStringLiteral("key%1").arg(i), {});
    EXPECT_EQ(palettes.cachedKeys().size(), 101);
    // A hit neither refetches nor protects the key.
    Song first{.id = QStringLiteral("s"), .coverUrl = QStringLiteral("key1")};
    // key1 is already cached, so of() answers from the cache. The next store then evicts key1,
    // which shows the hit did not move it to the newest end.
    tavix::test::await(palettes.of(first));
    palettes.store(QStringLiteral("key102"), {});
    EXPECT_EQ(palettes.cachedKeys().size(), 101);
    EXPECT_FALSE(palettes.cachedKeys().contains(QStringLiteral("key1")));
    EXPECT_EQ(palettes.cachedKeys().first(), QStringLiteral("key2"));
    EXPECT_EQ(palettes.cachedKeys().last(), QStringLiteral("key102"));
}

TEST_F(CoverPaletteCache, NetworkCoverReadAndTimeOut)
{
    tavix::test::FakeHttpPeer peer;
    QImage red(80, 40, QImage::Format_RGB32);
    red.fill(QColor(200, 40, 40));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    peer.on("GET", QStringLiteral("/red.png")).serveBytes(png, "image/png");
    peer.on("GET", QStringLiteral("/slow.png")).serveBytes(png, "image/png").stallAfter(10);

    Song song{.id = QStringLiteral("a"), .coverUrl = peer.url(QStringLiteral("/red.png")).toString()};
    const QList<QColor> palette = tavix::test::await(palettes.of(song));
    ASSERT_EQ(palette.size(), 1);
    EXPECT_EQ(palette.first().rgba(), 0xFFC82828);

    // With a 300 ms limit the stalled route cannot finish, so of() gives an empty palette instead
    // of waiting.
    palettes.setLimitMs(300);
    Song slow{.id = QStringLiteral("b"), .coverUrl = peer.url(QStringLiteral("/slow.png")).toString()};
    EXPECT_TRUE(tavix::test::await(palettes.of(slow)).isEmpty());
    EXPECT_TRUE(palettes.cachedKeys().contains(*slow.coverUrl)); // the empty palette is kept
    // Closes the stalled connection so it does not outlive the test.
    peer.closeConnections();

    // A local song without a picture.
    Song local{.id = QStringLiteral("c"), .streamUrl = homeFile(QStringLiteral("none.mp3"))};
    // of() must complete with an empty list here, not throw and not hang.
    EXPECT_TRUE(tavix::test::await(palettes.of(local)).isEmpty());
}
