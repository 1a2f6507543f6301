/*
 * Builds one shop counter from real services over a real database in a temporary folder, so tests
 * can call the batch service and read the results from the tables. Services get database, user,
 * permissions, time and gateway through the callbacks of session(), which read the counter's own
 * members; changing the clock or the permissions takes effect on the next call. Helpers either
 * insert the rows a test needs or read back batches, ledger rows and entries. Journal postings
 * have to be awaited before they are read and before the counter goes away.
 */
#pragma once

// A counter of one shop for the life of batches: its own keyed vendor database, the books, the
// stock reconciler and the batch service over it, a settable clock, its own preferences and a
// gateway that counts the peer nudges. The shop is in Karnataka.

#include <QStringList>
#include <gtest/gtest.h>

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/financial_dao.h"
#include "database/daos/misc_dao.h"
#include "database/daos/product_dao.h"
#include "database/mappers/product_mapper.h"
#include "services/books/books_fixture.h"
#include "services/inventory/batch_expiry_service.h"
#include "services/inventory/stock_reconciler.h"
#include "utils/preferences.h"

namespace batch_test {

using books_test::CountingGateway;
using books_test::posted;
using books_test::Posted;
// Used for the database, the session and each row, so that all of them belong to the same shop.
inline const QString kVendor = QStringLiteral("V1");

// A local time of day on a date.
inline QDateTime local(int y, int m, int d, int hh = 10, int mm = 0, int ss = 0) {
    // The default of 10:00 leaves room on both sides, so tests can move by an hour and stay on the
    // same date.
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss));
}

struct Counter {
    // All members exist before this body runs. The clock is set first because the database and the
    // session read the time from it while the accounts and the shop are being written.
    explicit Counter(const QString& key = QStringLiteral("K7Q")) : terminalKey(key) {
        clock.set(local(2026, 3, 10));
        accounting.seedDefaultAccounts();
        VendorsCompanion v;
        v.vendorId = kVendor;
        v.businessName = QStringLiteral("Rao Medicals");
        v.state = QStringLiteral("Karnataka");
        sql::insert(conn(), v);
    }
    // Lets postings still under way finish while the database and the accounting service they
    // write to are alive.
    ~Counter() { bridge.waitForPostings(); }

    // Also called while the members below are being constructed. That works because the callbacks
    // merely capture this and look at a member when they are invoked; it also ties a counter to
    // its place in memory.
    BooksSession session() {
        BooksSession s;
        // The pointer shares ownership with an empty one, so it refers to the member without
        // owning it and nobody deletes the database through it. The services must therefore not
        // outlive the counter.
        s.database = [this] { return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), &app); };
        s.vendorId = [] { return kVendor; };
        s.userId = [] { return QStringLiteral("U1"); };
        s.hasPermission = [this](const QString& key) { return permissions.contains(key); };
        s.now = [this] { return clock.now(); };
        s.terminalKey = [this] { return terminalKey; };
        s.sync = [this]() -> SyncGateway* { return &gateway; };
        return s;
    }
    Database& conn() { return app.connection(); }

    // ---- rows a test needs ----
    void product(const QString& id, double gstRate = 12, const QString& name = QStringLiteral("Paracetamol 500")) {
        ProductsCompanion p;
        p.productId = id;
        p.vendorId = kVendor;
        p.name = name;
        // The rate enters the purchase totals: 10 units at 50 make 500, and with 12 percent tax
        // 560.
        p.gstRate = gstRate;
        sql::insert(conn(), p);
    }
    // A registered supplier unless given no GSTIN.
    void supplier(const QString& id, const std::optional<QString>& state = QStringLiteral("Karnataka"),
                  const std::optional<QString>& gstin = QStringLiteral("29ABCDE1234F1ZW")) {
        SuppliersCompanion s;
        s.supplierId = id;
        s.vendorId = kVendor;
        s.name = QStringLiteral("Supplier ") + id;
        s.state = state;
        // Without a GSTIN the field stays unset.
        if (gstin) s.gstNumber = gstin;
        sql::insert(conn(), s);
    }
    // A receipt of `quantity` units of P1 from S1 at cost 50, expiring on 31 Dec 2026.
    BatchExpiryService::Receipt receipt(const QString& number, int quantity = 10, double cost = 50) {
        // Only fills in the data; nothing is stored until it is passed to addBatch. P1 and S1 have
        // to be inserted first.
        BatchExpiryService::Receipt r;
        r.productId = QStringLiteral("P1");
        r.batchNumber = number;
        r.expiryDate = local(2026, 12, 31);
        r.quantity = quantity;
        r.costPrice = cost;
        r.mrp = 80;
        r.supplierId = QStringLiteral("S1");
        return r;
    }
    // For batches known to exist: the result is dereferenced without a check. The same holds for
    // productRow and supplierBalance.
    ProductBatchRow batch(const QString& id) { return *app.productDao().getBatchById(kVendor, id); }
    ProductRow productRow(const QString& id) { return *app.productDao().getProductById(kVendor, id); }
    double supplierBalance(const QString& id) {
        return app.supplierDao().getSupplierById(kVendor, id)->outstandingBalance;
    }
    std::optional<StockLedgerRow> ledger(const QString& batchId, const QString& key) {
        return app.financialDao().getLedgerEntry(kVendor, batchId, key);
    }
    std::vector<FinancialTransactionRow> purchases(const QString& batchId) {
        return app.financialDao().getTransactionsByReferenceAndType(kVendor, batchId,
                                                                    FinancialTransactionType::purchase);
    }
    // Live journal entries of a reference, with their lines.
    std::vector<JournalEntry> entries(const QString& referenceType, const QString& referenceId) {
        // Entries may be posted in the background, so reading without waiting could miss the
        // newest ones.
        bridge.waitForPostings();
        std::vector<JournalEntry> out;
        for (const JournalEntryRow& r :
             app.accountingDao().getJournalEntriesByReference(kVendor, referenceType, referenceId)) {
            // Voided entries stay in the table marked as deleted. Skipping them is why a cancelled
            // purchase reads as having none.
            if (r.isDeleted) continue;
            JournalEntry e = JournalEntryRowMapper::toModel(r);
            for (const JournalEntryLineRow& l : app.accountingDao().getLinesForEntry(r.entryId))
                e.lines.push_back(JournalEntryLineRowMapper::toModel(l));
            out.push_back(std::move(e));
        }
        return out;
    }
    qint64 countRows(const QString& table, const QString& where = QStringLiteral("1")) {
        // The default condition 1 is true for every row. Both strings become part of the SQL, so
        // pass only text written in the tests.
        return conn()
            .queryScalar(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + where)
            .integer();
    }
    std::vector<DamageRecordRow> damages() { return app.miscDao().getDamageRecords(kVendor, 100); }

    QString terminalKey;
    QStringList permissions{QStringLiteral("procurement_delete"), QStringLiteral("settings_inventory_loss")};
    // The order of the members from here on matters. The folder comes before the database and
    // preferences inside it, and each service follows those it is given. Destruction runs in
    // reverse, so no service loses something it refers to.
    TempFolder folder;
    FixedClock clock;
    CountingGateway gateway;
    AppDatabase app{kVendor, folder.path(), [](const QString&) { return kTestPassphrase; },
                    [this] { return clock.now(); }};
    Preferences preferences{folder.path()};
    AccountingService accounting{
        session(), AccountingService::Options{[] { return false; },
                                              [] { return static_cast<HistoricalJournalSource*>(nullptr); }}};
    JournalBridgeService bridge{accounting};
    FinancialReconciler moneyReconciler{session()};
    FinancialService financial{session(), moneyReconciler, bridge};
    StockReconciler stock{session()};
    BatchExpiryService batches{session(), financial, moneyReconciler, bridge, accounting, stock, preferences};
};

} // namespace batch_test
