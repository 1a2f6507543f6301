// The derived stores an opening leaves to the background: a file that lacks them opens with them
// empty, their readers answer as before, and a fill by steps - with bills written between the
// steps, a close in the middle - ends equal to the stores' full statements.

#include <gtest/gtest.h>

#include "database/app_database.h"
#include "database/core/row_view.h"
#include "database/daos/accounting_dao.h"
#include "database/daos/background_fill.h"
#include "database/daos/cashbook_kinds_dao.h"
#include "database/daos/financial_dao.h"
#include "database/daos/financial_search_text.h"
#include "database/daos/figure_indexes.h"
#include "database/daos/journal_type_days_dao.h"
#include "database/schema_migration.h"
#include "support/fixtures.h"

namespace {

const QString kVendor = QStringLiteral("V1");
const QString kWords = financial_search_text::kWordsTable;
const QString kText = financial_search_text::kTable;
const QString kKinds = CashbookKindsDao::entriesTable();
constexpr qint64 kDay = 86400000;
constexpr qint64 kStart = 1790000000000; // Sep 2026

class BackgroundFillTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }
    void open() {
        app.reset();
        app = std::make_unique<AppDatabase>(kVendor, folder.path(), [](const QString&) { return kTestPassphrase; });
    }
    Database& db() { return app->connection(); }

    void ledgerRow(int i) {
        static const char* names[] = {"Ramesh Kumar", "Asha Traders", "Walk-in Customer", "Meena Stores"};
        static const char* texts[] = {"Cash sale", "UPI sale", "Payment received", "Purchase"};
        db().execute(QStringLiteral("INSERT INTO financial_transactions (transaction_id, vendor_id, date, entity_name, "
                                    "reference_no, description, debit_amount) VALUES (?, ?, ?, ?, ?, ?, 100)"),
                     {QStringLiteral("T%1").arg(i), kVendor, kStart + i * 3600000, QString::fromLatin1(names[i % 4]),
                      QStringLiteral("K7Q/%1").arg(1000 + i), QString::fromLatin1(texts[(i / 4) % 4])});
    }
    // An entry on cash, the bank or both (a contra), or on neither, by its number.
    void entry(int i) {
        const QString id = QStringLiteral("E%1").arg(i);
        db().execute(QStringLiteral("INSERT INTO journal_entries (entry_id, vendor_id, entry_date) VALUES (?, ?, ?)"),
                     {id, kVendor, kStart + (i % 9) * kDay + i});
        static const char* debits[] = {"cash", "bank", "cash", "sales"};
        static const char* credits[] = {"sales", "cash", "bank", "stock"};
        const double amount = 10 + i * 0.25;
        for (int side = 0; side < 2; ++side)
            db().execute(QStringLiteral("INSERT INTO journal_entry_lines (line_id, entry_id, vendor_id, account_id, "
                                        "debit_amount, credit_amount) VALUES (?, ?, ?, ?, ?, ?)"),
                         {id + QString::number(side), id, kVendor,
                          QString::fromLatin1(side == 0 ? debits[i % 4] : credits[i % 4]), side == 0 ? amount : 0.0,
                          side == 0 ? 0.0 : amount});
    }
    void history(int rows) {
        if (count(QStringLiteral("accounts")) == 0)
            db().executeScript(QStringLiteral(
            "INSERT INTO accounts (account_id, vendor_id, account_code, account_name) VALUES "
            "('cash', 'V1', '1001', 'Cash'), ('bank', 'V1', '1002', 'Bank'), ('sales', 'V1', '4001', 'Sales'), "
            "('stock', 'V1', '1200', 'Stock');"));
        db().transaction([&] {
            for (int i = 0; i < rows; ++i) {
                ledgerRow(i);
                entry(i);
            }
        });
    }
    // The file as an earlier build left it: the history, without the stores.
    void earlierBuildsFile(int rows) {
        history(rows);
        db().transaction([&] {
            for (const QString& t : financial_search_text::triggerNames())
                db().executeScript(QStringLiteral("DROP TRIGGER \"") + t + QStringLiteral("\";"));
            db().executeScript(QStringLiteral("DROP TABLE financial_search_text; DROP TABLE financial_search_words; "
                                              "DROP TABLE cashbook_entry_kinds; "
                                              "DROP TABLE cashbook_days; DROP TABLE store_fill_progress;"));
            db().executeScript(QStringLiteral("DROP TABLE journal_type_days; DROP TABLE journal_type_days_fill;"));
            for (const QString& t : CashbookKindsDao::triggerNames() + JournalTypeDaysDao::triggerNames())
                db().executeScript(QStringLiteral("DROP TRIGGER IF EXISTS \"") + t + QStringLiteral("\";"));
        });
        open();
    }
    qint64 count(const QString& table) {
        return db().queryScalar(QStringLiteral("SELECT count(*) FROM \"") + table + u'"').integer();
    }
    bool storesAgree() {
        CashbookKindsDao kinds(*app);
        return financial_search_text::agreesWithLedger(db()) && kinds.agreeWithJournal() &&
               JournalTypeDaysDao(*app).agreeWithJournal() &&
               kinds.days(kVendor, 20260101, 20271231) == kinds.journalDays(kVendor, 20260101, 20271231);
    }
    // What the ledger's search by date and the cashbook's pages answer.
    struct Answers {
        std::vector<QStringList> found;
        QStringList cashbook;
        bool operator==(const Answers&) const = default;
    };
    // The cash and bank entries of the range with their lines, and those of them on the bank.
    QStringList cashbook() {
        QStringList out;
        const auto take = [&](JournalEntryRow&& e, std::vector<JournalEntryLineRow>&& lines) {
            QString line = e.entryId + u':';
            for (const JournalEntryLineRow& l : lines) line += l.accountId + u' ';
            out << line;
        };
        AccountingDao& dao = app->accountingDao();
        dao.eachEntryOnAccountsBetween(kVendor, QStringLiteral("cash"), QStringLiteral("bank"), kStart,
                                       kStart + 30 * kDay, std::nullopt, 100000, take);
        out << QStringLiteral("--");
        AccountingDao::CashbookSearch bank;
        bank.accountIds = {QStringLiteral("bank")};
        dao.eachEntryOnAccountsMatching(kVendor, QStringLiteral("cash"), QStringLiteral("bank"), std::nullopt, kStart,
                                        kStart + 30 * kDay, std::nullopt, 100000, bank, 100000, take);
        return out;
    }
    Answers answers() {
        Answers a;
        a.cashbook = cashbook();
        for (const char* q : {"ramesh", "asha tra", "k7q/10", "upi", "payment rec", "zzz"}) {
            TransactionSearch s;
            s.vendorId = kVendor;
            s.query = QString::fromLatin1(q);
            QStringList ids;
            for (const FinancialTransactionRow& r : app->financialDao().searchTransactions(s, 7))
                ids << r.transactionId;
            a.found.push_back(ids);
        }
        return a;
    }
    // Steps of a few rows each, as the filler takes them on a slow machine.
    background_fill::Pace smallSteps() {
        background_fill::Pace pace;
        pace.firstRows = 5;
        pace.targetMs = 0; // every step halves the next, down to the least
        return pace;
    }

    TempFolder folder;
    std::unique_ptr<AppDatabase> app;
};

TEST_F(BackgroundFillTest, AFileLackingTheStoresOpensWithThemEmptyAndItsReadersAnswerAsBefore) {
    history(60);
    const Answers filledAtOnce = answers();
    ASSERT_FALSE(filledAtOnce.found.front().isEmpty()) << "the searches must find rows for the comparison to mean anything";
    ASSERT_TRUE(CashbookKindsDao(*app).classifiesBy(kVendor, QStringLiteral("cash"), QStringLiteral("bank")));
    earlierBuildsFile(0);

    EXPECT_EQ(count(kWords), 0);
    EXPECT_EQ(count(kText), 0);
    EXPECT_FALSE(background_fill::isFilled(db(), kText));
    EXPECT_EQ(count(kKinds), 0);
    EXPECT_EQ(count(QStringLiteral("cashbook_days")), 0);
    EXPECT_FALSE(background_fill::isFilled(db(), kWords));
    EXPECT_FALSE(background_fill::isFilled(db(), kKinds));
    // The cashbook reads every entry meanwhile, the search the full-text table.
    EXPECT_FALSE(CashbookKindsDao(*app).classifiesBy(kVendor, QStringLiteral("cash"), QStringLiteral("bank")));
    EXPECT_FALSE(JournalTypeDaysDao(*app).filled());
    EXPECT_EQ(answers(), filledAtOnce);

    // The same answers between every two steps, each store filled in several.
    background_fill::Pace pace = smallSteps();
    std::map<QString, int> steps;
    for (background_fill::StepDone done = background_fill::step(db(), pace); done.worked;
         done = background_fill::step(db(), pace)) {
        ++steps[done.store];
        ASSERT_EQ(answers(), filledAtOnce) << "after a step of " << done.store.toStdString();
    }
    EXPECT_GT(steps[kText], 1);
    EXPECT_GT(steps[kWords], 1);
    EXPECT_FALSE(background_fill::anyUnfilled(db()));
    EXPECT_TRUE(storesAgree());
    EXPECT_TRUE(CashbookKindsDao(*app).classifiesBy(kVendor, QStringLiteral("cash"), QStringLiteral("bank")));
    EXPECT_EQ(answers(), filledAtOnce);
}

// The journal lines' (entry, account) index, which a file from an earlier build lacks, is built
// after the opening over a big table; the cashbook reads the same entries before, without it and
// after it.
TEST_F(BackgroundFillTest, TheCashbooksLinesIndexIsBuiltAfterTheOpeningAndItsPagesReadTheSame) {
    history(10030); // two lines an entry: past what the opening builds an index over
    const QStringList before = cashbook();
    ASSERT_GT(before.size(), 100);
    const auto indexed = [&] {
        return db().queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?"),
                                {figure_indexes::kEntryAccountLines})
                   .integer() == 1;
    };
    ASSERT_TRUE(indexed());
    db().executeScript(QStringLiteral("DROP INDEX \"") + figure_indexes::kEntryAccountLines + QStringLiteral("\";"));
    open();
    EXPECT_FALSE(indexed()) << "the opening built it";
    EXPECT_EQ(cashbook(), before);
    while (SchemaMigration::createDeferredIndex(db()).worked) {
    }
    EXPECT_TRUE(indexed());
    EXPECT_EQ(cashbook(), before);
}

TEST_F(BackgroundFillTest, WritesBetweenStepsLeaveTheFilledStoresExact) {
    earlierBuildsFile(80);
    struct Write {
        const char* what;
        const char* sql;
    };
    // Each write is made once the fill has passed the first rows: rows not yet filled are updated
    // and deleted, filled ones too, and new rows come in.
    const std::vector<Write> writes = {
        {"a row not yet filled renamed", "UPDATE financial_transactions SET entity_name = 'Ravi Shah', date = date + 7 "
                                         "WHERE transaction_id = 'T70'"},
        {"a row not yet filled deleted", "DELETE FROM financial_transactions WHERE transaction_id = 'T75'"},
        {"a filled row renamed", "UPDATE financial_transactions SET description = 'Upi refund' WHERE transaction_id = "
                                 "'T1'"},
        {"an entry not yet filled moved to the bank", "UPDATE journal_entry_lines SET account_id = 'bank' WHERE "
                                                      "line_id = 'E720'"},
        {"an entry not yet filled deleted", "UPDATE journal_entries SET is_deleted = 1 WHERE entry_id = 'E77'"},
        {"a line of an entry not yet filled removed", "DELETE FROM journal_entry_lines WHERE line_id = 'E781'"},
        {"a filled entry's amount changed", "UPDATE journal_entry_lines SET debit_amount = 99.5 WHERE line_id = 'E00'"},
    };
    background_fill::Pace pace = smallSteps();
    ASSERT_TRUE(background_fill::step(db(), pace).worked);
    ASSERT_TRUE(background_fill::step(db(), pace).worked);
    int made = 0;
    for (const Write& w : writes) {
        SCOPED_TRACE(w.what);
        db().executeScript(QString::fromLatin1(w.sql));
        ledgerRow(200 + made);
        entry(200 + made);
        ++made;
        background_fill::step(db(), pace);
    }
    ASSERT_TRUE(background_fill::anyUnfilled(db())) << "the writes must come while the fill is under way";
    while (background_fill::step(db(), pace).worked) {
    }
    EXPECT_TRUE(storesAgree());
    // And equal to the same stores filled at once from the same rows.
    const QString words = db().queryScalar(QStringLiteral("SELECT group_concat(head || date || '.' || id) FROM "
                                                          "(SELECT * FROM financial_search_words ORDER BY 1, 2, 3)"))
                              .toText();
    const QString days = db().queryScalar(QStringLiteral("SELECT group_concat(day || kind || entries || cash_dr_paise || "
                                                         "bank_cr_paise) FROM (SELECT * FROM cashbook_days WHERE "
                                                         "entries <> 0 ORDER BY day, kind)"))
                             .toText();
    const QString texts = db().queryScalar(QStringLiteral("SELECT group_concat(docid || entity_name || reference_no || "
                                                          "description) FROM (SELECT docid, * FROM "
                                                          "financial_search_text ORDER BY docid)"))
                              .toText();
    financial_search_text::fill(db());
    CashbookKindsDao::fill(db());
    EXPECT_EQ(db().queryScalar(QStringLiteral("SELECT group_concat(docid || entity_name || reference_no || "
                                              "description) FROM (SELECT docid, * FROM financial_search_text ORDER "
                                              "BY docid)"))
                  .toText(),
              texts);
    EXPECT_EQ(db().queryScalar(QStringLiteral("SELECT group_concat(head || date || '.' || id) FROM (SELECT * FROM "
                                              "financial_search_words ORDER BY 1, 2, 3)"))
                  .toText(),
              words);
    EXPECT_EQ(db().queryScalar(QStringLiteral("SELECT group_concat(day || kind || entries || cash_dr_paise || "
                                              "bank_cr_paise) FROM (SELECT * FROM cashbook_days WHERE entries <> 0 "
                                              "ORDER BY day, kind)"))
                  .toText(),
              days);
}

TEST_F(BackgroundFillTest, AFillStoppedInTheMiddleGoesOnAtTheNextOpeningAndEndsExact) {
    earlierBuildsFile(50);
    background_fill::Pace pace = smallSteps();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(background_fill::step(db(), pace).worked);
    const qint64 wordsBefore = count(kWords);
    ASSERT_GT(wordsBefore, 0);
    // A step that fails halfway leaves nothing of itself.
    const background_fill::Store& first = background_fill::stores().front();
    EXPECT_THROW(db().transaction([&] {
        first.fillRows(db(), 1, 1000);
        throw std::runtime_error("killed");
    }),
                 std::runtime_error);
    EXPECT_EQ(count(kWords), wordsBefore);

    // Closed and opened again: the stores are not made again, the fill goes on from its last step.
    ledgerRow(300);
    open();
    EXPECT_GE(count(kWords), wordsBefore);
    EXPECT_TRUE(background_fill::anyUnfilled(db()));
    background_fill::Pace after = smallSteps();
    int steps = 0;
    while (background_fill::step(db(), after).worked) ++steps;
    EXPECT_TRUE(storesAgree());
    EXPECT_FALSE(background_fill::anyUnfilled(db()));
    // It went on rather than starting again: fewer steps than the whole history needs at its pace.
    background_fill::Pace whole = smallSteps();
    earlierBuildsFile(0);
    int all = 0;
    while (background_fill::step(db(), whole).worked) ++all;
    EXPECT_LT(steps, all);
    EXPECT_TRUE(storesAgree());
}

TEST_F(BackgroundFillTest, ANewFileAndARepairLeaveNothingToFill) {
    // A new file's sources are empty: its stores are whole from the start.
    EXPECT_FALSE(background_fill::anyUnfilled(db()));
    history(20);
    EXPECT_TRUE(storesAgree());
    earlierBuildsFile(0);
    ASSERT_TRUE(background_fill::anyUnfilled(db()));
    // The repairs fill at once and take the mark away.
    financial_search_text::rebuild(db());
    CashbookKindsDao(*app).rebuild();
    JournalTypeDaysDao(*app).rebuild();
    EXPECT_FALSE(background_fill::anyUnfilled(db()));
    EXPECT_TRUE(storesAgree());
}

} // namespace
