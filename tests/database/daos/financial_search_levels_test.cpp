// The money ledger's full-text bulk put out of the way of the bills: once settled, a bill's commit
// folds only the bills' own small segments, and every word finds what it found before.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "database/app_database.h"
#include "database/daos/financial_search_levels.h"
#include "database/daos/financial_search_text.h"
#include "support/fixtures.h"

namespace {

const QString kVendor = QStringLiteral("V1");

class FinancialSearchLevelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<AppDatabase>(kVendor, folder.path(), [](const QString&) { return kTestPassphrase; });
    }
    Database& db() { return app->connection(); }

    void put(int n, const QString& name) {
        db().execute(QStringLiteral("INSERT INTO financial_transactions (transaction_id, vendor_id, date, entity_name, "
                                    "reference_no, description, debit_amount) VALUES (?, ?, ?, ?, ?, ?, 100)"),
                     {QStringLiteral("T%1").arg(n), kVendor, qint64(1000 + n), name, QStringLiteral("INV/%1").arg(n),
                      QStringLiteral("Cash sale")});
    }

    // A ledger's history written as a fill leaves it: a dozen large segments on the lowest level.
    void history() {
        for (int batch = 0; batch < 12; ++batch)
            db().transaction([&] {
                for (int i = 0; i < 250; ++i) {
                    const int n = batch * 250 + i;
                    put(n, QStringLiteral("Party%1 Traders").arg(n % 97));
                }
            });
    }

    using Segment = std::tuple<qint64, qint64, qint64, QString>; // level, first block, last leaf, root
    std::vector<Segment> segments() {
        std::vector<Segment> out;
        for (const ResultRow& r :
             db().query(QStringLiteral("SELECT level, start_block, leaves_end_block, hex(root) FROM "
                                       "financial_search_text_segdir ORDER BY level, idx")))
            out.emplace_back(r.at(0).integer(), r.at(1).integer(), r.at(2).integer(), r.at(3).toText());
        return out;
    }
    std::vector<qint64> matching(const char* words) {
        std::vector<qint64> out;
        for (const ResultRow& r : db().query(QStringLiteral("SELECT docid FROM financial_search_text WHERE "
                                                            "financial_search_text MATCH ? ORDER BY docid"),
                                             {QString::fromLatin1(words)}))
            out.push_back(r.at(0).integer());
        return out;
    }
    std::vector<std::vector<qint64>> answers() {
        std::vector<std::vector<qint64>> out;
        for (const char* words : {"cash", "sale", "party5*", "party42 traders", "inv", "2999", "zzz"})
            out.push_back(matching(words));
        return out;
    }

    TempFolder folder;
    std::unique_ptr<AppDatabase> app;
};

TEST_F(FinancialSearchLevelsTest, TheBulkSitsAboveTheBillsWhoseCommitsNeverFoldIt) {
    history();
    ASSERT_GE(segments().size(), 10u);
    const auto before = answers();
    ASSERT_FALSE(before.front().empty());

    EXPECT_TRUE(db().transaction([&] { return financial_search_levels::settle(db(), 1); }));
    const std::vector<Segment> settled = segments();
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_EQ(std::get<0>(settled.front()), financial_search_levels::kBulkLevel);
    EXPECT_EQ(answers(), before);
    EXPECT_TRUE(financial_search_text::agreesWithLedger(db()));

    // A day of bills, each its own commit: far past the sixteen segments a level folds at, while
    // rows of the bulk are changed and taken out meanwhile.
    for (int n = 3000; n < 3300; ++n) {
        db().transaction([&] { put(n, QStringLiteral("Walkin Buyer")); });
        if (n == 3100)
            db().execute(QStringLiteral("UPDATE financial_transactions SET entity_name = 'Renamed Party' WHERE "
                                        "transaction_id = 'T7'"));
        if (n == 3200) db().execute(QStringLiteral("DELETE FROM financial_transactions WHERE transaction_id = 'T8'"));
        const std::vector<Segment> now = segments();
        ASSERT_EQ(now.back(), settled.front()) << "bill " << n << " folded the bulk";
    }
    EXPECT_TRUE(financial_search_text::agreesWithLedger(db()));
    EXPECT_EQ(matching("walkin").size(), 300u);
    EXPECT_EQ(matching("renamed"), (std::vector<qint64>{8}));
    const std::vector<qint64> cash = matching("cash");
    EXPECT_EQ(cash.size(), 3000u + 300u - 1u);
    EXPECT_FALSE(std::binary_search(cash.begin(), cash.end(), qint64(9)));
}

// The background's fill: a commit of a few rows at a time, its housekeeping a step of its own
// before each, as background_fill::step takes them.
TEST_F(FinancialSearchLevelsTest, AFillInStepsFoldsNoMoreThanSixteenStepsAtOnceAndEndsWithItsBulkAboveTheBills) {
    const auto level = [&](qint64 l) {
        qint64 n = 0;
        for (const Segment& s : segments()) n += std::get<0>(s) == l;
        return n;
    };
    int tidied = 0;
    for (int step = 0; step < 560; ++step) {
        if (db().transaction([&] { return financial_search_levels::tidyStep(db(), false, 1); })) ++tidied;
        // One statement, as a step's: the engine writes a segment for each statement.
        db().execute(QStringLiteral("INSERT INTO financial_transactions (transaction_id, vendor_id, date, entity_name, "
                                    "reference_no, description, debit_amount) WITH RECURSIVE n(i) AS (SELECT ?1 UNION "
                                    "ALL SELECT i + 1 FROM n WHERE i < ?1 + 9) SELECT 'T' || i, ?2, 1000 + i, 'Party' || "
                                    "(i % 97) || ' Traders', 'INV/' || i, 'Cash sale', 100 FROM n"),
                     {qint64(step * 10), kVendor});
        ASSERT_LE(level(0), 16) << "step " << step;
        // Level 1 is lifted before it fills: the engine never folds it, with its 256 steps' words.
        ASSERT_LT(level(1), 16) << "step " << step;
        ASSERT_EQ(level(2), 0) << "step " << step;
        for (qint64 l = financial_search_levels::kBulkLevel; l < financial_search_levels::kBulkLevel + 8; ++l)
            ASSERT_LT(level(l), 16) << "step " << step << ", level " << l;
    }
    EXPECT_GT(level(financial_search_levels::kBulkLevel + 1), 0) << "the fill was too short to show two lifts";
    EXPECT_GT(tidied, 15);
    const auto before = answers();
    ASSERT_FALSE(before.front().empty());

    // A step undone leaves the segments as they were.
    const std::vector<Segment> held = segments();
    EXPECT_THROW(db().transaction([&] {
        financial_search_levels::tidyStep(db(), true, 1);
        throw std::runtime_error("killed");
    }),
                 std::runtime_error);
    EXPECT_EQ(segments(), held);
    int last = 0;
    while (db().transaction([&] { return financial_search_levels::tidyStep(db(), true, 1); })) ASSERT_LT(++last, 5);
    const std::vector<Segment> settled = segments();
    for (const Segment& s : settled) EXPECT_GE(std::get<0>(s), financial_search_levels::kBulkLevel);
    EXPECT_EQ(answers(), before);
    EXPECT_TRUE(financial_search_text::agreesWithLedger(db()));
    // The engine's own check of its segments against its rows.
    EXPECT_NO_THROW(db().execute(QStringLiteral("INSERT INTO financial_search_text (financial_search_text) VALUES "
                                                "('integrity-check')")));
    EXPECT_FALSE(db().transaction([&] { return financial_search_levels::settle(db(), 1); })) << "settled again";

    // The bills' own segments fold below it, changes to its rows found as after a settle whole.
    for (int n = 5600; n < 5900; ++n) {
        db().transaction([&] { put(n, QStringLiteral("Walkin Buyer")); });
        if (n == 5700)
            db().execute(QStringLiteral("UPDATE financial_transactions SET entity_name = 'Renamed Party' WHERE "
                                        "transaction_id = 'T7'"));
        const std::vector<Segment> now = segments();
        ASSERT_TRUE(std::equal(settled.begin(), settled.end(), now.end() - qsizetype(settled.size())))
            << "bill " << n << " folded the bulk";
    }
    EXPECT_TRUE(financial_search_text::agreesWithLedger(db()));
    EXPECT_EQ(matching("walkin").size(), 300u);
    EXPECT_EQ(matching("renamed"), (std::vector<qint64>{8}));
}

TEST_F(FinancialSearchLevelsTest, ASmallOrSettledTableIsLeftAsItIs) {
    history();
    const std::vector<Segment> young = segments();
    // Below the size worth folding: nothing is rewritten.
    EXPECT_FALSE(db().transaction([&] { return financial_search_levels::settle(db()); }));
    EXPECT_EQ(segments(), young);

    ASSERT_TRUE(db().transaction([&] { return financial_search_levels::settle(db(), 1); }));
    for (int n = 3000; n < 3040; ++n) db().transaction([&] { put(n, QStringLiteral("Walkin Buyer")); });
    // Settled once: the bills' segments below are not taken for another bulk.
    const std::vector<Segment> settled = segments();
    EXPECT_FALSE(db().transaction([&] { return financial_search_levels::settle(db(), 1); }));
    EXPECT_EQ(segments(), settled);
}

TEST_F(FinancialSearchLevelsTest, AnEmptyOrMissingTableIsLeftAsItIs) {
    EXPECT_FALSE(db().transaction([&] { return financial_search_levels::settle(db(), 0); }));
    EXPECT_TRUE(segments().empty());
    db().executeScript(QStringLiteral("DROP TABLE financial_search_text;"));
    EXPECT_FALSE(db().transaction([&] { return financial_search_levels::settle(db(), 0); }));
}

} // namespace
