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
#include "services/common/books_session.h"
#include "services/common/stock_group.h"

class AppDatabase;
struct ChallanItem;
struct DamageRecord;
struct InvoiceLineItem;
struct PurchaseReturnLineItem;
struct SalesReturnLineItem;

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
    static QString deletionKey(const QString& key) { return stockDeletionKey(key); }
    // The unreconciled queue's entity type.
    static QString markerKind(StockDocumentKind kind) { return stockMarkerKind(kind); }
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
