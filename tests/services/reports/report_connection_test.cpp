// The reads the report screens start are made by their services on the shop file's read-only
// connection for reports, so a report never waits for a bill being written; a thread inside a write
// transaction of its own still reads what it has written.

#include <QSet>
#include <functional>

#include "database/report_reads.h"
#include "services/books/books_fixture.h"
#include "services/expenses/expenses_service.h"
#include "services/reports/daily_sales_service.h"
#include "services/reports/user_performance_service.h"

namespace report_connection_test {
namespace {

using books_test::kVendor;

// A fixed instant instead of the present time, so the expense's date and the period asked for keep
// the same distance on each run.
const QDateTime kFrom = QDateTime::fromMSecsSinceEpoch(1765800000000LL);
const QDateTime kTo = kFrom.addDays(30);

// The three services are default member initialisers, so they are built after Terminal but before
// the constructor's body adds the permissions. The test therefore counts on a permission being
// looked up when a read is made, not when its service is built.
struct Shop : books_test::Terminal {
    Shop() : Terminal(QStringLiteral("K7Q")) {
        permissions << ExpensesService::kManage << DailySalesService::kPermission
                    << UserPerformanceService::kPermission;
    }
    ExpensesService expenses{session(), bridge};
    UserPerformanceService performance{session()};
    DailySalesService daily{session()};
};

// Dated one day into the thirty days from kFrom to kTo, so a read of that period has to return it
// once it can see the row.
ExpensesCompanion expense(const QString& id) {
    ExpensesCompanion c;
    c.expenseId = id;
    c.vendorId = kVendor;
    c.expenseDate = kFrom.addDays(1);
    c.amount = 250.0;
    c.description = std::optional<QString>(QStringLiteral("Tea"));
    return c;
}

TEST(ReportConnection, EachReportReadGoesThroughTheReportsConnectionAndLetsGoOfItAfter) {
    struct Case {
        const char* name;
        std::function<void(Shop&)> read;
    };
    const Case cases[] = {
        {"the chart of accounts", [](Shop& s) { s.accounting.getAllAccounts(); }},
        {"the active accounts", [](Shop& s) { s.accounting.getActiveAccounts(); }},
        {"the journal of a period", [](Shop& s) { s.accounting.getJournalEntriesBetween(kFrom, kTo); }},
        {"a page of an account's ledger",
         [](Shop& s) { s.accounting.getAccountLedgerPage(QStringLiteral("A1"), kFrom, kTo, std::nullopt); }},
        {"the ledger's totals of a period", [](Shop& s) { s.accounting.getLedgerTotals(kFrom, kTo); }},
        {"the expenses of a period", [](Shop& s) { s.expenses.getExpensesBetween(kFrom, kTo); }},
        {"the staff's performance", [](Shop& s) { s.performance.getAllUserPerformance(kFrom, kTo); }},
        {"a day's sales by staff member", [](Shop& s) { s.daily.report(kFrom.date()); }},
    };
    // A new shop for each case: a reader once opened stays open, so on a shared shop the first
    // read would make the check pass for the ones after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shop shop;
        shop.accounting.seedDefaultAccounts();
        // Checked before the read so that an open reader afterwards can only come from the read
        // itself.
        ASSERT_FALSE(shop.app.isReaderOpen()) << "the writes before the read open no reader";
        c.read(shop);
        EXPECT_TRUE(shop.app.isReaderOpen());
        // The reader stays open for later reads, but the thread must have let go of it; otherwise
        // its next write would meet a read-only connection.
        EXPECT_FALSE(ReportReads::held()) << "the thread is back on the writer once the read is done";
        EXPECT_FALSE(shop.app.connection().isReadOnly());
    }
}

TEST(ReportConnection, InsideItsOwnWriteTransactionAThreadReadsWhatItHasNotCommittedYet) {
    Shop shop;
    shop.accounting.seedDefaultAccounts();
    // The reads run inside the callback, while the expense and the account are still uncommitted.
    // A second connection would not see either of them.
    shop.conn().transaction([&] {
        sql::insert(shop.conn(), expense(QStringLiteral("E1")));
        shop.accounting.createAccount(QStringLiteral("6001"), QStringLiteral("Shop fund"), std::nullopt,
                                      QStringLiteral("Asset"), QStringLiteral("Debit"), 0);

        QStringList expenseIds;
        for (const Expense& e : shop.expenses.getExpensesBetween(kFrom, kTo)) expenseIds << e.expenseId;
        EXPECT_EQ(expenseIds, QStringList{QStringLiteral("E1")});
        // Both methods have the same signature, which lets one braced list hold the two member
        // pointers.
        for (const auto& read : {&AccountingService::getAllAccounts, &AccountingService::getActiveAccounts}) {
            QSet<QString> codes;
            for (const Account& a : (shop.accounting.*read)()) codes.insert(a.accountCode);
            // The default accounts are listed too, so the test asks whether the new code is among
            // them instead of comparing whole lists.
            EXPECT_TRUE(codes.contains(QStringLiteral("6001")));
        }
    });
    // One check after the transaction covers the three reads, because a reader opened by any of
    // them would still be open here.
    EXPECT_FALSE(shop.app.isReaderOpen()) << "no read inside the transaction went to the reports' connection";
}

} // namespace
} // namespace report_connection_test
