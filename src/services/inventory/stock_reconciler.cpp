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

StockStore::Ledger ledgerOf(const StockLedgerRow& row) {
    return StockStore::Ledger{row.lastModifiedAt, row.appliedDelta, row.appliedAmount};
}

StockStore::Batch batchCountsOf(const ProductBatchRow& row) {
    return StockStore::Batch{row.productId, row.quantityReceived, row.quantityAvailable, row.quantitySold, row.id};
}

StockLedger entryOf(const StockLedgerRow& row) {
    return StockLedger{row.batchId,        row.transactionId,     row.vendorId,     row.appliedAt,
                       row.lastModifiedAt, int(row.appliedDelta), row.appliedAmount};
}

// The counts a reconciliation writes onto a batch: this terminal's figures, so the batch keeps its
// version and is marked for the next backup.
ProductBatchesCompanion countsOf(const QString& vendorId, const QString& batchId, const StockStore::Batch& batch) {
    ProductBatchesCompanion counts;
    counts.vendorId = vendorId;
    counts.batchId = batchId;
    counts.productId = batch.productId;
    counts.quantityAvailable = batch.available;
    counts.quantitySold = batch.sold;
    counts.isSynced = false;
    return counts;
}

// Straight to the database, one statement after another.
class DirectStore final : public StockStore {
public:
    explicit DirectStore(AppDatabase& db) : m_db(db) {}
    std::optional<Ledger> ledger(const QString& vendorId, const QString& batchId, const QString& key) override {
        const auto row = m_db.financialDao().getLedgerEntry(vendorId, batchId, key);
        if (!row) return std::nullopt;
        return ledgerOf(*row);
    }
    std::optional<Batch> batch(const QString& vendorId, const QString& batchId) override {
        const auto row = m_db.productDao().getBatchById(vendorId, batchId);
        if (!row) return std::nullopt;
        return batchCountsOf(*row);
    }
    void setCounts(const QString& vendorId, const QString& batchId, const Batch& counts) override {
        m_db.productDao().upsertBatch(countsOf(vendorId, batchId, counts));
    }
    void putLedger(const StockLedger& entry) override {
        m_db.financialDao().upsertLedgerEntry(StockLedgerMapper::toCompanion(entry));
    }

private:
    AppDatabase& m_db;
};

} // namespace

// ---- A commit group's stock --------------------------------------------------------------------

void StockGroup::load(StockDocumentKind kind, const QString& vendorId, const QStringList& batchIds,
                      const QStringList& documentKeys) {
    loadBatches(vendorId, batchIds);
    loadLedger(vendorId, documentKeys);
    loadMarkers(vendorId, StockReconciler::markerKind(kind), documentKeys);
}

void StockGroup::loadBatches(const QString& vendorId, const QStringList& batchIds) {
    QStringList batches;
    for (const QString& batchId : batchIds) {
        const QString k = pair(vendorId, batchId);
        if (batchId.isEmpty() || m_batches.contains(k)) continue;
        // Known from here on: a batch the read does not find is not on this terminal.
        m_batches.insert(k, HeldBatch{vendorId, batchId, std::nullopt, false});
        batches << batchId;
    }
    for (const ProductBatchRow& row : m_db.productDao().getBatchesByIds(vendorId, batches))
        m_batches[pair(vendorId, row.batchId)].batch = batchCountsOf(row);
}

void StockGroup::loadLedger(const QString& vendorId, const QStringList& documentKeys) {
    QStringList keys;
    for (const QString& key : documentKeys)
        for (const QString& k : {key, StockReconciler::deletionKey(key)})
            if (!m_loadedKeys.contains(pair(vendorId, k))) keys << k;
    for (const StockLedgerRow& row : m_db.financialDao().getLedgerEntriesForKeys(vendorId, keys)) {
        const QString k = pair(vendorId, pair(row.batchId, row.transactionId));
        if (!m_ledger.contains(k)) m_ledger.insert(k, HeldLedger{entryOf(row), row.id, false});
    }
    for (const QString& k : keys) m_loadedKeys.insert(pair(vendorId, k));
}

void StockGroup::loadMarkers(const QString& vendorId, const QString& marker, const QStringList& documentKeys) {
    QStringList ids;
    for (const QString& key : documentKeys)
        if (!m_loadedMarkers.contains(pair(vendorId, pair(marker, key)))) ids << key;
    for (const QString& id : m_db.unreconciledTransactionDao().getQueuedIds(vendorId, marker, ids))
        m_markers.insert(pair(vendorId, pair(marker, id)));
    for (const QString& id : ids) m_loadedMarkers.insert(pair(vendorId, pair(marker, id)));
}

bool StockGroup::mayBeQueued(const QString& vendorId, const QString& kind, const QString& id) {
    const QString k = pair(vendorId, pair(kind, id));
    return !m_loadedMarkers.contains(k) || m_markers.contains(k);
}

void StockGroup::queued(const QString& vendorId, const QString& kind, const QString& id) {
    // Kept when the record rolls back: a removal of a marker that is not there changes nothing.
    m_markers.insert(pair(vendorId, pair(kind, id)));
}

StockGroup::HeldBatch& StockGroup::batchSlot(const QString& vendorId, const QString& batchId) {
    const QString k = pair(vendorId, batchId);
    auto it = m_batches.find(k);
    if (it == m_batches.end()) {
        HeldBatch held{vendorId, batchId, std::nullopt, false};
        if (const auto row = m_db.productDao().getBatchById(vendorId, batchId)) held.batch = batchCountsOf(*row);
        it = m_batches.insert(k, held);
    }
    return *it;
}

StockGroup::HeldLedger& StockGroup::ledgerSlot(const QString& vendorId, const QString& batchId, const QString& key) {
    const QString k = pair(vendorId, pair(batchId, key));
    auto it = m_ledger.find(k);
    if (it == m_ledger.end()) {
        HeldLedger held;
        if (!m_loadedKeys.contains(pair(vendorId, key)))
            if (const auto row = m_db.financialDao().getLedgerEntry(vendorId, batchId, key)) {
                held.entry = entryOf(*row);
                held.rowId = row->id;
            }
        it = m_ledger.insert(k, held);
    }
    return *it;
}

std::optional<StockStore::Ledger> StockGroup::ledger(const QString& vendorId, const QString& batchId,
                                                     const QString& key) {
    const HeldLedger& held = ledgerSlot(vendorId, batchId, key);
    if (!held.entry) return std::nullopt;
    return Ledger{held.entry->lastModifiedAt, held.entry->appliedDelta, held.entry->appliedAmount};
}

std::optional<StockStore::Batch> StockGroup::batch(const QString& vendorId, const QString& batchId) {
    return batchSlot(vendorId, batchId).batch;
}

void StockGroup::setCounts(const QString& vendorId, const QString& batchId, const Batch& counts) {
    HeldBatch& held = batchSlot(vendorId, batchId);
    m_undo.push_back(Undo{true, pair(vendorId, batchId), held, HeldLedger{}, !held.written});
    if (!held.written) m_writtenBatches.push_back(pair(vendorId, batchId));
    held.batch = counts;
    held.written = true;
}

void StockGroup::putLedger(const StockLedger& entry) {
    const QString k = pair(entry.vendorId, pair(entry.batchId, entry.transactionId));
    HeldLedger& held = ledgerSlot(entry.vendorId, entry.batchId, entry.transactionId);
    m_undo.push_back(Undo{false, k, HeldBatch{}, held, !held.written});
    if (!held.written) m_writtenLedger.push_back(k);
    // As the row would read back: its times in whole milliseconds.
    StockLedger stored = entry;
    stored.appliedAt = DateTimeConverter::fromSql(DateTimeConverter::toSql(entry.appliedAt));
    stored.lastModifiedAt = DateTimeConverter::fromSql(DateTimeConverter::toSql(entry.lastModifiedAt));
    held.entry = std::move(stored);
    held.written = true;
}

void StockGroup::undo(std::size_t mark) {
    while (m_undo.size() > mark) {
        Undo& u = m_undo.back();
        if (u.isBatch) {
            m_batches[u.key] = u.batch;
            if (u.firstWrite) m_writtenBatches.pop_back();
        } else {
            m_ledger[u.key] = u.ledger;
            if (u.firstWrite) m_writtenLedger.pop_back();
        }
        m_undo.pop_back();
    }
}

void StockGroup::flush() {
    ProductDao& products = m_db.productDao();
    // The products whose totals follow, per vendor, in order of first appearance.
    std::vector<std::pair<QString, QStringList>> totals;
    for (const QString& k : m_writtenBatches) {
        const HeldBatch& held = m_batches[k];
        if (!held.batch) continue;
        // Only the counts: the row's keys are the ones it was read by, and naming an indexed column
        // in the update would rewrite its index entries for nothing.
        ProductBatchesCompanion counts;
        counts.quantityAvailable = held.batch->available;
        counts.quantitySold = held.batch->sold;
        counts.isSynced = false;
        products.updateBatchByRowId(held.batch->rowId, counts);
        auto vendor =
            std::find_if(totals.begin(), totals.end(), [&](const auto& t) { return t.first == held.vendorId; });
        if (vendor == totals.end()) vendor = totals.insert(totals.end(), {held.vendorId, QStringList()});
        vendor->second << held.batch->productId;
    }
    for (const auto& [vendorId, productIds] : totals) products.updateProductTotalStocks(vendorId, productIds);
    FinancialDao& ledger = m_db.financialDao();
    for (const QString& k : m_writtenLedger) {
        const HeldLedger& held = m_ledger[k];
        if (!held.entry) continue;
        StockLedgersCompanion row = StockLedgerMapper::toCompanion(*held.entry);
        if (held.rowId != 0) {
            // The stored row of this key: its key columns stay as they are.
            row.batchId = Value<QString>();
            row.transactionId = Value<QString>();
            row.vendorId = Value<QString>();
            ledger.updateLedgerEntryByRowId(held.rowId, row);
        } else
            ledger.insertLedgerEntry(row);
    }
    clear();
}

void StockGroup::clear() {
    m_batches.clear();
    m_ledger.clear();
    m_loadedKeys.clear();
    m_loadedMarkers.clear();
    m_markers.clear();
    m_writtenBatches.clear();
    m_writtenLedger.clear();
    m_undo.clear();
}

// ---- Lines -------------------------------------------------------------------------------------

StockLine StockLine::of(const InvoiceLineItem& line) {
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
    return StockLine{QString(), item.productId, QString(), double(item.orderQuantity)};
}

// ---- Keys --------------------------------------------------------------------------------------

StockReconciler::StockReconciler(BooksSession session, std::function<std::optional<QDateTime>()> prunedBefore)
    : m_session(std::move(session)), m_prunedBefore(std::move(prunedBefore)) {}

QString StockReconciler::damageKey(const DamageRecord& record) {
    if (record.damageId == DamageRecord::expiryWriteOffId(record.batchId)) return record.damageId;
    return damageLedgerKey(record.vendorId, record.productId, record.batchId, record.recordedAt);
}

QString StockReconciler::markerKind(StockDocumentKind kind) {
    switch (kind) {
    case StockDocumentKind::invoice: return QStringLiteral("invoice");
    case StockDocumentKind::salesReturn: return QStringLiteral("salesReturn");
    case StockDocumentKind::purchaseReturn: return QStringLiteral("purchaseReturn");
    case StockDocumentKind::challan: return QStringLiteral("challan");
    }
    return QStringLiteral("unknown");
}

// ---- Seeds -------------------------------------------------------------------------------------

void StockReconciler::seedLocalTransactionInTxn(AppDatabase& db, const QString& transactionKey, const QString& batchId,
                                                int delta, const QString& vendorId, double appliedAmount) {
    const QDateTime now = m_session.now();
    db.financialDao().upsertLedgerEntry(StockLedgerMapper::toCompanion(
        StockLedger::entry(batchId, now, transactionKey, vendorId, now, delta, appliedAmount)));
}

void StockReconciler::seedLocalDocumentInTxn(AppDatabase& db, const StockDocument& document) {
    if (document.kind == StockDocumentKind::challan) return;
    std::vector<BatchChange> changes;
    changesOf(db, document, changes);
    db.connection().transaction([&] {
        for (const BatchChange& c : changes)
            seedLocalTransactionInTxn(db, document.id, c.batchId, int(c.delta), document.vendorId, double(c.sold));
    });
}

void StockReconciler::seedLocalDamageInTxn(AppDatabase& db, const DamageRecord& record) {
    seedLocalTransactionInTxn(db, damageKey(record), record.batchId, -record.quantity, record.vendorId, 0);
}

// ---- Documents ---------------------------------------------------------------------------------

std::optional<QString> StockReconciler::batchOf(AppDatabase& db, StockDocumentKind kind, const QString& vendorId,
                                                const StockLine& line) const {
    if (!line.batchId.isEmpty()) return line.batchId;
    if (kind != StockDocumentKind::invoice || line.productId.isEmpty()) return std::nullopt;
    ProductDao& products = db.productDao();
    const auto row = line.batchNumber.isEmpty()
                         ? products.findFirstBatchByProduct(vendorId, line.productId)
                         : products.findBatchByProductAndNumber(vendorId, line.productId, line.batchNumber);
    if (!row) return std::nullopt;
    return row->batchId;
}

bool StockReconciler::changesOf(AppDatabase& db, const StockDocument& document, std::vector<BatchChange>& out) const {
    const auto slot = [&out](const QString& batchId) -> BatchChange& {
        for (BatchChange& c : out)
            if (c.batchId == batchId) return c;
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
        BatchChange& c = slot(*batchId);
        if (document.isDeleted) continue; // a deletion brings every batch of the document to 0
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
    return named;
}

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
        const bool heldDeleted = gone && (!plain || !(gone->lastModifiedAt < plain->lastModifiedAt));
        if (lastModifiedAt < heldAt) return true;
        // On equal times a deletion beats a live version; two live copies of one time are applied
        // by their difference, which is nothing for the same version.
        if (lastModifiedAt == heldAt && heldDeleted) return true;
    } else if (m_prunedBefore) {
        // Its row may have been pruned after it was applied: an old version without one moves nothing.
        const auto cut = m_prunedBefore();
        if (cut && lastModifiedAt < *cut) return true;
    }

    const qint64 heldDelta = plain ? plain->appliedDelta : 0;
    const qint64 heldSold = plain ? wholeUnits(plain->appliedAmount) : 0;
    if (!skipDelta && (change.delta != heldDelta || change.sold != heldSold)) {
        auto batch = store.batch(vendorId, change.batchId);
        if (!batch) {
            qDebug().noquote() << QStringLiteral("StockReconciler: [LOCAL DB - RECONCILE] ERROR - Batch ") +
                                      change.batchId +
                                      QStringLiteral(" not found; skipping delta AND ledger write for ") + key +
                                      QStringLiteral(". Will retry when batch arrives.");
            return false;
        }
        const qint64 available = batch->available - heldDelta + change.delta;
        const qint64 sold = batch->sold - heldSold + change.sold;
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
            return false;
        }
        // Counts this terminal derives: the batch keeps its version, so the change does not win over
        // another terminal's edit of the batch, and is marked for the next backup.
        batch->available = available;
        batch->sold = sold;
        store.setCounts(vendorId, change.batchId, *batch);
    }

    const QDateTime now = m_session.now();
    store.putLedger(
        StockLedger::entry(change.batchId, lastModifiedAt, key, vendorId, now, int(change.delta), double(change.sold)));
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
            queue.removeUnreconciled(document.id, kind, document.vendorId);
            return true;
        }
        std::vector<BatchChange> changes;
        bool all = changesOf(db, document, changes);
        for (const BatchChange& change : changes)
            if (!applyDelta(store, change, document.isDeleted, document.lastModifiedAt, skipDelta, document.id,
                            document.vendorId))
                all = false;
        if (all) {
            if (store.mayBeQueued(document.vendorId, kind, document.id))
                queue.removeUnreconciled(document.id, kind, document.vendorId);
        } else {
            qDebug().noquote() << QStringLiteral("StockReconciler: Some items failed to reconcile for transaction ") +
                                      document.id + QStringLiteral(" (") + kind +
                                      QStringLiteral("). Adding to unreconciled queue.");
            queue.addUnreconciled(document.id, kind, document.vendorId, document.lastModifiedAt);
            store.queued(document.vendorId, kind, document.id);
        }
        return all;
    });
}

bool StockReconciler::reconcileDamage(const DamageRecord& record, bool skipDelta) {
    if (record.batchId.isEmpty()) return false;
    const auto db = m_session.database();
    return reconcileDamage(*db, record, skipDelta);
}

bool StockReconciler::reconcileDamage(AppDatabase& db, const DamageRecord& record, bool skipDelta) {
    if (record.batchId.isEmpty()) return false;
    const QString key = damageKey(record);
    return db.connection().transaction([&] {
        const BatchChange change{record.batchId, record.isDeleted ? 0 : -qint64(record.quantity), 0};
        DirectStore store(db);
        const bool applied =
            applyDelta(store, change, record.isDeleted, record.lastModifiedAt, skipDelta, key, record.vendorId);
        UnreconciledTransactionDao& queue = db.unreconciledTransactionDao();
        if (applied) {
            queue.removeUnreconciled(record.damageId, kDamageMarkerKind, record.vendorId);
        } else {
            qDebug().noquote() << QStringLiteral("StockReconciler: Damage record failed to reconcile for batch ") +
                                      record.batchId + QStringLiteral(". Adding to unreconciled queue.");
            queue.addUnreconciled(record.damageId, kDamageMarkerKind, record.vendorId, record.lastModifiedAt);
        }
        return applied;
    });
}
