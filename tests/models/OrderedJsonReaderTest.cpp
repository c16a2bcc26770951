/*
 * Checks that OrderedJsonReader keeps object members in the order they were read and writes the
 * same compact text back, and that OrderedJson compares and edits objects by key. Parsing gives an
 * empty result on malformed input, so each refusal is tested as a false value.
 */
#include <gtest/gtest.h>

#include "models/json/OrderedJsonReader.h"

TEST(OrderedJsonReaderTest, KeepsMemberOrderAndWritesTheSameTextBack)
{
    // The last number is 2^53 + 1, which a double cannot hold exactly; getting the same digits
    // back shows large integers survive the round trip.
    const QByteArray text = R"({"z":1,"a":{"y":[true,null,"x"],"b":2.5},"m":-7,"big":9007199254740993})";
    const auto value = OrderedJsonReader::parse(text);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->toJson(), text);
    EXPECT_EQ(value->keyAt(0), QStringLiteral("z"));
    EXPECT_EQ(value->value(QStringLiteral("a")).value(QStringLiteral("y")).size(), 3);
    EXPECT_TRUE(value->value(QStringLiteral("a")).value(QStringLiteral("y")).at(0).isTrue());
}

TEST(OrderedJsonReaderTest, RefusesWhatIsNotWellFormedUtf8Json)
{
    // Refused: empty input, an unclosed document, trailing text, invalid or cut-short UTF-8,
    // single quotes, and nesting one level past maxDepth; exactly maxDepth levels are accepted
    // below.
    const QList<QByteArray> bad{"", "{", "{\"a\":1}x", "{\"a\":\"\xff\"}", "{\"a\":\"\xc3\"}", "\xef\xbb", "{'a':1}",
        QByteArray(OrderedJsonReader::maxDepth + 1, '[') + QByteArray(OrderedJsonReader::maxDepth + 1, ']')};
    for (const QByteArray& text : bad)
        EXPECT_FALSE(OrderedJsonReader::parse(text)) << text.left(20).toStdString();
    EXPECT_TRUE(OrderedJsonReader::parse("\xef\xbb\xbf{\"caf\xc3\xa9\":\"\xf0\xa0\x80\x80\"}"));
    EXPECT_FALSE(OrderedJsonReader::parseObject("[1]"));
    EXPECT_TRUE(OrderedJsonReader::parse(
        QByteArray(OrderedJsonReader::maxDepth, '[') + QByteArray(OrderedJsonReader::maxDepth, ']')));
}

TEST(OrderedJsonReaderTest, ARepeatedMemberKeepsItsPlaceAndTakesTheLastValue)
{
    const auto value = OrderedJsonReader::parse(R"({"a":1,"b":2,"a":3})");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->toJson(), R"({"a":3,"b":2})");
}

TEST(OrderedJsonReaderTest, ValuesCompareWhateverTheMemberOrder)
{
    // Equality ignores member order and treats 1.0 as 1, but array order and the
    // number-versus-string kind still count.
    const auto one = OrderedJsonReader::parse(R"({"a":{"x":1,"y":[1,2]},"b":true})");
    const auto two = OrderedJsonReader::parse(R"({"b":true,"a":{"y":[1.0,2],"x":1}})");
    const auto three = OrderedJsonReader::parse(R"({"b":true,"a":{"y":[2,1],"x":1}})");
    EXPECT_EQ(*one, *two);
    EXPECT_NE(*one, *three);
    EXPECT_NE(OrderedJson(1), OrderedJson("1"));
}

TEST(OrderedJsonReaderTest, LargeObjectsFindAndRemoveMembers)
{
    OrderedJson o = OrderedJson::object();
    for (int i = 0; i < 100; ++i)
        o.insert(QString::number(i), i);
    // Inserting an existing key replaces its value in place, so the size stays 100; removing
    // shifts later keys down one index, and a re-inserted key goes to the end, index 99.
    o.insert(QStringLiteral("50"), -1);
    EXPECT_EQ(o.size(), 100);
    EXPECT_EQ(o.value(QStringLiteral("50")).leaf().toInteger(), -1);
    EXPECT_TRUE(o.remove(QStringLiteral("10")));
    EXPECT_FALSE(o.contains(QStringLiteral("10")));
    EXPECT_EQ(o.value(QStringLiteral("99")).leaf().toInteger(), 99);
    EXPECT_EQ(o.keyAt(10), QStringLiteral("11"));
    o.insert(QStringLiteral("10"), 10);
    EXPECT_EQ(o.keyAt(99), QStringLiteral("10"));
    EXPECT_EQ(o.value(QStringLiteral("10")).leaf().toInteger(), 10);
}
