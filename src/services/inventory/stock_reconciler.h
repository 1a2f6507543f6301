#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "models/stock_ledger.h"
#include "services/books/books_session.h"

class AppDatabase;
struct ChallanItem;
struct DamageRecord;
struct InvoiceLineItem;
struct PurchaseReturnLineItem;
struct SalesReturnLineItem;

// The kinds of document that move stock, with the queue's name for each.
enum class StockDocumentKind { invoice, salesReturn, purchaseReturn, challan };

// One line of a document as stock sees it.
struct StockLine {
    // Empty: an invoice line's batch is found by product and batch number.
    QString batchId;
    QString productId;
    QString batchNumber;
    double quantity = 0; // moves stock truncated towards zero

    static StockLine of(const InvoiceLineItem& line);
    static StockLine of(const SalesReturnLineItem& line);
    static StockLine of(const PurchaseReturnLineItem& line);
    static StockLine of(const ChallanItem& item);
};

// One version of a document: the key its ledger rows carry (its id), its time and its lines.
struct StockDocument {
    StockDocumentKind kind = StockDocumentKind::invoice;
    QString id;
    QString vendorId;
    QDateTime lastModifiedAt;
    bool isDeleted = false;
    std::vector<StockLine> lines;
    // The lines of the version this one replaces, when the caller holds them (the merge, the edit of
    // a return): a batch they name and `lines` does not gets back what the document took from it.
    std::vector<StockLine> previousLines;

    template <class Line>
    static StockDocument of(StockDocumentKind kind, const QString& id, const QString& vendorId,
                            const QDateTime& lastModifiedAt, const std::vector<Line>& lines) {
        StockDocument d;
        d.kind = kind;
        d.id = id;
        d.vendorId = vendorId;
        d.lastModifiedAt = lastModifiedAt;
        for (const Line& l : lines) d.lines.push_back(StockLine::of(l));
        return d;
    }
    template <class Line>
    StockDocument& replacing(const std::vector<Line>& previous) {
        previousLines.clear();
        for (const Line& l : previous) previousLines.push_back(StockLine::of(l));
        return *this;
    }
};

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
    std::size_t mark() const { return m_undo.size(); }
    void undo(std::size_t mark);
    // Writes what the group changed; it is then empty.
    void flush();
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

// Moves each batch by each document exactly once on this terminal, whatever the number and order of
// the document's arrivals. The stock ledger (local, never synced) holds per (batch, document key) the
// whole-unit change applied to the batch's available and sold counts and the version it came from;
// a newer version moves the batch by the difference, an older one changes nothing, and a deletion
// brings the batch's row to 0 beside a "DEL_" row of its own. All lines of one document on one batch
// are one change: the sum of their truncated quantities.
//
// What cannot be applied yet (a batch not on this terminal, a count that would leave its bounds) is
// queued in the unreconciled queue and applied by the retry after the next merge. Every operation
// runs in one database transaction: its own, or a savepoint in the caller's. Ledger rows are looked
// up by their (batch, key) pair, or, for a commit group, all rows of the group's keys at once.
class StockReconciler {
public:
    // `prunedBefore`: the cut the sync engine's pruning recorded, before which ledger rows are gone.
    explicit StockReconciler(BooksSession session, std::function<std::optional<QDateTime>()> prunedBefore = {});

    // ---- Local writers, inside their own transaction, after changing the batch themselves ----
    // The ledger row of (batch, key) set to these changes at the current time.
    void seedLocalTransactionInTxn(AppDatabase& db, const QString& transactionKey, const QString& batchId, int delta,
                                   const QString& vendorId, double appliedAmount = 0);
    // One row per batch of the document with the sums of its lines (challans seed nothing).
    void seedLocalDocumentInTxn(AppDatabase& db, const StockDocument& document);
    // The write-off's row: minus its quantity under its ledger key.
    void seedLocalDamageInTxn(AppDatabase& db, const DamageRecord& record);

    // ---- Documents from elsewhere, the retry and the edit of returns ----
    // True when every batch of the document was applied or already held this version. Otherwise the
    // batches that could be applied are, and the document's marker is queued. A challan moves no
    // stock: it answers true and settles its marker. `skipDelta` writes the ledger and no batch.
    bool reconcileItems(const StockDocument& document, bool skipDelta = false);
    bool reconcileItems(AppDatabase& db, const StockDocument& document, bool skipDelta = false);
    // The same against a commit group's stock, written when the group flushes it.
    bool reconcileItems(AppDatabase& db, StockGroup& group, const StockDocument& document, bool skipDelta = false);
    // A write-off from elsewhere; false without a batch id (nothing written, nothing queued). Its
    // marker carries its damage id.
    bool reconcileDamage(const DamageRecord& record, bool skipDelta = false);
    bool reconcileDamage(AppDatabase& db, const DamageRecord& record, bool skipDelta = false);

    // "EXP_" + batch id for the daily expiry write-off of that batch, else "DMG_" + the record's
    // stable hash; seeds and the reconciler derive it alike.
    static QString damageKey(const DamageRecord& record);
    static QString deletionKey(const QString& key) { return QStringLiteral("DEL_") + key; }
    // The unreconciled queue's entity type.
    static QString markerKind(StockDocumentKind kind);
    static inline const QString kDamageMarkerKind = QStringLiteral("damage");

private:
    struct BatchChange {
        QString batchId;
        qint64 delta = 0; // of the available count
        qint64 sold = 0;  // of the sold count
    };
    // The document's target change per batch, in order of first appearance; false when a line's
    // batch cannot be named.
    bool changesOf(AppDatabase& db, const StockDocument& document, std::vector<BatchChange>& out) const;
    std::optional<QString> batchOf(AppDatabase& db, StockDocumentKind kind, const QString& vendorId,
                                   const StockLine& line) const;
    bool applyDelta(StockStore& store, const BatchChange& change, bool isDeleted, const QDateTime& lastModifiedAt,
                    bool skipDelta, const QString& key, const QString& vendorId);
    bool reconcileWith(AppDatabase& db, StockStore& store, const StockDocument& document, bool skipDelta);

    BooksSession m_session;
    std::function<std::optional<QDateTime>()> m_prunedBefore;
};
