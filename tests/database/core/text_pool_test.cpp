// The texts of a large read kept once each.

#include <gtest/gtest.h>

#include "database/core/text_pool.h"

namespace {

QByteArray bytes(const QString& s) { return s.toUtf8(); }

TEST(TextPool, RepeatedTextsShareOneCopyAndReadAsTheirBytes) {
    TextPool pool;
    const QString name = QStringLiteral("Paracetamol 500 – स्ट्रिप");
    const QString first = pool.text(2, bytes(name));
    const QString again = pool.text(2, bytes(name));
    EXPECT_EQ(first, name);
    EXPECT_EQ(again, name);
    EXPECT_EQ(again.constData(), first.constData()) << "the second reading shares the first";
    EXPECT_EQ(pool.text(5, bytes(name)).constData(), first.constData()) << "another column meets the same text";
    EXPECT_NE(pool.text(2, bytes(QStringLiteral("Paracetamol 650"))), name);
    for (const QByteArray& raw : {QByteArray(), QByteArray(""), QByteArray("a\0b", 3), QByteArray("\xff\xfe")})
        for (int i = 0; i < 2; ++i) {
            const QString read = pool.text(3, raw);
            EXPECT_EQ(read, QString::fromUtf8(raw)) << raw.toHex().constData();
            EXPECT_EQ(read.size(), QString::fromUtf8(raw).size());
            EXPECT_EQ(read.isNull(), QString::fromUtf8(raw).isNull());
        }
}

// A column whose values are all different (a row's own id) is not held: its texts stay correct and
// each has a copy of its own once the column has been judged.
TEST(TextPool, AColumnOfDistinctTextsIsReadWithoutThePool) {
    TextPool pool;
    for (int i = 0; i < 200; ++i) {
        const QString id = QStringLiteral("LINE-%1").arg(i);
        EXPECT_EQ(pool.text(1, bytes(id)), id);
        EXPECT_EQ(pool.text(4, bytes(QStringLiteral("piece"))), QStringLiteral("piece"));
    }
    const QString late = QStringLiteral("LINE-7");
    EXPECT_NE(pool.text(1, bytes(late)).constData(), pool.text(1, bytes(late)).constData());
    EXPECT_EQ(pool.text(1, bytes(late)), late);
    EXPECT_EQ(pool.text(4, bytes(QStringLiteral("piece"))).constData(),
              pool.text(4, bytes(QStringLiteral("piece"))).constData())
        << "a column that repeats stays shared";
}

// A column named as holding its own text on every row is never held, from its first row on, and
// leaves the other columns shared, even where they meet its texts.
TEST(TextPool, AColumnReadAsUsualHoldsNothingFromTheFirstRow) {
    TextPool pool;
    pool.readAsUsual(1);
    pool.readAsUsual(-1);
    const QString id = QStringLiteral("EXP-00001");
    const QString first = pool.text(1, bytes(id));
    EXPECT_EQ(first, id);
    EXPECT_NE(pool.text(1, bytes(id)).constData(), first.constData());
    const QString shared = pool.text(2, bytes(id));
    EXPECT_EQ(shared, id);
    EXPECT_EQ(pool.text(2, bytes(id)).constData(), shared.constData());
    EXPECT_EQ(pool.text(0, bytes(id)).constData(), shared.constData()) << "another column still finds it";
}

} // namespace
