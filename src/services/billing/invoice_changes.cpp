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
#include "models/stored_enum.h"
#include "services/billing/invoice_service.h"
#include "services/billing/line_ownership.h"
#include "services/billing/sale_rules.h"
#include "services/books/accounting_service.h"
#include "services/books/financial_reconciler.h"
#include "services/inventory/stock_reconciler.h"
#include "utils/app_exception.h"
#include "utils/money.h"
#include "utils/unique_time.h"

void InvoiceService::finalizeInvoice(const QString& invoiceId, const QString& paymentMode, double paidAmount,
                                     const std::optional<QString>& bankAccountId,
                                     const std::optional<QString>& bankAccountName) {
    requirePermission(QStringLiteral("sales_finalize_draft"));
    const auto db = m_deps.session.database();
    const QString vendorId = m_deps.session.vendorId();
    const auto testStatus = [&](const std::optional<Invoice>& invoice) {
        if (!invoice) throw AppException(QStringLiteral("Invoice not found"));
        if (invoice->status != InvoiceStatus::draft) throw AppException(QStringLiteral("Invoice is already finalized"));
    };
    // A first look, for the payment test and the hub; everything is read again in the transaction.
    const std::optional<Invoice> first = storedInvoice(*db, vendorId, invoiceId);
    testStatus(first);
    checkPayment(first->customerId, paidAmount, first->totalAmount);
    const auto sameNeeds = [](const std::vector<BatchNeed>& a, const std::vector<BatchNeed>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const BatchNeed& x, const BatchNeed& y) {
            return x.batchId == y.batchId && x.units == y.units;
        });
    };
    // The hub holds what the lines written take: lines changed between the reservation and the
    // transaction (an edit, a merge) are reserved again, a few times at most.
    constexpr int kAttempts = 3;
    for (int attempt = 1;; ++attempt) {
        const std::vector<BatchNeed> reserved = needsOf(getInvoiceItems(invoiceId));
        // Given back if anything below throws.
        BillReservation held = reserveOnHub(reserved, invoiceId, vendorId);
        bool linesChanged = false;
        // The bill, its stock, its money and its entry are kept whole or not at all: a failure
        // anywhere loses the finalize, so its parts need no savepoints of their own (the posting
        // keeps its own, whose failure loses only the entry).
        db->connection().allOrNothing([&] {
            std::optional<Invoice> stored = storedInvoice(*db, vendorId, invoiceId);
            testStatus(stored);
            std::vector<InvoiceLineItem> items;
            for (const InvoiceLineItemRow& row : db->invoiceDao().getLineItemsForInvoice(vendorId, invoiceId))
                items.push_back(InvoiceLineItemRowMapper::toModel(row));
            if (!sameNeeds(needsOf(items), reserved)) {
                linesChanged = true;
                return; // nothing written
            }
            Invoice& invoice = *stored;
            checkPayment(invoice.customerId, paidAmount, invoice.totalAmount);
            const QDateTime now = m_deps.session.now();
            SaleRules::requireRatesInForce(items, now.date());
            const Money paid = Money::of(paidAmount);
            const Money total = Money::of(invoice.totalAmount);
            invoice.status = InvoiceStatus::completed;
            invoice.paymentMode = paymentMode;
            invoice.bankAccountId = bankAccountId;
            invoice.bankAccountName = bankAccountName;
            invoice.paidAmount = paid.rupees();
            invoice.balanceAmount = (total - paid).rupees();
            invoice.paymentStatus = paid >= total                ? PaymentStatus::paid
                                    : paid > Money::fromPaise(0) ? PaymentStatus::partiallyPaid
                                                                 : PaymentStatus::unpaid;
            invoice.completedAt = now;
            invoice.customerGst = buyerGstin(*db, vendorId, invoice.customerId);
            invoice.lastModifiedAt = now;
            invoice.lastModifiedBy = m_deps.session.userId();
            invoice.isSynced = false;
            checkCreditLimit(*db, invoice);

            takeStock(*db, invoice, items, [](const BatchNeed& n, qint64 available) {
                return QStringLiteral("Only ") + QString::number(available) +
                       QStringLiteral(" unit(s) available in batch ") + n.batchNumber + QStringLiteral(" for ") +
                       n.productName + QStringLiteral(". The order requested ") +
                       QString::number(double(n.units), 'f', 1) +
                       QStringLiteral(". Please update the invoice before finalizing.");
            });
            std::vector<InvoiceLineItemsCompanion> lines;
            for (InvoiceLineItem& line : items) {
                line.deliveredQuantity = line.orderedQuantity;
                line.itemStatus = QStringLiteral("delivered");
                line.vendorId = vendorId;
                line.lastModifiedAt = now;
                line.isSynced = false;
                lines.push_back(InvoiceLineItemMapper::toCompanion(line));
            }
            db->invoiceDao().upsertLineItems(lines);
            db->invoiceDao().upsertInvoice(InvoiceMapper::toCompanion(invoice));
            recordFinancials(invoice);
            nudgeAfterCommit(*db);
        });
        if (!linesChanged) {
            held.commit();
            return;
        }
        held.releaseAll();
        if (attempt == kAttempts)
            throw AppException(
                QStringLiteral("The invoice changed while it was being finalized. Please try again."));
    }
}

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
        LineOwnership::requireOwnLines(*db, invoice.invoiceId, items);
        Invoice next = invoice;
        next.vendorId = vendorId;
        next.status = stored->status;
        next.customerGst = buyerGstin(*db, vendorId, next.customerId);
        BillTotals totals;
        for (InvoiceLineItem& line : items) {
            line.invoiceId = invoice.invoiceId;
            line.vendorId = vendorId;
            totals.addLine(line.amount, line.cgst, line.sgst, line.igst, line.discount);
        }
        totals.deliveryCharges = Money::of(invoice.deliveryCharges);
        totals.billDiscount = Money::of(invoice.discount);
        next.subtotal = totals.subtotal.rupees();
        next.cgst = totals.cgst.rupees();
        next.sgst = totals.sgst.rupees();
        next.igst = totals.igst.rupees();
        next.totalAmount = totals.total().rupees();
        next.roundOff = totals.roundOff().rupees();
        next.balanceAmount = next.totalAmount;
        next.lastModifiedAt = m_deps.session.now();
        next.isSynced = false;
        db->invoiceDao().deleteLineItemsForInvoice(invoice.invoiceId);
        std::vector<InvoiceLineItemsCompanion> lines;
        for (const InvoiceLineItem& line : items) lines.push_back(InvoiceLineItemMapper::toCompanion(line));
        db->invoiceDao().upsertLineItems(lines);
        db->invoiceDao().upsertInvoice(InvoiceMapper::toCompanion(next));
        nudgeAfterCommit(*db);
    });
}

void InvoiceService::cancelInvoice(const QString& invoiceId) {
    requirePermission(QStringLiteral("sales_delete_invoice"));
    const auto db = m_deps.session.database();
    const QString vendorId = m_deps.session.vendorId();
    db->connection().transaction([&] {
        std::optional<Invoice> stored = storedInvoice(*db, vendorId, invoiceId);
        if (!stored || stored->status == InvoiceStatus::cancelled || stored->isDeleted) return;
        if (stored->status == InvoiceStatus::draft)
            throw AppException(QStringLiteral("Draft invoices cannot be cancelled — delete them instead."));
        if (db->invoiceDao().countLiveSalesReturns(vendorId, invoiceId) > 0)
            throw AppException(
                QStringLiteral("This invoice has sales returns. Cancel them before cancelling the invoice."));
        // The withdrawal must be newer than the versions it withdraws, even within the clock's millisecond
        // of the sale: the reconcilers let an equal time stand for the live version.
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(UniqueMillis::process().next(m_deps.session.now()));

        std::vector<InvoiceLineItem> stocked;
        for (const InvoiceLineItemRow& row : db->invoiceDao().getLineItemsForInvoice(vendorId, invoiceId))
            if (row.batchId && !row.batchId->isEmpty()) stocked.push_back(InvoiceLineItemRowMapper::toModel(row));
        const std::vector<BatchNeed> needs = needsOf(stocked);
        if (!needs.empty()) {
            QStringList ids;
            for (const BatchNeed& n : needs) ids << n.batchId;
            QSet<QString> found;
            for (const ProductBatchRow& b : db->productDao().getBatchesByIds(vendorId, ids)) found.insert(b.batchId);
            for (const BatchNeed& n : needs)
                if (!found.contains(n.batchId))
                    throw AppException(QStringLiteral("Batch ") + n.batchNumber + QStringLiteral(" for product ") +
                                       n.productName + QStringLiteral(" not found."));
            // The invoice's stock effect deleted as of now: each batch gets back what it gave.
            StockDocument gone = StockDocument::of(StockDocumentKind::invoice, invoiceId, vendorId, now, stocked);
            gone.isDeleted = true;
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

        std::optional<QString> paymentId;
        for (const FinancialTransactionType type :
             {FinancialTransactionType::sale, FinancialTransactionType::paymentReceived}) {
            const auto row = db->financialDao().getTransactionByReferenceAndType(vendorId, invoiceId, type);
            if (!row) continue;
            FinancialTransaction t = FinancialTransactionRowMapper::toModel(*row);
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

void InvoiceService::deleteInvoice(const QString& invoiceId) {
    requirePermission(QStringLiteral("sales_delete_invoice"));
    const auto db = m_deps.session.database();
    const QString vendorId = m_deps.session.vendorId();
    db->connection().transaction([&] {
        const std::optional<Invoice> stored = storedInvoice(*db, vendorId, invoiceId);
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
