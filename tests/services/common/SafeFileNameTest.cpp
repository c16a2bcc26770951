/*
 * Checks SafeFileName::make against a table of inputs for each charset. It then checks that
 * over-long names are cut to at most maxBytes of UTF-8 on a character boundary while a short
 * extension is kept. Last, it checks that inFolder accepts only a plain single name and throws
 * std::runtime_error for anything else. Under Windows, forbidden and control characters become
 * underscores, leading and trailing dots and spaces are dropped, and reserved device names gain a
 * leading underscore.
 */
#include <gtest/gtest.h>
#include <stdexcept>

#include "services/common/SafeFileName.h"

using Charset = SafeFileName::Charset;

TEST(SafeFileName, Table)
{
    struct Case {
        QString in;
        Charset charset;
        QString out;
    };
    // Worked row: "..\\..\\evil.mp3" has its backslashes replaced to give ".._.._evil.mp3", then
    // loses its leading dots to give "_.._evil.mp3". Device names match without regard to case and
    // with or without an extension, while "CONSOLE" and "COM10" are left as they are. Strict also
    // turns spaces, dots, slashes and é into underscores.
    const Case cases[] = {
        {QStringLiteral("AC/DC - T.N.T.m4a"), Charset::Windows, QStringLiteral("AC_DC - T.N.T.m4a")},
        {QStringLiteral("a\\b:c*d?e\"f<g>h|i.mp3"), Charset::Windows, QStringLiteral("a_b_c_d_e_f_g_h_i.mp3")},
        {QStringLiteral("..\\..\\evil.mp3"), Charset::Windows, QStringLiteral("_.._evil.mp3")},
        {QStringLiteral("../x.mp3"), Charset::Windows, QStringLiteral("_x.mp3")},
        {QStringLiteral(".."), Charset::Windows, QStringLiteral("")},
        {QStringLiteral("  . hidden.mp3 "), Charset::Windows, QStringLiteral("hidden.mp3")},
        {QStringLiteral("name.mp3. . "), Charset::Windows, QStringLiteral("name.mp3")},
        {QString(QStringLiteral("a\tb")) + QChar(1) + QStringLiteral("c") + QChar(0x7f) + QStringLiteral("d")
                + QChar(0x85) + QStringLiteral("\nx.mp3"),
            Charset::Windows, QStringLiteral("a_b_c_d__x.mp3")},
        {QStringLiteral("CON"), Charset::Windows, QStringLiteral("_CON")},
        {QStringLiteral("con.mp3"), Charset::Windows, QStringLiteral("_con.mp3")},
        {QStringLiteral("Com1.flac"), Charset::Windows, QStringLiteral("_Com1.flac")},
        {QStringLiteral("LPT9"), Charset::Windows, QStringLiteral("_LPT9")},
        {QStringLiteral("NUL .txt"), Charset::Windows, QStringLiteral("_NUL .txt")},
        {QStringLiteral("CONSOLE.mp3"), Charset::Windows, QStringLiteral("CONSOLE.mp3")},
        {QStringLiteral("COM10.mp3"), Charset::Windows, QStringLiteral("COM10.mp3")},
        {QStringLiteral("Şarkı – Ünlü.mp3"), Charset::Windows, QStringLiteral("Şarkı – Ünlü.mp3")},
        {QStringLiteral("7"), Charset::Strict, QStringLiteral("7")},
        {QStringLiteral("../../etc/passwd"), Charset::Strict, QStringLiteral("______etc_passwd")},
        {QStringLiteral("abc def.é"), Charset::Strict, QStringLiteral("abc_def__")},
        {QStringLiteral("aux"), Charset::Strict, QStringLiteral("_aux")},
        {QStringLiteral(""), Charset::Strict, QStringLiteral("")},
    };
    // Each row's input is streamed with a failure, so a broken row names itself.
    for (const Case& c : cases)
        EXPECT_EQ(SafeFileName::make(c.in, c.charset), c.out) << c.in.toStdString();
}

TEST(SafeFileName, LongNamesAreCutOnACharacterBoundaryKeepingTheExtension)
{
    struct Case {
        QString stemUnit;
        int units;
    };
    // Units take 1, 2, 4 and 2 UTF-8 bytes, and each stem totals 300 bytes. So every stem must be
    // cut, and the emoji case could split a UTF-16 surrogate pair.
    const Case cases[] = {{QStringLiteral("a"), 300}, {QStringLiteral("é"), 150}, {QString::fromUtf8("😀"), 75},
        {QStringLiteral("ab"), 150}};
    for (const Case& c : cases) {
        const QString name =
            SafeFileName::make(c.stemUnit.repeated(c.units) + QStringLiteral(".flac"), Charset::Windows);
        const QByteArray utf8 = name.toUtf8();
        EXPECT_LE(utf8.size(), SafeFileName::maxBytes) << c.stemUnit.toStdString();
        // A cut on a character boundary can fall up to three bytes short of the limit when the
        // last kept character is four bytes long. So the lower bound allows four bytes of slack.
        EXPECT_GE(utf8.size(), SafeFileName::maxBytes - 4) << c.stemUnit.toStdString();
        EXPECT_TRUE(name.endsWith(QStringLiteral(".flac")));
        // A split surrogate pair would not survive the trip to UTF-8 and back.
        EXPECT_EQ(QString::fromUtf8(utf8), name); // no split character
        EXPECT_TRUE(name.startsWith(c.stemUnit));
        EXPECT_FALSE(name.contains(QChar::ReplacementCharacter));
    }
    // An over-long "extension" is part of the name, not kept.
    const QString noExt =
        SafeFileName::make(QStringLiteral("b.") + QString(QStringLiteral("x")).repeated(300), Charset::Windows);
    // The 300-character tail is too long to count as an extension, so the plain ASCII name is cut
    // to exactly maxBytes.
    EXPECT_EQ(noExt.toUtf8().size(), SafeFileName::maxBytes);
}

TEST(SafeFileName, ResultMustLieDirectlyInTheFolder)
{
    EXPECT_EQ(SafeFileName::inFolder(QStringLiteral("/tmp/music"), QStringLiteral("a.mp3")),
        QStringLiteral("/tmp/music/a.mp3"));
    // Empty names, dot entries and names holding either separator all throw, so no result can
    // leave the folder.
    for (const char* bad : {"", ".", "..", "a/b.mp3", "../a.mp3", "a\\b"})
        EXPECT_THROW(SafeFileName::inFolder(QStringLiteral("/tmp/music"), QString::fromUtf8(bad)), std::runtime_error)
            << bad;
}
