/*
 * Stands between stock reconciliation and the database, holding batches and ledger rows in maps so
 * that changes are made in memory and stored later. The load methods, or a first access through
 * batchSlot() and ledgerSlot(), fill the maps, and a miss is remembered like a hit. setCounts()
 * and putLedger() put the replaced value in m_undo and the key in a written list, which undo()
 * winds back together. Only flush() and flushLedger() write to the database, so changes not
 * flushed are lost when clear() runs.
 */
#include "services/common/stock_group.h"

#include "database/app_database.h"
#include "database/daos/financial_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/unreconciled_transaction_dao.h"
#include "database/mappers/product_mapper.h"

namespace stock_rows {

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

// The received count is left unset here, as a reconciliation changes only what is available and
// sold.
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

} // namespace stock_rows

using namespace stock_rows;

QString stockMarkerKind(StockDocumentKind kind) {
    switch (kind) {
    case StockDocumentKind::invoice: return QStringLiteral("invoice");
    case StockDocumentKind::salesReturn: return QStringLiteral("salesReturn");
    case StockDocumentKind::purchaseReturn: return QStringLiteral("purchaseReturn");
    case StockDocumentKind::challan: return QStringLiteral("challan");
    }
    return QStringLiteral("unknown");
}

// ---- A commit group's stock --------------------------------------------------------------------

void StockGroup::load(StockDocumentKind kind, const QString& vendorId, const QStringList& batchIds,
                      const QStringList& documentKeys) {
    loadBatches(vendorId, batchIds);
    loadLedger(vendorId, documentKeys);
    loadMarkers(vendorId, stockMarkerKind(kind), documentKeys);
}

void StockGroup::loadBatches(const QString& vendorId, const QStringList& batchIds) {
    QStringList batches;
    for (const QString& batchId : batchIds) {
        const QString k = pair(vendorId, batchId);
        // Skipping a held batch keeps counts changed in memory but not yet written from being
        // replaced by the stored ones. It also drops duplicates within batchIds, since the first
        // occurrence is inserted just below.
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
    // Each document key brings its deletion key along, so "A1" asks for the rows of "A1" and
    // "DEL_A1".
    for (const QString& key : documentKeys)
        for (const QString& k : {key, stockDeletionKey(key)})
            if (!m_loadedKeys.contains(pair(vendorId, k))) keys << k;
    for (const StockLedgerRow& row : m_db.financialDao().getLedgerEntriesForKeys(vendorId, keys)) {
        const QString k = pair(vendorId, pair(row.batchId, row.transactionId));
        // A row already held may carry an unwritten change, so the stored version must not replace
        // it.
        if (!m_ledger.contains(k)) m_ledger.insert(k, HeldLedger{entryOf(row), row.id, false});
    }
    // Marked even when no row was found: ledgerSlot() then takes a missing entry as no row at all
    // and skips the query.
    for (const QString& k : keys) m_loadedKeys.insert(pair(vendorId, k));
}

void StockGroup::loadMarkers(const QString& vendorId, const QString& marker, const QStringList& documentKeys) {
    QStringList ids;
    for (const QString& key : documentKeys)
        if (!m_loadedMarkers.contains(pair(vendorId, pair(marker, key)))) ids << key;
    for (const QString& id : m_db.unreconciledTransactionDao().getQueuedIds(vendorId, marker, ids))
        m_markers.insert(pair(vendorId, pair(marker, id)));
    // Ids the queue did not return are marked as well, which is what lets mayBeQueued() answer
    // false for them.
    for (const QString& id : ids) m_loadedMarkers.insert(pair(vendorId, pair(marker, id)));
}

void StockGroup::knownAbsent(StockDocumentKind kind, const QString& vendorId, const QStringList& documentKeys) {
    knownAbsent(stockMarkerKind(kind), vendorId, documentKeys);
}

// The caller must be certain of the absence. If a row did exist, ledgerSlot() would report none,
// and writeLedger() would insert a second row instead of updating the stored one by its id.
void StockGroup::knownAbsent(const QString& marker, const QString& vendorId, const QStringList& documentKeys) {
    for (const QString& key : documentKeys) {
        m_loadedKeys.insert(pair(vendorId, key));
        m_loadedKeys.insert(pair(vendorId, stockDeletionKey(key)));
        m_loadedMarkers.insert(pair(vendorId, pair(marker, key)));
    }
}

bool StockGroup::mayBeQueued(const QString& vendorId, const QString& kind, const QString& id) {
    const QString k = pair(vendorId, pair(kind, id));
    // An id never looked up counts as possibly queued; the answer is false only when its presence
    // is known and no marker was found or noted.
    return !m_loadedMarkers.contains(k) || m_markers.contains(k);
}

void StockGroup::queued(const QString& vendorId, const QString& kind, const QString& id) {
    // Kept when the record rolls back: a removal of a marker that is not there changes nothing.
    m_markers.insert(pair(vendorId, pair(kind, id)));
}

// The reference points into a QHash and may be invalidated by the next insert into m_batches, so
// use it before another batch is looked up.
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
        // For a loaded key the rows are already in m_ledger, so a pair not found there gets an
        // empty entry with row id 0, without a query.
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

// The whole batch is replaced, row id included, so counts should start from what batch() returned:
// flush() finds the stored row by that id.
void StockGroup::setCounts(const QString& vendorId, const QString& batchId, const Batch& counts) {
    HeldBatch& held = batchSlot(vendorId, batchId);
    // The copy is taken before the change, with the old written flag, so that undo() restores
    // both. Only the first write of a batch adds it to the written list, which keeps flush() to
    // one update per batch.
    m_undo.push_back(Undo{true, pair(vendorId, batchId), held, HeldLedger{}, !held.written});
    if (!held.written) m_writtenBatches.push_back(pair(vendorId, batchId));
    held.batch = counts;
    held.written = true;
}

void StockGroup::putLedger(const StockLedger& entry) {
    const QString k = pair(entry.vendorId, pair(entry.batchId, entry.transactionId));
    // This may read the row from the database first, so that its row id is known and writeLedger()
    // can choose between update and insert.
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
    // Newest first, so a batch taken from 10 to 8 and then to 5 goes back to 8 and then to 10.
    // Undoing to a mark of 2 with four changes noted reverts the fourth and the third.
    while (m_undo.size() > mark) {
        Undo& u = m_undo.back();
        if (u.isBatch) {
            m_batches[u.key] = u.batch;
            // Changes are undone in reverse, so the key this change appended is now the last in
            // the list and can simply be popped.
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
        // Two written batches of one product put its id in the list twice.
        vendor->second << held.batch->productId;
    }
    // Runs after the loop, when the counts of all the written batches are already stored.
    for (const auto& [vendorId, productIds] : totals) products.updateProductTotalStocks(vendorId, productIds);
    writeLedger();
    clear();
}

void StockGroup::flushLedger() {
    writeLedger();
    m_ledger.clear();
    // Must go together with m_ledger: a key still marked as loaded would make ledgerSlot() take
    // the rows just written for absent, and a later change would insert them again.
    m_loadedKeys.clear();
    m_writtenLedger.clear();
    // This drops the batches' undo entries too, while their counts and written flags stay, so a
    // batch changed again later is still listed only once.
    m_undo.clear();
}

void StockGroup::writeLedger() {
    FinancialDao& ledger = m_db.financialDao();
    for (const QString& k : m_writtenLedger) {
        const HeldLedger& held = m_ledger[k];
        if (!held.entry) continue;
        StockLedgersCompanion row = StockLedgerMapper::toCompanion(*held.entry);
        // Row id 0 means no stored row was found, so the entry is inserted; any other id is
        // updated in place.
        if (held.rowId != 0) {
            // The stored row of this key: its key columns stay as they are.
            row.batchId = Value<QString>();
            row.transactionId = Value<QString>();
            row.vendorId = Value<QString>();
            ledger.updateLedgerEntryByRowId(held.rowId, row);
        } else
            ledger.insertLedgerEntry(row);
    }
}

// The loaded keys and markers go too, since what was known about the database may not hold for the
// next group.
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
