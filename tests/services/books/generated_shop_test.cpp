#include <gtest/gtest.h>

#include "database/app_database.h"
#include "database/daos/financial_search_text.h"
#include "database/daos/kept_gst_months_dao.h"
#include "database/daos/kept_totals_dao.h"
#include "large_shop.h"
#include "services/books/accounting_service.h"
#include "services/inventory/stock_maintenance_service.h"
#include "services/statements/statement_loader.h"
#include "support/fixtures.h"
#include "support/journal_totals_check.h"

namespace {

// The benchmarks' generated shop at a few hundred bills keeps books that pass their own checks.
TEST(GeneratedShop, ATinyShopsBooksBalanceItsStockAgreesWithItsLedgerAndItsTotalsWithItsJournal) {
    TempFolder folder;
    const large_shop::Size size = large_shop::Size::of(0.0004);
    ASSERT_GE(size.bills, 300);
    const large_shop::Built built = large_shop::generate(folder.path(), size);
    EXPECT_GT(built.bytes, 0);

    AppDatabase app(large_shop::vendorId(), folder.path(), [](const QString&) { return large_shop::passphrase(); },
                    [] { return large_shop::now(); });
    Database& db = app.connection();
    EXPECT_EQ(db.userVersion(), AppDatabase::schemaVersion);
    EXPECT_EQ(db.queryScalar(QStringLiteral("SELECT count(*) FROM invoices")).integer(), size.bills);
    EXPECT_EQ(db.queryScalar(QStringLiteral("SELECT count(*) FROM journal_entries WHERE reference_type = 'invoice'"))
                  .integer(),
              size.bills)
        << "every bill posted";

    BooksSession session;
    session.database = [&app] { return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), &app); };
    session.vendorId = [] { return large_shop::vendorId(); };
    session.userId = [] { return large_shop::userId(0); };
    session.hasPermission = [](const QString&) { return true; };
    session.now = [] { return large_shop::now(); };
    session.terminalKey = [] { return QStringLiteral("K7Q"); };
    session.sync = []() -> SyncGateway* { return nullptr; };

    // The trial balance of the whole history balances, and the sales are in it.
    AccountingService accounting(session);
    StatementLoader loader(accounting);
    const auto trial = loader.trialBalance(large_shop::firstDay().startOfDay(), large_shop::now());
    ASSERT_TRUE(trial.ok()) << trial.error.toStdString();
    EXPECT_TRUE(trial.value->bookIsBalanced()) << trial.value->bookDifference();
    double sales = 0;
    for (const TrialBalanceRow& row : trial.value->allRows())
        if (row.code == QLatin1String("4001")) sales = row.periodCr;
    EXPECT_GT(sales, 0);

    // Each batch holds what it received and what its ledger moved, and the recalculation finds
    // nothing to correct.
    EXPECT_EQ(db.queryScalar(QStringLiteral("SELECT count(*) FROM product_batches b WHERE b.quantity_available <> "
                                            "b.quantity_received + (SELECT COALESCE(SUM(applied_delta), 0) FROM "
                                            "stock_ledgers s WHERE s.batch_id = b.batch_id)"))
                  .integer(),
              0);
    const StockHealResult heal = StockMaintenanceService(session).healStockConsistency();
    EXPECT_EQ(heal.availabilityCorrected, 0);
    EXPECT_EQ(heal.productTotalsCorrected, 0);
    EXPECT_EQ(heal.availabilityDeferred, 0);

    // The running totals are those of the journal.
    EXPECT_EQ(runningTotalsDisagreements(db), QStringList());
    EXPECT_GT(db.queryScalar(QStringLiteral("SELECT count(*) FROM journal_running_totals")).integer(), 0);

    // The rows went in without the kept stores' triggers; the opening made them again and summed
    // each store from its tables, so the stores hold what the tables do and go on keeping it.
    const auto triggersPresent = [&db](const QStringList& names) {
        return db.queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name IN ('") +
                              names.join(QStringLiteral("', '")) + QStringLiteral("')"))
            .integer();
    };
    EXPECT_EQ(triggersPresent(KeptTotalsDao::triggerNames()), KeptTotalsDao::triggerNames().size());
    EXPECT_EQ(triggersPresent(KeptGstMonthsDao::triggerNames()), KeptGstMonthsDao::triggerNames().size());
    EXPECT_EQ(triggersPresent(financial_search_text::triggerNames()), financial_search_text::triggerNames().size());
    KeptTotalsDao kept(app);
    EXPECT_EQ(kept.disagreements(), QStringList());
    EXPECT_EQ(kept.rowCount(large_shop::vendorId(), QStringLiteral("invoices")), size.bills);
    EXPECT_TRUE(financial_search_text::agreesWithLedger(db));
}

// The generator sets aside every index and trigger while the rows go in: its opening must give the
// shop back every one of them, as a new file of this build has them, whatever stores a later build
// adds.
TEST(GeneratedShop, ItsSchemaIsANewFiles) {
    TempFolder folder, fresh;
    large_shop::generate(folder.path(), large_shop::Size::of(0.0001));
    AppDatabase made(large_shop::vendorId(), folder.path(), [](const QString&) { return large_shop::passphrase(); },
                     [] { return large_shop::now(); });
    AppDatabase empty(large_shop::vendorId(), fresh.path(), [](const QString&) { return large_shop::passphrase(); });
    const QStringList generated = large_shop::schemaStatements(made.connection());
    const QStringList wanted = large_shop::schemaStatements(empty.connection());
    EXPECT_GT(wanted.filter(QStringLiteral("trigger ")).size(), 10);
    for (const QString& statement : wanted) EXPECT_TRUE(generated.contains(statement)) << "missing: " << statement.toStdString();
    for (const QString& statement : generated) EXPECT_TRUE(wanted.contains(statement)) << "extra: " << statement.toStdString();
}

} // namespace
