/*
 * Checks the host's text helpers: UTF-8 to UTF-16 conversion and back, cutting UTF-16 text without
 * splitting a surrogate pair, the tray menu labels, and the tray and thumbnail tooltips. The cases
 * pin how invalid input is replaced or rejected and where length limits cut.
 */
#include <gtest/gtest.h>

#include "host/core/TextConversion.h"
#include "host/core/TrayLabels.h"

using namespace tavix::host;

TEST(HostText, Utf8ToWideReplacesEachInvalidSequenceOnce)
{
    struct Case {
        std::string in;
        std::u16string out;
    };
    // A truncated sequence becomes one replacement character. An overlong form, an encoded
    // surrogate or a value above U+10FFFF gives one replacement per byte.
    const std::vector<Case> cases = {
        {"", u""},
        {"Tavix", u"Tavix"},
        {"G\xC3\xBCl", u"G\u00FCl"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x8E\xB5", u"\U0001F3B5"},
        {"a\x80"
         "b",
            u"a\uFFFDb"},        // a lone continuation byte
        {"\xE2\x82", u"\uFFFD"}, // cut short at the end
        {"\xE2\x82"
         "a",
            u"\uFFFDa"},                                   // cut short before another character
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // an overlong form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"\xFF", u"\uFFFD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8ToWide(c.in), c.out) << c.in;
}

TEST(HostText, WideToUtf8RejectsUnpairedSurrogatesAndCutsAtACharacter)
{
    EXPECT_EQ(wideToUtf8(u""), "");
    EXPECT_EQ(wideToUtf8(u"G\u00FCl \U0001F3B5"), "G\xC3\xBCl \xF0\x9F\x8E\xB5");
    // An unpaired surrogate anywhere makes the whole result empty rather than partly converted.
    EXPECT_EQ(wideToUtf8(std::u16string(u"a") + char16_t(0xD800)), "");
    EXPECT_EQ(wideToUtf8(std::u16string(1, char16_t(0xDC00)) + u"a"), "");

    std::u16string longText(40000, u'x');
    // Output is capped at kWideToUtf8MaxUnits bytes.
    EXPECT_EQ(wideToUtf8(longText).size(), kWideToUtf8MaxUnits);
    // A pair across the limit is left out whole rather than cut into an unpaired half.
    std::u16string edge(kWideToUtf8MaxUnits - 1, u'x');
    edge += u"\U0001F3B5";
    EXPECT_EQ(wideToUtf8(edge), std::string(kWideToUtf8MaxUnits - 1, 'x'));

    // A limit of 3 would land inside the pair, so the cut stops at 2.
    EXPECT_EQ(cutUtf16(u"ab\U0001F3B5", 3), u"ab");
    EXPECT_EQ(cutUtf16(u"ab\U0001F3B5", 4), u"ab\U0001F3B5");
    EXPECT_EQ(cutUtf16(u"abc", 2), u"ab");
}

TEST(HostText, TrayLabelsAndTip)
{
    TrayLabels labels;
    EXPECT_EQ(labels.show, u"Show Tavix Music");
    EXPECT_EQ(labels.quit, u"Quit");
    tavix::window::SetCloseToTray args;
    args.prev = "\xC3\x96nceki";
    args.quit = "";
    // apply replaces the labels that are given, even with an empty string; play, not assigned
    // here, keeps its default.
    labels.apply(args);
    EXPECT_EQ(labels.prev, u"\u00D6nceki");
    EXPECT_EQ(labels.quit, u"");
    EXPECT_EQ(labels.play, u"Play");

    EXPECT_EQ(trayTipText(false, u"ignored"), u"Tavix Music");
    EXPECT_EQ(trayTipText(true, u"Song"), u"Tavix Music\nSong");
    const std::u16string title(200, u't');
    // The tip is the 12-unit heading plus at most 115 title units, 127 in all.
    EXPECT_EQ(trayTipText(true, title), u"Tavix Music\n" + title.substr(0, 115));
    // A pair that would be split at unit 127 is left out.
    const std::u16string emojiTitle = std::u16string(114, u't') + u"\U0001F3B5tail";
    // 12 + 114 leaves room for one more unit, so the two-unit pair is dropped whole along with
    // everything after it.
    EXPECT_EQ(trayTipText(true, emojiTitle), u"Tavix Music\n" + std::u16string(114, u't'));
    // The thumbnail tooltip is capped at 259 units.
    EXPECT_EQ(thumbTooltipText(std::u16string(300, u'a')).size(), 259u);
}
