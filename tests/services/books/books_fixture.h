/*
 * Gives the books tests a ready environment and a compact way to read what was posted. A Terminal
 * builds its database in a temporary folder and hands its services sessions whose callbacks read
 * the Terminal's own fields, so a test can change the clock or permissions between calls. Tests
 * insert rows through its helpers, call a service, then fetch entries with entries() and reduce
 * them to Posted values in paise. BooksTest seeds the default accounts before each test, while a
 * Terminal built directly starts without that step.
 */
#pragma once

// Terminals of one shop for the books: each its own keyed vendor database, the books services over
// it with a fixed clock, and a gateway that counts the peer nudges. K7Q and M2X stand for two
// counters.

#include <QMutex>
#include <QMutexLocker>
#include <gtest/gtest.h>
#include <memory>

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/accounting_dao.h"
#include "database/daos/customer_dao.h"
#include "database/daos/financial_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/mappers/journal_entry_mapper.h"
#include "services/books/accounting_service.h"
#include "services/books/financial_reconciler.h"
#include "services/books/financial_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/common/sync_gateway.h"
#include "support/fixtures.h"
#include "utils/round.h"

namespace books_test {

inline const QString kVendor = QStringLiteral("V1");

// The cloud calls do nothing here; a peer broadcast leaves just a count behind. The mutex lets a
// test read that count while another thread is still nudging.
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

// The services hold callbacks that capture this Terminal's address, so it must stay where it was
// built and outlive any session taken from it.
struct Terminal {
    explicit Terminal(const QString& key) : terminalKey(key) {}

    BooksSession session() {
        BooksSession s;
        // The aliasing constructor with an empty owner gives a pointer to app that owns nothing,
        // so releasing it never deletes the member.
        s.database = [this] { return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), &app); };
        s.vendorId = [] { return kVendor; };
        s.userId = [] { return QStringLiteral("U1"); };
        // The list is looked up at each call, so a test may add or remove a permission after the
        // services exist.
        s.hasPermission = [this](const QString& key) { return permissions.contains(key); };
        s.now = [this] { return clock.now(); };
        s.terminalKey = [this] { return terminalKey; };
        s.sync = [this]() -> SyncGateway* { return &gateway; };
        return s;
    }

    Database& conn() { return app.connection(); }

    QString terminalKey;
    QStringList permissions{QStringLiteral("accounting_manage")};
    TempFolder folder;
    FixedClock clock;
    CountingGateway gateway;
    // Members are built in declaration order: folder and clock must stand above app, which uses
    // them, and app above the services. Destruction runs backwards, so the database goes before
    // its folder.
    AppDatabase app{kVendor, folder.path(), [](const QString&) { return kTestPassphrase; },
                    [this] { return clock.now(); }};
    bool online = false;
    HistoricalJournalSource* history = nullptr;
    AccountingService accounting{session(),
                                 AccountingService::Options{[this] { return online; }, [this] { return history; }}};
    JournalBridgeService bridge{accounting};
    FinancialReconciler reconciler{session()};
    FinancialService financial{session(), reconciler, bridge};

    // ---- rows a test needs ----
    void customer(const QString& id, double balance) {
        CustomersCompanion c;
        c.customerId = id;
        c.vendorId = kVendor;
        c.name = QStringLiteral("Customer ") + id;
        c.outstandingBalance = balance;
        sql::insert(conn(), c);
    }
    void supplier(const QString& id, double balance, std::optional<QString> gstin = std::nullopt) {
        SuppliersCompanion c;
        c.supplierId = id;
        c.vendorId = kVendor;
        c.name = QStringLiteral("Supplier ") + id;
        c.outstandingBalance = balance;
        if (gstin) c.gstNumber = gstin;
        sql::insert(conn(), c);
    }
    double customerBalance(const QString& id) {
        // The customer must already be stored, since the result is dereferenced at once.
        return app.customerDao().getCustomerById(kVendor, id)->outstandingBalance;
    }
    double supplierBalance(const QString& id) {
        return app.supplierDao().getSupplierById(kVendor, id)->outstandingBalance;
    }
    void batch(const QString& id, double costPrice, std::optional<double> gstRate = std::nullopt) {
        ProductBatchesCompanion b;
        b.batchId = id;
        b.vendorId = kVendor;
        b.productId = QStringLiteral("P1");
        b.costPrice = costPrice;
        if (gstRate) b.gstRate = *gstRate;
        sql::insert(conn(), b);
    }
    // The live entries of a reference with their lines, in line order.
    std::vector<JournalEntry> entries(const QString& referenceType, const QString& referenceId) {
        std::vector<JournalEntry> out;
        for (const JournalEntryRow& r :
             app.accountingDao().getJournalEntriesByReference(kVendor, referenceType, referenceId)) {
            JournalEntry e = JournalEntryRowMapper::toModel(r);
            for (const JournalEntryLineRow& l : app.accountingDao().getLinesForEntry(r.entryId))
                e.lines.push_back(JournalEntryLineRowMapper::toModel(l));
            // An entry marked deleted is dropped here, so a withdrawn posting reads as an empty
            // list.
            if (!e.isDeleted) out.push_back(std::move(e));
        }
        return out;
    }
    qint64 countRows(const QString& table) {
        // Soft-deleted rows count too, unlike in entries(), so a count of 1 shows that a repeated
        // posting left no second row behind.
        return conn().queryScalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).integer();
    }
};

// One line as the tests read it: the account code (from the system account id), the side and the
// amount in paise.
struct Posted {
    QString code;
    char side; // 'D' or 'C'
    qint64 paise;
    bool operator==(const Posted& o) const { return code == o.code && side == o.side && paise == o.paise; }
};
inline void PrintTo(const Posted& p, std::ostream* os) {
    *os << p.code.toStdString() << ' ' << (p.side == 'D' ? "Dr " : "Cr ") << p.paise;
}

inline std::vector<Posted> posted(const JournalEntry& e) {
    std::vector<Posted> out;
    for (const JournalEntryLine& l : e.lines) {
        // The code is whatever follows the last hyphen: V1-ACC-SYS-1101 gives 1101.
        const QString code = l.accountId.section(QLatin1Char('-'), -1);
        // Rounding to whole paise removes binary fractions, so 84.75 compares as exactly 8475. A
        // zero side yields nothing.
        if (l.debitAmount != 0) out.push_back({code, 'D', qint64(std::llround(l.debitAmount * 100))});
        if (l.creditAmount != 0) out.push_back({code, 'C', qint64(std::llround(l.creditAmount * 100))});
    }
    return out;
}

// Debits and credits of an entry in paise, exactly as stored.
inline std::pair<qint64, qint64> sides(const JournalEntry& e) {
    qint64 d = 0, c = 0;
    for (const JournalEntryLine& l : e.lines) {
        // Each line is rounded before it is added, so the sums are whole numbers and can be
        // compared exactly.
        d += std::llround(l.debitAmount * 100);
        c += std::llround(l.creditAmount * 100);
    }
    return {d, c};
}

class BooksTest : public ::testing::Test {
protected:
    void SetUp() override { k7q.accounting.seedDefaultAccounts(); }
    Terminal k7q{QStringLiteral("K7Q")};
};

} // namespace books_test
