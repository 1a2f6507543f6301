/*
 * Builds a purchasing stack on a real database in a temporary folder and gives tests the helpers
 * to seed rows and read back what the services stored. The services get separate sessions, but
 * these all read the same clock, permissions, terminal key and database, so a change to one of
 * them is seen the next time a service asks its session. A test typically seeds a supplier and
 * batches, runs a return, then reads the ledger, the transactions and the journal. Journal entries
 * are read only after pending postings are waited for, and are reduced to account, side and paise
 * so that they compare exactly.
 */
#pragma once

// One counter (terminal key K7Q) of shop V1 for purchasing: its keyed vendor database, the books,
// the stock reconciler and the purchasing services over it with a settable clock, an administrator
// holding every purchasing right, and a gateway that counts the peer nudges.

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/accounting_dao.h"
#include "database/daos/challan_dao.h"
#include "database/daos/financial_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/returns_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/mappers/journal_entry_mapper.h"
#include "services/books/accounting_service.h"
#include "services/books/financial_reconciler.h"
#include "services/books/financial_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/inventory/stock_reconciler.h"
#include "utils/preferences.h"
#include "services/purchasing/challan_service.h"
#include "services/purchasing/purchase_return_service.h"
#include "services/purchasing/supplier_service.h"
#include "services/common/sync_gateway.h"
#include "support/fixtures.h"

namespace purchasing_test {

inline const QString kVendor = QStringLiteral("V1");

// The counter sits behind a mutex, for writing and for reading, so a nudge may arrive on another
// thread than the one that checks it.
class CountingGateway : public SyncGateway {
public:
    void syncUserToCloud(const QString&) override {}
    void syncBankAccountToCloud(const QString&) override {}
    void broadcastPeerSyncRequest() override {
        QMutexLocker lock(&m_mutex);
        ++m_nudges;
    }
    int nudges() {
        QMutexLocker lock(&m_mutex);
        return m_nudges;
    }

private:
    QMutex m_mutex;
    int m_nudges = 0;
};

struct Terminal {
    // The callbacks capture this and read the members when called, not when the session is made. A
    // test can therefore change permissions, terminalKey or the clock after the services are
    // built. The Terminal must outlive the services and stay at one address.
    BooksSession session() {
        BooksSession s;
        // The aliasing constructor with an empty owner gives a pointer to app that owns nothing:
        // dropping the last copy does not delete the member, and no copy keeps it alive after the
        // Terminal is gone.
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
    // The condition is pasted into the SQL as it stands, so quotes around text values are the
    // caller's job. An empty condition counts the whole table.
    qint64 countRows(const QString& table, const QString& where = QString()) {
        return conn()
            .queryScalar(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                         (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
            .integer();
    }

    // ---- rows a test needs ----
    // Without a GSTIN unless given one.
    void supplierRow(const QString& id, const QString& name, double balance = 0, bool deleted = false,
                     const std::optional<QString>& gstin = std::nullopt) {
        SuppliersCompanion c;
        c.supplierId = id;
        c.vendorId = kVendor;
        c.name = name;
        c.outstandingBalance = balance;
        c.isDeleted = deleted;
        if (gstin) c.gstNumber = gstin;
        sql::insert(conn(), c);
    }
    // The result is dereferenced unchecked, so the supplier must exist; batchRow and available
    // below ask the same of their batch.
    double supplierBalance(const QString& id) {
        return app.supplierDao().getSupplierById(kVendor, id)->outstandingBalance;
    }
    // A batch of supplier S1 as received here: every unit available, at this cost and GST rate.
    void batch(const QString& id, int received, double cost = 50, double gstRate = 12,
               const QString& product = QStringLiteral("P1")) {
        // Inserts the batch row alone, past the services: this helper writes no receipt in the
        // stock ledger, no purchase transaction and no supplier balance. The id doubles as the
        // batch number.
        ProductBatchesCompanion b;
        b.batchId = id;
        b.vendorId = kVendor;
        b.productId = product;
        b.batchNumber = id;
        b.supplierId = QStringLiteral("S1");
        b.quantityReceived = qint64(received);
        b.quantityAvailable = qint64(received);
        b.costPrice = cost;
        b.gstRate = gstRate;
        b.receivedDate = clock.now();
        b.lastModifiedAt = clock.now();
        sql::insert(conn(), b);
    }
    ProductBatchRow batchRow(const QString& id) { return *app.productDao().getBatchById(kVendor, id); }
    int available(const QString& id) { return int(batchRow(id).quantityAvailable); }
    std::optional<StockLedgerRow> ledger(const QString& batchId, const QString& key) {
        return app.financialDao().getLedgerEntry(kVendor, batchId, key);
    }
    // The live journal entries of a reference with their lines, in line order.
    std::vector<JournalEntry> entries(const QString& referenceType, const QString& referenceId) {
        // Postings may still be under way when a service returns. Reading without this wait could
        // miss entries and make a test pass or fail by timing.
        bridge.waitForPostings();
        std::vector<JournalEntry> out;
        for (const JournalEntryRow& r :
             app.accountingDao().getJournalEntriesByReference(kVendor, referenceType, referenceId)) {
            JournalEntry e = JournalEntryRowMapper::toModel(r);
            for (const JournalEntryLineRow& l : app.accountingDao().getLinesForEntry(r.entryId))
                e.lines.push_back(JournalEntryLineRowMapper::toModel(l));
            if (!e.isDeleted) out.push_back(std::move(e));
        }
        return out;
    }

    QString terminalKey = QStringLiteral("K7Q");
    QStringList permissions{QStringLiteral("supplier_delete"), QStringLiteral("settings_purchase_returns"),
                            QStringLiteral("procurement_delete"), QStringLiteral("supplier_view")};
    // Members are built in this order and destroyed in reverse, so the order is binding: app needs
    // the folder's path and the clock, the bridge needs accounting, and the services need whatever
    // is passed to them. The folder goes after the database in it.
    TempFolder folder;
    FixedClock clock{QDateTime(QDate(2025, 3, 5), QTime(10, 30))};
    CountingGateway gateway;
    AppDatabase app{kVendor, folder.path(), [](const QString&) { return kTestPassphrase; },
                    [this] { return clock.now(); }};
    AccountingService accounting{session()};
    JournalBridgeService bridge{accounting};
    FinancialReconciler reconciler{session()};
    FinancialService financial{session(), reconciler, bridge};
    StockReconciler stock{session()};
    SupplierService suppliers{session(), financial};
    Preferences preferences{folder.path()};
    PurchaseReturnService returns{session(), financial, reconciler, stock, bridge, accounting, preferences};
    ChallanService challans{session(), ChallanService::Options{}, preferences};

    // A line of `quantity` units of the batch at its cost, its GST split in half within the state.
    PurchaseReturnLineItem line(const QString& batchId, double quantity, double cost = 50, double gstRate = 12) {
        PurchaseReturnLineItem l(clock.now());
        l.productId = QStringLiteral("P1");
        l.productName = QStringLiteral("Paracetamol");
        l.batchId = batchId;
        l.batchNumber = batchId;
        l.quantity = quantity;
        l.unit = QStringLiteral("strip");
        l.costRate = cost;
        l.amount = quantity * cost;
        l.gstRate = gstRate;
        // Half of a percentage is the rate over 200. Ten units at 50 and 12 % give an amount of
        // 500, then 500 × 12 / 200 = 30 for each half, 60 in all.
        l.cgst = l.amount * gstRate / 200;
        l.sgst = l.amount * gstRate / 200;
        return l;
    }
    // Supplier S1 is the one batch() gives its rows, so a return made here goes back to the
    // supplier the stock came from.
    PurchaseReturn returnOf(std::vector<PurchaseReturnLineItem> lines) {
        return returns.processPurchaseReturn(std::move(lines), QStringLiteral("SUP-INV-7"), QStringLiteral("Damaged"),
                                             QStringLiteral("S1"), QStringLiteral("Ramesh Traders"));
    }
    std::vector<FinancialTransactionRow> moneyOf(const QString& returnId) {
        std::vector<FinancialTransactionRow> out;
        for (const FinancialTransactionRow& r : app.financialDao().getAllTransactions(kVendor, 1000))
            if (r.referenceId == returnId) out.push_back(r);
        return out;
    }
};

// One line of a journal entry as the tests read it: the account code, the side and the amount in
// paise.
struct Posted {
    QString code;
    char side; // 'D' or 'C'
    qint64 paise;
    bool operator==(const Posted& o) const { return code == o.code && side == o.side && paise == o.paise; }
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Posted.
// A failed comparison then prints the code, side and paise instead of raw bytes.
inline void PrintTo(const Posted& p, std::ostream* os) {
    *os << p.code.toStdString() << ' ' << (p.side == 'D' ? "Dr " : "Cr ") << p.paise;
}

inline std::vector<Posted> posted(const JournalEntry& e) {
    std::vector<Posted> out;
    for (const JournalEntryLine& l : e.lines) {
        // Takes the part after the last dash, so an id ending in "-1200" gives "1200"; an id
        // without a dash is kept whole.
        const QString code = l.accountId.section(QLatin1Char('-'), -1);
        // Rounding comes before the cast because rupees are held as doubles: 0.29 × 100 comes out
        // just under 29 and a bare cast would give 28. A side of zero adds nothing.
        if (l.debitAmount != 0) out.push_back({code, 'D', qint64(std::llround(l.debitAmount * 100))});
        if (l.creditAmount != 0) out.push_back({code, 'C', qint64(std::llround(l.creditAmount * 100))});
    }
    return out;
}

// GoogleTest makes a new fixture object for each test, so each starts with its own folder,
// database and counters. The accounts are seeded first because journal postings refer to them.
class PurchasingTest : public ::testing::Test {
protected:
    void SetUp() override { k7q.accounting.seedDefaultAccounts(); }
    Terminal k7q;
};

} // namespace purchasing_test
