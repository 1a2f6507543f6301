// The byte writer against the ordered tree's own text: the same bytes for the same values, which is
// what lets a change set be written without building the tree.

#include <QDateTime>
#include <QRandomGenerator>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

#include "utils/json_writer.h"
#include "utils/ordered_json.h"

namespace {

QString randomText(QRandomGenerator& rng) {
    // ASCII, the escapes, Devanagari and rupee, a character outside the BMP, and lone surrogates.
    static const char16_t pool[] = {u'a',   u'Z',   u'0',   u' ',   u'"',   u'\\',  u'/',   u'\n',  u'\t',  u'\r',
                                    u'\b',  u'\f',  0x01,   0x1F,   0x7F,   0x80,   0xE9,   0x20B9, 0x0928, 0x094D,
                                    0xFEFF, 0xFFFF, 0xD83D, 0xDE00, 0xDC00, 0xDBFF, 0x0000, 0x07FF, 0x0800, 0xE000};
    QString s;
    // Gives 0 to 11 UTF-16 units, so empty strings come up too. Units are drawn one by one: 0xD83D
    // makes a valid pair only when a low surrogate such as 0xDE00 happens to follow.
    const int n = int(rng.bounded(12));
    for (int i = 0; i < n; ++i) s += QChar(pool[rng.bounded(int(std::size(pool)))]);
    return s;
}

double randomDouble(QRandomGenerator& rng) {
    switch (rng.bounded(4)) {
    case 0: { // any bit pattern
        // Raw bits reach NaN, the infinities, subnormals and negative zero, which arithmetic on
        // ordinary random numbers would hardly produce.
        const quint64 bits = rng.generate64();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    case 1: return double(qint64(rng.bounded(10000000))) / 100.0; // money
    // A fraction from -0.5 up to 0.5 times a power of ten from -30 to 29, to cover both very small
    // and very large magnitudes.
    case 2: return (rng.generateDouble() - 0.5) * std::pow(10.0, double(rng.bounded(60)) - 30.0);
    // The random shift of 0 to 63 bits spreads whole numbers over all lengths: a shift of 63
    // leaves 0 or 1, and only a shift of 0 can leave the sign bit set.
    default: return double(qint64(rng.generate64() >> rng.bounded(64)));
    }
}

OrderedJson randomTree(QRandomGenerator& rng, int depth) {
    // Past depth 3 only the six scalar cases can be drawn, which ends the recursion: arrays and
    // objects sit at depths 0 to 3, and their deepest children at 4.
    switch (rng.bounded(depth > 3 ? 6 : 8)) {
    case 0: return OrderedJson();
    case 1: return OrderedJson(rng.bounded(2) == 1);
    case 2: return OrderedJson(qint64(rng.generate64()));
    case 3: return OrderedJson(randomDouble(rng));
    case 4:
    case 5: return OrderedJson(randomText(rng));
    case 6: {
        OrderedJson a = OrderedJson::array();
        for (int i = int(rng.bounded(4)); i > 0; --i) a.append(randomTree(rng, depth + 1));
        return a;
    }
    default: {
        OrderedJson o = OrderedJson::object();
        // Each container gets 0 to 3 draws. Keys come from the same text pool, so they may be
        // empty, need escapes or repeat.
        for (int i = int(rng.bounded(4)); i > 0; --i) o.insert(randomText(rng), randomTree(rng, depth + 1));
        return o;
    }
    }
}

TEST(JsonWriter, WritesTheTreesOwnBytes) {
    // The fixed seed makes a run repeatable, so the index printed on a failure leads back to the
    // same tree.
    QRandomGenerator rng(17);
    for (int i = 0; i < 20000; ++i) {
        const OrderedJson tree = randomTree(rng, 0);
        JsonWriter w;
        w.json(tree);
        ASSERT_EQ(w.take(), tree.toJson()) << i;
    }
}

TEST(JsonWriter, UtfEightBytesAreWrittenAsTheirText) {
    QRandomGenerator rng(5);
    // Holds the bytes of é, the rupee sign and an emoji, along with bytes that break UTF-8, such
    // as 0xFF and the 0xED 0xA0 start of an encoded surrogate. Random order mixes whole, cut and
    // stray sequences.
    static const char pool[] = {'a',    '"',    '\\',   '\n',   '\x01', '\x7f', '\x80', '\xbf', '\xc3', '\xa9', '\xe2',
                                '\x82', '\xb9', '\xf0', '\x9f', '\x98', '\x80', '\xff', '\xed', '\xa0', '\0'};
    for (int i = 0; i < 50000; ++i) {
        QByteArray bytes;
        for (int n = int(rng.bounded(10)); n > 0; --n) bytes += pool[rng.bounded(int(sizeof pool))];
        JsonWriter direct;
        direct.stringUtf8(bytes);
        JsonWriter viaText;
        // Decoding through QString sets the expected result for malformed input: the direct path
        // must put replacement characters where Qt's decoder does, and as many of them.
        viaText.string(QString::fromUtf8(bytes));
        ASSERT_EQ(direct.take(), viaText.take()) << bytes.toHex().toStdString();
    }
}

TEST(JsonWriter, NumbersAreTheTreesNumbers) {
    // Edge values come first, so that they are tested whatever the generator draws. JSON has no
    // number for infinity or NaN, so there the writer must match the tree's substitute. The last
    // value, 2^53 + 1, does not fit a double and is already rounded to 9007199254740992 here.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  0.1,
                                  12.5,
                                  100.0,
                                  1e21,
                                  1e22,
                                  123456789012345678901234.0,
                                  1e-6,
                                  1e-7,
                                  0.000001234,
                                  5e-324,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::nan(""),
                                  2.675,
                                  763.775,
                                  9007199254740993.0};
    QRandomGenerator rng(3);
    for (int i = 0; i < 200000; ++i) values.push_back(randomDouble(rng));
    for (double d : values) {
        char text[JsonWriter::kMaxDoubleText];
        const int n = JsonWriter::formatDouble(d, text);
        // The text is read by the returned length, so nothing here relies on a terminating NUL.
        ASSERT_EQ(QString::fromLatin1(text, n), OrderedJson::formatDouble(d)) << d;
    }
    // The minimum is the hard one: its magnitude, 9223372036854775808, does not fit in a qint64,
    // so negating it before writing digits would overflow.
    for (qint64 i : {qint64(0), qint64(-1), std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()}) {
        JsonWriter w;
        w.integer(i);
        EXPECT_EQ(w.take(), OrderedJson(i).toJson());
    }
}

TEST(JsonWriter, UtcTimesAreQtsText) {
    // Pairs one millisecond apart straddle the start of year 1 and the end of year 9999, where a
    // calendar calculation is likeliest to slip. Qt's ISO format is defined for years 0 to 9999
    // only; beyond them the writer has to match whatever Qt returns.
    std::vector<qint64> millis = {0,
                                  -1,
                                  1,
                                  1711949400000LL,
                                  951782400000LL,    // 2000-02-29
                                  -62135596800000LL, // 0001-01-01
                                  -62135596800001LL, // the year before
                                  253402300799999LL, // 9999-12-31T23:59:59.999
                                  253402300800000LL, // 10000-01-01
                                  8640000000000000LL,
                                  -8640000000000000LL};
    QRandomGenerator rng(11);
    for (int i = 0; i < 100000; ++i)
        millis.push_back(qint64(rng.bounded(quint64(17280000000000000ULL))) - 8640000000000000LL);
    // Adds times from 1970 to the end of 2099, since the wide range above would put only about 24
    // of its 100000 draws there.
    for (int i = 0; i < 100000; ++i) millis.push_back(qint64(rng.bounded(quint64(4102444800000ULL))));
    for (qint64 ms : millis) {
        const QString expected = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
        JsonWriter w;
        w.utcTime(ms);
        ASSERT_EQ(w.take(), OrderedJson(expected).toJson()) << ms;
        // The local time the records hold gives the same text.
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(ms).toUTC().toString(Qt::ISODateWithMs), expected) << ms;
    }
}

TEST(JsonWriter, ARewoundRecordLeavesNoTrace) {
    JsonWriter w;
    w.beginArray();
    w.integer(1);
    // Taken after one element, so the rewind has to restore the nesting as well as the bytes: back
    // inside the array, with a comma due before the next value.
    const JsonWriter::Mark mark = w.mark();
    w.beginObject();
    w.key("a");
    w.string(u"half");
    w.rewind(mark);
    w.beginObject();
    w.key("b");
    w.ascii("whole");
    w.endObject();
    w.endArray();
    EXPECT_EQ(w.take(), QByteArray(R"([1,{"b":"whole"}])"));

    // The same writer starts a second document here, so take() must leave it empty and ready for
    // use.
    w.beginObject();
    // This mark lies before the object's first key. After the rewind "y" is the first key again
    // and must get no comma, though "x" had been written.
    const JsonWriter::Mark first = w.mark();
    w.key("x");
    w.null();
    w.rewind(first);
    w.key("y");
    w.boolean(false);
    w.endObject();
    EXPECT_EQ(w.take(), QByteArray(R"({"y":false})"));
}

} // namespace
