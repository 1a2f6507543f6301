/*
 * Creates, changes and cancels returns of goods to suppliers, and reads them back for the screens.
 * Each write checks the right first, then runs in one transaction that keeps the return, the
 * batches' stock and the supplier's money record in step, while the journal posting is queued for
 * later. Create lowers the stock itself and seeds the stock ledger with what it moved; update and
 * cancel hand a newer version of the document to the reconciler, which works from that ledger. An
 * exception inside the transaction therefore undoes the whole operation.
 */
#include "services/purchasing/purchase_return_service.h"

#include <QRandomGenerator>
#include <QSet>
#include <QStringList>
#include <cmath>

#include "database/app_database.h"
#include "database/daos/financial_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/returns_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/mappers/financial_transaction_mapper.h"
#include "database/mappers/party_mapper.h"
#include "database/mappers/product_mapper.h"
#include "database/mappers/returns_mapper.h"
#include "services/books/accounting_service.h"
#include "services/books/financial_reconciler.h"
#include "services/books/financial_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/inventory/stock_reconciler.h"
#include "services/gst/gst_rules.h"
#include "utils/app_exception.h"
#include "utils/error_handler.h"
#include "utils/money.h"
#include "utils/round.h"
#include "utils/unique_time.h"

namespace {

// What a returned quantity may exceed the received one by and still count as equal.
constexpr double kTolerance = 0.000000001;

// The cancel finds the journal entries to delete by this type and the return's id.
const QString kReferenceType = QStringLiteral("purchaseReturn");

// Stock is kept in whole units: a line moves its batch by its quantity truncated towards zero.
qint64 wholeUnits(double quantity) { return qint64(std::trunc(quantity)); }

// The lines of one return on one batch, taken together.
struct BatchRequest {
    QString batchId;
    QString productName; // of the batch's first line
    // Exact sum, fractions included; it is held against the received quantity.
    double quantity = 0;
    // What really leaves the batch, held against the available stock. Two lines of 1.5 give a
    // quantity of 3 but 2 units, since each line is truncated before adding.
    qint64 units = 0; // the sum of each line's whole units
};

// Groups the lines by batch in order of first appearance, so that limits apply to the sum: two
// lines of 6 on a batch that received 10 are refused, though each alone would fit. It throws on a
// bad quantity or amount and touches no database, so callers run it before their transaction.
std::vector<BatchRequest> requestsOf(const std::vector<PurchaseReturnLineItem>& lines) {
    std::vector<BatchRequest> out;
    for (const PurchaseReturnLineItem& line : lines) {
        // The finite test is needed beside the sign test because NaN is not below zero. A quantity
        // of zero is accepted.
        if (!std::isfinite(line.quantity) || line.quantity < 0)
            throw ValidationException(QStringLiteral("Returned quantities must be zero or more."));
        // The product of rate and quantity is checked too: two recordable factors can give an
        // unrecordable value.
        requireRecordable({line.costRate, line.amount, line.cgst, line.sgst, line.igst, line.costRate * line.quantity});
        auto it =
            std::find_if(out.begin(), out.end(), [&](const BatchRequest& r) { return r.batchId == line.batchId; });
        if (it == out.end()) {
            out.push_back(BatchRequest{line.batchId, line.productName, 0, 0});
            // The iterator is taken again because adding an element may move the vector's storage.
            it = out.end() - 1;
        }
        it->quantity += line.quantity;
        it->units += wholeUnits(line.quantity);
    }
    return out;
}

void addUp(PurchaseReturn& r, const std::vector<PurchaseReturnLineItem>& lines) {
    r.subtotal = r.cgst = r.sgst = r.igst = 0;
    for (const PurchaseReturnLineItem& line : lines) {
        r.subtotal += line.amount;
        r.cgst += line.cgst;
        r.sgst += line.sgst;
        r.igst += line.igst;
    }
    r.totalAmount = r.subtotal + r.cgst + r.sgst + r.igst;
}

// The tax part of the total, passed beside it to the journal posting.
double taxOf(const PurchaseReturn& r) { return r.cgst + r.sgst + r.igst; }

// Goods from a supplier without a valid GSTIN came in at their cost with the tax, and no credit was
// taken on them: going back they carry that cost and no tax to reverse.
void dropUnclaimedTax(AppDatabase& db, const QString& vendorId, const QString& supplierId,
                      std::vector<PurchaseReturnLineItem>& lines) {
    // An empty supplier id and a supplier that is not found both count as unregistered, so their
    // lines lose the tax as well.
    const auto supplier = supplierId.isEmpty() ? std::nullopt : db.supplierDao().getSupplierById(vendorId, supplierId);
    if (supplier && GstRules::isRegistered(supplier->gstNumber)) return;
    for (PurchaseReturnLineItem& line : lines) {
        // Only the rate and the tax amounts are cleared; the cost rate and the line's amount stay
        // as they came. Totals must be added up after this, or they would still hold the tax.
        line.gstRate = 0;
        line.cgst = line.sgst = line.igst = 0;
    }
}

// Sets the keys that tie the lines to their return, so it must run before the lines are turned
// into companions.
void stamp(std::vector<PurchaseReturnLineItem>& lines, const QString& returnId, const QString& vendorId) {
    for (PurchaseReturnLineItem& line : lines) {
        line.returnId = returnId;
        line.vendorId = vendorId;
    }
}

std::vector<PurchaseReturnLineItemsCompanion> companionsOf(const std::vector<PurchaseReturnLineItem>& lines) {
    std::vector<PurchaseReturnLineItemsCompanion> out;
    out.reserve(lines.size());
    for (const PurchaseReturnLineItem& line : lines) out.push_back(PurchaseReturnLineItemMapper::toCompanion(line));
    return out;
}

// Shows a quantity as the whole units it stands for: 2.7 reads "2".
QString whole(double quantity) { return QString::number(wholeUnits(quantity)); }

// "Cannot return 6 unit(s) of batch B1: only 6 still returnable to the supplier (received 10, <returned>)."
[[noreturn]] void refuseBeyondReceived(const BatchRequest& request, const ProductBatchRow& batch, double returned,
                                       const QString& returnedLabel) {
    // Received 10 and returned 7 leaves 3. The floor at zero keeps the message from showing a
    // negative number when more than was received is already recorded as returned.
    const double left = std::max(0.0, double(batch.quantityReceived) - returned);
    throw InsufficientStockException(
        QStringLiteral("Cannot return ") + whole(request.quantity) + QStringLiteral(" unit(s) of batch ") +
        batch.batchNumber + QStringLiteral(": only ") + whole(left) +
        QStringLiteral(" still returnable to the supplier (received ") + QString::number(batch.quantityReceived) +
        QStringLiteral(", ") + returnedLabel + u' ' + whole(returned) + QStringLiteral(")."));
}

// With 10 received and 4 returned, a request of 6 passes and one of 6.5 does not. The tolerance
// lets a sum of fractions that lands a hair above the limit still count as equal to it.
bool beyondReceived(double returned, const BatchRequest& request, const ProductBatchRow& batch) {
    return returned + request.quantity > double(batch.quantityReceived) + kTolerance;
}

// On equal times either will do, and the first is returned.
QDateTime later(const QDateTime& a, const QDateTime& b) { return a < b ? b : a; }

// A new version of a money record: later than the stored one and than what the applied ledger holds
// of it, so that the reconciler moves the supplier's balance by the difference.
QDateTime nextVersion(FinancialDao& ledger, const FinancialTransaction& t, const QDateTime& now) {
    // One millisecond past the stored version is the least that counts as newer. With the record
    // at 5 ms and the clock back at 0, the version is 6 ms; if the ledger holds 9 ms, it becomes
    // 10 ms.
    QDateTime version = later(now, t.lastModifiedAt.addMSecs(1));
    if (const auto applied = ledger.getLedgerEntry(t.vendorId, t.entityId, t.transactionId))
        version = later(version, applied->lastModifiedAt.addMSecs(1));
    return version;
}

} // namespace

PurchaseReturnService::PurchaseReturnService(BooksSession session, FinancialService& financial,
                                             FinancialReconciler& money, StockReconciler& stock,
                                             JournalBridgeService& bridge, AccountingService& accounting,
                                             Preferences& preferences)
    : m_session(std::move(session)), m_financial(financial), m_money(money), m_stock(stock), m_bridge(bridge),
      m_accounting(accounting), m_numbers(preferences) {}

// Joins vendor, terminal, milliseconds and a random number padded to three digits: V1, T1, 5000
// and 7 give "V1-T1-PRET-5000-007". The number is not cut, so a value of four digits would
// lengthen the id.
QString PurchaseReturnService::makeReturnId(const QString& vendorId, const QString& terminalKey, qint64 ms,
                                            int random) {
    return vendorId + u'-' + terminalKey + QStringLiteral("-PRET-") + QString::number(ms) + u'-' +
           QString::number(random).rightJustified(3, u'0');
}

void PurchaseReturnService::requireRight() const {
    // A session without a permission function is refused like one that answers no; calling the
    // empty function would throw a different error.
    if (!m_session.hasPermission || !m_session.hasPermission(kRight)) throw AppException(AppErrorHandler::kForbidden);
}

// ---- Create ------------------------------------------------------------------------------------

PurchaseReturn PurchaseReturnService::processPurchaseReturn(std::vector<PurchaseReturnLineItem> lines,
                                                            const std::optional<QString>& originalInvoiceNo,
                                                            const QString& reason, const QString& supplierId,
                                                            const QString& supplierName) {
    requireRight();
    const auto db = m_session.database();
    const QString vendorId = m_session.vendorId();
    const QString userId = m_session.userId();
    const QString terminal = m_session.terminalKey();

    PurchaseReturn r(m_session.now());
    // The milliseconds come from the process-wide source, based on the return's date, and the
    // random part lies between 0 and 998. Together with vendor and terminal they keep the ids of
    // returns apart.
    r.returnId = makeReturnId(vendorId, terminal, UniqueMillis::process().next(r.returnDate),
                              int(QRandomGenerator::global()->bounded(999)));
    r.supplierId = supplierId;
    r.supplierName = supplierName;
    r.vendorId = vendorId;
    r.userId = userId;
    r.originalInvoiceNo = originalInvoiceNo;
    r.reason = reason;
    r.createdBy.clear();
    r.lastModifiedBy.clear();
    stamp(lines, r.returnId, vendorId);
    // Must come before the adding up, so that the total, the supplier's debit and the journal
    // amounts all leave out tax that was not claimed.
    dropUnclaimedTax(*db, vendorId, supplierId, lines);
    addUp(r, lines);
    // Done before the transaction opens, so an invalid line is refused without any database work.
    const std::vector<BatchRequest> requests = requestsOf(lines);

    Database& conn = db->connection();
    ProductDao& products = db->productDao();
    ReturnsDao& returns = db->returnsDao();
    conn.transaction([&] {
        // Filled in the order of the requests; the write loop below pairs the two by index.
        std::vector<ProductBatchRow> batches;
        for (const BatchRequest& request : requests) {
            const auto batch = products.getBatchById(vendorId, request.batchId);
            if (!batch) throw AppException(kBatchMissingOnCreate);
            // This return is not stored yet, so the sum holds earlier returns only and nothing has
            // to be excluded.
            const double returned = returns.getReturnedQtyForBatch(vendorId, request.batchId);
            if (beyondReceived(returned, request, *batch))
                refuseBeyondReceived(request, *batch, returned, QStringLiteral("already returned"));
            // A limit of its own beside the received quantity, since goods may have been sold:
            // with 10 received, none returned and 3 on hand, a request for 5 passes the first
            // check and fails here.
            if (batch->quantityAvailable < request.units)
                throw InsufficientStockException(QStringLiteral("Insufficient stock in batch ") + batch->batchNumber +
                                                 QStringLiteral(" for ") + request.productName);
            batches.push_back(*batch);
        }
        // Once every check has passed: a refused return takes no number.
        r.returnNo = m_numbers.take(*db, DocumentKind::debitNote, vendorId, terminal, r.returnDate.date());

        returns.upsertPurchaseReturn(PurchaseReturnMapper::toCompanion(r));
        returns.upsertPurchaseReturnLineItems(companionsOf(lines));
        for (size_t i = 0; i < requests.size(); ++i) {
            // Figures only: the batch keeps its version (and its author).
            ProductBatchesCompanion change;
            change.vendorId = vendorId;
            change.batchId = batches[i].batchId;
            change.productId = batches[i].productId;
            // Taken from the row read in this same transaction, and not below zero, because the
            // units were checked against it above.
            change.quantityAvailable = batches[i].quantityAvailable - requests[i].units;
            change.isSynced = false;
            products.upsertBatch(change);
            // Tells the stock reconciler that this return has already moved the batch: 5 units
            // returned are seeded as -5. Without it, a later update or cancel would find no
            // movement to start from.
            m_stock.seedLocalTransactionInTxn(*db, r.returnId, batches[i].batchId, int(-requests[i].units), vendorId);
        }

        // Debits the supplier with the full total, tax included. The return's id goes in as the
        // reference, which is how update and cancel find this record again.
        FinancialService::Record money;
        money.description = QStringLiteral("Purchase Return - ") + r.returnNo;
        money.entityId = supplierId;
        money.entityName = supplierName;
        money.entityType = EntityType::supplier;
        money.referenceNo = r.returnNo;
        money.type = FinancialTransactionType::purchaseReturn;
        money.debitAmount = r.totalAmount;
        money.referenceId = r.returnId;
        // Also nudges the peers once the outermost transaction commits.
        m_financial.recordTransaction(money);

        const double tax = taxOf(r);
        // The values are captured by copy because the posting runs later, when this function's
        // locals are gone.
        m_bridge.postLater([date = r.returnDate, id = r.returnId, no = r.returnNo, total = r.totalAmount,
                            tax](JournalBridgeService& b) { return b.bridgePurchaseReturn(date, id, no, total, tax); });
    });
    return r;
}

// ---- Update ------------------------------------------------------------------------------------

void PurchaseReturnService::updatePurchaseReturn(const PurchaseReturn& stored,
                                                 std::vector<PurchaseReturnLineItem> newLines,
                                                 const QString& newReason) {
    requireRight();
    const QString vendorId = m_session.vendorId();
    // A return of another vendor is left alone without an error.
    if (stored.vendorId != vendorId) return;
    const auto db = m_session.database();
    Database& conn = db->connection();
    ProductDao& products = db->productDao();
    ReturnsDao& returns = db->returnsDao();
    FinancialDao& ledger = db->financialDao();
    const QString& returnId = stored.returnId;
    const std::vector<BatchRequest> requests = requestsOf(newLines);

    conn.transaction([&] {
        // The passed-in return serves only for its id and vendor. The current state is read inside
        // the transaction, so changes made since the caller loaded it are not overwritten with old
        // values. A missing or cancelled return ends the call quietly.
        const auto row = returns.getPurchaseReturnById(vendorId, returnId);
        if (!row || row->isDeleted) return;
        PurchaseReturn current = PurchaseReturnRowMapper::toModel(*row);
        std::vector<PurchaseReturnLineItem> previous;
        for (const PurchaseReturnLineItemRow& l : returns.getPurchaseReturnItems(vendorId, returnId))
            previous.push_back(PurchaseReturnLineItemRowMapper::toModel(l));

        // The new version is later than every version of this return the ledger holds, so the
        // reconciler moves each batch by the difference even when the clock has gone back since.
        QDateTime version = later(m_session.now(), current.lastModifiedAt.addMSecs(1));
        // Gives the units this return now holds out of a batch: an applied delta of -5 reads as 5,
        // and no entry as 0. As a side effect it brings the version up to the entry's time, so it
        // must run for every batch involved before the version is used.
        const auto heldOf = [&](const QString& batchId) -> qint64 {
            const auto entry = ledger.getLedgerEntry(vendorId, batchId, returnId);
            if (!entry) return 0;
            version = later(version, entry->lastModifiedAt);
            return -entry->appliedDelta;
        };
        // Called just for the side effect on the version: batches that the new lines no longer
        // name have ledger entries too.
        for (const PurchaseReturnLineItem& line : previous) heldOf(line.batchId);

        for (const BatchRequest& request : requests) {
            const auto batch = products.getBatchById(vendorId, request.batchId);
            if (!batch) throw AppException(kBatchMissingOnUpdate);
            // What could be taken if this return's own units were first put back. Holding 5 with 2
            // on hand gives 7, so a new request of 6 passes and one of 8 is refused.
            const qint64 room = heldOf(request.batchId) + batch->quantityAvailable;
            if (room < request.units)
                throw InsufficientStockException(QStringLiteral("Insufficient stock in batch ") + batch->batchNumber +
                                                 QStringLiteral(" to update this return. Available: ") +
                                                 QString::number(room) + QStringLiteral(", requested: ") +
                                                 QString::number(request.units) + QStringLiteral("."));
            // This return is left out of the sum, since its new quantity replaces its old one;
            // counting both would refuse valid changes.
            const double others = returns.getReturnedQtyForBatch(vendorId, request.batchId, returnId);
            if (beyondReceived(others, request, *batch))
                refuseBeyondReceived(request, *batch, others, QStringLiteral("already returned by other returns"));
        }

        // Built after the loops above, because they may still raise the version. The previous
        // lines go along so that a batch dropped from the return gets its units back.
        const StockDocument document =
            StockDocument::of(StockDocumentKind::purchaseReturn, returnId, vendorId, version, newLines)
                .replacing(previous);
        // A refusal by the reconciler is turned into an exception, so that the transaction rolls
        // back and the return never says something the stock does not.
        if (!m_stock.reconcileItems(*db, document))
            throw InsufficientStockException(QStringLiteral("The stock of purchase return ") + current.returnNo +
                                             QStringLiteral(" could not be updated."));

        // The lines are replaced whole: one that was removed by the user would otherwise stay
        // stored.
        returns.deletePurchaseReturnItems(vendorId, returnId);
        stamp(newLines, returnId, vendorId);
        // The supplier is the stored one, which an update does not change. As on create, this
        // comes before the lines are written and added up.
        dropUnclaimedTax(*db, vendorId, current.supplierId, newLines);
        returns.upsertPurchaseReturnLineItems(companionsOf(newLines));
        addUp(current, newLines);
        current.reason = newReason;
        // The return gets the same version the stock document carried, so the record and its
        // ledger entries agree on which change was last.
        current.lastModifiedAt = version;
        current.isSynced = false;
        returns.upsertPurchaseReturn(PurchaseReturnMapper::toCompanion(current));

        const QString description = QStringLiteral("Updated Purchase Return - ") + current.returnNo;
        bool recorded = false;
        if (const auto tx =
                ledger.getTransactionByReferenceAndType(vendorId, returnId, FinancialTransactionType::purchaseReturn)) {
            FinancialTransaction t = FinancialTransactionRowMapper::toModel(*tx);
            // Rounded to two decimals, while the return itself keeps the unrounded total.
            t.debitAmount = round2(current.totalAmount);
            t.description = description;
            // The money record has its own history, so its version is worked out separately from
            // the return's.
            t.lastModifiedAt = nextVersion(ledger, t, m_session.now());
            t.isSynced = false;
            ledger.upsertTransaction(FinancialTransactionMapper::toCompanion(t));
            // Runs in the transaction already open, and moves the supplier's balance by the change
            // in the debit: from 177 to 118 is a difference of 59, not a second debit of 118.
            m_money.reconcileTransactionInTxn(t);
        } else {
            // No money record refers to this return, so one is made with the new total, under the
            // same reference that create uses.
            FinancialService::Record money;
            money.description = description;
            money.entityId = current.supplierId;
            money.entityName = current.supplierName;
            money.entityType = EntityType::supplier;
            money.referenceNo = current.returnNo;
            money.type = FinancialTransactionType::purchaseReturn;
            money.debitAmount = current.totalAmount;
            money.referenceId = returnId;
            m_financial.recordTransaction(money); // nudges after the commit
            // Remembers that the recording already nudges the peers, so that the end of the
            // transaction does not do it a second time.
            recorded = true;
        }

        // The entry is named after the return, so the re-post replaces it with the new total.
        m_bridge.postLater([date = current.returnDate, id = returnId, no = current.returnNo,
                            total = current.totalAmount, tax = taxOf(current)](JournalBridgeService& b) {
            return b.bridgePurchaseReturn(date, id, no, total, tax);
        });
        if (!recorded) conn.afterCommit([session = m_session] { session.nudgePeers(); });
    });
}

// ---- Cancel ------------------------------------------------------------------------------------

void PurchaseReturnService::deletePurchaseReturn(const QString& returnId) {
    // The right is checked before anything is read, so a caller without it does not learn whether
    // the return exists.
    requireRight();
    const auto db = m_session.database();
    const QString vendorId = m_session.vendorId();
    Database& conn = db->connection();
    ReturnsDao& returns = db->returnsDao();
    FinancialDao& ledger = db->financialDao();

    conn.transaction([&] {
        const auto row = returns.getPurchaseReturnById(vendorId, returnId);
        // A second cancel does nothing, so the goods are not given back twice.
        if (!row || row->isDeleted) return;
        PurchaseReturn current = PurchaseReturnRowMapper::toModel(*row);
        std::vector<PurchaseReturnLineItem> lines;
        // Starts one millisecond past the stored return, or at the clock if that is later; the
        // loop then brings it up to the ledger's times while collecting the lines.
        QDateTime version = later(m_session.now(), current.lastModifiedAt.addMSecs(1));
        for (const PurchaseReturnLineItemRow& l : returns.getPurchaseReturnItems(vendorId, returnId)) {
            lines.push_back(PurchaseReturnLineItemRowMapper::toModel(l));
            if (const auto entry = ledger.getLedgerEntry(vendorId, l.batchId, returnId))
                version = later(version, entry->lastModifiedAt);
        }

        StockDocument document =
            StockDocument::of(StockDocumentKind::purchaseReturn, returnId, vendorId, version, lines);
        // The lines stay in the document and the flag alone says they no longer count: a batch
        // seeded with -5 gets its 5 units back.
        document.isDeleted = true;
        // If the stock cannot be given back, the exception keeps the return, its money and its
        // stock as they were.
        if (!m_stock.reconcileItems(*db, document))
            throw InsufficientStockException(QStringLiteral("The stock of purchase return ") + current.returnNo +
                                             QStringLiteral(" could not be given back."));

        // The row stays and is only marked, with a newer version and as not synced, so the cancel
        // can win over the live version where the return is already known.
        current.isDeleted = true;
        current.lastModifiedAt = version;
        current.isSynced = false;
        returns.upsertPurchaseReturn(PurchaseReturnMapper::toCompanion(current));

        // Cancels the supplier's debit in the same way, with a version of its own. Without a
        // stored money record there is no debit to take back.
        if (const auto tx =
                ledger.getTransactionByReferenceAndType(vendorId, returnId, FinancialTransactionType::purchaseReturn)) {
            FinancialTransaction t = FinancialTransactionRowMapper::toModel(*tx);
            t.isDeleted = true;
            t.lastModifiedAt = nextVersion(ledger, t, m_session.now());
            t.isSynced = false;
            ledger.upsertTransaction(FinancialTransactionMapper::toCompanion(t));
            m_money.reconcileTransactionInTxn(t);
        }

        // On the posting lane, after the return's own posting, so a cancel right after a create
        // never leaves the entry behind.
        AccountingService* accounting = &m_accounting;
        m_bridge.postLater([accounting, returnId](JournalBridgeService&) {
            accounting->softDeleteJournalEntriesByReference(kReferenceType, returnId);
            return true;
        });
        // Needed on this path because nothing here goes through the recording that nudges the
        // peers on create.
        conn.afterCommit([session = m_session] { session.nudgePeers(); });
    });
}

// ---- Reads -------------------------------------------------------------------------------------

std::optional<PurchaseReturn> PurchaseReturnService::getLastReturnForSupplier(const QString& supplierId) {
    const auto db = m_session.database();
    const auto row = db->returnsDao().getLastPurchaseReturnForSupplier(m_session.vendorId(), supplierId);
    // A supplier without returns gives no value, not an empty return.
    if (!row) return std::nullopt;
    return PurchaseReturnRowMapper::toModel(*row);
}

// Reads one page of at most kPageSize returns. Without a key it is the first page; for the next,
// the caller passes the key that pageAfter makes from the last return it has.
std::vector<PurchaseReturn> PurchaseReturnService::getAllReturns(const std::optional<PageKey>& after) {
    const auto db = m_session.database();
    std::vector<PurchaseReturn> out;
    for (const PurchaseReturnRow& row : db->returnsDao().getAllPurchaseReturns(m_session.vendorId(), kPageSize, after))
        out.push_back(PurchaseReturnRowMapper::toModel(row));
    return out;
}

// The id stands beside the date because several returns can share one date; by date alone the page
// border would be unclear.
PageKey PurchaseReturnService::pageAfter(const PurchaseReturn& last) { return {{last.returnDate, last.returnId}}; }

std::vector<PurchaseReturnLineItem> PurchaseReturnService::getReturnItems(const QString& returnId) {
    const auto db = m_session.database();
    const QString vendorId = m_session.vendorId();
    // A return this vendor does not have gives an empty list. A cancelled one still gives its
    // lines, since the deleted mark is not tested.
    if (!db->returnsDao().getPurchaseReturnById(vendorId, returnId)) return {};
    std::vector<PurchaseReturnLineItem> out;
    for (const PurchaseReturnLineItemRow& row : db->returnsDao().getPurchaseReturnItems(vendorId, returnId))
        out.push_back(PurchaseReturnLineItemRowMapper::toModel(row));
    return out;
}

std::vector<ProductBatch> PurchaseReturnService::getSupplierBatches(const QString& supplierId) {
    const auto db = m_session.database();
    std::vector<ProductBatch> out;
    for (const ProductBatchRow& row : db->productDao().getSupplierBatchesWithStock(m_session.vendorId(), supplierId))
        out.push_back(ProductBatchRowMapper::toModel(row));
    return out;
}

// A batch whose last units went into the return being edited has no stock left, so the supplier's
// list may not show it. It is added here, or its line could not be edited.
std::vector<ProductBatch> PurchaseReturnService::getBatchesForEdit(const QString& supplierId,
                                                                   const std::vector<PurchaseReturnLineItem>& held) {
    std::vector<ProductBatch> out = getSupplierBatches(supplierId);
    QSet<QString> listed;
    for (const ProductBatch& b : out) listed.insert(b.batchId);
    QStringList missing;
    // Skips lines without a batch, batches already listed and repeats, so that each missing batch
    // is fetched and added once.
    for (const PurchaseReturnLineItem& line : held)
        if (!line.batchId.isEmpty() && !listed.contains(line.batchId) && !missing.contains(line.batchId))
            missing << line.batchId;
    // Spares a query when the supplier's list already covers the held lines.
    if (missing.isEmpty()) return out;
    const auto db = m_session.database();
    // Batches marked deleted are left out, even when a line of the return still names them. The
    // others follow the supplier's own list.
    for (const ProductBatchRow& row : db->productDao().getBatchesByIds(m_session.vendorId(), missing))
        if (!row.isDeleted) out.push_back(ProductBatchRowMapper::toModel(row));
    return out;
}

// Maps product ids to products for the given batches. A product that is not found has no entry, so
// callers must look it up and not assume it is there.
std::map<QString, Product> PurchaseReturnService::getProductsForBatches(const std::vector<ProductBatch>& batches) {
    if (batches.empty()) return {};
    QStringList ids;
    // Batches often share a product; each id is asked for once.
    for (const ProductBatch& b : batches)
        if (!ids.contains(b.productId)) ids << b.productId;
    const auto db = m_session.database();
    std::map<QString, Product> out;
    for (const ProductRow& row : db->productDao().getProductsByIds(m_session.vendorId(), ids))
        out.emplace(row.productId, ProductRowMapper::toModel(row));
    return out;
}

std::vector<Supplier> PurchaseReturnService::searchSuppliers(const QString& query) {
    const auto db = m_session.database();
    std::vector<Supplier> out;
    // At most kSupplierSearchLimit suppliers come back, so a broad query gives only part of the
    // matches.
    for (const SupplierRow& row : db->supplierDao().searchSuppliers(m_session.vendorId(), query, kSupplierSearchLimit))
        out.push_back(SupplierRowMapper::toModel(row));
    return out;
}
