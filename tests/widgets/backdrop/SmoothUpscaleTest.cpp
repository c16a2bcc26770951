#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <functional>
#include <gtest/gtest.h>

#include "support/ImageDifference.h"
#include "widgets/backdrop/Avx2.h"
#include "widgets/backdrop/SmoothUpscale.h"

namespace {

QImage source(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x30, 0x40));
    QPainter painter(&image);
    QRadialGradient gradient(
        QPointF(size.width() * 0.3, size.height() * 0.4), std::max(size.width(), size.height()) * 0.6);
    gradient.setColorAt(0, QColor(240, 60, 90));
    gradient.setColorAt(1, QColor(20, 200, 120));
    painter.fillRect(image.rect(), gradient);
    // A hard edge: the mapping of pixel centres shows there first.
    painter.fillRect(QRect(0, 0, size.width() / 2, std::max(1, size.height() / 4)), Qt::white);
    return image;
}

} // namespace

// The area runs a second time with TAVIX_SCALAR_PIXELS=1 (widgets.backdrop.scalar): then every
// test here checks the plain loops, and none of the AVX2 forms may run.
TEST(SmoothUpscale, TheEnvironmentKeepsThePlainLoops)
{
    const bool forced = qEnvironmentVariableIntValue("TAVIX_SCALAR_PIXELS") != 0;
    EXPECT_EQ(Avx2::forcedOff(), forced);
#ifdef TAVIX_AVX2
    if (forced) {
        EXPECT_FALSE(Avx2::available());
    }
#endif
}

// The moving backdrops enlarge their small frame themselves; it must be the picture the
// painter's smooth transform made of it.
TEST(SmoothUpscale, EnlargesAsThePaintersSmoothTransform)
{
    const struct {
        QSize from;
        QSize to;
    } cases[] = {
        {{160, 100}, {1280, 800}},                        // an eighth
        {{160, 100}, {1275, 797}},                        // a window not a multiple of eight
        {{97, 61}, {759, 480}}, {{320, 200}, {320, 200}}, // the same size
        {{1, 40}, {64, 300}},                             // one column
        {{40, 1}, {300, 64}},                             // one row
    };
    SmoothUpscale upscale;
    for (const auto& c : cases) {
        const QImage small = source(c.from);
        QImage expected(c.to, QImage::Format_RGB32);
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(QPointF(0, 0), QSizeF(c.to)), small);
        }
        QImage made(c.to, QImage::Format_RGB32);
        made.fill(Qt::black);
        upscale.into(small, made);
        EXPECT_LE(largestDifference(made, expected, AlphaChannel::compared), 2)
            << c.from.width() << "x" << c.from.height() << " to " << c.to.width() << "x" << c.to.height();
    }
}

namespace {

QImage overlayPicture(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 12, 12);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(size.width() * 0.2, size.height() * 0.2, size.width() * 0.3, size.height() * 0.3));
    return image;
}

} // namespace

// The parts over a moving backdrop are laid into its enlargement as it is made: a piece of the
// target must then look as the enlargement with each picture drawn over it, clipped, in order.
TEST(SmoothUpscale, LaysPicturesInAsThePainterDrawsThemOver)
{
    const QImage small = source({160, 100});
    const QImage panel = overlayPicture({300, 200}, QColor(0, 0, 0, 56));
    const QImage card = overlayPicture({120, 90}, QColor(200, 40, 40, 255));
    const QImage clear = overlayPicture({64, 64}, QColor(0, 0, 0, 0));
    const struct {
        const char* name;
        QRect area;
        std::vector<SmoothUpscale::Overlay> overlays;
    } cases[] = {
        {"no pictures", {0, 0, 1280, 800}, {}},
        {"overlapping, in order", {0, 0, 1280, 800},
            {{&panel, {100, 80}, {0, 0, 1280, 800}}, {&card, {320, 200}, {0, 0, 1280, 800}},
                {&clear, {10, 10}, {0, 0, 1280, 800}}}},
        {"clipped by its parent", {0, 0, 1280, 800}, {{&panel, {1100, 700}, {1000, 650, 250, 120}}}},
        {"a piece of the target", {200, 150, 333, 177},
            {{&panel, {100, 80}, {0, 0, 1280, 800}}, {&card, {320, 200}, {0, 0, 1280, 800}}}},
        {"out of the piece", {900, 600, 100, 100}, {{&card, {10, 10}, {0, 0, 1280, 800}}}},
    };
    SmoothUpscale upscale;
    for (const auto& c : cases) {
        QImage whole(1280, 800, QImage::Format_RGB32);
        upscale.into(small, whole);
        QImage expected = whole.copy();
        {
            QPainter painter(&expected);
            for (const auto& overlay : c.overlays) {
                painter.save();
                painter.setClipRect(overlay.clip);
                painter.drawImage(overlay.at, *overlay.picture);
                painter.restore();
            }
        }
        QImage made(1280, 800, QImage::Format_RGB32);
        made.fill(Qt::magenta);
        upscale.into(small, made, c.area, c.overlays);
        EXPECT_LE(largestDifference(made.copy(c.area), expected.copy(c.area)), 1) << c.name;
        // Nothing outside the piece is touched.
        QImage outside = made.copy();
        {
            QPainter painter(&outside);
            painter.fillRect(c.area, Qt::magenta);
        }
        QImage untouched(1280, 800, QImage::Format_RGB32);
        untouched.fill(Qt::magenta);
        EXPECT_EQ(largestDifference(outside, untouched), 0) << c.name;
    }
}

// A picture read into its shape (clear runs skipped, opaque runs copied over nothing made under
// them, its fill blended without reading it) lays in exactly as the picture blended whole.
TEST(SmoothUpscale, LaysPicturesInByTheirShapeExactlyAsWhole)
{
    const QImage small = source({160, 100});
    const QImage panel = overlayPicture({300, 200}, QColor(0, 0, 0, 56));
    const QImage card = overlayPicture({120, 90}, QColor(200, 40, 40, 255));
    const QImage clear = overlayPicture({64, 64}, QColor(0, 0, 0, 0));
    const QImage glass = overlayPicture({260, 240}, QColor(30, 60, 90, 140));
    const SmoothUpscale::Shape panelShape = SmoothUpscale::Shape::of(panel);
    const SmoothUpscale::Shape cardShape = SmoothUpscale::Shape::of(card);
    const SmoothUpscale::Shape clearShape = SmoothUpscale::Shape::of(clear);
    const SmoothUpscale::Shape glassShape = SmoothUpscale::Shape::of(glass);
    const QRect all(0, 0, 1280, 800);
    const struct {
        const char* name;
        QRect area;
        std::vector<SmoothUpscale::Overlay> overlays;
    } cases[] = {
        {"one of each", all,
            {{&panel, {100, 80}, all, &panelShape}, {&card, {700, 300}, all, &cardShape},
                {&clear, {10, 10}, all, &clearShape}}},
        {"an opaque card over a fill over glass", all,
            {{&glass, {60, 40}, all, &glassShape}, {&panel, {100, 80}, all, &panelShape},
                {&card, {150, 120}, all, &cardShape}}},
        {"a fill over an opaque card", all,
            {{&card, {150, 120}, all, &cardShape}, {&panel, {100, 80}, all, &panelShape}}},
        {"shaped and whole mixed", all, {{&card, {150, 120}, all, &cardShape}, {&panel, {100, 80}, all, nullptr}}},
        {"clipped, in a piece of the target", {130, 95, 211, 150},
            {{&panel, {100, 80}, {120, 90, 200, 130}, &panelShape}, {&card, {150, 120}, {0, 0, 260, 170}, &cardShape}}},
        {"a shape of another size is not used", all, {{&card, {150, 120}, all, &panelShape}}},
    };
    SmoothUpscale upscale;
    for (const auto& c : cases) {
        std::vector<SmoothUpscale::Overlay> whole = c.overlays;
        for (auto& overlay : whole)
            overlay.shape = nullptr;
        QImage expected(1280, 800, QImage::Format_RGB32);
        expected.fill(Qt::magenta);
        upscale.into(small, expected, c.area, whole);
        QImage made(1280, 800, QImage::Format_RGB32);
        made.fill(Qt::magenta);
        upscale.into(small, made, c.area, c.overlays);
        EXPECT_EQ(largestDifference(made, expected, AlphaChannel::compared), 0) << c.name;
    }
}

// A frame replays the steps planned for the pictures of the last one: after a picture changes,
// moves or goes, and in any piece of the target, the result is what a fresh enlargement makes.
TEST(SmoothUpscale, KeepsItsPlanOnlyWhileThePicturesStay)
{
    const QImage small = source({160, 100});
    const QImage panel = overlayPicture({300, 200}, QColor(0, 0, 0, 56));
    QImage card = overlayPicture({120, 90}, QColor(200, 40, 40, 255));
    const QImage glass = overlayPicture({260, 240}, QColor(30, 60, 90, 140));
    const SmoothUpscale::Shape panelShape = SmoothUpscale::Shape::of(panel);
    const SmoothUpscale::Shape glassShape = SmoothUpscale::Shape::of(glass);
    const QRect all(0, 0, 1280, 800);
    const auto repaintCard = [&card] {
        QPainter painter(&card);
        painter.fillRect(QRect(10, 10, 40, 30), QColor(20, 220, 40));
    };
    const SmoothUpscale::Overlay panelAt{&panel, {100, 80}, all, &panelShape};
    const SmoothUpscale::Overlay glassAt{&glass, {130, 100}, all, &glassShape};
    const struct {
        const char* name;
        QRect area;
        std::vector<SmoothUpscale::Overlay> overlays;
        std::function<void()> before = {};
    } steps[] = {
        {"the whole target", all, {panelAt, {&card, {150, 120}, all}, glassAt}},
        {"a piece of it, the same pictures", {140, 110, 90, 60}, {panelAt, {&card, {150, 120}, all}, glassAt}},
        {"a picture changed", all, {panelAt, {&card, {150, 120}, all}, glassAt}, repaintCard},
        {"a picture moved", all, {panelAt, {&card, {600, 500}, all}, glassAt}},
        {"a picture clipped", all, {{&panel, {100, 80}, {100, 80, 150, 90}, &panelShape}, {&card, {600, 500}, all}}},
        {"one between the others gone", all, {panelAt, glassAt}},
        {"and back", all, {panelAt, {&card, {150, 120}, all}, glassAt}},
        {"in another order", all, {{&card, {150, 120}, all}, glassAt, panelAt}},
        {"none left", all, {}},
    };
    SmoothUpscale kept;
    for (const auto& step : steps) {
        if (step.before)
            step.before();
        QImage expected(1280, 800, QImage::Format_RGB32);
        expected.fill(Qt::magenta);
        SmoothUpscale fresh;
        fresh.into(small, expected, step.area, step.overlays);
        QImage made(1280, 800, QImage::Format_RGB32);
        made.fill(Qt::magenta);
        kept.into(small, made, step.area, step.overlays);
        EXPECT_EQ(largestDifference(made, expected, AlphaChannel::compared), 0) << step.name;
    }
}

// A frame of the window is a region of many pieces (the page around the opaque cover, and the
// rows a part repainted): made in one go, each piece is what the whole target is there, and
// nothing outside the region is touched, wherever the target lies in the window's picture.
TEST(SmoothUpscale, MakesARegionOfManyPiecesAsTheWholeTargetThere)
{
    const QImage small = source({160, 100});
    const QImage panel = overlayPicture({300, 200}, QColor(0, 0, 0, 56));
    const QImage card = overlayPicture({120, 90}, QColor(200, 40, 40, 255));
    const SmoothUpscale::Shape panelShape = SmoothUpscale::Shape::of(panel);
    const SmoothUpscale::Shape cardShape = SmoothUpscale::Shape::of(card);
    const QRect all(0, 0, 1280, 800);
    const std::vector<SmoothUpscale::Overlay> overlays{
        {&panel, {100, 80}, all, &panelShape}, {&card, {150, 120}, all, &cardShape}};
    const QRect cover(104, 82, 367, 331);
    const struct {
        const char* name;
        QRegion region;
        QPoint origin;
    } cases[] = {
        {"around a cover", QRegion(all) - cover, {}},
        {"around a cover, lower in the window", QRegion(all) - cover, {0, 44}},
        // Pieces of one row band far apart, then one reaching further left in the rows after:
        // the source rows widened for the first must be widened again for the second.
        {"far apart, then wider", QRegion(900, 10, 300, 45) + QRegion(5, 10, 20, 45) + QRegion(0, 55, 1280, 3), {}},
        {"one pixel pieces", QRegion(7, 7, 1, 1) + QRegion(1279, 799, 1, 1) + QRegion(640, 7, 1, 1), {}},
        {"narrower than a vector", QRegion(3, 100, 5, 300) + QRegion(700, 100, 3, 300), {3, 0}},
    };
    SmoothUpscale upscale;
    QImage whole(1280, 800, QImage::Format_RGB32);
    upscale.into(small, whole, all, overlays);
    for (const auto& c : cases) {
        QImage window(1280 + c.origin.x(), 800 + c.origin.y(), QImage::Format_RGB32);
        window.fill(Qt::magenta);
        upscale.into(small, all.size(), window, c.origin, c.region, overlays);
        QImage expected(window.size(), QImage::Format_RGB32);
        expected.fill(Qt::magenta);
        {
            QPainter painter(&expected);
            painter.setClipRegion(c.region.translated(c.origin));
            painter.drawImage(c.origin, whole);
        }
        EXPECT_EQ(largestDifference(window, expected, AlphaChannel::compared), 0) << c.name;
    }
}
