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
    const Case cases[] = {
        {"AC/DC - T.N.T.m4a", Charset::Windows, "AC_DC - T.N.T.m4a"},
        {"a\\b:c*d?e\"f<g>h|i.mp3", Charset::Windows, "a_b_c_d_e_f_g_h_i.mp3"},
        {"..\\..\\evil.mp3", Charset::Windows, "_.._evil.mp3"},
        {"../x.mp3", Charset::Windows, "_x.mp3"},
        {"..", Charset::Windows, ""},
        {"  . hidden.mp3 ", Charset::Windows, "hidden.mp3"},
        {"name.mp3. . ", Charset::Windows, "name.mp3"},
        {QString("a\tb") + QChar(1) + "c" + QChar(0x7f) + "d" + QChar(0x85) + "\nx.mp3", Charset::Windows,
            "a_b_c_d__x.mp3"},
        {"CON", Charset::Windows, "_CON"},
        {"con.mp3", Charset::Windows, "_con.mp3"},
        {"Com1.flac", Charset::Windows, "_Com1.flac"},
        {"LPT9", Charset::Windows, "_LPT9"},
        {"NUL .txt", Charset::Windows, "_NUL .txt"},
        {"CONSOLE.mp3", Charset::Windows, "CONSOLE.mp3"},
        {"COM10.mp3", Charset::Windows, "COM10.mp3"},
        {"Şarkı – Ünlü.mp3", Charset::Windows, "Şarkı – Ünlü.mp3"},
        {"7", Charset::Strict, "7"},
        {"../../etc/passwd", Charset::Strict, "______etc_passwd"},
        {"abc def.é", Charset::Strict, "abc_def__"},
        {"aux", Charset::Strict, "_aux"},
        {"", Charset::Strict, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SafeFileName::make(c.in, c.charset), c.out) << c.in.toStdString();
}

TEST(SafeFileName, LongNamesAreCutOnACharacterBoundaryKeepingTheExtension)
{
    struct Case {
        QString stemUnit;
        int units;
    };
    const Case cases[] = {{"a", 300}, {"é", 150}, {QString::fromUtf8("😀"), 75}, {"ab", 150}};
    for (const Case& c : cases) {
        const QString name = SafeFileName::make(c.stemUnit.repeated(c.units) + ".flac", Charset::Windows);
        const QByteArray utf8 = name.toUtf8();
        EXPECT_LE(utf8.size(), SafeFileName::maxBytes) << c.stemUnit.toStdString();
        EXPECT_GE(utf8.size(), SafeFileName::maxBytes - 4) << c.stemUnit.toStdString();
        EXPECT_TRUE(name.endsWith(".flac"));
        EXPECT_EQ(QString::fromUtf8(utf8), name); // no split character
        EXPECT_TRUE(name.startsWith(c.stemUnit));
        EXPECT_FALSE(name.contains(QChar::ReplacementCharacter));
    }
    // An over-long "extension" is part of the name, not kept.
    const QString noExt = SafeFileName::make("b." + QString("x").repeated(300), Charset::Windows);
    EXPECT_EQ(noExt.toUtf8().size(), SafeFileName::maxBytes);
}

TEST(SafeFileName, ResultMustLieDirectlyInTheFolder)
{
    EXPECT_EQ(SafeFileName::inFolder("/tmp/music", "a.mp3"), "/tmp/music/a.mp3");
    for (const char* bad : {"", ".", "..", "a/b.mp3", "../a.mp3", "a\\b"})
        EXPECT_THROW(SafeFileName::inFolder("/tmp/music", bad), std::runtime_error) << bad;
}
