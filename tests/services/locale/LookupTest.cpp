#include <gtest/gtest.h>

#include "services/locale/L.h"
#include "services/locale/LocaleTable.h"

namespace {

const LocaleTable table({
    {"en", {{"cancel", "Cancel"}, {"songs_count", "{count} songs"}, {"only_en", "English only"}}},
    {"tr", {{"cancel", "İptal"}, {"songs_count", "{count} şarkı"}}},
});

} // namespace

TEST(Lookup, FallsBackFromTheLanguageToEnglishToTheKey)
{
    struct Case {
        const char* code;
        const char* key;
        QString expected;
    };
    const Case cases[] = {
        {"tr", "cancel", QStringLiteral("İptal")},
        {"tr", "only_en", "English only"},
        {"xx", "cancel", "Cancel"},
        {"", "cancel", "Cancel"},
        {"tr", "no_such_key", "no_such_key"},
        {"en", "no_such_key", "no_such_key"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(L::lookup(table, c.code, c.key), c.expected) << c.code << " " << c.key;
}

TEST(Lookup, TheBuiltInTableFallsBackToEnglishAndToTheKey)
{
    EXPECT_EQ(L::byCode("xx", "cancel"), "Cancel");
    EXPECT_EQ(L::byCode("xx", "no_such_key"), "no_such_key");
    EXPECT_EQ(L::byCode("en", "songs_count", {{"count", "5"}}), "5 songs");
    EXPECT_EQ(L::byCode("en", "songs_count"), "{count} songs");
    // A text that is no key (an already translated message) comes back unchanged.
    EXPECT_EQ(L::byCode("tr", "Server said no"), "Server said no");
}

TEST(Lookup, FillsPlaceholdersPairByPairInTheGivenOrder)
{
    struct Case {
        const char* text;
        L::Params params;
        const char* expected;
    };
    const Case cases[] = {
        {"{count} songs added to \"{name}\"", {{"count", "3"}}, "3 songs added to \"{name}\""},
        {"{count} songs added to \"{name}\"", {{"name", "Road"}, {"count", "3"}}, "3 songs added to \"Road\""},
        {"{ok}/{n} downloaded; {fail} failed", {{"ok", "2"}, {"n", "5"}, {"fail", "3"}}, "2/5 downloaded; 3 failed"},
        {"{n} of {n}", {{"n", "7"}}, "7 of 7"},
        {"{n} left", {{"unused", "x"}}, "{n} left"},
        {"{n} left", {}, "{n} left"},
        // A value holding a placeholder is filled by a later pair, not by an earlier one.
        {"Hi {a}", {{"a", "{b}"}, {"b", "there"}}, "Hi there"},
        {"Hi {a}", {{"b", "there"}, {"a", "{b}"}}, "Hi {b}"},
        // Values are taken as they are: no pattern characters, no markup.
        {"\"{title}\" plays next", {{"title", "$1 \\ <b>x</b> {"}}, "\"$1 \\ <b>x</b> {\" plays next"},
        {"{N} {n}", {{"n", "1"}}, "{N} 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(L::fill(c.text, c.params), c.expected) << c.text;
}
