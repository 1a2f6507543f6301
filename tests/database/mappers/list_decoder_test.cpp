/*
 * Checks how a list of strings is kept as JSON text in one column: encoding it, decoding it, and
 * telling a missing list from an empty one. The first tests feed the decoder fixed texts, and a
 * later one compares it with QJsonDocument on many slightly altered texts. The rule throughout is
 * that a text which is not a JSON array gives an empty list instead of an error, while elements
 * that are not strings are turned into text.
 */
#include "database/mappers/list_decoder.h"

#include <QJsonArray>
#include <QJsonDocument>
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
    // Number elements keep their kind: 5 stays 5, 5.0 keeps its point and 1e3 becomes 1000.0,
    // while -0 becomes 0. An integer above the 64-bit limit is read as a double, so
    // 12345678901234567890 loses its last digits. Nested values become text without quotes, and
    // object keys stay in written order, k before b, where a sorted map would put b first. One
    // error empties the whole list, as with the text after the closing bracket.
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

// The JSON parser decides what is a list: what it takes beyond strict JSON is read as it reads it,
// and what it refuses gives nothing.
TEST(ListDecoderTest, ReadsWhatTheJsonParserReads) {
    // The parser's leniency is part of the expected result. It takes .5 and 1. as numbers, raw
    // control characters inside strings, and unknown escapes, which lose only their backslash, so
    // \x41 gives x41. It refuses 01, +1, 1e400 and a trailing comma, and then nothing of the list
    // is kept. One byte-order mark at the start is skipped, but a second one makes the text
    // unreadable. A different parser behaviour would show up here first.
    const std::vector<DecodeCase> cases = {
        {"fraction without a leading digit", QStringLiteral("[.5]"), {QStringLiteral("0.5")}},
        {"negative fraction without a leading digit", QStringLiteral("[-.5]"), {QStringLiteral("-0.5")}},
        {"point without digits after it", QStringLiteral("[1., \"b\"]"), {QStringLiteral("1.0"), QStringLiteral("b")}},
        {"exponent without digits", QStringLiteral("[1e]"), {}},
        {"a minus alone", QStringLiteral("[-]"), {}},
        {"leading zero", QStringLiteral("[01]"), {}},
        {"plus sign", QStringLiteral("[+1]"), {}},
        {"number beyond a double", QStringLiteral("[1e400]"), {}},
        {"raw tab in a string", QStringLiteral("[\"a\tb\"]"), {QStringLiteral("a\tb")}},
        {"raw line feed in a string", QStringLiteral("[\"a\nb\"]"), {QStringLiteral("a\nb")}},
        {"raw control character in a string", QStringLiteral("[\"a\x01\"]"), {QStringLiteral("a\x01")}},
        {"hexadecimal escape", QStringLiteral("[\"\\x41\", \"b\"]"), {QStringLiteral("x41"), QStringLiteral("b")}},
        {"apostrophe escape", QStringLiteral("[\"\\'\"]"), {QStringLiteral("'")}},
        {"upper-case unicode escape", QStringLiteral("[\"\\U0041\"]"), {QStringLiteral("U0041")}},
        {"lone surrogate escape", QStringLiteral("[\"\\ud800\", \"b\"]"), {QString(QChar(0xD800)), QStringLiteral("b")}},
        {"short unicode escape", QStringLiteral("[\"\\u41\"]"), {}},
        {"unfinished string", QStringLiteral("[\"a]"), {}},
        {"trailing comma", QStringLiteral("[1,]"), {}},
        {"missing comma", QStringLiteral("[1 2]"), {}},
        {"object key not a string", QStringLiteral("[{1: 2}]"), {}},
        {"form feed is no JSON blank", QStringLiteral("\f[1]"), {}},
        {"byte-order mark alone", QString(QChar(0xFEFF)), {}},
        {"two byte-order marks", QString(QChar(0xFEFF)) + QChar(0xFEFF) + QStringLiteral("[1]"), {}},
        // What is JSON still reads.
        {"every escape",
         QStringLiteral("[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u0041\"]"),
         {QStringLiteral("\"\\/\b\f\n\r\tA")}},
        {"exponent forms",
         QStringLiteral("[1E+2, 1.5e-3, -0.0]"),
         {QStringLiteral("100.0"), QStringLiteral("0.0015"), QStringLiteral("-0.0")}},
        {"leading byte-order mark",
         QString(QChar(0xFEFF)) + QStringLiteral("[\"a\", 5.0]"),
         {QStringLiteral("a"), QStringLiteral("5.0")}},
        {"byte-order mark then blanks", QString(QChar(0xFEFF)) + QStringLiteral(" \r\n[\"a\"]"), {QStringLiteral("a")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeStringList(c.text), c.expected);
    }
}

// Wraps the inner text in the given number of brackets, so nested(2, "1") is [[1]].
QString nested(int depth, const QString& inner) { return QString(depth, u'[') + inner + QString(depth, u']'); }

// Nesting is read as deep as the JSON parser reads it, and no deeper.
TEST(ListDecoderTest, ReadsNestingAsDeepAsTheJsonParser) {
    // The outermost bracket is the list itself, so eight levels give one element whose text shows
    // seven. The depths below follow the same rule, 900 giving 899.
    EXPECT_EQ(decodeStringList(QStringLiteral("[[[[[[[[{\"k\": 1}]]]]]]]]")),
              QStringList{QStringLiteral("[[[[[[[{k: 1}]]]]]]]")});
    EXPECT_EQ(decodeStringList(nested(900, QStringLiteral("1"))), QStringList{nested(899, QStringLiteral("1"))});
    // 1024 levels is the deepest text that is read. One level more gives an empty list, not a
    // shortened one.
    EXPECT_EQ(decodeStringList(nested(1024, QStringLiteral("1"))), QStringList{nested(1023, QStringLiteral("1"))});
    EXPECT_EQ(decodeStringList(nested(1025, QStringLiteral("1"))), QStringList());
    // Every level is read once: a wide text deep down is read in one go.
    QString wide;
    // Each of the 2000 elements ends in a comma, so a last 1 is added below. Without it the
    // trailing comma would make the whole text unreadable.
    for (int i = 0; i < 2000; ++i) wide += QStringLiteral("\"element\",");
    const QStringList deep = decodeStringList(nested(1000, wide + QStringLiteral("1")));
    // Stops the test before front() is called on an empty list. A decoder that read the inner text
    // again at every level would do the work about a thousand times over.
    ASSERT_EQ(deep.size(), 1);
    EXPECT_TRUE(deep.front().startsWith(QString(999, u'[') + QStringLiteral("element, element, "))) << "read as text";
}

// Every one-character change of a two-element list: where the JSON parser reads an array, the
// decoder gives as many elements, the same strings where the parser gives strings.
TEST(ListDecoderTest, EveryMutationTheParserReadsIsReadWithItsElements) {
    // The base holds both a unicode escape and an escaped quote, so a single changed character can
    // break or create an escape, end a string early or split an element.
    const QString base = QStringLiteral("[\"a\\u00e9b\", \"c\\\"d\"]");
    // Characters with a meaning in JSON, letters that can follow a backslash, and code units that
    // are awkward in text: a control character, both halves of a surrogate pair and the byte-order
    // mark.
    const QList<QChar> alphabet{u'"', u'\\', u'[', u']', u'{', u'}', u',', u':', u' ', u'0', u'5', u'.', u'e', u'-',
                                u'u', u'x', u'n', u't', u'/', QChar(0x01), QChar(0xD800), QChar(0xDC00), QChar(0xFEFF),
                                u'\'', u'b', u'f'};
    QStringList mutations;
    // Runs one step past the last character, so that a character is also added at the very end.
    // Replacing needs an existing character and is skipped there. With 20 characters and an
    // alphabet of 26, this makes 546 insertions and 520 replacements, and the next loop adds 20
    // deletions.
    for (qsizetype at = 0; at <= base.size(); ++at)
        for (const QChar c : alphabet) {
            mutations << base.left(at) + c + base.mid(at);
            if (at < base.size()) mutations << base.left(at) + c + base.mid(at + 1);
        }
    for (qsizetype at = 0; at < base.size(); ++at) mutations << base.left(at) + base.mid(at + 1);
    int read = 0;
    for (const QString& text : mutations) {
        // Qt's parser serves as the reference, so no expected results have to be written for the
        // mutations.
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
        const QStringList decoded = decodeStringList(text);
        // Covers both texts the parser refuses and texts it reads as something other than an
        // array. The decoder must return nothing for either.
        if (!doc.isArray()) {
            EXPECT_TRUE(decoded.isEmpty()) << text.toStdString();
            continue;
        }
        ++read;
        const QJsonArray parsed = doc.array();
        // Must stop the test on a mismatch, since the loop below uses the parsed size to index the
        // decoded list.
        ASSERT_EQ(decoded.size(), parsed.size()) << text.toStdString();
        for (qsizetype i = 0; i < parsed.size(); ++i) {
            // A lone surrogate has no UTF-8 form, so toUtf8 puts a replacement in its place and
            // the parser sees a different string from the decoder. Neither the base nor the
            // alphabet has a question mark, so one in the result marks such a case. For these, and
            // for elements that are not strings, only the count is compared.
            if (parsed[i].isString() && !parsed[i].toString().contains(QChar(u'?'))) {
                EXPECT_EQ(decoded[i], parsed[i].toString()) << text.toStdString();
            }
        }
    }
    // If the parser refused nearly all mutations, the loop would check little more than empty
    // results and still pass.
    EXPECT_GT(read, 100) << "the mutations must reach the cases the parser reads";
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

// A missing list is stored as no value and an empty one as [], so the difference survives in both
// directions.
TEST(ListDecoderTest, MissingListIsNullButEmptyListIsNot) {
    EXPECT_EQ(encodeStringListOrNull(std::nullopt), std::nullopt);
    EXPECT_EQ(encodeStringListOrNull(QStringList{}), std::optional<QString>(QStringLiteral("[]")));
    EXPECT_EQ(decodeStringListOrNull(std::nullopt), std::nullopt);
    EXPECT_EQ(decodeStringListOrNull(QStringLiteral("[]")), std::optional<QStringList>(QStringList{}));
    // A damaged text is still a list (an empty one), not a missing one.
    EXPECT_EQ(decodeStringListOrNull(QStringLiteral("{")), std::optional<QStringList>(QStringList{}));
}

// Appending to one result must not change what a later call returns. The empty list is tried as
// well, since it is the one most easily handed out from a shared object.
TEST(ListDecoderTest, GivesAFreshModifiableListEachTime) {
    QStringList first = decodeStringList(QStringLiteral("[\"a\"]"));
    first.append(QStringLiteral("b"));
    QStringList empty = decodeStringList(QString());
    empty.append(QStringLiteral("c"));
    EXPECT_EQ(decodeStringList(QStringLiteral("[\"a\"]")), QStringList{QStringLiteral("a")});
    EXPECT_TRUE(decodeStringList(QString()).isEmpty());
}

} // namespace
