/*
 * Gives each test a complete counter in one object, Terminal, with its database in a temporary
 * folder. The services reach the database, clock, permissions and gateway through callbacks from
 * session(), which return the current values, so a test can move the clock or drop a permission
 * after construction. Helpers insert batches directly and read rows back through the DAOs, which
 * keeps the set-up apart from the service under test.
 */
#pragma once

// Terminals of one shop for the catalogue and its stock: each its own keyed vendor database, the
// catalogue and the stock reconciler over it with a fixed clock, and a gateway that counts the
// peer nudges. K7Q and M2X stand for two counters.

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/financial_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/unreconciled_transaction_dao.h"
#include "services/billing/invoice_service.h"
#include "services/inventory/product_service.h"
#include "services/inventory/stock_reconciler.h"
#include "services/common/sync_gateway.h"
#include "support/fixtures.h"

namespace inventory_test {

inline const QString kVendor = QStringLiteral("V1");

// Stands in for the real gateway: cloud calls do nothing and peer requests are counted. The mutex
// lets a nudge come from another thread while the test reads the count.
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

// The callbacks and services hold this object's address, so a Terminal must stay where it was
// built and outlive whatever uses its session.
struct Terminal {
    explicit Terminal(const QString& key) : terminalKey(key) {}

    BooksSession session() {
        BooksSession s;
        // Points at the member without owning it: the empty first argument means that releasing
        // the pointer never deletes app.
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

    // A batch of product P1 (or `product`) as received here: every unit available.
    void batch(const QString& id, int received, const QString& product = QStringLiteral("P1")) {
        batchWith(id, received, received, 0, product);
    }
    // Takes the three quantities as given and does not check that they add up, so a test can also
    // set up uneven stock.
    void batchWith(const QString& id, int received, int available, int sold,
                   const QString& product = QStringLiteral("P1")) {
        ProductBatchesCompanion b;
        b.batchId = id;
        b.vendorId = kVendor;
        b.productId = product;
        b.batchNumber = QStringLiteral("NO-") + id;
        b.quantityReceived = qint64(received);
        b.quantityAvailable = qint64(available);
        b.quantitySold = qint64(sold);
        b.lastModifiedAt = clock.now();
        sql::insert(conn(), b);
    }
    // The batch must exist, as the optional is dereferenced unchecked; available and sold rely on
    // the same.
    ProductBatchRow batchRow(const QString& id) { return *app.productDao().getBatchById(kVendor, id); }
    int available(const QString& id) { return int(batchRow(id).quantityAvailable); }
    int sold(const QString& id) { return int(batchRow(id).quantitySold); }
    std::optional<StockLedgerRow> ledger(const QString& batchId, const QString& key) {
        return app.financialDao().getLedgerEntry(kVendor, batchId, key);
    }
    // Each open marker is given as transaction id, slash, entity type, so a test can compare the
    // whole list at once.
    QStringList markers() {
        QStringList out;
        for (const UnreconciledTransactionRow& m : app.unreconciledTransactionDao().getUnreconciled(kVendor))
            out << m.transactionId + u'/' + m.entityType;
        return out;
    }
    qint64 countRows(const QString& table) {
        return conn().queryScalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).integer();
    }

    QString terminalKey;
    QStringList permissions{QStringLiteral("inventory_add"), QStringLiteral("inventory_edit"),
                            QStringLiteral("inventory_delete")};
    // Empty until a test sets it; the reconciler's callback reads it at each call.
    std::optional<QDateTime> prunedBefore;
    // Order matters from here on: members are built top to bottom and destroyed in reverse, so
    // folder and clock must come before app, and app before the services.
    TempFolder folder;
    FixedClock clock;
    CountingGateway gateway;
    AppDatabase app{kVendor, folder.path(), [](const QString&) { return kTestPassphrase; },
                    [this] { return clock.now(); }};
    ProductService products{session(), &InvoiceService::rerateOpenDrafts};
    StockReconciler reconciler{session(), [this] { return prunedBefore; }};
};

} // namespace inventory_test
