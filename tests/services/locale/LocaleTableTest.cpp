/*
 * Checks the translation files in the source tree's i18n folder against the table compiled into
 * the app, along with the LocaleTable functions that parse, load and inspect texts. English is the
 * reference. Every other language must have exactly its keys, non-blank texts and the same
 * placeholders per text. Each file must also write those keys in English's order, in the one line
 * layout that writtenKeys reads. tableProblems gathers the mismatches of a whole table and is also
 * run on a small made-up table to prove it reports each kind.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "models/settings/AppLanguage.h"
#include "services/locale/L.h"
#include "services/locale/LocaleTable.h"

namespace {

// Every offered language must be present.
constexpr bool kAllLanguagesRequired = true;

// The path is built from the compile-time source directory, so the tests read the files as they
// are in the source tree.
const QString tableFolder = QStringLiteral(TAVIX_SOURCE_DIR "/app/resources/i18n");

// The keys of a language file in the order written, each as often as written (a JSON object
// keeps only the last of two equal keys), or the first line out of the one layout: an opening
// brace, one "key": "text" pair a line indented by two spaces, a closing brace.
QStringList writtenKeys(const QString& path, QString* problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("cannot read");
        return {};
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // A key is made of letters, digits and underscores. The value is a quoted string in which a
    // backslash escapes the next character. Group 2 holds the trailing comma if there is one.
    static const QRegularExpression pair(QStringLiteral(R"re(^  "([A-Za-z0-9_]+)": "(?:[^"\\]|\\.)*"(,?)$)re"));
    QStringList keys;
    // Splitting on line feeds leaves an empty last element. For the lines "{", one pair, "}" and
    // "", the size is 4 and the closing brace sits at index 2.
    const qsizetype last = lines.size() - 2; // the closing brace; the file ends with a line feed
    // The size check runs first, so the index lookups after it never leave the list.
    if (lines.size() < 3 || lines.first() != QStringLiteral("{") || lines[last] != QStringLiteral("}")
        || !lines.back().isEmpty()) {
        *problem = QStringLiteral("not one object between a first and a last line");
        return {};
    }
    for (qsizetype i = 1; i < last; ++i) {
        const QRegularExpressionMatch match = pair.match(lines[i]);
        // Every pair but the last needs a comma, and the last must have none. The error fires when
        // "no comma written" equals "comma expected".
        const bool comma = i < last - 1;
        if (!match.hasMatch() || match.captured(2).isEmpty() == comma) {
            *problem = QStringLiteral("line %1 out of layout").arg(i + 1);
            return {};
        }
        keys.append(match.captured(1));
    }
    return keys;
}

// These are the placeholder names English texts may use, and EnglishUsesOnlyKnownPlaceholders
// reports any other.
const QSet<QString> knownPlaceholders{
    QStringLiteral("artist"),
    QStringLiteral("count"),
    QStringLiteral("date"),
    QStringLiteral("done"),
    QStringLiteral("email"),
    QStringLiteral("error"),
    QStringLiteral("fail"),
    QStringLiteral("found"),
    QStringLiteral("i"),
    QStringLiteral("limit"),
    QStringLiteral("n"),
    QStringLiteral("name"),
    QStringLiteral("ok"),
    QStringLiteral("path"),
    QStringLiteral("ticket"),
    QStringLiteral("time"),
    QStringLiteral("title"),
    QStringLiteral("total"),
    QStringLiteral("url"),
    QStringLiteral("used"),
    QStringLiteral("v"),
    QStringLiteral("version"),
    QStringLiteral("year"),
};

// Sets have no fixed order, so each set is sorted before it goes into a message or a comparison.
QStringList sorted(QSet<QString> set)
{
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

// Everything that keeps a language of the table from matching English.
QStringList tableProblems(const LocaleTable& table)
{
    QStringList problems;
    const LocaleTable::Texts* english = table.texts(QStringLiteral("en"));
    if (!english)
        return {QStringLiteral("no English table")};
    const QStringList englishKeys = english->keys();
    const QSet<QString> englishSet(englishKeys.begin(), englishKeys.end());
    // English runs through this loop too. Its keys and placeholders match themselves, so only an
    // empty English text can be reported for it.
    for (const QString& code : table.codes()) {
        if (!AppLanguage::isOffered(code))
            problems.append(code + QStringLiteral(": not an offered language"));
        const LocaleTable::Texts& texts = *table.texts(code);
        const QStringList keys = texts.keys();
        const QSet<QString> keySet(keys.begin(), keys.end());
        for (const QString& key : sorted(englishSet - keySet))
            problems.append(code + QStringLiteral(": missing ") + key);
        for (const QString& key : sorted(keySet - englishSet))
            problems.append(code + QStringLiteral(": extra ") + key);
        // Extra keys still get the empty-text check but skip the placeholder check, because
        // English has nothing to compare them with.
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            if (it.value().trimmed().isEmpty())
                problems.append(code + QStringLiteral(": empty text for ") + it.key());
            if (!english->contains(it.key()))
                continue;
            const QSet<QString> mine = LocaleTable::placeholders(it.value());
            const QSet<QString> theirs = LocaleTable::placeholders(english->value(it.key()));
            if (mine != theirs) {
                problems.append(QStringLiteral("%1: %2 has {%3}, English has {%4}")
                                    .arg(code, it.key(), sorted(mine).join(QLatin1Char(',')),
                                        sorted(theirs).join(QLatin1Char(','))));
            }
        }
    }
    // Sorting the whole list makes the result independent of the order of codes and keys, which
    // ChecksCatchAnIncompleteLanguage relies on.
    problems.sort();
    return problems;
}

} // namespace

TEST(LocaleTable, EveryFileParsesAndIsCompiledIn)
{
    const QFileInfoList files = QDir(tableFolder).entryInfoList({QStringLiteral("*.json")}, QDir::Files);
    QStringList codes;
    for (const QFileInfo& info : files) {
        QFile file(info.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << info.fileName().toStdString();
        QString error;
        EXPECT_TRUE(LocaleTable::parse(file.readAll(), &error).has_value())
            << info.fileName().toStdString() << ": " << error.toStdString();
        // The file name without its extension is the language code.
        codes.append(info.completeBaseName());
    }
    codes.sort();
    EXPECT_TRUE(codes.contains(QStringLiteral("en")));
    // The compiled table is the folder's content: a file left out of the build shows here.
    EXPECT_EQ(LocaleTable::builtIn().codes(), codes);
    if (kAllLanguagesRequired) {
        for (const AppLanguage& language : AppLanguage::all())
            EXPECT_TRUE(codes.contains(language.code)) << "no table for " << language.code.toStdString();
    }
}

TEST(LocaleTable, EveryLanguagePresentMatchesEnglish)
{
    const QStringList problems = tableProblems(LocaleTable::builtIn());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

TEST(LocaleTable, EnglishUsesOnlyKnownPlaceholders)
{
    const LocaleTable::Texts* english = LocaleTable::builtIn().texts(QStringLiteral("en"));
    ASSERT_NE(english, nullptr);
    for (auto it = english->begin(); it != english->end(); ++it) {
        const QSet<QString> unknown = LocaleTable::placeholders(it.value()) - knownPlaceholders;
        EXPECT_TRUE(unknown.isEmpty()) << it.key().toStdString() << " has {"
                                       << sorted(unknown).join(QLatin1Char(',')).toStdString() << "}";
    }
}

// Every file writes English's keys in English's order, once each, in the one layout
// scripts/locale-key keeps.
TEST(LocaleTable, EveryFileWritesTheEnglishKeysInOrderOnce)
{
    QString problem;
    // en.json must keep the layout itself, since its key list is the reference for every file.
    const QStringList english = writtenKeys(tableFolder + QStringLiteral("/en.json"), &problem);
    ASSERT_TRUE(problem.isEmpty()) << "en.json: " << problem.toStdString();
    const LocaleTable::Texts* englishTexts = LocaleTable::builtIn().texts(QStringLiteral("en"));
    ASSERT_NE(englishTexts, nullptr);
    // A key written twice in en.json survives parsing only once, so more written keys than parsed
    // ones means a repeat.
    EXPECT_EQ(english.size(), englishTexts->size()) << "en.json repeats a key";
    // en.json is also in this loop and is compared with its own list.
    for (const QFileInfo& info : QDir(tableFolder).entryInfoList({QStringLiteral("*.json")}, QDir::Files)) {
        QString fileProblem;
        const QStringList keys = writtenKeys(info.filePath(), &fileProblem);
        EXPECT_TRUE(fileProblem.isEmpty()) << info.fileName().toStdString() << ": " << fileProblem.toStdString();
        EXPECT_EQ(keys, english) << info.fileName().toStdString();
    }
}

TEST(LocaleTable, EveryRuntimeKeyIsAnEnglishKeyListedOnce)
{
    const LocaleTable::Texts* english = LocaleTable::builtIn().texts(QStringLiteral("en"));
    ASSERT_NE(english, nullptr);
    QSet<QString> seen;
    // Every key looked up by runtime string must exist in English and appear only once in
    // L::runtimeKeys().
    for (const QString& key : L::runtimeKeys()) {
        EXPECT_TRUE(english->contains(key)) << "not an English key: " << key.toStdString();
        EXPECT_FALSE(seen.contains(key)) << "listed twice: " << key.toStdString();
        seen.insert(key);
    }
}

TEST(LocaleTable, TypedKeysNameTheirEnglishTexts)
{
    // Reserved words take a trailing underscore; the key itself is unchanged.
    EXPECT_EQ(Texts::delete_.toString(), QStringLiteral("delete"));
    EXPECT_EQ(Texts::register_.toString(), QStringLiteral("register"));
    // A typed key and its runtime string resolve to the same English text.
    EXPECT_EQ(L::byCode(QStringLiteral("en"), Texts::cancel), QStringLiteral("Cancel"));
    EXPECT_EQ(L::ofRuntimeKey(QStringLiteral("en"), QStringLiteral("cancel")), QStringLiteral("Cancel"));
}

TEST(LocaleTable, ChecksCatchAnIncompleteLanguage)
{
    // Traced through tableProblems: de lacks close, adds extra and uses {n} where English has
    // {count}. fr's cancel is only a space, so it counts as empty. xx matches English but is not
    // an offered language. English itself yields no problems.
    const LocaleTable table({
        {QStringLiteral("en"),
            {{QStringLiteral("cancel"), QStringLiteral("Cancel")},
                {QStringLiteral("songs_count"), QStringLiteral("{count} songs")},
                {QStringLiteral("close"), QStringLiteral("Close")}}},
        {QStringLiteral("de"),
            {{QStringLiteral("cancel"), QStringLiteral("Abbrechen")},
                {QStringLiteral("songs_count"), QStringLiteral("{n} Lieder")},
                {QStringLiteral("extra"), QStringLiteral("x")}}},
        {QStringLiteral("fr"),
            {{QStringLiteral("cancel"), QStringLiteral(" ")},
                {QStringLiteral("songs_count"), QStringLiteral("{count} titres")},
                {QStringLiteral("close"), QStringLiteral("Fermer")}}},
        {QStringLiteral("xx"),
            {{QStringLiteral("cancel"), QStringLiteral("?")},
                {QStringLiteral("songs_count"), QStringLiteral("{count}")},
                {QStringLiteral("close"), QStringLiteral("?")}}},
    });
    const QStringList expected{
        QStringLiteral("de: extra extra"),
        QStringLiteral("de: missing close"),
        QStringLiteral("de: songs_count has {n}, English has {count}"),
        QStringLiteral("fr: empty text for cancel"),
        QStringLiteral("xx: not an offered language"),
    };
    EXPECT_EQ(tableProblems(table), expected);
}

TEST(LocaleTable, ParseRefusesWhatIsNotAFlatTextObject)
{
    // An empty text, an array, a number value, a nested object, an unclosed object and a bare
    // string are each refused, and each refusal comes with an error message.
    for (const char* json : {"", "[]", "{\"a\": 1}", "{\"a\": {\"b\": \"c\"}}", "{\"a\": \"b\"", "\"text\""}) {
        QString error;
        EXPECT_FALSE(LocaleTable::parse(json, &error).has_value()) << json;
        EXPECT_FALSE(error.isEmpty()) << json;
    }
    // Escapes such as \n are decoded, and non-ASCII characters and braces are kept as written.
    const auto texts = LocaleTable::parse(R"({"a": "x\ny", "b": "“{name}” • ok"})");
    ASSERT_TRUE(texts.has_value());
    EXPECT_EQ(texts->value(QStringLiteral("a")), QStringLiteral("x\ny"));
    EXPECT_EQ(texts->value(QStringLiteral("b")), QStringLiteral("“{name}” • ok"));
}

TEST(LocaleTable, AFolderWithABrokenFileKeepsTheOtherLanguages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const QString& name, const QByteArray& content) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    write(QStringLiteral("en.json"), R"({"cancel": "Cancel"})");
    write(QStringLiteral("tr.json"), R"({"cancel": )");
    QStringList problems;
    // loadFolder skips a file that does not parse and reports it by file name, keeping the
    // languages that did load.
    const LocaleTable table = LocaleTable::loadFolder(dir.path(), &problems);
    EXPECT_EQ(table.codes(), QStringList{QStringLiteral("en")});
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems.first().startsWith(QStringLiteral("tr.json"))) << problems.first().toStdString();
}

TEST(LocaleTable, PlaceholdersAreLettersAndDigitsInBraces)
{
    // Only names of letters and digits in braces count, so {a b}, {} and {x-y} are ignored. {n} is
    // written twice but appears once in the set.
    EXPECT_EQ(sorted(LocaleTable::placeholders(QStringLiteral("{ok}/{n} {fail} {n} {a b} {} {x-y} {v2}"))),
        (QStringList{QStringLiteral("fail"), QStringLiteral("n"), QStringLiteral("ok"), QStringLiteral("v2")}));
}
