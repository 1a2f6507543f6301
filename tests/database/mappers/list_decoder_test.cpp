#include "database/mappers/list_decoder.h"

#include <gtest/gtest.h>

using mappers::decodeStringList;
using mappers::decodeStringListOrNull;
using mappers::encodeStringList;
using mappers::encodeStringListOrNull;

namespace {

struct DecodeCase {
    const char* name;
    QString text;
    QStringList expected;
};

TEST(ListDecoderTest, DecodesOddInputsWithoutFailing) {
    const std::vector<DecodeCase> cases = {
        {"empty text", QString(), {}},
        {"one blank", QStringLiteral(" "), {}},
        {"JSON null", QStringLiteral("null"), {}},
        {"empty object", QStringLiteral("{}"), {}},
        {"number", QStringLiteral("42"), {}},
        {"JSON string", QStringLiteral("\"a\""), {}},
        {"unfinished array", QStringLiteral("[1,"), {}},
        {"not JSON at all", QStringLiteral("a,b"), {}},
        {"trailing garbage", QStringLiteral("[\"a\"] x"), {}},
        {"empty array", QStringLiteral("[]"), {}},
        {"two strings", QStringLiteral("[\"a\",\"b\"]"), {QStringLiteral("a"), QStringLiteral("b")}},
        {"blanks everywhere", QStringLiteral("  [ \"a\" , \"b\" ]  "), {QStringLiteral("a"), QStringLiteral("b")}},
        {"scalars",
         QStringLiteral("[1, 2.5, true, null]"),
         {QStringLiteral("1"), QStringLiteral("2.5"), QStringLiteral("true"), QStringLiteral("null")}},
        {"number kinds",
         QStringLiteral("[5, 5.0, 1e3, -0, false]"),
         {QStringLiteral("5"), QStringLiteral("5.0"), QStringLiteral("1000.0"), QStringLiteral("0"),
          QStringLiteral("false")}},
        {"nested array", QStringLiteral("[[\"x\", 1, [2]]]"), {QStringLiteral("[x, 1, [2]]")}},
        {"nested object in written order",
         QStringLiteral("[{\"k\": \"v\", \"b\": [1.5, {\"a\": null}]}]"),
         {QStringLiteral("{k: v, b: [1.5, {a: null}]}")}},
        {"brackets and commas inside strings",
         QStringLiteral("[\"a,]\", \"{\\\"x\\\": 1}\"]"),
         {QStringLiteral("a,]"), QStringLiteral("{\"x\": 1}")}},
        {"integer too large for 64 bits",
         QStringLiteral("[12345678901234567890, 1e21]"),
         {QStringLiteral("12345678901234567000.0"), QStringLiteral("1e+21")}},
        {"escapes and non-ASCII",
         QStringLiteral("[\"q\\\"b\\\\\\n\", \"\\u00e9\u0928\"]"),
         {QStringLiteral("q\"b\\\n"), QStringLiteral("\u00e9\u0928")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeStringList(c.text), c.expected);
    }
}

struct EncodeCase {
    const char* name;
    QStringList list;
    QString expected;
};

TEST(ListDecoderTest, EncodesCompactlyAndReadsBack) {
    const std::vector<EncodeCase> cases = {
        {"empty", {}, QStringLiteral("[]")},
        {"two", {QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("[\"a\",\"b\"]")},
        {"quote and backslash", {QStringLiteral("say \"hi\" \\o/")}, QStringLiteral("[\"say \\\"hi\\\" \\\\o/\"]")},
        {"control characters", {QStringLiteral("a\tb\nc\x01")}, QStringLiteral("[\"a\\tb\\nc\\u0001\"]")},
        {"non-ASCII unchanged", {QStringLiteral("\u0926\u0935\u093e")}, QStringLiteral("[\"\u0926\u0935\u093e\"]")},
        {"empty element", {QString()}, QStringLiteral("[\"\"]")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = encodeStringList(c.list);
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(decodeStringList(text), c.list);
    }
}

TEST(ListDecoderTest, MissingListIsNullButEmptyListIsNot) {
    EXPECT_EQ(encodeStringListOrNull(std::nullopt), std::nullopt);
    EXPECT_EQ(encodeStringListOrNull(QStringList{}), std::optional<QString>(QStringLiteral("[]")));
    EXPECT_EQ(decodeStringListOrNull(std::nullopt), std::nullopt);
    EXPECT_EQ(decodeStringListOrNull(QStringLiteral("[]")), std::optional<QStringList>(QStringList{}));
    // A damaged text is still a list (an empty one), not a missing one.
    EXPECT_EQ(decodeStringListOrNull(QStringLiteral("{")), std::optional<QStringList>(QStringList{}));
}

TEST(ListDecoderTest, GivesAFreshModifiableListEachTime) {
    QStringList first = decodeStringList(QStringLiteral("[\"a\"]"));
    first.append(QStringLiteral("b"));
    QStringList empty = decodeStringList(QString());
    empty.append(QStringLiteral("c"));
    EXPECT_EQ(decodeStringList(QStringLiteral("[\"a\"]")), QStringList{QStringLiteral("a")});
    EXPECT_TRUE(decodeStringList(QString()).isEmpty());
}

} // namespace
