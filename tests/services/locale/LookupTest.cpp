/*
 * Checks how L turns keys into text: it uses the chosen language's text, else English, else the
 * key itself. This is checked for a small table and for the built-in one. The file also checks how
 * a caught exception becomes a message. Last, it checks how L::fill replaces named placeholders,
 * one parameter pair at a time in the order given.
 */
#include <gtest/gtest.h>

#include "services/common/KeyedError.h"
#include "services/locale/L.h"
#include "services/locale/LocaleTable.h"

namespace {

// only_en exists in English alone, so Turkish must fall back to English for it.
const LocaleTable table({
    {QStringLiteral("en"),
        {{QStringLiteral("cancel"), QStringLiteral("Cancel")},
            {QStringLiteral("songs_count"), QStringLiteral("{count} songs")},
            {QStringLiteral("only_en"), QStringLiteral("English only")}}},
    {QStringLiteral("tr"),
        {{QStringLiteral("cancel"), QStringLiteral("İptal")},
            {QStringLiteral("songs_count"), QStringLiteral("{count} şarkı")}}},
});

} // namespace

TEST(Lookup, FallsBackFromTheLanguageToEnglishToTheKey)
{
    struct Case {
        const char* code;
        const char* key;
        QString expected;
    };
    // An unknown code and an empty code both read English. A key missing from every language comes
    // back as the key itself.
    const Case cases[] = {
        {"tr", "cancel", QStringLiteral("İptal")},
        {"tr", "only_en", QStringLiteral("English only")},
        {"xx", "cancel", QStringLiteral("Cancel")},
        {"", "cancel", QStringLiteral("Cancel")},
        {"tr", "no_such_key", QStringLiteral("no_such_key")},
        {"en", "no_such_key", QStringLiteral("no_such_key")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(L::lookup(table, QString::fromUtf8(c.code), QString::fromUtf8(c.key)), c.expected)
            << c.code << " " << c.key;
}

TEST(Lookup, TheBuiltInTableFallsBackToEnglishAndToTheKey)
{
    EXPECT_EQ(L::byCode(QStringLiteral("xx"), Texts::cancel), QStringLiteral("Cancel"));
    EXPECT_EQ(L::ofRuntimeKey(QStringLiteral("xx"), QStringLiteral("no_such_key")), QStringLiteral("no_such_key"));
    EXPECT_EQ(L::byCode(QStringLiteral("en"), Texts::songs_count, {{QStringLiteral("count"), QStringLiteral("5")}}),
        QStringLiteral("5 songs"));
    // Without parameters, the placeholder stays as written.
    EXPECT_EQ(L::byCode(QStringLiteral("en"), Texts::songs_count), QStringLiteral("{count} songs"));
    // A text that is no key (an already translated message) comes back unchanged.
    EXPECT_EQ(
        L::ofRuntimeKey(QStringLiteral("tr"), QStringLiteral("Server said no")), QStringLiteral("Server said no"));
}

// A failure reads as its key's text, a service's own text as it is, anything else (or none) as
// the general message.
TEST(Lookup, AFailureReadsAsItsKey)
{
    struct Case {
        const char* name;
        std::exception_ptr error;
        QString expected;
    };
    const Case cases[] = {
        {"keyed", std::make_exception_ptr(KeyedError(QStringLiteral("err_timeout"))),
            QStringLiteral("The server did not respond. Please try again.")},
        {"service text", std::make_exception_ptr(KeyedError(QStringLiteral("Locked."))), QStringLiteral("Locked.")},
        {"other", std::make_exception_ptr(std::runtime_error("disk")), QStringLiteral("Something went wrong.")},
        {"none", nullptr, QStringLiteral("Something went wrong.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(L::ofFailure(nullptr, c.error), c.expected) << c.name;
}

TEST(Lookup, FillsPlaceholdersPairByPairInTheGivenOrder)
{
    struct Case {
        const char* text;
        L::Params params;
        const char* expected;
    };
    // Each pair replaces every occurrence of its name, as "{n} of {n}" shows. A pair whose name is
    // absent changes nothing, and a placeholder without a pair stays as written.
    const Case cases[] = {
        {"{count} songs added to \"{name}\"", {{QStringLiteral("count"), QStringLiteral("3")}},
            "3 songs added to \"{name}\""},
        {"{count} songs added to \"{name}\"",
            {{QStringLiteral("name"), QStringLiteral("Road")}, {QStringLiteral("count"), QStringLiteral("3")}},
            "3 songs added to \"Road\""},
        {"{ok}/{n} downloaded; {fail} failed",
            {{QStringLiteral("ok"), QStringLiteral("2")}, {QStringLiteral("n"), QStringLiteral("5")},
                {QStringLiteral("fail"), QStringLiteral("3")}},
            "2/5 downloaded; 3 failed"},
        {"{n} of {n}", {{QStringLiteral("n"), QStringLiteral("7")}}, "7 of 7"},
        {"{n} left", {{QStringLiteral("unused"), QStringLiteral("x")}}, "{n} left"},
        {"{n} left", {}, "{n} left"},
        // A value holding a placeholder is filled by a later pair, not by an earlier one.
        {"Hi {a}", {{QStringLiteral("a"), QStringLiteral("{b}")}, {QStringLiteral("b"), QStringLiteral("there")}},
            "Hi there"},
        {"Hi {a}", {{QStringLiteral("b"), QStringLiteral("there")}, {QStringLiteral("a"), QStringLiteral("{b}")}},
            "Hi {b}"},
        // Values are taken as they are: no pattern characters, no markup.
        {"\"{title}\" plays next", {{QStringLiteral("title"), QStringLiteral("$1 \\ <b>x</b> {")}},
            "\"$1 \\ <b>x</b> {\" plays next"},
        {"{N} {n}", {{QStringLiteral("n"), QStringLiteral("1")}}, "{N} 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(L::fill(QString::fromUtf8(c.text), c.params), QString::fromUtf8(c.expected)) << c.text;
}
