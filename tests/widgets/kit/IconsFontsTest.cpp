/*
 * Checks the icon font and the text font together. Each icon name, laid out as text in the icon
 * font, must shape to a single glyph, and no name may repeat. Requested text weights must map to
 * the two shipped faces. Directional icons must flip in right-to-left painting while media
 * controls keep their orientation.
 */
#include <QFontInfo>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <gtest/gtest.h>

#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"

namespace {

// Lays the text out on one line and counts glyphs across all runs; a name the font forms into one
// glyph gives 1, and letters drawn separately give one each.
int glyphCount(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int count = 0;
    for (const QGlyphRun& run : layout.glyphRuns())
        count += int(run.glyphIndexes().size());
    return count;
}

} // namespace

TEST(Icons, EveryNameShapesToOneGlyphOfTheIconFont)
{
    const QFont font = Icons::font(24);
    // If the icon family were not the one actually matched, the glyph counts below would test some
    // other font.
    ASSERT_EQ(QFontInfo(font).family(), Icons::family());
    const QStringList names = Icons::all();
    ASSERT_GT(names.size(), 100);
    for (const QString& name : names)
        EXPECT_EQ(glyphCount(name, font), 1) << name.toStdString();
    // A misspelt name is drawn as its letters, which is what the constants prevent.
    EXPECT_GT(glyphCount(QStringLiteral("play_arow"), font), 1);
}

TEST(Icons, NamesAreUnique)
{
    const QStringList names = Icons::all();
    // A duplicate name collapses in the set, making it smaller than the list.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());
}

TEST(Fonts, WeightsTakeTheNearestShippedFace)
{
    // Weights up to 500 map to Normal and 600 upward to Bold; 500 is the boundary case that stays
    // Normal.
    const struct {
        int weight;
        QFont::Weight face;
    } cases[] = {
        {100, QFont::Normal},
        {400, QFont::Normal},
        {500, QFont::Normal},
        {600, QFont::Bold},
        {700, QFont::Bold},
        {800, QFont::Bold},
        {900, QFont::Bold},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Fonts::face(c.weight), c.face) << c.weight;
        EXPECT_EQ(Fonts::text(14, c.weight).weight(), c.face) << c.weight;
    }
    // QFontInfo reports the face actually matched, so these checks confirm the faces exist and not
    // merely what was requested.
    EXPECT_EQ(QFontInfo(Fonts::text(14, 500)).family(), Fonts::family);
    EXPECT_EQ(QFontInfo(Fonts::text(14, 500)).weight(), QFont::Normal);
    EXPECT_EQ(QFontInfo(Fonts::text(14, 600)).weight(), QFont::Bold);
}

TEST(Icons, DirectionalIconsMirrorRightToLeftAndMediaControlsDoNot)
{
    auto draw = [](const QString& name, Qt::LayoutDirection direction) {
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setLayoutDirection(direction);
        Icons::paint(painter, QRectF(0, 0, 32, 32), name, Qt::white);
        return image;
    };
    // Total alpha difference; antialiasing may differ by a pixel's fraction after mirroring.
    auto distance = [](const QImage& a, const QImage& b) {
        long total = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                total += std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y)));
        return total;
    };
    const QImage back = draw(Icons::arrowBack, Qt::LeftToRight);
    const QImage backRtl = draw(Icons::arrowBack, Qt::RightToLeft);
    // Mirroring the left-to-right arrow must bring it at least four times closer to the
    // right-to-left drawing than leaving it as is, which tolerates small antialiasing differences.
    EXPECT_LT(distance(backRtl, back.mirrored(true, false)) * 4, distance(backRtl, back));
    // The skip-next glyph must match pixel for pixel in both directions.
    EXPECT_EQ(draw(Icons::skipNext, Qt::RightToLeft), draw(Icons::skipNext, Qt::LeftToRight));
}
