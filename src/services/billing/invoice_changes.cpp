// The changes of a stored invoice: a draft finalized, rewritten or deleted, a bill cancelled. Each
// re-reads the invoice inside its transaction and tests its status there, so a second click finds
// the first one's result.

#include <QSet>
#include <algorithm>
#include <cmath>

#include "database/app_database.h"
#include "database/daos/financial_dao.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/product_dao.h"
#include "database/mappers/financial_transaction_mapper.h"
#include "database/mappers/invoice_mapper.h"
#include "database/mappers/product_mapper.h"
#include "models/stored_enum.h"
#include "services/billing/invoice_service.h"
#include "services/billing/line_ownership.h"
#include "services/billing/sale_rules.h"
#include "services/books/accounting_service.h"
#include "services/books/financial_reconciler.h"
#include "services/inventory/gst_rate_rules.h"
#include "services/inventory/stock_reconciler.h"
#include "utils/app_exception.h"
#include "utils/money.h"
#include "utils/unique_time.h"

namespace {

QString rateText(double rate) { return QString::number(rate) + QStringLiteral(" %"); }

// "2 lines re-rated to 5 % as their products are", the rates in the order the lines first reached
// them; empty when no line moved.
QString reratedNotice(const std::vector<std::pair<double, int>>& moved) {
    // One part is built per rate: {5, 2} and {12, 1} give "2 lines re-rated to 5 %" and "1 line
    // re-rated to 12 %", joined below with "and".
    QStringList parts;
    int lines = 0;
    for (const auto& [rate, count] : moved) {
        parts << QString::number(count) + (count == 1 ? QStringLiteral(" line") : QStringLiteral(" lines")) +
                     QStringLiteral(" re-rated to ") + rateText(rate);
        lines += count;
    }
    if (parts.isEmpty()) return {};
    // The last part is kept out of the comma join, so three parts read "a, b and c".
    QString text = parts.size() == 1 ? parts.front() : parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) +
                                                            QStringLiteral(" and ") + parts.back();
    // The ending follows the total of lines, not the number of rates: one line at each of two
    // rates is two lines and reads "as their products are".
    return text + (lines == 1 ? QStringLiteral(" as its product is") : QStringLiteral(" as their products are"));
}

} // namespace

// Re-rates in place the lines whose rate is not in force on the day of `now`, and returns the
// notice for the user. An empty result means no line was touched, and finalizeInvoice relies on
// that to leave the stored totals alone. A throw can come after some lines were already re-rated,
// so the caller must then drop `items`.
QString InvoiceService::rerateToday(AppDatabase& db, const QString& vendorId, std::vector<InvoiceLineItem>& items,
                                    const QDateTime& now) {
    const QDate day = now.date();
    // Only the products of stale lines are read. A bill whose rates are all in force costs no
    // product query.
    QStringList stale;
    for (const InvoiceLineItem& line : items)
        if (!GstRateRules::inForce(line.gstRate, day)) stale << line.productId;
    if (stale.isEmpty()) return {};
    QHash<QString, ProductRow> products;
    for (ProductRow& p : db.productDao().getProductsByIds(vendorId, stale)) products.insert(p.productId, std::move(p));
    std::vector<std::pair<double, int>> moved;
    for (InvoiceLineItem& line : items) {
        // The same test on the same day as in the gathering loop, so the product of a line that
        // gets past here was asked for above.
        if (GstRateRules::inForce(line.gstRate, day)) continue;
        // With the product gone there is no current rate to move to, so the refusal names the
        // line's own product name and rate.
        const auto product = products.constFind(line.productId);
        if (product == products.constEnd())
            throw ValidationException(GstRateRules::billRefusal(line.productName, line.gstRate, day));
        // The product as it stands now: a rate someone gave it since the draft was made is the
        // rate of the sale, and one still not in force is what must be changed.
        if (!GstRateRules::inForce(product->gstRate, day))
            throw ValidationException(GstRateRules::billRefusal(product->name, product->gstRate, day));
        line.rerate(product->gstRate, now);
        // A linear search over the few distinct rates keeps them in the order first reached, which
        // a hash would lose. The rates are compared exactly, as both sides are copied from product
        // rows.
        auto at = std::find_if(moved.begin(), moved.end(),
                               [&](const std::pair<double, int>& m) { return m.first == product->gstRate; });
        if (at == moved.end()) moved.emplace_back(product->gstRate, 1);
        else ++at->second;
    }
    return reratedNotice(moved);
}

// Sums the lines afresh and overwrites the invoice's subtotal, taxes, total and round-off. The
// paid and balance amounts are left as they were, so a caller must set the balance after this.
void InvoiceService::applyTotals(Invoice& invoice, const std::vector<InvoiceLineItem>& items) {
    BillTotals totals;
    for (const InvoiceLineItem& line : items) totals.addLine(line.amount, line.cgst, line.sgst, line.igst, line.discount);
    // These two belong to the bill as a whole and are taken from the invoice, so they must already
    // be right on it when this method is called.
    totals.deliveryCharges = Money::of(invoice.deliveryCharges);
    totals.billDiscount = Money::of(invoice.discount);
    invoice.subtotal = totals.subtotal.rupees();
    invoice.cgst = totals.cgst.rupees();
    invoice.sgst = totals.sgst.rupees();
    invoice.igst = totals.igst.rupees();
    invoice.totalAmount = totals.total().rupees();
    invoice.roundOff = totals.roundOff().rupees();
}

// Carries changed product rates, keyed by product id, into the drafts that hold those products,
// and returns how many drafts were rewritten. It opens no transaction of its own, so whether
// several drafts change together rests on the caller.
int InvoiceService::rerateOpenDrafts(AppDatabase& db, const QString& vendorId, const QHash<QString, double>& newRates,
                                     const QDateTime& now, const QString& userId) {
    if (newRates.isEmpty()) return 0;
    // A set, because a draft with several affected lines must be rewritten and counted once.
    QSet<QString> drafts;
    // A draft whose lines already carry the new rate is left out, so it is not stamped as modified
    // or marked unsynced for nothing.
    for (const InvoiceLineItemRow& row : db.invoiceDao().getOpenDraftLinesForProducts(vendorId, newRates.keys()))
        if (row.gstRate != newRates.value(row.productId)) drafts.insert(row.invoiceId);
    int changed = 0;
    for (const QString& invoiceId : drafts) {
        const auto stored = db.invoiceDao().getInvoiceById(vendorId, invoiceId);
        if (!stored) continue;
        Invoice invoice = InvoiceRowMapper::toModel(*stored);
        // `items` takes all lines of the draft, since the totals need the full sum, while `lines`
        // takes only the re-rated ones, which alone are written back.
        std::vector<InvoiceLineItem> items;
        std::vector<InvoiceLineItemsCompanion> lines;
        for (const InvoiceLineItemRow& row : db.invoiceDao().getLineItemsForInvoice(vendorId, invoiceId)) {
            InvoiceLineItem line = InvoiceLineItemRowMapper::toModel(row);
            if (const auto rate = newRates.constFind(line.productId);
                rate != newRates.constEnd() && line.gstRate != std::optional<double>(*rate)) {
                line.rerate(*rate, now);
                line.isSynced = false;
                lines.push_back(InvoiceLineItemMapper::toCompanion(line));
            }
            items.push_back(std::move(line));
        }
        applyTotals(invoice, items);
        // A draft has no payment set against it yet, so the whole new total is its balance.
        invoice.balanceAmount = invoice.totalAmount;
        invoice.lastModifiedAt = now;
        invoice.lastModifiedBy = userId;
        invoice.isSynced = false;
        db.invoiceDao().upsertLineItems(lines);
        db.invoiceDao().upsertInvoice(InvoiceMapper::toCompanion(invoice));
        ++changed;
    }
    return changed;
}

// Turns a draft into a completed bill: payment, stock, number, rows and ledger in one transaction,
// with the hub's reservation held around it. Returns the re-rating notice, empty when the rates
// stood. A refusal of any kind is thrown, and the draft then stays as it was.
QString InvoiceService::finalizeInvoice(const QString& invoiceId, const QString& paymentMode, double paidAmount,
                                        const std::optional<QString>& bankAccountId,
                                        const std::optional<QString>& bankAccountName) {
    requirePermission(QStringLiteral("sales_finalize_draft"));
    const auto db = m_deps.session.database();
    const QString vendorId = m_deps.session.vendorId();
    // Run on the first look and again inside the transaction. The second run is the one that
    // counts: a finalize that slipped in between has set the status to completed, and this one
    // then stops before it takes stock twice.
    const auto testStatus = [&](const std::optional<Invoice>& invoice) {
        if (!invoice) throw AppException(QStringLiteral("Invoice not found"));
        if (invoice->status != InvoiceStatus::draft) throw AppException(QStringLiteral("Invoice is already finalized"));
    };
    // A first look, for the payment test and the hub; everything is read again in the transaction.
    const std::optional<Invoice> first = storedInvoice(*db, vendorId, invoiceId);
    // Must come before `first` is dereferenced, as it throws when the invoice was not found.
    testStatus(first);
    // Refuses a wrong payment before the hub is asked for anything. The total may still move with
    // today's rates, so the test is repeated in the transaction.
    checkPayment(first->customerId, paidAmount, first->totalAmount);
    // Compares batch and units in order. needsOf lists batches as the lines first reach them, so
    // the same needs in another order count as changed and cost one more turn. A change of price
    // alone does not.
    const auto sameNeeds = [](const std::vector<BatchNeed>& a, const std::vector<BatchNeed>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const BatchNeed& x, const BatchNeed& y) {
            return x.batchId == y.batchId && x.units == y.units;
        });
    };
    // The hub holds what the lines written take: lines changed between the reservation and the
    // transaction (an edit, a merge) are reserved again, a few times at most.
    constexpr int kAttempts = 3;
    // The loop has no end condition: it leaves by the return after a written bill, by an
    // exception, or by the throw after the third attempt.
    for (int attempt = 1;; ++attempt) {
        // Read outside the transaction, so these needs can be out of date by the time it opens.
        // They are kept to be compared with the lines read there.
        const std::vector<BatchNeed> reserved = needsOf(getInvoiceItems(invoiceId));
        // Given back if anything below throws.
        BillReservation held = reserveOnHub(reserved, invoiceId, vendorId);
        // Set inside the transaction to tell the code after it that nothing was written, as a
        // plain return from the lambda looks like success.
        bool linesChanged = false;
        QString notice;
        // The bill, its stock, its money and its entry are kept whole or not at all: a failure
        // anywhere loses the finalize, so its parts need no savepoints of their own (the posting
        // keeps its own, whose failure loses only the entry).
        db->connection().allOrNothing([&] {
            std::optional<Invoice> stored = storedInvoice(*db, vendorId, invoiceId);
            testStatus(stored);
            std::vector<InvoiceLineItem> items;
            for (const InvoiceLineItemRow& row : db->invoiceDao().getLineItemsForInvoice(vendorId, invoiceId))
                items.push_back(InvoiceLineItemRowMapper::toModel(row));
            // Without this test the bill could take units the hub never reserved, or leave
            // reserved ones unused.
            if (!sameNeeds(needsOf(items), reserved)) {
                linesChanged = true;
                return; // nothing written
            }
            Invoice& invoice = *stored;
            // The bill is a supply of today, taxed at today's rates.
            const QDateTime now = m_deps.session.now();
            notice = rerateToday(*db, vendorId, items, now);
            if (!notice.isEmpty()) applyTotals(invoice, items);
            // Tested again since re-rating may have changed the total: a walk-in who pays exactly
            // the old total may now be short or over, and is refused.
            checkPayment(invoice.customerId, paidAmount, invoice.totalAmount);
            const Money paid = Money::of(paidAmount);
            const Money total = Money::of(invoice.totalAmount);
            invoice.status = InvoiceStatus::completed;
            invoice.paymentMode = paymentMode;
            invoice.bankAccountId = bankAccountId;
            invoice.bankAccountName = bankAccountName;
            invoice.paidAmount = paid.rupees();
            // A total of 100 with 40 paid leaves a balance of 60. A named customer may pay more
            // than the total, and 120 on 100 gives a balance of -20.
            invoice.balanceAmount = (total - paid).rupees();
            // The order of the tests matters: a bill with a total of zero and nothing paid meets
            // the first one and is paid, not unpaid.
            invoice.paymentStatus = paid >= total                ? PaymentStatus::paid
                                    : paid > Money::fromPaise(0) ? PaymentStatus::partiallyPaid
                                                                 : PaymentStatus::unpaid;
            // The date of the draft is replaced, so the bill is dated the day it is finalized, the
            // same day its rates and its number are taken for.
            invoice.invoiceDate = now;
            invoice.completedAt = now;
            // Read from the customer as they stand now, since their GSTIN may have changed after
            // the draft was made.
            invoice.customerGst = buyerGstin(*db, vendorId, invoice.customerId);
            invoice.lastModifiedAt = now;
            invoice.lastModifiedBy = m_deps.session.userId();
            invoice.isSynced = false;
            // Needs the balance worked out above: the unpaid part of this bill is what counts
            // towards the limit.
            checkCreditLimit(*db, invoice);

            takeStock(*db, invoice, items, [](const BatchNeed& n, qint64 available) {
                return QStringLiteral("Only ") + QString::number(available) +
                       QStringLiteral(" unit(s) available in batch ") + n.batchNumber + QStringLiteral(" for ") +
                       n.productName + QStringLiteral(". The order requested ") +
                       QString::number(double(n.units), 'f', 1) +
                       QStringLiteral(". Please update the invoice before finalizing.");
            });
            // Last of all, once every check has passed: a refused draft takes no number.
            invoice.invoiceNo = m_numbers.take(*db, DocumentKind::taxInvoice, vendorId, m_deps.session.terminalKey(),
                                               now.date());
            std::vector<InvoiceLineItemsCompanion> lines;
            // A finalized bill counts as handed over in full, so each line's delivered quantity
            // becomes its ordered quantity.
            for (InvoiceLineItem& line : items) {
                line.deliveredQuantity = line.orderedQuantity;
                line.itemStatus = QStringLiteral("delivered");
                line.vendorId = vendorId;
                line.lastModifiedAt = now;
                line.isSynced = false;
                lines.push_back(InvoiceLineItemMapper::toCompanion(line));
            }
            // The lines are stored before recordFinancials runs, because a posting that is given
            // no cost of goods reads them back.
            db->invoiceDao().upsertLineItems(lines);
            db->invoiceDao().upsertInvoice(InvoiceMapper::toCompanion(invoice));
            recordFinancials(invoice);
            nudgeAfterCommit(*db);
        });
        if (!linesChanged) {
            // Reached only after the transaction went through. An exception skips this line, and
            // the uncommitted reservation is given back.
            held.commit();
            return notice;
        }
        // The hold on the old needs is dropped before the next turn asks for the new ones, or
        // before the last turn gives up.
        held.releaseAll();
        if (attempt == kAttempts)
            throw AppException(
                QStringLiteral("The invoice changed while it was being finalized. Please try again."));
    }
}

// Replaces a draft's header and all of its lines with the caller's. Status, number, vendor, GSTIN,
// totals and balance are set here, so what the caller put in those fields does not count. `items`
// is taken by value because the lines are stamped with their owner before they are stored.
void InvoiceService::updateInvoice(const Invoice& invoice, std::vector<InvoiceLineItem> items) {
    requirePermission(QStringLiteral("sales_edit_invoice"));
    SaleRules::requireRecordable(items, invoice.deliveryCharges, invoice.discount);
    const auto db = m_deps.session.database();
    const QString vendorId = m_deps.session.vendorId();
    db->connection().transaction([&] {
        const std::optional<Invoice> stored = storedInvoice(*db, vendorId, invoice.invoiceId);
        if (!stored) throw AppException(QStringLiteral("Invoice not found"));
        if (stored->status != InvoiceStatus::draft)
            throw AppException(QStringLiteral("Only draft invoices can be edited. This invoice is already ") +
                               storedEnumName(stored->status));
        // Runs while the stored lines are still in place, before the delete below.
        LineOwnership::requireOwnLines(*db, invoice.invoiceId, items);
        Invoice next = invoice;
        next.vendorId = vendorId;
        next.status = stored->status;
        next.customerGst = buyerGstin(*db, vendorId, next.customerId);
        // A draft holds no number until it is completed.
        next.invoiceNo = stored->invoiceNo;
        for (InvoiceLineItem& line : items) {
            line.invoiceId = invoice.invoiceId;
            line.vendorId = vendorId;
        }
        applyTotals(next, items);
        next.balanceAmount = next.totalAmount;
        next.lastModifiedAt = m_deps.session.now();
        next.isSynced = false;
        // An upsert alone would leave behind the lines the user removed: with A, B and C stored
        // and A and C passed in, B would stay on the draft.
        db->invoiceDao().deleteLineItemsForInvoice(invoice.invoiceId);
        std::vector<InvoiceLineItemsCompanion> lines;
        for (const InvoiceLineItem& line : items) lines.push_back(InvoiceLineItemMapper::toCompanion(line));
        db->invoiceDao().upsertLineItems(lines);
        db->invoiceDao().upsertInvoice(InvoiceMapper::toCompanion(next));
        nudgeAfterCommit(*db);
    });
}

// Withdraws a bill that was issued: its stock goes back, its status changes, and its ledger rows
// and journal entries are marked deleted, all in one transaction. The invoice row and its number
// stay.
void InvoiceService::cancelInvoice(const QString& invoiceId) {
    requirePermission(QStringLiteral("sales_delete_invoice"));
    const auto db = m_deps.session.database();
    const QString vendorId = m_deps.session.vendorId();
    db->connection().transaction([&] {
        std::optional<Invoice> stored = storedInvoice(*db, vendorId, invoiceId);
        // An unknown, cancelled or deleted invoice ends the call quietly, so a repeated cancel
        // does not give the stock back twice.
        if (!stored || stored->status == InvoiceStatus::cancelled || stored->isDeleted) return;
        if (stored->status == InvoiceStatus::draft)
            throw AppException(QStringLiteral("Draft invoices cannot be cancelled — delete them instead."));
        if (db->invoiceDao().countLiveSalesReturns(vendorId, invoiceId) > 0)
            throw AppException(
                QStringLiteral("This invoice has sales returns. Cancel them before cancelling the invoice."));
        // The withdrawal must be newer than the versions it withdraws, even within the clock's millisecond
        // of the sale: the reconcilers let an equal time stand for the live version.
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(UniqueMillis::process().next(m_deps.session.now()));

        // Only lines with a batch took stock at the sale, so only they have something to give
        // back.
        std::vector<InvoiceLineItem> stocked;
        for (const InvoiceLineItemRow& row : db->invoiceDao().getLineItemsForInvoice(vendorId, invoiceId))
            if (row.batchId && !row.batchId->isEmpty()) stocked.push_back(InvoiceLineItemRowMapper::toModel(row));
        const std::vector<BatchNeed> needs = needsOf(stocked);
        if (!needs.empty()) {
            QStringList ids;
            for (const BatchNeed& n : needs) ids << n.batchId;
            // The query may return fewer batches than were asked for. One missing batch stops the
            // whole cancel, and nothing has been written at this point.
            QSet<QString> found;
            for (const ProductBatchRow& b : db->productDao().getBatchesByIds(vendorId, ids)) found.insert(b.batchId);
            for (const BatchNeed& n : needs)
                if (!found.contains(n.batchId))
                    throw AppException(QStringLiteral("Batch ") + n.batchNumber + QStringLiteral(" for product ") +
                                       n.productName + QStringLiteral(" not found."));
            // The invoice's stock effect deleted as of now: each batch gets back what it gave.
            StockDocument gone = StockDocument::of(StockDocumentKind::invoice, invoiceId, vendorId, now, stocked);
            gone.isDeleted = true;
            // A refusal must throw: carrying on would mark the invoice cancelled while its units
            // still count as sold.
            if (!m_deps.stock.reconcileItems(*db, gone))
                throw AppException(QStringLiteral("The stock of invoice ") + stored->invoiceNo +
                                   QStringLiteral(" could not be given back."));
        }

        Invoice& invoice = *stored;
        invoice.status = InvoiceStatus::cancelled;
        invoice.cancelledAt = now;
        invoice.lastModifiedAt = now;
        invoice.lastModifiedBy = m_deps.session.userId();
        invoice.isSynced = false;
        db->invoiceDao().upsertInvoice(InvoiceMapper::toCompanion(invoice));

        // The payment's journal entry is filed under the payment's own transaction id, not the
        // invoice id, so the id is kept for the second delete below.
        std::optional<QString> paymentId;
        for (const FinancialTransactionType type :
             {FinancialTransactionType::sale, FinancialTransactionType::paymentReceived}) {
            const auto row = db->financialDao().getTransactionByReferenceAndType(vendorId, invoiceId, type);
            // An unpaid bill has no paymentReceived row, since recordFinancials writes one only
            // for an amount above zero.
            if (!row) continue;
            FinancialTransaction t = FinancialTransactionRowMapper::toModel(*row);
            // The row is flagged and kept, and marked unsynced, so the deletion itself can be
            // passed on. The reconciler is then given the same flagged version.
            t.isDeleted = true;
            t.lastModifiedAt = now;
            t.isSynced = false;
            db->financialDao().upsertTransaction(FinancialTransactionMapper::toCompanion(t));
            m_deps.moneyReconciler.reconcileTransactionInTxn(t);
            if (type == FinancialTransactionType::paymentReceived) paymentId = t.transactionId;
        }
        m_deps.accounting.softDeleteJournalEntriesByReference(QStringLiteral("invoice"), invoiceId);
        if (paymentId)
            m_deps.accounting.softDeleteJournalEntriesByReference(QStringLiteral("paymentReceived"), *paymentId);
        nudgeAfterCommit(*db);
    });
}

// Removes a draft's rows outright instead of flagging them. A draft has taken no stock and written
// no ledger rows, so there is nothing else to undo.
void InvoiceService::deleteInvoice(const QString& invoiceId) {
    requirePermission(QStringLiteral("sales_delete_invoice"));
    const auto db = m_deps.session.database();
    const QString vendorId = m_deps.session.vendorId();
    db->connection().transaction([&] {
        const std::optional<Invoice> stored = storedInvoice(*db, vendorId, invoiceId);
        // Leaves only the lambda: for an unknown invoice nothing is deleted, but the numbers are
        // still flushed below.
        if (!stored) return;
        if (stored->status != InvoiceStatus::draft)
            throw AppException(QStringLiteral("Only draft invoices can be deleted"));
        db->invoiceDao().deleteLineItemsForInvoice(invoiceId);
        db->invoiceDao().deleteInvoiceById(invoiceId);
        nudgeAfterCommit(*db);
    });
    // The deleted draft's number lives on only in the mark: it is written before the call returns.
    flushNumbers();
}
