/*
 * Exercises Artwork, the square cover view: decoding a song's embedded picture at its drawn pixel
 * width, the placeholder gradient derived from the accent colour, the artwork switch in the theme,
 * and a web address taking priority over the file path. The fixture gives each test a temporary
 * home with a ThemeController and an AppThemeScope over it. It also counts every read of the
 * home's cover cache through a read observer, so tests can prove whether the file was touched.
 * Most tests build an Artwork and spin the event loop until shown() reaches the expected state.
 */
#include <QDir>
#include <QFile>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "fakes/FakeHttpPeer.h"
#include "services/theme/AppThemeScope.h"
#include "services/media/PictureCaches.h"
#include "services/theme/ThemeController.h"
#include "support/Await.h"
#include "support/AudioFiles.h"
#include "support/TempHome.h"
#include "widgets/common/Artwork.h"

using tavix::test::AudioFiles;
using tavix::test::await;
using tavix::test::FakeHttpPeer;
using tavix::test::spinUntil;

namespace {

class ArtworkTest : public tavix::test::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        theme = std::make_unique<ThemeController>(homeStore());
        scope = std::make_unique<AppThemeScope>(theme.get(), nullptr);
        // Each cover read bumps reads; tests compare it to show whether the embedded picture was
        // read.
        homePictures().covers().setReadObserver([this](const QString&) { ++reads; });
    }
    void TearDown() override
    {
        // The scope is built on the theme, so it is dropped first.
        scope.reset();
        theme.reset();
        TempHomeTest::TearDown();
    }

    QString coveredSong(const QByteArray& picture)
    {
        const QString path = homeFile(QStringLiteral("song.mp3"));
        EXPECT_TRUE(AudioFiles::writeTone(path, 0.3));
        EXPECT_TRUE(AudioFiles::embedPicture(path, picture));
        return path;
    }

    static bool settles(Artwork& art, Artwork::Shown wanted)
    {
        return spinUntil([&] { return art.shown() == wanted; });
    }

    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<AppThemeScope> scope;
    int reads = 0;
};

TEST_F(ArtworkTest, LocalFileCoverDecodedAtTheDrawnWidth)
{
    const QString path = coveredSong(AudioFiles::png(200, 0x3366cc));
    Artwork art(path, std::nullopt, 40, 6);
    EXPECT_EQ(art.shown(), Artwork::Shown::placeholder); // until the read ends
    ASSERT_TRUE(settles(art, Artwork::Shown::picture));
    // The picture is decoded for device pixels: at a ratio of 2, a side of 40 becomes 80.
    EXPECT_EQ(art.picture().width(), int(std::lround(art.devicePixelRatioF() * 40)));
    EXPECT_EQ(art.size(), QSize(40, 40));
    // Masking off the alpha byte compares only the colour at the centre.
    EXPECT_EQ(QColor(art.grab().toImage().pixel(20, 20)).rgb() & 0xffffff, 0x3366ccu);
}

TEST_F(ArtworkTest, ArtworkSwitchOffShowsThePlaceholderWithoutReading)
{
    theme->setShowArtwork(false);
    Artwork art(coveredSong(AudioFiles::png(8)), QStringLiteral("http://127.0.0.1:9/x.png"), 48);
    QCoreApplication::processEvents();
    EXPECT_EQ(art.shown(), Artwork::Shown::placeholder);
    EXPECT_EQ(reads, 0);

    // Turning it on again reloads: the web address (unreachable here) wins, so the placeholder
    // follows a moment with nothing drawn.
    theme->setShowArtwork(true);
    // Re-enabling reloads at once: with a web address set, nothing is drawn until it fails.
    EXPECT_EQ(art.shown(), Artwork::Shown::nothing);
    art.setSource(homeFile(QStringLiteral("song.mp3")), std::nullopt);
    ASSERT_TRUE(settles(art, Artwork::Shown::picture));
    EXPECT_EQ(reads, 1);
}

TEST_F(ArtworkTest, PlaceholderGradientFromTheAccent)
{
    theme->setAccentColor(QColor(0xFF, 0x00, 0x00));
    EXPECT_EQ(Artwork::placeholderTop(QColor(0xFF, 0, 0)), QColor(0x89, 0x16, 0x16));
    Artwork art(std::nullopt, std::nullopt, 100, 0);
    const QImage image = art.grab().toImage();
    const QColor topLeft = image.pixelColor(1, 1);
    const QColor bottomRight = image.pixelColor(98, 98);
    EXPECT_NEAR(topLeft.red(), 0x89, 4);
    EXPECT_NEAR(bottomRight.red(), 0x28, 4);
    EXPECT_NEAR(bottomRight.green(), 0x28, 4);
    // The note in the middle is a light mark over the gradient.
    EXPECT_GT(image.pixelColor(50, 58).lightness(), image.pixelColor(10, 50).lightness());
}

TEST_F(ArtworkTest, WebAddressWinsOverThePath)
{
    FakeHttpPeer peer;
    const QByteArray green = AudioFiles::png(64, 0x00ff00);
    peer.on("GET", QStringLiteral("/cover.png")).reply(200, green, "image/png");
    peer.on("GET", QStringLiteral("/huge.png")).reply(200, QByteArray(Artwork::maxDownloadBytes + 1, 'x'), "image/png");
    peer.on("GET", QStringLiteral("/broken.png")).reply(200, "not a picture", "image/png");

    const QString path = coveredSong(AudioFiles::png(8, 0xff0000));
    Artwork art(path, peer.baseUrl() + QStringLiteral("/cover.png"), 32);
    EXPECT_EQ(art.shown(), Artwork::Shown::nothing); // nothing drawn while it loads
    ASSERT_TRUE(settles(art, Artwork::Shown::picture));
    EXPECT_EQ(art.picture().width(), 32);
    EXPECT_EQ(reads, 0);

    // A 404, a body one byte over maxDownloadBytes, and undecodable bytes all end on the
    // placeholder, and none of them falls back to reading the file, since reads stays 0.
    for (const char* bad : {"/missing.png", "/huge.png", "/broken.png"}) {
        art.setSource(path, peer.baseUrl() + QString::fromUtf8(bad));
        ASSERT_TRUE(settles(art, Artwork::Shown::placeholder)) << bad;
    }
    EXPECT_EQ(reads, 0);

    // Only http and https count as addresses; anything else falls back to the file.
    EXPECT_FALSE(Artwork::webAddress(QStringLiteral("httpx://host/a.png")));
    EXPECT_FALSE(Artwork::webAddress(QStringLiteral("file:///etc/passwd")));
    EXPECT_TRUE(Artwork::webAddress(QStringLiteral("https://host/a.png")));
    // This is not an address, so the path is used and the file is read once.
    art.setSource(path, QStringLiteral("httpfile:///x"));
    ASSERT_TRUE(settles(art, Artwork::Shown::picture));
    EXPECT_EQ(reads, 1);
}

TEST(ArtworkDecode, RefusesWhatIsNotAPictureOrTooLarge)
{
    EXPECT_TRUE(Artwork::decode("garbage", 10).isNull());
    EXPECT_EQ(Artwork::decode(AudioFiles::png(20), 10).size(), QSize(10, 10));
    // A PNG header announcing 20000 x 20000 pixels is refused before decoding.
    QByteArray png = AudioFiles::png(1);
    // IHDR's data follows its 4-byte type: width at +4 and height at +8, each 4 bytes big-endian.
    const int ihdr = int(png.indexOf("IHDR"));
    const char side[4] = {0, 0, char(0x4e), char(0x20)};
    png.replace(ihdr + 4, 4, QByteArray(side, 4));
    png.replace(ihdr + 8, 4, QByteArray(side, 4));
    // Recomputes the chunk's CRC-32 (PNG's reflected polynomial) over the type and the 13 data
    // bytes, 17 in all, so the reader accepts the patched header.
    quint32 crc = 0xffffffffu;
    for (char c : png.mid(ihdr, 17)) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    for (int i = 0; i < 4; ++i)
        png[ihdr + 17 + i] = char((crc >> (24 - 8 * i)) & 0xff);
    QBuffer buffer(&png);
    QImageReader reader(&buffer);
    ASSERT_EQ(reader.size(), QSize(20000, 20000)); // the header is read as meant
    EXPECT_TRUE(Artwork::decode(png, 10).isNull());
}

} // namespace
