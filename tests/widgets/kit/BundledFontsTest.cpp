/*
 * Checks how bundled font families become substitutes for the interface family. The first test
 * covers the rule that picks fallbacks from a list of loaded family names. The second loads a real
 * folder and expects only genuine font files to count. That folder holds two copied Noto files, a
 * text file and a .ttf holding garbage. The substitution table is global to the process, so the
 * test reads it, restores what was there before, and only then asserts.
 */
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "widgets/kit/style/BundledFonts.h"
#include "widgets/kit/style/Fonts.h"

TEST(BundledFonts, TheOtherFamiliesBecomeTheFallbacksInTheirOrderWithEmojiLast)
{
    struct Case {
        QStringList loaded, fallbacks;
    };
    // Noto Sans is treated as the interface family and is dropped however it is cased. A repeated
    // family appears once, DejaVu Sans Mono is not expected among the fallbacks, the emoji family
    // moves to the end from the front, and empty input gives empty output.
    const Case cases[] = {
        {{QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Sans CJK JP")},
            {QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Sans CJK JP")}},
        {{QStringLiteral("Noto Sans Devanagari"), QStringLiteral("noto sans"), QStringLiteral("Noto Sans Devanagari")},
            {QStringLiteral("Noto Sans Devanagari")}},
        {{QStringLiteral("Noto Color Emoji"), QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans Mono"),
             QStringLiteral("Noto Sans Arabic")},
            {QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Color Emoji")}},
        {{QStringLiteral("Noto Sans")}, {}},
        {{}, {}},
    };
    // The cases carry no labels, so the joined input list is streamed to identify a failing one.
    for (const Case& c : cases)
        EXPECT_EQ(BundledFonts::fallbacksFor(Fonts::family, c.loaded), c.fallbacks)
            << c.loaded.join(QStringLiteral(",")).toStdString();
}

TEST(BundledFonts, TheFontFilesOfAFolderLoadAndBackTheInterfaceFamily)
{
    // The test relies on these two files being installed at this system path; if one is absent,
    // the copy assertions below fail.
    const QString noto = QStringLiteral("/usr/share/fonts/truetype/noto/");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QFile::copy(noto + QStringLiteral("NotoSansArabic-Regular.ttf"),
        folder.filePath(QStringLiteral("NotoSansArabic-Regular.ttf"))));
    ASSERT_TRUE(QFile::copy(noto + QStringLiteral("NotoSansDevanagari-Regular.ttf"),
        folder.filePath(QStringLiteral("NotoSansDevanagari-Regular.ttf"))));
    // Neither the text file nor the broken .ttf may add a family to the result checked below.
    QFile notFont(folder.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notFont.open(QIODevice::WriteOnly));
    notFont.write("not a font");
    notFont.close();
    QFile broken(folder.filePath(QStringLiteral("broken.ttf")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a font either");
    broken.close();

    // The table is restored before any expectation runs, so a failing check still leaves it as
    // other tests found it.
    const QStringList before = QFont::substitutes(Fonts::family);
    const QStringList families = BundledFonts::loadFolder(folder.path());
    // Qt keeps substitutes in lower case.
    const QStringList substitutes = QFont::substitutes(Fonts::family);
    // This clears every substitute of the family, including those the load added; the earlier list
    // is put back only if there was one.
    QFont::removeSubstitutions(Fonts::family);
    if (!before.isEmpty())
        QFont::insertSubstitutions(Fonts::family, before);

    // Each real font contributes its family once, and the two files that are not fonts contribute
    // nothing.
    EXPECT_EQ(families, QStringList({QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Sans Devanagari")}));
    EXPECT_TRUE(substitutes.contains(QStringLiteral("Noto Sans Arabic"), Qt::CaseInsensitive));
    EXPECT_TRUE(substitutes.contains(QStringLiteral("Noto Sans Devanagari"), Qt::CaseInsensitive));
}
