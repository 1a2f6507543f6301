/*
 * Checks and records the money that passes between the shop and its customers or suppliers, and
 * suggests values for a party just chosen. A posting goes through its type, the user's right, the
 * amount and the payment mode before a transaction opens; the party and the bank account are then
 * read inside it, and the financial service records the result. The supplier or customer side of a
 * type decides which table the party comes from, the entity type recorded and the wording of the
 * prompt. The suggestions only read, and post checks whatever is finally submitted.
 */
#include "services/customers/transaction_recording_service.h"

#include <QRegularExpression>
#include <cmath>

#include "database/app_database.h"
#include "database/daos/customer_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/daos/vendor_dao.h"
#include "models/invoice.h"
#include "models/product_batch.h"
#include "services/billing/invoice_service.h"
#include "services/billing/sales_return_service.h"
#include "services/books/financial_service.h"
#include "services/inventory/product_service.h"
#include "services/purchasing/purchase_return_service.h"
#include "utils/app_exception.h"
#include "utils/money.h"
#include "utils/error_handler.h"
#include "utils/number_forms.h"
#include "utils/round.h"

// post compares the mode with these texts exactly, case included, and tests for "Cash" by its own
// literal, so a change of that text has to be made in both places.
const QStringList TransactionRecordingService::kPaymentModes{QStringLiteral("Cash"), QStringLiteral("UPI"),
                                                             QStringLiteral("Card"), QStringLiteral("Bank Transfer"),
                                                             QStringLiteral("Cheque")};

// The five services are held by reference and must outlive this object.
TransactionRecordingService::TransactionRecordingService(BooksSession session, FinancialService& financial,
                                                         InvoiceService& invoices, ProductService& products,
                                                         PurchaseReturnService& purchaseReturns,
                                                         SalesReturnService& salesReturns)
    : m_session(std::move(session)), m_financial(financial), m_invoices(invoices), m_products(products),
      m_purchaseReturns(purchaseReturns), m_salesReturns(salesReturns) {}

bool TransactionRecordingService::isSupplierSide(FinancialTransactionType type) {
    // Any type not named here falls to the customer side, even one that post refuses, so a new
    // supplier type must be added here as well as in permissionFor.
    return type == FinancialTransactionType::paymentMade || type == FinancialTransactionType::refundReceived;
}

std::optional<QString> TransactionRecordingService::permissionFor(FinancialTransactionType type) {
    switch (type) {
    case FinancialTransactionType::paymentReceived: return QStringLiteral("financials_payment_receipt");
    case FinancialTransactionType::paymentMade: return QStringLiteral("financials_payment_made");
    case FinancialTransactionType::refundReceived: return QStringLiteral("financials_refund_received");
    case FinancialTransactionType::refundGiven: return QStringLiteral("financials_refund_given");
    // post turns this empty answer into a refusal, so a new type cannot be recorded until it has a
    // case of its own.
    default: return std::nullopt;
    }
}

std::optional<double> TransactionRecordingService::parseAmount(const QString& text) {
    // Plain digits with at most two decimals: a grouping comma, an exponent or a third decimal is a
    // typing slip, not an amount, and a third decimal would be rounded away unseen.
    static const QRegularExpression form(QStringLiteral("^(\\d+(\\.\\d{0,2})?|\\.\\d{1,2})$"));
    // Spaces around the amount are forgiven. "250", "250." and ".5" pass the form, while "-5", "."
    // and "2.505" do not.
    const QString trimmed = text.trimmed();
    if (!form.match(trimmed).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // The form still lets through "0", "0.00" and a run of digits too long for a double; they are
    // turned away here.
    if (!ok || !std::isfinite(value) || value <= 0) return std::nullopt;
    return value;
}

QString TransactionRecordingService::selectPartyFirst(FinancialTransactionType type) {
    return QStringLiteral("Please select a %1 first.")
        .arg(isSupplierSide(type) ? QStringLiteral("supplier") : QStringLiteral("customer"));
}

std::optional<TransactionRecordingService::Party> TransactionRecordingService::party(FinancialTransactionType type,
                                                                                     const QString& partyId) {
    const auto db = m_session.database();
    const QString vendorId = m_session.vendorId();
    // The id is looked up on the type's side only: a customer's id given with paymentMade is
    // searched for among the suppliers. Deleted parties are returned with their flag, and it is
    // for the caller to refuse them.
    if (isSupplierSide(type)) {
        const auto row = db->supplierDao().getSupplierById(vendorId, partyId);
        if (!row) return std::nullopt;
        return Party{row->supplierId, row->name, row->outstandingBalance, row->isDeleted};
    }
    const auto row = db->customerDao().getCustomerById(vendorId, partyId);
    if (!row) return std::nullopt;
    return Party{row->customerId, row->name, row->outstandingBalance, row->isDeleted};
}

FinancialTransaction TransactionRecordingService::post(const Posting& p) {
    const std::optional<QString> right = permissionFor(p.type);
    // The type comes before the right, so an unsupported type gets its own message rather than a
    // refusal of permission.
    if (!right) throw ValidationException(kNotRecordedHere);
    if (!m_session.hasPermission || !m_session.hasPermission(*right)) throw AppException(AppErrorHandler::kForbidden);
    const std::optional<double> amount = parseAmount(p.amount);
    if (!amount) throw ValidationException(kInvalidAmount);
    requireRecordable({*amount});
    if (!kPaymentModes.contains(p.paymentMode)) throw ValidationException(kUnknownMode);

    const auto db = m_session.database();
    const QString vendorId = m_session.vendorId();
    std::optional<FinancialTransaction> recorded;
    db->connection().transaction([&] {
        const std::optional<Party> stored = party(p.type, p.partyId);
        // An empty, unknown or deleted party gets the same prompt to choose one. The test sits
        // inside the transaction so that it holds for the record written below.
        if (p.partyId.isEmpty() || !stored || stored->isDeleted) throw ValidationException(selectPartyFirst(p.type));

        FinancialService::Record r;
        // Cash drops any account the screen still holds. Another mode without an account is
        // accepted and recorded with none.
        if (p.paymentMode != QStringLiteral("Cash") && p.bankAccountId) {
            for (const BankAccountRow& row : db->vendorDao().getBankAccounts(vendorId)) {
                if (row.accountId != *p.bankAccountId) continue;
                r.bankAccountId = row.accountId;
                r.bankAccountName = row.bankName;
            }
            // An id that matched none of the shop's accounts has left the field unset, which is
            // how the loop reports a miss.
            if (!r.bankAccountId) throw ValidationException(kUnknownAccount);
        }
        const bool supplier = isSupplierSide(p.type);
        // A receipt and a refund in are money coming in; the ledger moves a customer's balance by
        // debit − credit and a supplier's by credit − debit.
        const bool credit =
            p.type == FinancialTransactionType::paymentReceived || p.type == FinancialTransactionType::refundReceived;
        r.description = p.notes;
        r.entityId = stored->id;
        r.entityName = stored->name;
        r.entityType = supplier ? EntityType::supplier : EntityType::customer;
        r.referenceNo = p.referenceNo;
        r.type = p.type;
        // Exactly one side carries the amount. A receipt of 500 from a customer who owes 1200 is
        // credit 500, moving the balance by 0 − 500 to 700; a payment of 500 to a supplier owed
        // 1200 is debit 500 and also leaves 700. A refund either way raises the balance by its
        // amount.
        r.creditAmount = credit ? *amount : 0;
        r.debitAmount = credit ? 0 : *amount;
        r.paymentMode = p.paymentMode;
        recorded = m_financial.recordTransaction(r);
    });
    // The optional is filled by the last step of the transaction, and each refusal before it
    // throws, so it holds a value here.
    return *recorded;
}

TransactionRecordingService::Prefill TransactionRecordingService::prefill(FinancialTransactionType type,
                                                                          const QString& partyId) {
    Prefill out;
    const auto exact = [](double value) { return NumberForms::twoDecimals(value); };
    switch (type) {
    case FinancialTransactionType::refundGiven:
        // Without an earlier return every field stays absent. A return with no amount above zero
        // still gives its number and note.
        if (const auto last = m_salesReturns.getLastReturnForCustomer(partyId)) {
            out.reference = last->returnNo;
            out.notes = QStringLiteral("Refund for Sales Return ") + last->returnNo;
            if (last->totalAmount > 0) out.amount = exact(last->totalAmount);
        }
        break;
    case FinancialTransactionType::paymentMade: {
        if (const auto batch = m_products.getLastPurchaseForSupplier(partyId);
            batch && batch->invoiceNumber && !batch->invoiceNumber->isEmpty()) {
            out.reference = *batch->invoiceNumber;
            out.notes = QStringLiteral("Payment for Invoice ") + *batch->invoiceNumber;
        }
        // The balance is offered even when no goods receipt with a bill number was found. It
        // covers all that is owed, so it can exceed the bill named in the reference.
        const auto supplier = party(type, partyId);
        if (supplier && supplier->balance > 0) out.amount = exact(supplier->balance);
        break;
    }
    case FinancialTransactionType::refundReceived:
        if (const auto last = m_purchaseReturns.getLastReturnForSupplier(partyId)) {
            out.reference = last->returnNo;
            out.notes = QStringLiteral("Refund for Purchase Return ") + last->returnNo;
            if (last->totalAmount > 0) out.amount = exact(last->totalAmount);
        }
        break;
    default:
        // Other customer-side types arrive here too; they get the reference and the note, but only
        // a receipt gets an amount.
        if (const auto invoice = m_invoices.getLastInvoiceForCustomer(partyId)) {
            out.reference = invoice->invoiceNo;
            out.notes = QStringLiteral("Payment for Invoice ") + invoice->invoiceNo;
            if (type == FinancialTransactionType::paymentReceived && invoice->balanceAmount > 0) {
                // Never more than the customer owes: an offer above it would book an overpayment.
                const auto customer = party(type, partyId);
                const double owed = customer ? customer->balance : 0;
                // The smaller figure wins: a bill with 800 unpaid and a customer who owes 500
                // offers 500, while 300 unpaid offers 300. A customer not found counts as owing 0,
                // so no amount is offered.
                if (owed > 0) out.amount = exact(std::min(round2(invoice->balanceAmount), round2(owed)));
            }
        }
        break;
    }
    return out;
}
