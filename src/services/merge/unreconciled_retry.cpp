// The retry of the unreconciled queue: the stock and money effects that could not be applied when
// their records arrived, tried again against the records as they are stored now.

#include <QDebug>
#include <QSet>
#include <algorithm>

#include "database/app_database.h"
#include "database/daos/challan_dao.h"
#include "database/daos/financial_dao.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/misc_dao.h"
#include "database/daos/returns_dao.h"
#include "database/daos/unreconciled_transaction_dao.h"
#include "database/mappers/challan_mapper.h"
#include "database/mappers/financial_transaction_mapper.h"
#include "database/mappers/invoice_mapper.h"
#include "database/mappers/product_mapper.h"
#include "database/mappers/returns_mapper.h"
#include "models/challan.h"
#include "models/product_batch.h"
#include "services/billing/sale_rules.h"
#include "services/books/financial_reconciler.h"
#include "services/inventory/stock_reconciler.h"
#include "services/merge/change_application.h"

namespace {

// Upper bound on the sweeps of one call. A further sweep runs only after one that settled
// something, so the bound counts only when markers keep settling sweep after sweep; what is left
// after the tenth stays queued for a later call.
constexpr int kMaxPasses = 10;

// Settled means the marker needs no more work, because its effect was applied or its record is
// gone. Kept leaves it queued for another try. Unknown is a kind that no branch handles: it stays
// queued too, but does not count as progress.
enum class Outcome { Settled, Kept, Unknown };

// Every batch the document's ledger rows name, as the lines it replaces: a batch an earlier version
// moved and the stored one no longer names goes back to nothing, even when that give-back was what
// could not be applied when the version arrived.
void replacingWhatItMoved(AppDatabase& db, StockDocument& doc) {
    // The rows are added to previousLines with quantity 0, so they only name batches and claim no
    // amount. If the ledger names B1 and B2 and the stored invoice only B2, the reconciler still
    // hears of B1.
    for (const StockLedgerRow& row : db.financialDao().getLedgerEntriesForKey(doc.vendorId, doc.id))
        doc.previousLines.push_back(StockLine{row.batchId, QString(), QString(), 0});
}

} // namespace

void ChangeApplication::retryUnreconciledTransactions() {
    const auto db = m_dependencies.database();
    retry(*db, m_dependencies.session().vendorId);
}

void ChangeApplication::retry(AppDatabase& db, const QString& vendorId) {
    // The queue is read per vendor, so without one there is nothing to retry.
    if (vendorId.isEmpty()) return;
    FinancialReconciler* money = m_dependencies.financialReconciler;
    StockReconciler* stock = m_dependencies.stockReconciler;
    // Lives across all the sweeps, so a kind is logged once per call and not once per sweep.
    QSet<QString> unknownLogged;

    // One marker: whether it is settled now. A reconciler that applies removes the marker inside its
    // own transaction; one that does not writes it again.
    auto tryOne = [&](const UnreconciledTransactionRow& m) -> Outcome {
        const QString& id = m.transactionId;
        const QString& kind = m.entityType;
        // A marker whose record is not in the database has nothing left to apply. It is removed
        // here, since no reconciler will run to do it, and counts as settled.
        auto notStored = [&] {
            db.unreconciledTransactionDao().removeUnreconciled(id, kind, vendorId);
            return Outcome::Settled;
        };
        auto result = [](bool applied) { return applied ? Outcome::Settled : Outcome::Kept; };
        if (kind == FinancialReconciler::kMarkerKind) {
            const auto row = db.financialDao().getTransactionById(vendorId, id);
            if (!row) return notStored();
            // Tested after the row lookup, so a marker without a record is cleared even when no
            // reconciler is set; one with a record waits until there is one.
            if (!money) return Outcome::Kept;
            return result(money->reconcileTransaction(FinancialTransactionRowMapper::toModel(*row)));
        }
        if (kind == QLatin1String("invoice")) {
            const auto row = db.invoiceDao().getInvoiceById(vendorId, id);
            if (!row) return notStored();
            if (!stock) return Outcome::Kept;
            const Invoice invoice = InvoiceRowMapper::toModel(*row);
            std::vector<InvoiceLineItem> lines;
            for (const InvoiceLineItemRow& l : db.invoiceDao().getLineItemsForInvoices(vendorId, {id}))
                lines.push_back(InvoiceLineItemRowMapper::toModel(l));
            StockDocument doc =
                StockDocument::of(StockDocumentKind::invoice, id, vendorId, invoice.lastModifiedAt, lines);
            doc.isDeleted = invoice.isDeleted;
            // An invoice whose status holds no stock keeps its lines at quantity 0 instead of
            // losing them: the batches stay named, and the document asks for nothing from each.
            if (!SaleRules::holdsStock(invoice.status))
                for (StockLine& line : doc.lines) line.quantity = 0;
            replacingWhatItMoved(db, doc);
            return result(stock->reconcileItems(db, doc));
        }
        if (kind == QLatin1String("salesReturn")) {
            const auto row = db.returnsDao().getSalesReturnById(vendorId, id);
            if (!row) return notStored();
            if (!stock) return Outcome::Kept;
            const SalesReturn r = SalesReturnRowMapper::toModel(*row);
            std::vector<SalesReturnLineItem> lines;
            for (const SalesReturnLineItemRow& l : db.returnsDao().getSalesReturnItems(vendorId, id))
                lines.push_back(SalesReturnLineItemRowMapper::toModel(l));
            StockDocument doc =
                StockDocument::of(StockDocumentKind::salesReturn, id, vendorId, r.lastModifiedAt, lines);
            doc.isDeleted = r.isDeleted;
            replacingWhatItMoved(db, doc);
            return result(stock->reconcileItems(db, doc));
        }
        if (kind == QLatin1String("purchaseReturn")) {
            const auto row = db.returnsDao().getPurchaseReturnById(vendorId, id);
            if (!row) return notStored();
            if (!stock) return Outcome::Kept;
            const PurchaseReturn r = PurchaseReturnRowMapper::toModel(*row);
            std::vector<PurchaseReturnLineItem> lines;
            for (const PurchaseReturnLineItemRow& l : db.returnsDao().getPurchaseReturnItems(vendorId, id))
                lines.push_back(PurchaseReturnLineItemRowMapper::toModel(l));
            StockDocument doc =
                StockDocument::of(StockDocumentKind::purchaseReturn, id, vendorId, r.lastModifiedAt, lines);
            doc.isDeleted = r.isDeleted;
            replacingWhatItMoved(db, doc);
            return result(stock->reconcileItems(db, doc));
        }
        if (kind == QLatin1String("challan")) {
            const auto row = db.challanDao().getChallanById(vendorId, id);
            if (!row) return notStored();
            if (!stock) return Outcome::Kept;
            // Built without lines, and without the ledger's batches: only the kind, id, vendor and
            // version of the stored challan go to the reconciler.
            StockDocument doc;
            doc.kind = StockDocumentKind::challan;
            doc.id = id;
            doc.vendorId = vendorId;
            doc.lastModifiedAt = row->lastModifiedAt;
            return result(stock->reconcileItems(db, doc));
        }
        if (kind == StockReconciler::kDamageMarkerKind) {
            // The lookup takes a list of ids; with one id asked for, the first row is the record.
            const auto rows = db.miscDao().getDamagesByDamageIds(vendorId, {id});
            if (rows.empty()) return notStored();
            if (!stock) return Outcome::Kept;
            return result(stock->reconcileDamage(db, DamageRecordRowMapper::toModel(rows.front())));
        }
        // No branch matched, so nothing was applied and the marker was not touched.
        return Outcome::Unknown;
    };

    // Sweeps repeat because one settled marker can make room for another. If the first lacks stock
    // that the second gives back, the first sweep keeps the first and settles the second, and the
    // next sweep can settle the first. The queue is read anew each time, since the tries remove
    // and rewrite markers.
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        std::vector<UnreconciledTransactionRow> markers = db.unreconciledTransactionDao().getUnreconciled(vendorId);
        if (markers.empty()) return;
        // Oldest change first, so that effects are tried in the order they were made; the marker's
        // id settles equal times and keeps the order repeatable.
        std::stable_sort(markers.begin(), markers.end(), [](const auto& a, const auto& b) {
            if (a.lastModifiedAt != b.lastModifiedAt) return a.lastModifiedAt < b.lastModifiedAt;
            return a.id < b.id;
        });
        qDebug().noquote() << QStringLiteral("SyncService: [RETRY RECONCILE] Retrying %1 unreconciled transactions...")
                                  .arg(markers.size());
        bool settledAny = false;
        for (const UnreconciledTransactionRow& marker : markers) {
            const UnreconciledTransactionRow* m = &marker;
            // Stays Kept when the try throws, so one failing marker neither counts as progress nor
            // stops those after it.
            Outcome outcome = Outcome::Kept;
            try {
                outcome = tryOne(*m);
            } catch (const std::exception& e) {
                qDebug().noquote() << "SyncService: [RETRY RECONCILE] Error retrying transaction " + m->transactionId +
                                          ": " + QString::fromUtf8(e.what());
            }
            if (outcome == Outcome::Settled) {
                settledAny = true;
                qDebug().noquote() << "SyncService: [RETRY RECONCILE] Successfully reconciled queued transaction " +
                                          m->transactionId;
            } else if (outcome == Outcome::Unknown && !unknownLogged.contains(m->entityType)) {
                unknownLogged.insert(m->entityType);
                qDebug().noquote() << "SyncService: [RETRY RECONCILE] Markers of the unknown kind \"" + m->entityType +
                                          "\" stay queued";
            }
        }
        // With nothing settled the next sweep would meet the same records and the same stock, so
        // the loop ends here, before the bound.
        if (!settledAny) return;
    }
}
