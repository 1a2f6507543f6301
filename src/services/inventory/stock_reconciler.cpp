/*
 * Applies invoices, returns and damage records to the available and sold counts of the batches
 * they name, in a way that can be repeated without counting twice. A document's lines are first
 * summed into one change per batch, and that change is compared with the ledger row holding what
 * the same document last did to the batch, so the counts move by the difference alone. Counts,
 * ledger rows and the queue of unreconciled documents are written inside one transaction. A batch
 * that is missing, or would leave its bounds, puts the document in that queue, and a later
 * successful run takes it out. The seeding functions write the ledger rows without touching the
 * counts, so a later run finds the change already held.
 */
#include "services/inventory/stock_reconciler.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

#include "database/app_database.h"
#include "database/core/converters.h"
#include "database/daos/financial_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/unreconciled_transaction_dao.h"
#include "database/mappers/product_mapper.h"
#include "models/challan.h"
#include "models/invoice_line_item.h"
#include "models/returns.h"
#include "models/stock_ledger.h"

namespace {

// Stock is kept in whole units: a line's quantity moves it truncated towards zero.
qint64 wholeUnits(double quantity) { return std::isfinite(quantity) ? qint64(std::trunc(quantity)) : 0; }

// Straight to the database, one statement after another.
class DirectStore final : public StockStore {
public:
    // Holds a reference, so it must not outlive the database it was given; the functions below
    // create it on the stack for a single call.
    explicit DirectStore(AppDatabase& db) : m_db(db) {}
    std::optional<Ledger> ledger(const QString& vendorId, const QString& batchId, const QString& key) override {
        const auto row = m_db.financialDao().getLedgerEntry(vendorId, batchId, key);
        if (!row) return std::nullopt;
        return stock_rows::ledgerOf(*row);
    }
    std::optional<Batch> batch(const QString& vendorId, const QString& batchId) override {
        const auto row = m_db.productDao().getBatchById(vendorId, batchId);
        if (!row) return std::nullopt;
        return stock_rows::batchCountsOf(*row);
    }
    void setCounts(const QString& vendorId, const QString& batchId, const Batch& counts) override {
        // The row is built from the two ids and the counts, so a caller should pass back the
        // counts it read with its changes made, not a fresh set.
        m_db.productDao().upsertBatch(stock_rows::countsOf(vendorId, batchId, counts));
    }
    void putLedger(const StockLedger& entry) override {
        m_db.financialDao().upsertLedgerEntry(StockLedgerMapper::toCompanion(entry));
    }

private:
    AppDatabase& m_db;
};

} // namespace

// ---- Lines -------------------------------------------------------------------------------------

StockLine StockLine::of(const InvoiceLineItem& line) {
    // A missing batch id or number becomes an empty string, which batchOf reads as "not given" and
    // answers with a lookup by product.
    return StockLine{line.batchId.value_or(QString()), line.productId, line.batchNumber.value_or(QString()),
                     line.orderedQuantity};
}

StockLine StockLine::of(const SalesReturnLineItem& line) {
    return StockLine{line.batchId, line.productId, line.batchNumber, line.quantity};
}

StockLine StockLine::of(const PurchaseReturnLineItem& line) {
    return StockLine{line.batchId, line.productId, line.batchNumber, line.quantity};
}

StockLine StockLine::of(const ChallanItem& item) {
    // An order names no batch, so both batch fields stay empty. These lines never reach the
    // counts, because seeding and reconciling both return early for a challan.
    return StockLine{QString(), item.productId, QString(), double(item.orderQuantity)};
}

// ---- Keys --------------------------------------------------------------------------------------

StockReconciler::StockReconciler(BooksSession session, std::function<std::optional<QDateTime>()> prunedBefore)
    : m_session(std::move(session)), m_prunedBefore(std::move(prunedBefore)) {}

// The ledger key of a damage record. An expiry write-off uses its own id, which is derived from
// the batch; other records use a key built from vendor, product, batch and recording time, so
// changing one of those fields would lose the link to the row already held. The unreconciled queue
// goes by damageId instead.
QString StockReconciler::damageKey(const DamageRecord& record) {
    if (record.damageId == DamageRecord::expiryWriteOffId(record.batchId)) return record.damageId;
    return damageLedgerKey(record.vendorId, record.productId, record.batchId, record.recordedAt);
}

// ---- Seeds -------------------------------------------------------------------------------------

void StockReconciler::seedLocalTransactionInTxn(AppDatabase& db, const QString& transactionKey, const QString& batchId,
                                                int delta, const QString& vendorId, double appliedAmount) {
    // One reading of the clock serves as both the version time and the processing time. A copy of
    // the document with an earlier modification time is then taken by applyDelta as older than
    // what is held, and moves nothing.
    const QDateTime now = m_session.now();
    db.financialDao().upsertLedgerEntry(StockLedgerMapper::toCompanion(
        StockLedger::entry(batchId, now, transactionKey, vendorId, now, delta, appliedAmount)));
}

// Records a document's changes as already applied. The batch counts are not touched here, so the
// caller must have moved them itself, or the ledger would claim a movement that never happened.
void StockReconciler::seedLocalDocumentInTxn(AppDatabase& db, const StockDocument& document) {
    if (document.kind == StockDocumentKind::challan) return;
    std::vector<BatchChange> changes;
    // The result is ignored: a line whose batch cannot be found gets no ledger row, and the other
    // batches are still seeded.
    changesOf(db, document, changes);
    db.connection().transaction([&] {
        for (const BatchChange& c : changes)
            seedLocalTransactionInTxn(db, document.id, c.batchId, int(c.delta), document.vendorId, double(c.sold));
    });
}

// Damage lowers the available quantity without selling anything, so the delta is negative and the
// sold amount 0.
void StockReconciler::seedLocalDamageInTxn(AppDatabase& db, const DamageRecord& record) {
    seedLocalTransactionInTxn(db, damageKey(record), record.batchId, -record.quantity, record.vendorId, 0);
}

// ---- Documents ---------------------------------------------------------------------------------

std::optional<QString> StockReconciler::batchOf(AppDatabase& db, StockDocumentKind kind, const QString& vendorId,
                                                const StockLine& line) const {
    // An explicit batch id is taken as it is, without checking that the batch exists; applyDelta
    // finds that out when it loads the counts.
    if (!line.batchId.isEmpty()) return line.batchId;
    // The lookup by product is for invoices alone. A return without a batch id stays unresolved,
    // which sends its document to the queue.
    if (kind != StockDocumentKind::invoice || line.productId.isEmpty()) return std::nullopt;
    ProductDao& products = db.productDao();
    const auto row = line.batchNumber.isEmpty()
                         ? products.findFirstBatchByProduct(vendorId, line.productId)
                         : products.findBatchByProductAndNumber(vendorId, line.productId, line.batchNumber);
    if (!row) return std::nullopt;
    return row->batchId;
}

// Sums the lines into one change per batch, since the ledger keeps one row per batch and document.
// Two invoice lines of 3 and 2 from the same batch give delta -5 and sold 5; applied one by one
// under the same key, the second would replace the first. Returns false when a current line names
// no batch, yet still fills in the others.
bool StockReconciler::changesOf(AppDatabase& db, const StockDocument& document, std::vector<BatchChange>& out) const {
    const auto slot = [&out](const QString& batchId) -> BatchChange& {
        for (BatchChange& c : out)
            if (c.batchId == batchId) return c;
        // Growing the vector can move its elements, so a reference from slot is good only until
        // the next call of slot.
        out.push_back(BatchChange{batchId, 0, 0});
        return out.back();
    };
    bool named = true;
    for (const StockLine& line : document.lines) {
        const auto batchId = batchOf(db, document.kind, document.vendorId, line);
        if (!batchId) {
            qDebug().noquote() << QStringLiteral("StockReconciler: [LOCAL DB - RECONCILE] ERROR - A line of ") +
                                      document.id + QStringLiteral(" names no batch of product ") + line.productId;
            named = false;
            continue;
        }
        // The slot is made before the deletion check, so that a deleted document still yields a
        // change of 0 for the batch, which is what undoes the held movement.
        BatchChange& c = slot(*batchId);
        if (document.isDeleted) continue; // a deletion brings every batch of the document to 0
        // Each line is truncated before summing: two lines of 2.5 move 4 units, not 5.
        const qint64 units = wholeUnits(line.quantity);
        switch (document.kind) {
        case StockDocumentKind::invoice:
            c.delta -= units;
            c.sold += units;
            break;
        case StockDocumentKind::salesReturn:
            c.delta += units;
            c.sold -= units;
            break;
        case StockDocumentKind::purchaseReturn: c.delta -= units; break;
        case StockDocumentKind::challan: break;
        }
    }
    // A batch only the replaced version named goes back to nothing; one that cannot be found now
    // was never moved by that line here.
    for (const StockLine& line : document.previousLines)
        if (const auto batchId = batchOf(db, document.kind, document.vendorId, line)) slot(*batchId);
    // Previous lines have no say in this result, and a batch named by both versions keeps the sums
    // made above.
    return named;
}

// Replaces what the held version of a document did to one batch with what this version does. True
// means nothing is left to do, including when the version is older than the held one; false means
// nothing was written for this batch and the document must be tried again.
bool StockReconciler::applyDelta(StockStore& store, const BatchChange& change, bool isDeleted,
                                 const QDateTime& lastModifiedAt, bool skipDelta, const QString& key,
                                 const QString& vendorId) {
    const QString deletedKey = deletionKey(key);
    const auto plain = store.ledger(vendorId, change.batchId, key);
    const auto gone = store.ledger(vendorId, change.batchId, deletedKey);

    // The version held here. A deletion writes both rows at its own time, so a live version applied
    // after it stands out by its later plain row.
    if (plain || gone) {
        const QDateTime heldAt = plain ? plain->lastModifiedAt : gone->lastModifiedAt;
        // A deletion at 10:00 leaves both rows at 10:00, so the document counts as deleted. A live
        // version of 10:05 rewrites the plain row alone, and the document counts as live again
        // although the deletion row remains.
        const bool heldDeleted = gone && (!plain || !(gone->lastModifiedAt < plain->lastModifiedAt));
        if (lastModifiedAt < heldAt) return true;
        // On equal times a deletion beats a live version; two live copies of one time are applied
        // by their difference, which is nothing for the same version.
        if (lastModifiedAt == heldAt && heldDeleted) return true;
    } else if (m_prunedBefore) {
        // Its row may have been pruned after it was applied: an old version without one moves nothing.
        const auto cut = m_prunedBefore();
        // Returning true also lets the caller drop the document from the queue, so it is not
        // retried.
        if (cut && lastModifiedAt < *cut) return true;
    }

    // After a deletion the plain row holds 0, so a live version that follows is applied in full.
    const qint64 heldDelta = plain ? plain->appliedDelta : 0;
    const qint64 heldSold = plain ? wholeUnits(plain->appliedAmount) : 0;
    // With skipDelta the counts stay as they are and the ledger below still records the change as
    // applied. An unchanged quantity also passes by, so the batch need not exist for a newer
    // version that moves nothing.
    if (!skipDelta && (change.delta != heldDelta || change.sold != heldSold)) {
        auto batch = store.batch(vendorId, change.batchId);
        if (!batch) {
            qDebug().noquote() << QStringLiteral("StockReconciler: [LOCAL DB - RECONCILE] ERROR - Batch ") +
                                      change.batchId +
                                      QStringLiteral(" not found; skipping delta AND ledger write for ") + key +
                                      QStringLiteral(". Will retry when batch arrives.");
            return false;
        }
        // Takes the held movement back and applies the new one. With 40 available and 10 sold, an
        // invoice cut from 10 units to 7 gives 40 + 10 - 7 = 43 available and 10 - 10 + 7 = 7
        // sold.
        const qint64 available = batch->available - heldDelta + change.delta;
        const qint64 sold = batch->sold - heldSold + change.sold;
        // A received quantity of 0 sets no upper bound; the lower bounds apply regardless.
        if (available < 0 || sold < 0 || (batch->received > 0 && available > batch->received)) {
            qDebug().noquote() << QStringLiteral(
                                      "StockReconciler: [LOCAL DB - RECONCILE] Out-of-bounds delta for batch ") +
                                      change.batchId + QStringLiteral(" (available ") +
                                      QString::number(batch->available) + QStringLiteral(" -> ") +
                                      QString::number(available) + QStringLiteral(", sold ") +
                                      QString::number(batch->sold) + QStringLiteral(" -> ") + QString::number(sold) +
                                      QStringLiteral(", received ") + QString::number(batch->received) +
                                      QStringLiteral("); deferring ") + (isDeleted ? deletedKey : key) +
                                      QStringLiteral(" to the unreconciled queue for retry.");
            // Leaving before the ledger write keeps the old row as the base, so a retry works out
            // the same difference again.
            return false;
        }
        // Counts this terminal derives: the batch keeps its version, so the change does not win over
        // another terminal's edit of the batch, and is marked for the next backup.
        batch->available = available;
        batch->sold = sold;
        store.setCounts(vendorId, change.batchId, *batch);
    }

    const QDateTime now = m_session.now();
    // The row stores the whole change of this version, not the difference just applied, because
    // the next version subtracts it in full. For a deletion the change is 0.
    store.putLedger(
        StockLedger::entry(change.batchId, lastModifiedAt, key, vendorId, now, int(change.delta), double(change.sold)));
    // Carries the same time as the plain row, which is how the check above recognises a deletion.
    if (isDeleted) store.putLedger(StockLedger::entry(change.batchId, lastModifiedAt, deletedKey, vendorId, now));
    return true;
}

bool StockReconciler::reconcileItems(const StockDocument& document, bool skipDelta) {
    const auto db = m_session.database();
    return reconcileItems(*db, document, skipDelta);
}

bool StockReconciler::reconcileItems(AppDatabase& db, const StockDocument& document, bool skipDelta) {
    DirectStore store(db);
    return reconcileWith(db, store, document, skipDelta);
}

// Ledger rows and counts go through the caller's group instead of straight to the database. Batch
// lookups and the unreconciled queue still use the database directly.
bool StockReconciler::reconcileItems(AppDatabase& db, StockGroup& group, const StockDocument& document,
                                     bool skipDelta) {
    return reconcileWith(db, group, document, skipDelta);
}

bool StockReconciler::reconcileWith(AppDatabase& db, StockStore& store, const StockDocument& document, bool skipDelta) {
    const QString kind = markerKind(document.kind);
    return db.connection().transaction([&] {
        UnreconciledTransactionDao& queue = db.unreconciledTransactionDao();
        // The order of goods moves nothing: the goods arrive on their receipt.
        if (document.kind == StockDocumentKind::challan) {
            // Clears any entry left in the queue under this id, since there is nothing to retry.
            queue.removeUnreconciled(document.id, kind, document.vendorId);
            return true;
        }
        std::vector<BatchChange> changes;
        bool all = changesOf(db, document, changes);
        // The loop goes on after a failure, so the batches that can be reconciled are. The retry
        // repeats them harmlessly: their ledger rows already hold the same change, and the
        // difference is 0.
        for (const BatchChange& change : changes)
            if (!applyDelta(store, change, document.isDeleted, document.lastModifiedAt, skipDelta, document.id,
                            document.vendorId))
                all = false;
        if (all) {
            // The store can answer that no entry exists, which saves the delete.
            if (store.mayBeQueued(document.vendorId, kind, document.id))
                queue.removeUnreconciled(document.id, kind, document.vendorId);
        } else {
            qDebug().noquote() << QStringLiteral("StockReconciler: Some items failed to reconcile for transaction ") +
                                      document.id + QStringLiteral(" (") + kind +
                                      QStringLiteral("). Adding to unreconciled queue.");
            // Queued under the document's own modification time, in the same transaction as the
            // changes that did succeed.
            queue.addUnreconciled(document.id, kind, document.vendorId, document.lastModifiedAt);
            store.queued(document.vendorId, kind, document.id);
        }
        return all;
    });
}

bool StockReconciler::reconcileDamage(const DamageRecord& record, bool skipDelta) {
    // Without a batch there is nothing to move and nothing is queued, so false here does not
    // promise a retry.
    if (record.batchId.isEmpty()) return false;
    const auto db = m_session.database();
    return reconcileDamage(*db, record, skipDelta);
}

bool StockReconciler::reconcileDamage(AppDatabase& db, const DamageRecord& record, bool skipDelta) {
    if (record.batchId.isEmpty()) return false;
    const QString key = damageKey(record);
    return db.connection().transaction([&] {
        // Deleting a record of 4 damaged units gives a change of 0 against a held -4, so 6
        // available becomes 6 + 4 = 10.
        const BatchChange change{record.batchId, record.isDeleted ? 0 : -qint64(record.quantity), 0};
        DirectStore store(db);
        const bool applied =
            applyDelta(store, change, record.isDeleted, record.lastModifiedAt, skipDelta, key, record.vendorId);
        UnreconciledTransactionDao& queue = db.unreconciledTransactionDao();
        if (applied) {
            // The queue is keyed by damageId, while the ledger above used the key from damageKey;
            // adding and removing must use the same id or the entry would stay behind.
            queue.removeUnreconciled(record.damageId, kDamageMarkerKind, record.vendorId);
        } else {
            qDebug().noquote() << QStringLiteral("StockReconciler: Damage record failed to reconcile for batch ") +
                                      record.batchId + QStringLiteral(". Adding to unreconciled queue.");
            queue.addUnreconciled(record.damageId, kDamageMarkerKind, record.vendorId, record.lastModifiedAt);
        }
        return applied;
    });
}
