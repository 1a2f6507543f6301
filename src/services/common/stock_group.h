#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "database/tables/catalogue_tables.h"
#include "database/tables/stock_tables.h"
#include "models/stock_ledger.h"

class AppDatabase;

// The stock ledger's table is shared: the stock reconciler keeps there what each document moved on
// each batch, the money reconciler its own marks beside them. What both read and write of it, and of
// the batches' counts, is here, below the two.

// The kinds of document that move stock, with the queue's name for each.
enum class StockDocumentKind { invoice, salesReturn, purchaseReturn, challan };

// The ledger row kept beside a document's own when it is deleted.
inline QString stockDeletionKey(const QString& key) { return QStringLiteral("DEL_") + key; }
// The unreconciled queue's name for a kind of document.
QString stockMarkerKind(StockDocumentKind kind);

// Where the reconciler reads and writes what a document moved: the counts of batches and the
// ledger rows of (batch, document key) pairs.
class StockStore {
public:
    struct Ledger {
        QDateTime lastModifiedAt; // of the version applied
        qint64 appliedDelta = 0;
        double appliedAmount = 0;
    };
    struct Batch {
        QString productId;
        qint64 received = 0;
        qint64 available = 0;
        qint64 sold = 0;
        qint64 rowId = 0; // of the stored batch
    };
    virtual ~StockStore() = default;
    virtual std::optional<Ledger> ledger(const QString& vendorId, const QString& batchId, const QString& key) = 0;
    virtual std::optional<Batch> batch(const QString& vendorId, const QString& batchId) = 0;
    // The batch's available and sold counts set to these, marked for the next backup; the batch
    // keeps its version.
    virtual void setCounts(const QString& vendorId, const QString& batchId, const Batch& counts) = 0;
    virtual void putLedger(const StockLedger& entry) = 0;
    // Whether the unreconciled queue may hold the document's marker (false only where that is
    // known), and the note that it now does.
    virtual bool mayBeQueued(const QString&, const QString&, const QString&) { return true; }
    virtual void queued(const QString&, const QString&, const QString&) {}
};

// The stock of one commit group of documents from elsewhere. The batches their lines name and the
// ledger rows of their keys are read once, the documents are reconciled one after another against
// these in memory, and when the group ends every touched batch is written once (its product's total
// once), every ledger row it changed by one insert or update: what the documents reconciled one by
// one would have left. It lives inside the group's transaction; a record whose savepoint rolls back
// undoes what it did here with undo(mark()).
class StockGroup : public StockStore {
public:
    explicit StockGroup(AppDatabase& db) : m_db(db) {}

    // Reads the named batches, every ledger row of the document keys and of their deletion keys, and
    // which of the documents the unreconciled queue holds (500 keys to a query). Anything not loaded
    // is read when it is first needed.
    void load(StockDocumentKind kind, const QString& vendorId, const QStringList& batchIds,
              const QStringList& documentKeys);
    // The three reads of load() one by one; the ledger and queue ones serve other ledgers of the
    // same table (the money marks) too.
    void loadBatches(const QString& vendorId, const QStringList& batchIds);
    void loadLedger(const QString& vendorId, const QStringList& documentKeys);
    void loadMarkers(const QString& vendorId, const QString& markerKind, const QStringList& documentKeys);
    // Takes the document keys (and their deletion keys) as holding no ledger row and no queue
    // marker, without reading them: for a file whose ledger and queue hold nothing of the vendor.
    void knownAbsent(StockDocumentKind kind, const QString& vendorId, const QStringList& documentKeys);
    // The same for the marks of another ledger of the table, queued under `markerKind`.
    void knownAbsent(const QString& markerKind, const QString& vendorId, const QStringList& documentKeys);
    std::size_t mark() const { return m_undo.size(); }
    void undo(std::size_t mark);
    // Writes what the group changed; it is then empty.
    void flush();
    // Writes the ledger rows the group changed and lets them go, with what each change replaced (a
    // mark taken before no longer undoes anything); the batches' counts stay held for flush(). So a
    // category written whole writes each batch and each product's total once, at its end, while
    // its ledger rows go group by group.
    void flushLedger();
    // Forgets everything unwritten (the group's transaction rolled back).
    void clear();

    std::optional<Ledger> ledger(const QString& vendorId, const QString& batchId, const QString& key) override;
    std::optional<Batch> batch(const QString& vendorId, const QString& batchId) override;
    void setCounts(const QString& vendorId, const QString& batchId, const Batch& counts) override;
    void putLedger(const StockLedger& entry) override;
    bool mayBeQueued(const QString& vendorId, const QString& kind, const QString& id) override;
    void queued(const QString& vendorId, const QString& kind, const QString& id) override;

private:
    struct HeldBatch {
        QString vendorId;
        QString batchId;
        std::optional<Batch> batch; // none: no such batch here
        bool written = false;
    };
    struct HeldLedger {
        std::optional<StockLedger> entry; // none: no such row
        qint64 rowId = 0;                 // of the stored row, 0 when there is none
        bool written = false;
    };
    static QString pair(const QString& a, const QString& b) { return a + QChar(0x1f) + b; }
    HeldLedger& ledgerSlot(const QString& vendorId, const QString& batchId, const QString& key);
    HeldBatch& batchSlot(const QString& vendorId, const QString& batchId);
    void writeLedger();

    AppDatabase& m_db;
    QHash<QString, HeldBatch> m_batches;   // by vendor and batch id
    QHash<QString, HeldLedger> m_ledger;   // by vendor, batch id and key
    QSet<QString> m_loadedKeys;            // vendor and key whose rows are all in m_ledger
    QSet<QString> m_loadedMarkers;         // vendor, kind and id whose marker presence is known
    QSet<QString> m_markers;               // of those, the ones the queue may hold
    std::vector<QString> m_writtenBatches; // in the order first written
    std::vector<QString> m_writtenLedger;
    // What each change replaced, newest last: a batch or a ledger row, by its map key.
    struct Undo {
        bool isBatch = false;
        QString key;
        HeldBatch batch;
        HeldLedger ledger;
        bool firstWrite = false;
    };
    std::vector<Undo> m_undo;
};

// The rows of the ledger and of the batches as the stores hold them.
namespace stock_rows {
StockStore::Ledger ledgerOf(const StockLedgerRow& row);
StockStore::Batch batchCountsOf(const ProductBatchRow& row);
StockLedger entryOf(const StockLedgerRow& row);
// The counts a reconciliation writes onto a batch: this terminal's figures, so the batch keeps its
// version and is marked for the next backup.
ProductBatchesCompanion countsOf(const QString& vendorId, const QString& batchId, const StockStore::Batch& batch);
} // namespace stock_rows
