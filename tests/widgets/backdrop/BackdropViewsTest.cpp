/*
 * Tests the backdrop widgets against a PerformanceService whose quality tier they follow. The
 * tests cover blurred images whose bake size and sigma depend on the tier, AppBackdrop composing
 * its layers for each theme style, cover fades keyed by identity, gradient frame intervals, and
 * glass panels that frost from the cached backdrop. Each test runs in a temporary home, with a
 * 320x200 window as the parent, and uses spinUntil to wait for bakes that finish later.
 */
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

#include "services/desktop/PerformanceService.h"
#include "services/desktop/WindowChannel.h"
#include "services/theme/AppThemeScope.h"
#include "services/theme/ThemeController.h"
#include "support/Await.h"
#include "support/TempHome.h"
#include "widgets/backdrop/AnimatedCoverGradient.h"
#include "widgets/backdrop/AppBackdrop.h"
#include "widgets/backdrop/BackdropStyle.h"
#include "widgets/backdrop/BlurredImage.h"
#include "widgets/backdrop/CoverBackdrop.h"
#include "widgets/backdrop/GlassPanel.h"

using tavix::test::await;
using tavix::test::spinUntil;

namespace {

// Encodes a picture of one colour as PNG bytes, giving BlurredImage a source of a chosen size.
QByteArray png(int w, int h, QColor colour = QColor(40, 120, 200))
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class BackdropTest : public tavix::test::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        performance.reset();
        window = std::make_unique<QWidget>();
        window->resize(320, 200);
    }
    void TearDown() override
    {
        window.reset();
        // Deferred deletions are run now, so widgets queued with deleteLater are gone before the
        // temporary home is torn down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        performance.reset();
        TempHomeTest::TearDown();
    }
    WindowChannel channel;
    // Made from the fixture's store and cover cache, which exist already because TempHomeTest is
    // built before this class's members.
    PerformanceService performance{channel, homeStore(), homePictures().covers()};
    std::unique_ptr<QWidget> window;
};

} // namespace

TEST_F(BackdropTest, BakeSizeAndSigmaFollowTheTier)
{
    // In these cases the baked width is capped per tier at 480, 960 or 1920 and is never enlarged,
    // and sigma is the blur times the baked width over 1280. For example, balanced bakes 2000x1000
    // to 960x480, and blur 20 becomes 20*960/1280 = 15.
    const struct {
        PerfQuality quality;
        QSize source;
        QSize baked;
        double sigma;
    } cases[] = {
        {PerfQuality::balanced, {300, 300}, {300, 300}, 20.0 * 300 / 1280},
        {PerfQuality::low, {2000, 1000}, {480, 240}, 0},
        {PerfQuality::balanced, {2000, 1000}, {960, 480}, 20.0 * 960 / 1280},
        {PerfQuality::high, {2000, 1000}, {1920, 960}, 20.0 * 1920 / 1280},
    };
    for (const auto& c : cases) {
        performance.setQuality(c.quality);
        BlurredImage image(performance, window.get());
        image.setBlur(20);
        image.setSource(BlurredImage::Source::data(png(c.source.width(), c.source.height())));
        // Each case makes a new image, so one shown bake means this case's own bake.
        ASSERT_TRUE(spinUntil([&] { return image.bakesShown() == 1; }));
        EXPECT_EQ(image.bakedImage().size(), c.baked);
        EXPECT_NEAR(image.bakedSigma(), c.sigma, 1e-9);
    }
}

TEST_F(BackdropTest, BlurChangesBakeOnceDimNeverAndATierChangeBakesAgain)
{
    BlurredImage image(performance, window.get());
    image.setSource(BlurredImage::Source::data(png(64, 64)));
    ASSERT_TRUE(spinUntil([&] { return image.bakesShown() == 1; }));
    image.setDim(0.5);
    image.setBlur(10);
    image.setBlur(12);
    image.setBlur(14);
    EXPECT_EQ(image.bakesStarted(), 1); // still waiting for the slider to stop
    // setDim(0.5) started nothing, and the three blur steps are collapsed into this one second
    // bake.
    ASSERT_TRUE(spinUntil([&] { return image.bakesShown() == 2; }));
    EXPECT_EQ(image.bakesStarted(), 2);
    // The bake uses the last blur, 14, on a 64-wide picture: 14*64/1280 = 0.7.
    EXPECT_NEAR(image.bakedSigma(), 14.0 * 64 / 1280, 1e-9);
    image.setDim(0.7);
    // The tier change bakes again; the dim change just before it would not have.
    performance.setQuality(PerfQuality::high);
    ASSERT_TRUE(spinUntil([&] { return image.bakesShown() == 3; }));
    EXPECT_EQ(image.bakesStarted(), 3);
}

TEST_F(BackdropTest, AnOvertakenBakeIsDroppedAndABrokenPictureKeepsTheLastOne)
{
    BlurredImage image(performance, window.get());
    image.setSource(BlurredImage::Source::data(png(100, 50)));
    // The second source arrives before the first bake is shown, so two bakes start but only the
    // later one is shown.
    image.setSource(BlurredImage::Source::data(png(40, 80)));
    ASSERT_TRUE(spinUntil([&] { return image.settled(); }));
    // Handling the pending events gives a late result of the first bake the chance to arrive, so
    // the checks show that it is still dropped.
    QCoreApplication::processEvents();
    EXPECT_EQ(image.bakesStarted(), 2);
    EXPECT_EQ(image.bakesShown(), 1);
    EXPECT_EQ(image.bakedImage().size(), QSize(40, 80));

    // Undecodable bytes leave the last baked picture in place instead of clearing it.
    image.setSource(BlurredImage::Source::data("not a picture"));
    ASSERT_TRUE(spinUntil([&] { return image.settled(); }));
    EXPECT_EQ(image.bakedImage().size(), QSize(40, 80));
}

TEST_F(BackdropTest, StylesComposeTheirLayers)
{
    ThemeController theme{homeStore()};
    AppThemeScope scope(&theme, window.get());
    auto* backdrop = new AppBackdrop(performance, window.get());
    backdrop->resize(320, 200);
    auto colourAt = [&](QPoint p) { return QColor(backdrop->composed().pixel(p)).rgb(); };

    // With no style chosen, the backdrop is the base colour 0x121212; the amoled style is pure
    // black.
    EXPECT_EQ(colourAt({160, 100}), 0xFF121212u);
    theme.setBackgroundStyle(BackgroundStyle::amoled);
    EXPECT_EQ(colourAt({160, 100}), 0xFF000000u);
    theme.setBackgroundStyle(BackgroundStyle::image); // no picture chosen: the base
    EXPECT_EQ(colourAt({160, 100}), 0xFF121212u);
    EXPECT_EQ(backdrop->imageLayer(), nullptr);

    // The custom gradient has a dim layer, the gradient style none.
    theme.setDim(0.8);
    theme.setBackgroundStyle(BackgroundStyle::gradient);
    // The gradient style has no dim layer, so its top row stays tinted above the base green.
    const QColor plain = QColor(backdrop->composed().pixel(160, 2));
    EXPECT_GT(plain.green(), 0x12); // accent-tinted at the top, undimmed
    theme.setBackgroundStyle(BackgroundStyle::customGradient);
    const QColor custom = QColor(backdrop->composed().pixel(2, 2));
    const QColor a = theme.gradientA();
    // Dim 0.8 leaves a fifth of the colour: a gradientA red of 200 should read about 40 at the
    // top-left corner.
    EXPECT_NEAR(custom.red(), a.red() * 0.2, 3);
    EXPECT_NEAR(custom.blue(), a.blue() * 0.2, 3);

    theme.setBackgroundStyle(BackgroundStyle::cover);
    ASSERT_NE(backdrop->coverLayer(), nullptr);
    EXPECT_EQ(backdrop->coverLayer()->identity(), QStringLiteral("none"));
}

TEST_F(BackdropTest, CoverIdentityFadesOnlyOnChange)
{
    window->show();
    CoverBackdrop cover(performance, window.get());
    cover.resize(320, 200);
    cover.show();
    Song first{.id = QStringLiteral("1"), .coverUrl = QStringLiteral("http://127.0.0.1:9/c.png")};
    Song second{.id = QStringLiteral("2"), .coverUrl = first.coverUrl};
    cover.setSong(first);
    BlurredImage* image = cover.image();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(cover.fading());
    ASSERT_TRUE(spinUntil([&] { return !cover.fading(); }));
    cover.setSong(second); // same cover address: no fade, same picture
    EXPECT_FALSE(cover.fading());
    EXPECT_EQ(cover.image(), image);

    // A local song is identified by its stream path; with its file missing it settles with no
    // image.
    Song local{.id = QStringLiteral("3"), .streamUrl = homeFile(QStringLiteral("missing.mp3"))};
    cover.setSong(local);
    EXPECT_EQ(cover.identity(), local.streamUrl);
    ASSERT_TRUE(spinUntil([&] { return cover.settled(); }));
    EXPECT_EQ(cover.image(), nullptr); // no picture: the accent gradient
}

TEST_F(BackdropTest, GradientMovesOnlyOnTiersThatAnimateAndWhileShown)
{
    window->show();
    AnimatedCoverGradient gradient(performance, window.get());
    gradient.show();
    // At balanced the interval is 83 ms, about 12 frames a second; high gives 33 ms, about 30.
    // Low, or a hidden window, gives 0, meaning no animation.
    EXPECT_EQ(gradient.frameInterval(), 83);
    performance.setQuality(PerfQuality::low);
    EXPECT_EQ(gradient.frameInterval(), 0);
    performance.setQuality(PerfQuality::high);
    EXPECT_EQ(gradient.frameInterval(), 33);
    window->hide();
    EXPECT_EQ(gradient.frameInterval(), 0);
    window->show();
    EXPECT_EQ(gradient.frameInterval(), 33);

    // Without a palette the three blobs take the accent, lightness clamped.
    gradient.setAccent(QColor::fromHslF(0.3, 0.8, 0.9));
    // The accent's lightness of 0.9 comes out as 0.55 on each blob, within 0.01.
    for (const QColor& colour : gradient.drawingColours())
        EXPECT_NEAR(colour.toHsl().lightnessF(), 0.55, 0.01);
}

TEST_F(BackdropTest, GlassFrostsFromTheCachedBackdropUntilItChanges)
{
    ThemeController theme{homeStore()};
    AppThemeScope scope(&theme, window.get());
    auto* backdrop = new AppBackdrop(performance, window.get());
    backdrop->resize(320, 200);
    auto* content = new QWidget;
    backdrop->setContent(content);
    auto* panel = new GlassPanel(performance, content);
    panel->setGeometry(20, 120, 200, 60);
    panel->setRadius(16);
    panel->setBlur(22);
    window->show();
    EXPECT_EQ(panel->fill().rgba(), 0xB31C1C1Cu);
    EXPECT_TRUE(panel->frosted());
    // A backdrop of one colour frosts to that colour without a blur.
    panel->grab();
    // The default backdrop is one colour, so the grab bakes nothing.
    EXPECT_EQ(panel->frostBakes(), 0);
    theme.setBackgroundStyle(BackgroundStyle::gradient);
    panel->grab();
    panel->grab();
    // Two grabs of an unchanged gradient bake once, because the frost is cached until the backdrop
    // changes.
    EXPECT_EQ(panel->frostBakes(), 1);
    theme.setBackgroundStyle(BackgroundStyle::customGradient);
    panel->grab();
    EXPECT_EQ(panel->frostBakes(), 2);
    theme.setBackgroundStyle(BackgroundStyle::amoled);
    panel->grab();
    // Going back to a plain colour bakes nothing new, and the fill follows the amoled style.
    EXPECT_EQ(panel->frostBakes(), 2);
    EXPECT_EQ(panel->fill().rgba(), 0xCC0C0C0Cu);

    performance.setQuality(PerfQuality::low);
    // At the low tier the panel stops frosting, so grabs bake nothing, and setColor becomes the
    // fill exactly.
    EXPECT_FALSE(panel->frosted());
    panel->grab();
    EXPECT_EQ(panel->frostBakes(), 2);
    panel->setColor(QColor(10, 20, 30));
    EXPECT_EQ(panel->fill(), QColor(10, 20, 30));
}

TEST_F(BackdropTest, ALargeGlassPanelLooksAsOnePictureOfItsFaceWould)
{
    struct Case {
        QSize size;
        double radius;
    };
    const QColor colour = QColor::fromRgba(0xB31C1C1C);
    for (const Case c :
        {Case{{1100, 700}, 16}, Case{{300, 90}, 24}, Case{{60, 40}, 8}, Case{{200, 60}, 0}, Case{{30, 30}, 16}}) {
        SCOPED_TRACE(QStringLiteral("%1x%2 r%3").arg(c.size.width()).arg(c.size.height()).arg(c.radius).toStdString());
        GlassPanel panel(performance);
        panel.resize(c.size);
        panel.setRadius(c.radius);
        panel.setColor(colour);
        QImage drawn(c.size, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        // The panel is rendered alone, with no backdrop behind it, so only its fill and border
        // reach the transparent picture.
        panel.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);

        QImage whole(c.size, QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        QPainter painter(&whole);
        painter.setRenderHint(QPainter::Antialiasing);
        // The reference is one antialiased rounded rect in the fill colour, with a one-pixel white
        // border at glassBorderOpacity, inset by half a pixel so it falls on pixel centres.
        const QRectF area(QPointF(0, 0), QSizeF(c.size));
        QPainterPath path;
        path.addRoundedRect(area, c.radius, c.radius);
        painter.fillPath(path, colour);
        QColor border(Qt::white);
        border.setAlphaF(BackdropStyle::glassBorderOpacity);
        painter.setPen(QPen(border, 1));
        painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), c.radius, c.radius);
        painter.end();

        int worst = 0;
        for (int y = 0; y < c.size.height(); ++y) {
            for (int x = 0; x < c.size.width(); ++x) {
                const QRgb a = drawn.pixel(x, y);
                const QRgb b = whole.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                    std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        }
        // Every channel, alpha included, must match within one step of 255.
        EXPECT_LE(worst, 1);
    }
}
