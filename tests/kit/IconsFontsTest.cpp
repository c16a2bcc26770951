/*
 * Checks the bundled icon and text fonts. Every icon name must shape to a single glyph of the icon
 * font, and the names must not repeat. Each requested text weight must resolve to the normal or
 * the bold face, whichever is nearer.
 */
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <gtest/gtest.h>

#include "widgets/kit/Fonts.h"
#include "widgets/kit/Icons.h"

namespace {

// Lays the text out on one line and sums the glyph indexes of every run, so a name drawn as a
// single icon glyph counts as 1.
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
    // QFontInfo reports the family actually resolved, so this fails if another family was
    // substituted for the icon font.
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
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());
}

TEST(Fonts, WeightsTakeTheNearestShippedFace)
{
    // Weights up to 500 take the normal face and weights from 600 up take the bold one; for
    // example, 500 gives Normal and 600 gives Bold. The QFontInfo checks below test the resolved
    // font, not just the request.
    const struct {
        int weight;
        QFont::Weight face;
    } cases[] = {
        {100, QFont::Normal}, {400, QFont::Normal}, {500, QFont::Normal},
        {600, QFont::Bold}, {700, QFont::Bold}, {800, QFont::Bold}, {900, QFont::Bold},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Fonts::face(c.weight), c.face) << c.weight;
        EXPECT_EQ(Fonts::text(14, c.weight).weight(), c.face) << c.weight;
    }
    EXPECT_EQ(QFontInfo(Fonts::text(14, 500)).family(), Fonts::family);
    EXPECT_EQ(QFontInfo(Fonts::text(14, 500)).weight(), QFont::Normal);
    EXPECT_EQ(QFontInfo(Fonts::text(14, 600)).weight(), QFont::Bold);
}
