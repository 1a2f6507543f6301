#include "services/books/financial_reconciler.h"

#include <QDebug>

#include "database/app_database.h"
#include "database/daos/customer_dao.h"
#include "database/daos/financial_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/daos/unreconciled_transaction_dao.h"
#include "database/mappers/party_mapper.h"
#include "database/mappers/product_mapper.h"
#include "utils/round.h"

FinancialReconciler::FinancialReconciler(BooksSession session, std::function<std::optional<QDateTime>()> prunedBefore)
    : m_session(std::move(session)), m_prunedBefore(std::move(prunedBefore)) {}

double FinancialReconciler::signedAmount(const FinancialTransaction& t) {
    return t.entityType == EntityType::supplier ? t.creditAmount - t.debitAmount : t.debitAmount - t.creditAmount;
}

void FinancialReconciler::seedLocalTransactionInTxn(AppDatabase& db, const QString& transactionId,
                                                    const QString& entityId, const QString& vendorId,
                                                    double appliedAmount) {
    const QDateTime now = m_session.now();
    db.financialDao().upsertLedgerEntry(StockLedgerMapper::toCompanion(
        StockLedger::entry(entityId, now, transactionId, vendorId, now, 0, appliedAmount)));
}

bool FinancialReconciler::core(AppDatabase& db, const FinancialTransaction& t, bool skipDelta) {
    if (t.transactionId.isEmpty()) return false;
    FinancialDao& ledger = db.financialDao();
    const bool deleted = t.isDeleted;
    const auto live = ledger.getLedgerEntry(t.vendorId, t.entityId, t.transactionId);
    if (!deleted) {
        // Only winning versions reach here, so one of the same time as the row applies by difference.
        if (live && t.lastModifiedAt < live->lastModifiedAt) {
            qDebug() << "FinancialReconciler: [LOCAL DB - RECONCILE] Ledger already up to date";
            return true;
        }
    } else {
        const auto gone = ledger.getLedgerEntry(t.vendorId, t.entityId, deletionKey(t.transactionId));
        if (gone && t.lastModifiedAt <= gone->lastModifiedAt) {
            qDebug() << "FinancialReconciler: [LOCAL DB - RECONCILE] Deletion ledger already up to date";
            return true;
        }
        // A live row stamped after this deletion means a newer version was applied already; at the
        // same time the deletion wins.
        if (live && t.lastModifiedAt < live->lastModifiedAt) return true;
    }
    // A version older than the prune's cut without a row of its own was applied before the rows of
    // that time were pruned.
    if (m_prunedBefore && !live) {
        const auto cut = m_prunedBefore();
        if (cut && t.lastModifiedAt < *cut) return true;
    }

    const double amount = deleted ? 0.0 : signedAmount(t);
    const double previous = live ? live->appliedAmount : 0.0;
    const double delta = amount - previous;
    if (skipDelta) {
        qDebug() << "FinancialReconciler: [LOCAL DB - RECONCILE] skipDelta=true. Ledger only update.";
    } else if (t.entityType != EntityType::internal && delta != 0) {
        // A balance move is this terminal's figure, no edit of the party: the party keeps its
        // version and is only marked for upload.
        if (t.entityType == EntityType::customer) {
            const auto row = db.customerDao().getCustomerById(t.vendorId, t.entityId);
            if (row) {
                Customer c = CustomerRowMapper::toModel(*row);
                c.outstandingBalance = round2(c.outstandingBalance + delta);
                c.isSynced = false;
                db.customerDao().upsertCustomer(CustomerMapper::toCompanion(c));
            } else if (t.entityId != Customer::kWalkInId) {
                qDebug() << "FinancialReconciler: [LOCAL DB - RECONCILE] customer" << t.entityId << "not here yet";
                return false;
            }
            // The walk-in customer is seldom a stored row: where it is not, the counter that billed
            // moved no balance either, so waiting for it would keep the entry queued for ever.
        } else {
            const auto row = db.supplierDao().getSupplierById(t.vendorId, t.entityId);
            if (!row) {
                qDebug() << "FinancialReconciler: [LOCAL DB - RECONCILE] supplier" << t.entityId << "not here yet";
                return false;
            }
            Supplier s = SupplierRowMapper::toModel(*row);
            s.outstandingBalance = round2(s.outstandingBalance + delta);
            s.isSynced = false;
            db.supplierDao().upsertSupplier(SupplierMapper::toCompanion(s));
        }
    }
    const QDateTime now = m_session.now();
    ledger.upsertLedgerEntry(StockLedgerMapper::toCompanion(
        StockLedger::entry(t.entityId, t.lastModifiedAt, t.transactionId, t.vendorId, now, 0, amount)));
    if (deleted)
        ledger.upsertLedgerEntry(StockLedgerMapper::toCompanion(
            StockLedger::entry(t.entityId, t.lastModifiedAt, deletionKey(t.transactionId), t.vendorId, now, 0, 0)));
    return true;
}

bool FinancialReconciler::reconcileAndMark(const FinancialTransaction& t, bool skipDelta) {
    const auto db = m_session.database();
    return db->connection().transaction([&] {
        const bool applied = core(*db, t, skipDelta);
        UnreconciledTransactionDao& queue = db->unreconciledTransactionDao();
        if (applied) {
            queue.removeUnreconciled(t.transactionId, kMarkerKind, t.vendorId);
        } else {
            qDebug() << "FinancialReconciler: ✗ transaction" << t.transactionId << "deferred";
            if (!t.transactionId.isEmpty())
                queue.addUnreconciled(t.transactionId, kMarkerKind, t.vendorId, t.lastModifiedAt);
        }
        return applied;
    });
}

bool FinancialReconciler::reconcileTransaction(const FinancialTransaction& t) { return reconcileAndMark(t, false); }

bool FinancialReconciler::reconcileTransactionInTxn(const FinancialTransaction& t, bool skipDelta) {
    return reconcileAndMark(t, skipDelta);
}
