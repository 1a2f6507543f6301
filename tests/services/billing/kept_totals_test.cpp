#include <QDir>
#include <algorithm>
#include <QJsonArray>
#include <gtest/gtest.h>

#include "database/daos/background_fill.h"
#include "database/daos/kept_day_ranges.h"
#include "database/daos/kept_totals_dao.h"
#include "database/daos/kept_user_days_dao.h"
#include "database/daos/figure_indexes.h"
#include "database/daos/product_dao.h"
#include "database/schema_migration.h"
#include "services/billing/sales_return_fixture.h"
#include "services/books/financial_maintenance_service.h"
#include "services/inventory/stock_maintenance_service.h"
#include "services/merge/change_application.h"
#include "services/merge/merge_fixture.h"
#include "services/change_sets/change_set_encoders.h"

using namespace sales_return_test;

namespace {

// Ranges the back office reads revenue over: whole days, part days at either end, inside one day,
// the dashboard's "today so far" and its month, and one that holds nothing.
struct Range {
    const char* what;
    QDateTime from;
    QDateTime to;
};
std::vector<Range> rangesAround(const QDateTime& now) {
    const QDate today = now.date();
    return {
        {"today so far", today.startOfDay(), now},
        {"the month so far", QDate(today.year(), today.month(), 1).startOfDay(), now},
        {"the last 30 days", now.addDays(-30), now},
        {"yesterday and today whole", today.addDays(-1).startOfDay(), today.endOfDay()},
        {"inside today", now.addSecs(-3600), now.addSecs(60)},
        {"the evening before to this morning", today.addDays(-1).startOfDay().addSecs(20 * 3600),
         today.startOfDay().addSecs(9 * 3600)},
        {"backwards", now, now.addDays(-2)},
    };
}

// The users' totals that hold something (a user whose part days cancel out holds nothing).
std::map<QString, UserDayTotals> holding(const UserDayTotalsByUser& t) {
    std::map<QString, UserDayTotals> out;
    for (const auto& [user, totals] : t.users)
        if (!(totals == UserDayTotals{})) out.emplace(user, totals);
    return out;
}

// A day's and each user's totals read from the bills equal, to the paisa, the rows the kept days'
// full statement sums for that day.
void expectBilledDaysAreTheFullStatements(AppDatabase& app, const QDate& day) {
    SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
    UserDayTotalsByUser full;
    app.connection().queryEach(KeptUserDaysDao::fullStatement(), {}, [&](const RowView& r) {
        if (QString::fromUtf8(r.utf8(0)) == kVendor && r.integer(1) == kept_day_ranges::dayKeyOf(day))
            full.users[QString::fromUtf8(r.utf8(2))] += {r.integer(3), r.integer(4), r.integer(5), r.integer(6)};
    });
    KeptUserDaysDao days(app);
    const qint64 from = day.startOfDay().toMSecsSinceEpoch(), to = day.endOfDay().toMSecsSinceEpoch();
    EXPECT_EQ(holding(days.billedTotals(kVendor, from, to)), holding(full));
    for (const auto& [user, totals] : full.users)
        EXPECT_EQ(days.billedTotals(kVendor, from, to, user).of(user), totals) << user.toStdString();
}

// Every kept total equals its full statement, and the figures read from them equal the tables'.
void expectKeptTotalsHold(AppDatabase& app, const QDateTime& now, const char* after) {
    SCOPED_TRACE(after);
    for (const QDate& day : {now.date().addDays(-1), now.date()}) expectBilledDaysAreTheFullStatements(app, day);
    KeptTotalsDao kept(app);
    KeptUserDaysDao days(app);
    EXPECT_EQ(kept.disagreements(), QStringList());
    EXPECT_EQ(kept.rowCounts(kVendor), kept.countedRows(kVendor));
    for (const Range& r : rangesAround(now)) {
        const qint64 from = r.from.toMSecsSinceEpoch(), to = r.to.toMSecsSinceEpoch();
        EXPECT_EQ(kept.salesRevenuePaise(kVendor, from, to), kept.billedRevenuePaise(kVendor, from, to)) << r.what;
        const UserDayTotalsByUser users = days.totals(kVendor, from, to);
        EXPECT_EQ(holding(users), holding(days.billedTotals(kVendor, from, to))) << r.what;
        EXPECT_EQ(users.all().revenuePaise, kept.billedRevenuePaise(kVendor, from, to)) << r.what;
        // The profit as the lines and their products' cost prices give it, summed by the engine.
        EXPECT_NEAR(double(users.all().marginPaise()) / 100.0,
                    app.invoiceDao().sumLineMarginsInDateRange(kVendor, r.from, r.to), 0.005)
            << r.what;
    }
}

// A merge into the shop's own file, as a change set from another counter arrives.
std::unique_ptr<ChangeApplication> mergeInto(Shop& shop) {
    ChangeApplication::Dependencies d;
    d.database = [&shop] { return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), &shop.c.app); };
    d.session = [] { return ChangeApplication::Session{kVendor, QStringLiteral("U1"), QStringLiteral("admin")}; };
    d.now = [&shop] { return shop.c.clock.now(); };
    d.preferences = &shop.c.preferences;
    d.financialReconciler = &shop.c.moneyReconciler;
    d.stockReconciler = &shop.c.stock;
    return std::make_unique<ChangeApplication>(std::move(d));
}

class KeptTotals : public ::testing::Test {
protected:
    Shop shop;
    Shop other; // another counter of the same shop

    void SetUp() override { other.c.terminalKey = QStringLiteral("XYZ"); }
    QDateTime now() { return shop.c.clock.now(); }

    // A day of the counter: bills on this day and the day before, a cancellation, a return, a
    // customer's receipt, a party written off, and another counter's bills and customer merged in.
    void mixedDay() {
        // A cost price, so that the bills' lines have a cost of goods to keep.
        shop.c.conn().execute(QStringLiteral("UPDATE products SET cost_price = 31.4 WHERE product_id = 'P1'"), {},
                              QStringLiteral("products"));
        shop.c.batch(QStringLiteral("B2"), 50);
        shop.c.clock.set(now().addDays(-1));
        shop.sell({shop.line(QStringLiteral("B2"), 2)}, 50);
        shop.c.clock.set(now().addDays(1));
        const Invoice kept = shop.sellThree();
        const Invoice cancelled = shop.sell({shop.line(QStringLiteral("B2"), 1)}, 0);
        shop.sell({shop.line(QStringLiteral("B2"), 1)}, 0, InvoiceStatus::draft);
        shop.c.invoices->cancelInvoice(cancelled.invoiceId);
        shop.giveBack(kept, 1);

        FinancialService::Record receipt;
        receipt.entityId = QStringLiteral("C1");
        receipt.entityName = QStringLiteral("Customer C1");
        receipt.type = FinancialTransactionType::paymentReceived;
        receipt.creditAmount = 36.35;
        receipt.paymentMode = QStringLiteral("Cash");
        shop.c.financial.recordTransaction(receipt);
        shop.c.customer(QStringLiteral("C2"), -12.5);
        shop.c.conn().execute(QStringLiteral("UPDATE customers SET is_deleted = 1 WHERE customer_id = 'C2'"), {},
                              QStringLiteral("customers"));
        shop.c.customer(QStringLiteral("C3"), -7.25);

        // The other counter's bill, and a customer it made, as its change set brings them.
        other.c.batch(QStringLiteral("B9"), 20);
        const Invoice theirs = other.sell({other.line(QStringLiteral("B9"), 4)}, 100);
        const Invoice theirsCancelled = other.sell({other.line(QStringLiteral("B9"), 1)}, 0);
        other.c.invoices->cancelInvoice(theirsCancelled.invoiceId);
        QJsonArray invoices;
        for (const Invoice& i : {other.stored(theirs), other.stored(theirsCancelled)})
            invoices.append(ChangeSetEncoders::invoiceWithItemsToJson(i, other.linesOf(i)).toJsonValue());
        mergeInto(shop)->applyChangesFrom(
            merge_test::changeSet({{"customers", QJsonArray{merge_test::customer(QStringLiteral("C8"), 5, 410.4)}},
                                   {"invoices", invoices}}),
            MergeSource::fromTheCloud(), false);
        ASSERT_TRUE(shop.c.app.invoiceDao().getInvoiceById(kVendor, theirs.invoiceId));
    }
};

TEST_F(KeptTotals, EqualTheirTablesAfterAMixedDayAndAnEditBelowTheServices) {
    mixedDay();
    expectKeptTotalsHold(shop.c.app, now(), "a mixed day");
    // The day's sales, with their lines' profit, are kept by the user who billed them.
    const UserDayTotalsByUser users = KeptUserDaysDao(shop.c.app)
                                          .totals(kVendor, now().date().startOfDay().toMSecsSinceEpoch(),
                                                  now().toMSecsSinceEpoch());
    EXPECT_GT(users.all().bills, 1);
    EXPECT_NE(users.all().soldPaise, 0);
    EXPECT_NE(users.all().costPaise, 0);
    // The revenue the dashboard shows: the kept bills' totals of today and of yesterday.
    KeptTotalsDao kept(shop.c.app);
    EXPECT_GT(kept.salesRevenuePaise(kVendor, now().date().startOfDay().toMSecsSinceEpoch(), now().toMSecsSinceEpoch()),
              0);

    // Rows changed by hand: a bill moved to another day and re-priced, one deleted, a batch and a
    // product retired, a supplier's balance turned round, a return withdrawn.
    shop.c.conn().executeScript(QStringLiteral(
        "UPDATE invoices SET invoice_date = invoice_date - 86400000 * 3, total_amount = total_amount + 0.05 WHERE "
        "rowid = (SELECT MIN(rowid) FROM invoices);"
        "DELETE FROM invoices WHERE rowid = (SELECT MAX(rowid) FROM invoices);"
        "DELETE FROM product_batches WHERE batch_id = 'B2';"
        "UPDATE products SET is_active = 0;"
        "INSERT INTO suppliers (supplier_id, vendor_id, outstanding_balance) VALUES ('S1', 'V1', 99.99);"
        "UPDATE suppliers SET outstanding_balance = -outstanding_balance;"
        "UPDATE sales_returns SET is_deleted = 1;"
        "UPDATE customers SET vendor_id = 'V2' WHERE customer_id = 'C3';"
        // A bill handed to another user, a line's quantity and rate changed and one moved to
        // another bill, every cost price raised, and a product removed with its lines left.
        "UPDATE invoices SET user_id = 'U7' WHERE rowid = (SELECT MIN(rowid) + 1 FROM invoices);"
        "UPDATE invoice_line_items SET ordered_quantity = ordered_quantity + 2, rate = rate + 0.35 WHERE rowid = "
        "(SELECT MIN(rowid) FROM invoice_line_items);"
        "UPDATE invoice_line_items SET invoice_id = (SELECT invoice_id FROM invoices WHERE rowid = (SELECT MIN(rowid) "
        "FROM invoices)) WHERE rowid = (SELECT MAX(rowid) FROM invoice_line_items);"
        "UPDATE products SET cost_price = cost_price + 1.15;"
        "DELETE FROM products WHERE rowid = (SELECT MAX(rowid) FROM products);"));
    // A bill dated an hour after now (a counter whose clock runs ahead) and one at today's first
    // instant: "so far" leaves the first out and takes the second in, whichever side of the day
    // it is read from.
    const qint64 nowMs = now().toMSecsSinceEpoch(), todayMs = now().date().startOfDay().toMSecsSinceEpoch();
    const QString todaysSale = QStringLiteral("(SELECT %1(rowid) FROM invoices WHERE is_deleted = 0 AND status NOT IN "
                                              "(0, 10) AND invoice_date BETWEEN ?2 AND ?3)");
    Database& db = shop.c.conn();
    db.execute(QStringLiteral("UPDATE invoices SET invoice_date = ?1 WHERE rowid = ") + todaysSale.arg(u"MAX"),
               {nowMs + 3600 * 1000, todayMs, nowMs}, QStringLiteral("invoices"));
    db.execute(QStringLiteral("UPDATE invoices SET invoice_date = ?1 WHERE rowid = ") + todaysSale.arg(u"MIN"),
               {todayMs, todayMs + 1, nowMs}, QStringLiteral("invoices"));
    ASSERT_EQ(db.queryScalar(QStringLiteral("SELECT COUNT(*) FROM invoices WHERE is_deleted = 0 AND status NOT IN "
                                            "(0, 10) AND invoice_date IN (?, ?)"),
                             {nowMs + 3600 * 1000, todayMs})
                  .integer(),
              2);
    expectKeptTotalsHold(shop.c.app, now(), "rows changed below the services");
}

// Every row the kept totals' triggers write is named to the connection's observers: a write they
// could not account for would make the catalogue search read every product again.
TEST_F(KeptTotals, TheirWritesAreEachNamedToTheConnectionsObservers) {
    struct Unreported : RowChangeObserver {
        QStringList tables;
        void rowChanged(const char*, qint64) override {}
        void unreportedChanges(const QString& table) override { tables << table; }
        void rolledBack() override {}
        void committed() override {}
    } unreported;
    mixedDay();
    Database& db = shop.c.conn();
    db.addRowChangeObserver(&unreported);
    const std::vector<std::pair<const char*, const char*>> writes = {
        {"a product's cost", "UPDATE products SET cost_price = cost_price + 2 WHERE product_id = 'P1'"},
        {"a product added", "INSERT INTO products (product_id, vendor_id, cost_price) VALUES ('P5', 'V1', 3)"},
        {"a line of it", "UPDATE invoice_line_items SET product_id = 'P5' WHERE rowid = (SELECT MIN(rowid) FROM "
                         "invoice_line_items)"},
        {"the product removed", "DELETE FROM products WHERE product_id = 'P5'"},
        {"a bill's total", "UPDATE invoices SET total_amount = total_amount + 1 WHERE rowid = (SELECT MIN(rowid) "
                           "FROM invoices)"},
    };
    for (const auto& [what, sql] : writes) {
        db.execute(QString::fromLatin1(sql));
        EXPECT_EQ(unreported.tables, QStringList()) << what;
        unreported.tables.clear();
    }
    db.removeRowChangeObserver(&unreported);
    expectKeptTotalsHold(shop.c.app, now(), "the writes");
}

TEST_F(KeptTotals, TheFiguresReadFromThemAreTheTablesOwn) {
    mixedDay();
    AppDatabase& app = shop.c.app;
    // What is owed either way, every live party summed, as the dashboard shows it.
    double owed = 0, owing = 0;
    for (const CustomerRow& c : app.customerDao().getAllCustomers(kVendor, 1000)) {
        if (c.outstandingBalance > 0) owed += c.outstandingBalance;
        if (c.outstandingBalance < 0) owing -= c.outstandingBalance;
    }
    EXPECT_NEAR(shop.c.financial.getTotalCustomerReceivables(), owed, 0.001);
    EXPECT_NEAR(shop.c.financial.getTotalCustomerPayables(), owing, 0.001);
    EXPECT_GT(owed, 100) << "the customer's dues of the day";
    EXPECT_NEAR(owing, 7.25, 0.001) << "the deleted customer's balance does not count";

    // The shop's statistics, from the kept counts.
    const auto counts = KeptTotalsDao(app).rowCounts(kVendor);
    const auto counted = KeptTotalsDao(app).countedRows(kVendor);
    EXPECT_EQ(counts, counted);
    // The merged bills and customer are counted with this counter's own.
    for (const char* table : {"invoices", "customers"}) {
        const auto kept = std::find_if(counts.begin(), counts.end(),
                                       [&](const auto& p) { return p.first == QLatin1String(table); });
        ASSERT_NE(kept, counts.end()) << table;
        EXPECT_EQ(kept->second, shop.c.countRows(QString::fromLatin1(table))) << table;
    }
    EXPECT_TRUE(app.customerDao().getCustomerById(kVendor, QStringLiteral("C8")));
}

TEST_F(KeptTotals, TheRepairsSumThemAgainWhenTheyDrift) {
    mixedDay();
    struct Repair {
        const char* what;
        std::function<void()> run;
    };
    const std::vector<Repair> repairs = {
        {"the stock recalculation",
         [&] { StockMaintenanceService(shop.c.session()).healStockConsistency(); }},
        {"the balance recalculation",
         [&] { FinancialMaintenanceService(shop.c.session()).healBalances(); }},
    };
    for (const Repair& repair : repairs) {
        // Totals that drifted, as writes made without their triggers leave them.
        shop.c.conn().executeScript(QStringLiteral("UPDATE kept_row_counts SET row_count = row_count + 2;"
                                                   "DELETE FROM kept_sales_days WHERE day = (SELECT MAX(day) "
                                                   "FROM kept_sales_days);"
                                                   "UPDATE kept_party_balances SET owed_paise = owed_paise - 1;"
                                                   "UPDATE kept_user_days SET cost_paise = cost_paise + 7 WHERE rowid = "
                                                   "(SELECT MIN(rowid) FROM kept_user_days);"));
        ASSERT_FALSE(KeptTotalsDao(shop.c.app).disagreements().isEmpty()) << repair.what;
        // Each store's own comparison names each side's rows: a count moved shows its kept row
        // and its counted one, a day taken away only the counted.
        KeptTotalsDao kept(shop.c.app);
        QStringList byStore;
        for (const QString& store : KeptTotalsDao::comparedStores()) byStore += kept.disagreementsIn(store);
        EXPECT_EQ(byStore, kept.disagreements()) << repair.what;
        const QStringList counts = kept.disagreementsIn(QStringLiteral("kept_row_counts"));
        EXPECT_FALSE(counts.filter(QStringLiteral("kept_row_counts kept: ")).isEmpty()) << repair.what;
        EXPECT_FALSE(counts.filter(QStringLiteral("kept_row_counts counted: ")).isEmpty()) << repair.what;
        const QStringList days = kept.disagreementsIn(QStringLiteral("kept_sales_days"));
        ASSERT_EQ(days.size(), 1) << repair.what;
        EXPECT_TRUE(days.front().startsWith(QStringLiteral("kept_sales_days counted: "))) << days.front().toStdString();
        repair.run();
        expectKeptTotalsHold(shop.c.app, now(), repair.what);
    }
}

// The steps the background takes after the first screen, all of them.
void fillAsTheBackgroundDoes(Database& db) {
    background_fill::Pace pace;
    while (background_fill::step(db, pace).worked) {
    }
}

TEST(KeptTotalsOfAnOlderFile, AreFilledAfterTheUpgradeAndKeptFromThen) {
    TempFolder folder;
    const QString vendor = kVendor;
    {
        // A shop's file at version 15, before the kept totals, with its bills and parties.
        auto old = Database::open(QDir(folder.path()).filePath(AppDatabase::fileNameFor(vendor)), kTestPassphrase);
        SchemaMigration::createAll(*old);
        for (int i = 0; i < 30; ++i)
            old->execute(QStringLiteral("INSERT INTO invoices (invoice_id, vendor_id, invoice_date, status, "
                                        "total_amount, is_deleted) VALUES (?, 'V1', ?, ?, ?, ?)"),
                         {QStringLiteral("I%1").arg(i),
                          QDateTime(QDate(2026, 12, 1 + i % 14), QTime(i % 24, 0)).toMSecsSinceEpoch(), qint64(i % 5),
                          10.05 * i, qint64(i % 7 == 0)});
        old->executeScript(QStringLiteral(
            "INSERT INTO customers (customer_id, vendor_id, outstanding_balance) VALUES ('C1', 'V1', 12.3), "
            "('C2', 'V1', -4.5), ('C3', 'V1', 0);"
            "INSERT INTO products (product_id, vendor_id, is_active) VALUES ('P1', 'V1', 1), ('P2', 'V1', 0);"));
        old->setUserVersion(15);
        ASSERT_FALSE(SchemaMigration::tableExists(*old, QStringLiteral("kept_sales_days")));
    }
    AppDatabase app(vendor, folder.path(), [](const QString&) { return kTestPassphrase; });
    EXPECT_EQ(app.connection().userVersion(), AppDatabase::schemaVersion);
    // Made empty by the opening, and read from the tables until the background has filled them.
    EXPECT_EQ(app.connection().queryScalar(QStringLiteral("SELECT count(*) FROM kept_sales_days")).integer(), 0);
    EXPECT_FALSE(KeptTotalsDao(app).filled(QStringLiteral("invoices")));
    const QDateTime now(QDate(2026, 12, 14), QTime(15, 0));
    expectKeptTotalsHold(app, now, "the upgrade, before the fill");
    EXPECT_EQ(KeptTotalsDao(app).partyBalancesPaise(vendor, true), std::make_pair(qint64(1230), qint64(-450)));
    fillAsTheBackgroundDoes(app.connection());
    EXPECT_GT(app.connection().queryScalar(QStringLiteral("SELECT count(*) FROM kept_sales_days")).integer(), 0);
    expectKeptTotalsHold(app, now, "the fill");
    EXPECT_EQ(KeptTotalsDao(app).partyBalancesPaise(vendor, true), std::make_pair(qint64(1230), qint64(-450)));
    app.connection().executeScript(QStringLiteral("UPDATE invoices SET is_deleted = 1 - is_deleted;"));
    expectKeptTotalsHold(app, now, "writes after the upgrade");
}

TEST(KeptTotalsOfAFileOpenedByAnotherBuild, AreMadeAgainWithoutItsTriggers) {
    TempFolder folder;
    {
        AppDatabase app(kVendor, folder.path(), [](const QString&) { return kTestPassphrase; });
        app.connection().executeScript(QStringLiteral(
            "DROP TRIGGER kept_sales_add;"
            "INSERT INTO invoices (invoice_id, vendor_id, invoice_date, status, total_amount) VALUES "
            "('I1', 'V1', 1765000000000, 4, 118.5);"
            "CREATE TRIGGER kept_sales_other AFTER INSERT ON invoices BEGIN SELECT 1; END;"));
        ASSERT_FALSE(KeptTotalsDao(app).disagreements().isEmpty());
    }
    AppDatabase app(kVendor, folder.path(), [](const QString&) { return kTestPassphrase; });
    EXPECT_EQ(app.connection()
                  .queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'kept_sales_other'"))
                  .integer(),
              0);
    EXPECT_EQ(KeptTotalsDao(app).salesRevenuePaise(kVendor, 0, 1766000000000), 11850);
    fillAsTheBackgroundDoes(app.connection());
    EXPECT_TRUE(KeptTotalsDao(app).filled(QStringLiteral("invoices")));
    EXPECT_EQ(KeptTotalsDao(app).disagreements(), QStringList());
    EXPECT_EQ(KeptTotalsDao(app).salesRevenuePaise(kVendor, 0, 1766000000000), 11850);
}

// The stock figures are read by ranges of their own indexes, while the counter's look-ups by
// barcode and by product keep theirs.
TEST(StockFigureIndexes, ServeTheFiguresAndNoOtherLookUp) {
    TempFolder folder;
    AppDatabase app(kVendor, folder.path(), [](const QString&) { return kTestPassphrase; });
    Database& db = app.connection();
    const auto plan = [&db](const QString& sql) {
        QStringList out;
        for (const ResultRow& r : db.query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
            out << r.at(r.size() - 1).toText();
        return out.join(u'\n');
    };
    const QString expired = plan(QStringLiteral(
        "SELECT 1 FROM product_batches WHERE (\"quantity_available\" > 0 AND \"is_deleted\" = 0) = 1 AND "
        "\"vendor_id\" = 'V1' AND \"status\" IN ('active', 'cancelled') AND \"expiry_date\" < 5"));
    EXPECT_TRUE(expired.contains(figure_indexes::kStockedExpiry)) << expired.toStdString();
    EXPECT_FALSE(expired.contains(QStringLiteral("SCAN"))) << expired.toStdString();
    const QString low = plan(QStringLiteral(
        "SELECT total(total_stock > 0) FROM products WHERE (\"is_active\" = 1 AND \"is_deleted\" = 0) = 1 AND "
        "\"vendor_id\" = 'V1' AND \"total_stock\" < max(11, 1)"));
    EXPECT_TRUE(low.contains(figure_indexes::kLiveStock)) << low.toStdString();
    EXPECT_FALSE(low.contains(QStringLiteral("SCAN"))) << low.toStdString();
    const QString barcode = plan(QStringLiteral("SELECT * FROM products WHERE vendor_id = 'V1' AND is_active = 1 AND "
                                                "is_deleted = 0 AND barcode = '890'"));
    EXPECT_TRUE(barcode.contains(QStringLiteral("idx_products_barcode"))) << barcode.toStdString();
    const QString batches = plan(QStringLiteral("SELECT * FROM product_batches WHERE vendor_id = 'V1' AND product_id = "
                                                "'P1' AND status = 'active' AND is_deleted = 0 AND quantity_available "
                                                "> 0 AND expiry_date < 5"));
    EXPECT_FALSE(batches.contains(figure_indexes::kStockedExpiry)) << batches.toStdString();
}

// A part day's lines find their cost prices in the catalogue's order in the index of the costs,
// never row by row in the products themselves, for the whole shop and for one user; a product's
// look-up by its id keeps its own index.
TEST(PartDayCostIndex, ServesThePartDaysLinesAndNoOtherLookUp) {
    TempFolder folder;
    AppDatabase app(kVendor, folder.path(), [](const QString&) { return kTestPassphrase; });
    Database& db = app.connection();
    const auto plan = [&db](const QString& sql, const SqlParams& params = {}) {
        QStringList out;
        for (const ResultRow& r : db.query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params))
            out << r.at(r.size() - 1).toText();
        return out.join(u'\n');
    };
    for (const bool oneUser : {false, true}) {
        SqlParams params{kVendor, qint64(0), qint64(1)};
        if (oneUser) params.push_back(QStringLiteral("U1"));
        const QString billed = plan(KeptUserDaysDao::billedStatement(oneUser), params);
        SCOPED_TRACE(billed.toStdString());
        EXPECT_TRUE(billed.contains(QStringLiteral("COVERING INDEX ") + figure_indexes::kProductCosts));
        EXPECT_TRUE(billed.contains(QStringLiteral("TEMP B-TREE FOR ORDER BY")));
        EXPECT_FALSE(billed.contains(QStringLiteral("SCAN TABLE")));
        EXPECT_FALSE(billed.contains(QStringLiteral("sqlite_autoindex_products")));
    }
    const QString product =
        plan(QStringLiteral("SELECT * FROM products WHERE product_id = 'P1' AND vendor_id = 'V1'"));
    EXPECT_FALSE(product.contains(figure_indexes::kProductCosts)) << product.toStdString();
}

// The expired batches' count and the low and out of stock counts equal those of their full statements.
TEST(StockFigures, CountWhatTheFullStatementsCount) {
    TempFolder folder;
    AppDatabase app(kVendor, folder.path(), [](const QString&) { return kTestPassphrase; });
    Database& db = app.connection();
    const qint64 now = 1'000'000;
    // status, expiry, available, deleted
    struct B {
        const char* status;
        qint64 expiry;
        qint64 available;
        int deleted;
    };
    const std::vector<B> batches = {
        {"expired", now + 5, 3, 0}, {"expired", now - 5, 0, 0}, {"active", now - 1, 2, 0}, {"active", now, 2, 0},
        {"active", now - 9, 4, 1},  {"cancelled", now - 9, 1, 0}, {"recalled", now - 9, 1, 0}, {"", now - 9, 1, 0},
        {"zzz", now - 9, 1, 0},     {"damaged", now + 9, 5, 0},   {"expired", now - 9, 7, 0}};
    for (std::size_t i = 0; i < batches.size(); ++i)
        db.execute(QStringLiteral("INSERT INTO product_batches (batch_id, vendor_id, status, expiry_date, "
                                  "quantity_available, is_deleted) VALUES (?, 'V1', ?, ?, ?, ?)"),
                   {QStringLiteral("B%1").arg(i), QString::fromLatin1(batches[i].status), batches[i].expiry,
                    batches[i].available, qint64(batches[i].deleted)});
    const qint64 full = db.queryScalar(QStringLiteral("SELECT COUNT(*) FROM product_batches WHERE vendor_id = 'V1' AND "
                                                      "is_deleted = 0 AND (status = 'expired' OR expiry_date < ?) AND "
                                                      "quantity_available > 0"),
                                       {now})
                            .integer();
    EXPECT_EQ(full, 7);
    EXPECT_EQ(app.productDao().countExpiredBatchesOnFirstPage(kVendor, now), full);

    for (int i = 0; i < 12; ++i)
        db.execute(QStringLiteral("INSERT INTO products (product_id, vendor_id, total_stock, is_active, is_deleted) "
                                  "VALUES (?, 'V1', ?, ?, ?)"),
                   {QStringLiteral("P%1").arg(i), qint64(i * 3 - 6), qint64(i % 4 != 0), qint64(i % 5 == 4)});
    const auto counted = [&db](const char* where) {
        return db.queryScalar(QStringLiteral("SELECT COUNT(*) FROM products WHERE vendor_id = 'V1' AND is_active = 1 "
                                             "AND is_deleted = 0 AND ") +
                              QString::fromLatin1(where))
            .integer();
    };
    EXPECT_EQ(app.productDao().countLowAndOutOfStockProducts(kVendor, 11, 1),
              std::make_pair(counted("total_stock < 11 AND total_stock > 0"), counted("total_stock < 1")));
}

} // namespace
