// The expense book over a real vendor database.

#include <gtest/gtest.h>

#include <QSet>

#include "database/app_database.h"
#include "database/daos/expenses_dao.h"
#include "support/fixtures.h"

namespace {

// Stores expenses in a database created afresh for each test and checks what the lookups, pages,
// date ranges and change set give back. Dates are whole-day offsets from one fixed instant, so the
// expected order and range limits follow from the loop index and not from the clock. Tests that
// mix in deleted or foreign expenses place them where a missing filter would change the result.
const QString kVendor = QStringLiteral("V1");
const QString kOther = QStringLiteral("V2");
const QDateTime kBase = QDateTime::fromMSecsSinceEpoch(1765800000000LL);
constexpr qint64 kDay = 86400000;

class ExpensesDaoTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<AppDatabase>(kVendor, folder.path(), [](const QString&) { return kTestPassphrase; });
    }
    ExpensesDao& dao() { return app->expensesDao(); }

    // The day offset sets the expense date: offset 3 is kBase plus 259200000 ms. Fields not set
    // here, such as the category, stay absent.
    static ExpensesCompanion expense(const QString& id, qint64 dayOffset = 0, const QString& vendor = kVendor) {
        ExpensesCompanion c;
        c.expenseId = id;
        c.vendorId = vendor;
        c.expenseDate = kBase.addMSecs(dayOffset * kDay);
        c.amount = 250.0;
        c.description = std::optional<QString>(QStringLiteral("Tea"));
        return c;
    }

    // Members are destroyed in reverse order, so the database goes before the folder that holds
    // its files. Keep the folder declared first.
    TempFolder folder;
    std::unique_ptr<AppDatabase> app;
};

TEST_F(ExpensesDaoTest, UpsertFindsTheStoredExpenseByRowIdOrExpenseId) {
    const qint64 rowId = dao().upsertExpense(expense(QStringLiteral("E1")));

    struct Case {
        const char* name;
        std::optional<qint64> rowId;
        double amount;
    };
    // The cases run in order against the same row, each with a new amount, so a write that missed
    // the row would show the previous amount. In the last one the row id matches nothing and the
    // expense id has to find the row.
    const std::vector<Case> cases{
        {"by expense id, no row id", std::nullopt, 300.0},
        {"by row id", rowId, 310.0},
        {"row id of no row, expense id stored", rowId + 1000, 320.0},
    };
    for (const Case& c : cases) {
        ExpensesCompanion change;
        if (c.rowId) change.id = *c.rowId;
        change.expenseId = QStringLiteral("E1");
        change.vendorId = kVendor;
        change.amount = c.amount;
        change.journalEntryId = std::optional<QString>(QStringLiteral("JE-9"));
        // The stored row's id comes back even when the change carried a different one.
        EXPECT_EQ(dao().upsertExpense(change), rowId) << c.name;

        const auto stored = dao().getExpenseById(kVendor, QStringLiteral("E1"));
        ASSERT_TRUE(stored) << c.name;
        EXPECT_EQ(stored->id, rowId) << c.name;
        EXPECT_EQ(stored->amount, c.amount) << c.name;
        EXPECT_EQ(stored->description, std::optional<QString>(QStringLiteral("Tea"))) << c.name;
    }
    EXPECT_NE(dao().upsertExpense(expense(QStringLiteral("E2"))), rowId);
    EXPECT_EQ(dao().getAllExpenses(kVendor).size(), 2u);
}

TEST_F(ExpensesDaoTest, PagesHoldAHundredLiveExpensesNewestFirst) {
    app->connection().transaction([&] {
        for (int i = 0; i < 205; ++i) dao().upsertExpense(expense(QStringLiteral("E%1").arg(i), i));
        for (int i = 0; i < 10; ++i) {
            // Days 300 to 309 are newer than the last live expense on day 204, so unfiltered
            // deletions would head the first page. The other vendor's expense on day 500 does the
            // same for the vendor filter.
            auto gone = expense(QStringLiteral("D%1").arg(i), 300 + i);
            gone.isDeleted = true;
            dao().upsertExpense(gone);
        }
        dao().upsertExpense(expense(QStringLiteral("X"), 500, kOther));
    });
    // Each page begins after the last expense of the one before.
    struct Case {
        std::size_t size;
        QString first, last;
    };
    // Of 205 expenses, the first page runs from E204 down to E105, the second ends at E5 and five
    // remain. A page asked for after E0 is empty.
    const std::vector<Case> cases{
        {100, "E204", "E105"},
        {100, "E104", "E5"},
        {5, "E4", "E0"},
        {0, {}, {}},
    };
    std::optional<PageKey> after;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const auto page = dao().getAllExpenses(kVendor, after);
        ASSERT_EQ(page.size(), c.size) << i;
        if (page.empty()) continue;
        EXPECT_EQ(page.front().expenseId, c.first) << i;
        EXPECT_EQ(page.back().expenseId, c.last) << i;
        // The key carries the expense id beside the date, which tells apart expenses of the same
        // date.
        after = PageKey{{page.back().expenseDate, page.back().expenseId}};
    }
}

TEST_F(ExpensesDaoTest, RangeIncludesBothEndsAndChangeSetCarriesDeletions) {
    for (int i = 0; i < 5; ++i) {
        auto e = expense(QStringLiteral("E%1").arg(i), i);
        e.lastModifiedAt = kBase.addMSecs(i * kDay);
        e.isSynced = true;
        e.isDeleted = i == 2;
        dao().upsertExpense(e);
    }
    // Days 1 to 3 cover E1, E2 and E3, but E2 is deleted and drops out. The list is compared in
    // order, so a range reads oldest first, unlike the pages.
    QStringList between;
    for (const auto& e :
         dao().getExpensesBetween(kVendor, kBase.toMSecsSinceEpoch() + kDay, kBase.toMSecsSinceEpoch() + 3 * kDay))
        between << e.expenseId;
    EXPECT_EQ(between, (QStringList{"E1", "E3"}));

    // E2 was modified exactly at the given time and is synced, so it stays out; only strictly
    // later changes count.
    QSet<QString> changed;
    for (const auto& e : dao().getExpensesModifiedSince(kVendor, kBase.toMSecsSinceEpoch() + 2 * kDay))
        changed.insert(e.expenseId);
    EXPECT_EQ(changed, (QSet<QString>{"E3", "E4"}));
    EXPECT_EQ(dao().getExpensesModifiedSince(kVendor, 0).size(), 5u) << "deleted rows travel too";
}

// A range is read through one text pool: over enough rows for it to judge each column, every text
// comes back as the single-row read gives it, repeated or not, and an empty one stays apart from none.
TEST_F(ExpensesDaoTest, ALongRangeReadsEveryTextAsStored) {
    const QString categories[] = {QStringLiteral("Rent"), QStringLiteral("Misc"), QStringLiteral("Salary")};
    // The three cases are no payee, an empty but present text and an ordinary one.
    const std::optional<QString> payees[] = {std::nullopt, QString(""), QStringLiteral("Sharma Rentals")};
    constexpr int kRows = 150;
    for (int i = 0; i < kRows; ++i) {
        // The number is padded to three digits, so 5 becomes E005.
        ExpensesCompanion e = expense(QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0')), i);
        e.expenseCategory = categories[i % 3];
        // Payees change every two rows while categories change every row: rows 0 and 1 have none,
        // 2 and 3 the empty text, 4 and 5 the name. The columns therefore do not repeat in step.
        e.vendorName = payees[(i / 2) % 3];
        // This text differs in each row, in contrast to the columns that cycle through a few
        // values.
        e.description = std::optional<QString>(QStringLiteral("Tea %1").arg(i));
        e.paymentMode = i % 7 == 0 ? QStringLiteral("upi") : QStringLiteral("cash");
        e.createdBy = QStringLiteral("U%1").arg(i % 2);
        dao().upsertExpense(e);
    }
    const auto rows = dao().getExpensesBetween(kVendor, kBase.toMSecsSinceEpoch(),
                                               kBase.toMSecsSinceEpoch() + qint64(kRows) * kDay);
    ASSERT_EQ(rows.size(), std::size_t(kRows));
    for (const ExpenseRow& row : rows) {
        const auto alone = dao().getExpenseById(kVendor, row.expenseId);
        ASSERT_TRUE(alone) << row.expenseId.toStdString();
        EXPECT_EQ(row, *alone) << row.expenseId.toStdString();
    }
    // The range is oldest first, so a position in the result equals the loop index that wrote the
    // row. These fixed values also catch an error that both reads would share.
    EXPECT_EQ(rows[5].description, std::optional<QString>(QStringLiteral("Tea 5")));
    EXPECT_EQ(rows[4].vendorName, std::optional<QString>(QStringLiteral("Sharma Rentals")));
    EXPECT_EQ(rows[2].vendorName, std::optional<QString>(QString("")));
    EXPECT_FALSE(rows[0].vendorName.has_value());
}

} // namespace
