/*
 * Checks JsonText, which reads and writes nlohmann ordered_json values and must produce the same
 * text as Qt's compact QJsonDocument writer. Parsed objects keep member order, and malformed or
 * too deeply nested input is refused. Comparison ignores member order, and large objects get
 * indexed lookup. Numbers and strings are written exactly as Qt writes them, which qtText supplies
 * as the reference.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "models/json/JsonText.h"

using nlohmann::ordered_json;

namespace {
// What Qt's writer gives for one value (Qt writes only whole documents).
QByteArray qtText(const QJsonValue& value)
{
    // For 2.5 the compact array text is "[2.5]", five bytes long, and mid(1, 3) drops the brackets
    // to leave "2.5".
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}
} // namespace

TEST(JsonTextTest, KeepsMemberOrderAndWritesTheSameTextBack)
{
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so the byte-for-byte round
    // trip shows that integers stay integers.
    const QByteArray text = R"({"z":1,"a":{"y":[true,null,"x"],"b":2.5},"m":-7,"big":9007199254740993})";
    const auto value = JsonText::parse(text);
    ASSERT_TRUE(value);
    EXPECT_EQ(JsonText::toJson(*value), text);
    EXPECT_EQ(value->begin().key(), "z");
    // member() looks up by name, and the inner array keeps its element order.
    const ordered_json& y = JsonText::member(JsonText::member(*value, "a"), "y");
    EXPECT_EQ(y.size(), 3);
    EXPECT_TRUE(y.at(0) == true);
}

TEST(JsonTextTest, RefusesWhatIsNotWellFormedUtf8Json)
{
    // Each of these inputs is refused: empty input, an unclosed object, trailing text, bytes that
    // are not valid UTF-8, an incomplete byte-order mark, single-quoted names, and nesting one
    // level past maxDepth.
    const QList<QByteArray> bad{"", "{", "{\"a\":1}x", "{\"a\":\"\xff\"}", "{\"a\":\"\xc3\"}", "\xef\xbb", "{'a':1}",
        QByteArray(JsonText::maxDepth + 1, '[') + QByteArray(JsonText::maxDepth + 1, ']')};
    for (const QByteArray& text : bad)
        EXPECT_FALSE(JsonText::parse(text)) << text.left(20).toStdString();
    // A complete byte-order mark and multi-byte characters are accepted.
    EXPECT_TRUE(JsonText::parse("\xef\xbb\xbf{\"caf\xc3\xa9\":\"\xf0\xa0\x80\x80\"}"));
    EXPECT_FALSE(JsonText::parseObject("[1]"));
    // Nesting exactly maxDepth deep is still accepted, so the limit is inclusive.
    EXPECT_TRUE(JsonText::parse(QByteArray(JsonText::maxDepth, '[') + QByteArray(JsonText::maxDepth, ']')));
}

TEST(JsonTextTest, ARepeatedMemberKeepsItsPlaceAndTakesTheLastValue)
{
    const auto value = JsonText::parse(R"({"a":1,"b":2,"a":3})");
    ASSERT_TRUE(value);
    // The second "a" keeps the first one's position and takes its value, 3.
    EXPECT_EQ(JsonText::toJson(*value), R"({"a":3,"b":2})");

    // The same past the size from which the reader hashes the keys.
    QByteArray large = "{";
    for (int i = 0; i < 40; ++i)
        large += "\"" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
    // "5" is repeated with an object and "39" with text at the end. The size stays 40, and both
    // members stay at indexes 5 and 39.
    large += R"("5":{"x":1},"39":"last"})";
    const auto many = JsonText::parse(large);
    ASSERT_TRUE(many);
    EXPECT_EQ(many->size(), 40);
    EXPECT_EQ(std::next(many->begin(), 5).key(), "5");
    EXPECT_EQ(JsonText::toJson(JsonText::member(*many, "5")), R"({"x":1})");
    EXPECT_EQ(std::next(many->begin(), 39).value(), "last");
}

TEST(JsonTextTest, ValuesCompareWhateverTheMemberOrder)
{
    const auto one = JsonText::parse(R"({"a":{"x":1,"y":[1,2]},"b":true})");
    const auto two = JsonText::parse(R"({"b":true,"a":{"y":[1.0,2],"x":1}})");
    const auto three = JsonText::parse(R"({"b":true,"a":{"y":[2,1],"x":1}})");
    // Member order is ignored, and 1.0 matches 1 inside the arrays. Element order still counts, so
    // [2,1] differs from [1,2].
    EXPECT_TRUE(JsonText::sameValue(*one, *two));
    EXPECT_FALSE(JsonText::sameValue(*one, *three));
    EXPECT_FALSE(JsonText::sameValue(ordered_json(1), ordered_json("1")));
    // Equal as doubles, not as integers: Qt tells them apart.
    EXPECT_FALSE(JsonText::sameValue(*JsonText::parse("9007199254740993"), *JsonText::parse("9007199254740992.0")));

    ordered_json large = ordered_json::object();
    ordered_json reversed = ordered_json::object();
    for (int i = 0; i < 50; ++i) {
        large[std::to_string(i)] = i;
        reversed[std::to_string(49 - i)] = 49 - i;
    }
    // Fifty members inserted in opposite orders still compare equal, and replacing one number with
    // the string "7" makes them differ.
    EXPECT_TRUE(JsonText::sameValue(large, reversed));
    reversed["7"] = "7";
    EXPECT_FALSE(JsonText::sameValue(large, reversed));
}

TEST(JsonTextTest, LargeObjectsFindAndRemoveMembers)
{
    ordered_json o = ordered_json::object();
    // MemberIndex writes into o. Setting an existing key replaces its value in place, so 100 sets
    // plus one overwrite leave 100 members.
    JsonText::MemberIndex index(o);
    for (int i = 0; i < 100; ++i)
        index.set(std::to_string(i), i);
    index.set("50", -1);
    EXPECT_EQ(o.size(), 100);
    EXPECT_EQ(*index.find("50"), -1);
    EXPECT_EQ(JsonText::member(o, "50"), -1);
    // After an erase made directly on o, "11" moves into index 10, and lookups still find the
    // remaining members such as "99".
    o.erase("10");
    EXPECT_FALSE(o.contains("10"));
    EXPECT_EQ(JsonText::member(o, "99"), 99);
    EXPECT_EQ(std::next(o.begin(), 10).key(), "11");
    // A re-added "10" goes to the end at index 99, not back to its old place.
    o["10"] = 10;
    EXPECT_EQ(std::next(o.begin(), 99).key(), "10");
    EXPECT_EQ(JsonText::member(o, "10"), 10);
    EXPECT_EQ(JsonText::find(o, "nothing"), nullptr);
    // member() on an array gives null rather than indexing it by the text "0".
    EXPECT_TRUE(JsonText::member(ordered_json::array({1}), "0").is_null());
}

TEST(JsonTextTest, WritesNumbersAsQt)
{
    // Doubles are compared with Qt's writer, including negative zero, values on either side of the
    // switch to exponent notation, and values beyond 2^53.
    const QList<double> doubles{1.0, -0.0, 2.5, 0.1, 1.0 / 3, 1e-4, 1e-5, 1e15, 1e16, 1e17, 1e20, 1e21,
        9007199254740993.0, 123456789.125, 1.5e300, 3e-300, -42.0, 1.8446744073709552e19};
    for (const double d : doubles)
        EXPECT_EQ(JsonText::toJson(d), qtText(d)) << d;
    const QList<qint64> integers{
        0, -1, 9007199254740993, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    for (const qint64 n : integers)
        EXPECT_EQ(JsonText::toJson(n), qtText(n)) << n;
    EXPECT_EQ(JsonText::toJson(quint64(7)), "7");

    // Read and written back: Qt's forms, not the library's ("2.0", "0.0001").
    const auto read =
        JsonText::parse("[2.0,0.0001,-0.0,1E2,18446744073709551615,184467440737095516160,-9223372036854775808]");
    ASSERT_TRUE(read);
    EXPECT_EQ(JsonText::toJson(*read),
        "[2,1e-04,0,100," + qtText(18446744073709551615.0) + "," + qtText(184467440737095516160.0)
            + ",-9223372036854775808]");
    // 18446744073709551615 (2^64 − 1) does not fit a qint64, so it is read as a floating value.
    EXPECT_TRUE(JsonText::member(JsonText::parse(R"({"n":18446744073709551615})").value(), "n").is_number_float());
}

TEST(JsonTextTest, WritesTextsAsQtAndKeepsThemWhole)
{
    QString loneHigh = QStringLiteral("a");
    loneHigh += QChar(0xD800);
    QString loneLow = QChar(0xDC00);
    loneLow += QStringLiteral("b");
    QString reversed;
    reversed += QChar(0xDE00);
    reversed += QChar(0xD83D);
    // Lone high and low surrogates and a reversed pair check that broken UTF-16 is written as Qt
    // writes it and comes back unchanged as a QString.
    const QList<QString> texts{QString(), QStringLiteral("plain/ascii"), QStringLiteral("quote \" back \\ slash"),
        QStringLiteral("\b\f\n\r\t\x01\x1f\x7f"), QStringLiteral("café ☕ 😀 مرحبا"), loneHigh, loneLow, reversed,
        QStringLiteral("\xed\x9f\xbf")};
    for (const QString& text : texts) {
        const ordered_json value = text;
        EXPECT_EQ(JsonText::toJson(value), qtText(text)) << text.toStdString();
        QByteArray appended;
        JsonText::appendString(appended, text);
        EXPECT_EQ(appended, qtText(text)) << text.toStdString();
        EXPECT_EQ(value.get<QString>(), text);
        EXPECT_EQ(JsonText::toQt(value).toString(), text);
        // As a member name too.
        ordered_json object = ordered_json::object({{text, 1}});
        // Member names get the same escaping as string values.
        EXPECT_EQ(JsonText::toJson(object), QJsonDocument(QJsonObject{{text, 1}}).toJson(QJsonDocument::Compact));
    }
    QByteArray ascii;
    EXPECT_TRUE(JsonText::appendString(ascii, QStringLiteral("abc")));
    // appendString answers true for the all-ASCII text and false once é appears.
    EXPECT_FALSE(JsonText::appendString(ascii, QStringLiteral("é")));
    // text() of a non-string value gives an empty QString.
    EXPECT_EQ(JsonText::text(ordered_json(3)), QString());
}

TEST(JsonTextTest, ConvertsFromAndToQtKeepingIntegers)
{
    // "big" is a qint64 beyond 2^53 and "whole" is 2.0 held as a double. Both the written text and
    // the round trip back to Qt must match the original.
    const QJsonObject qt{{QStringLiteral("big"), qint64(9007199254740993)}, {QStringLiteral("whole"), 2.0},
        {QStringLiteral("far"), 1e17}, {QStringLiteral("half"), 0.5},
        {QStringLiteral("list"), QJsonArray{true, QJsonValue()}}, {QStringLiteral("text"), QStringLiteral("é")}};
    const ordered_json value = JsonText::fromQt(qt);
    EXPECT_EQ(JsonText::toJson(value), QJsonDocument(qt).toJson(QJsonDocument::Compact));
    EXPECT_EQ(JsonText::toQt(value).toObject(), qt);
    // An undefined Qt value becomes null.
    EXPECT_TRUE(JsonText::fromQt(QJsonValue(QJsonValue::Undefined)).is_null());
}
