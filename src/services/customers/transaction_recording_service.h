#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "models/enums.h"
#include "models/financial_transaction.h"
#include "models/returns.h"
#include "services/common/books_session.h"

class FinancialService;
class InvoiceService;
class ProductService;
class PurchaseReturnService;
class SalesReturnService;

// Receipts from customers, payments to suppliers and refunds either way, as the recording screen
// posts them: one call that tests the user's right to the type, the amount, the party and the bank
// account before the money ledger records anything, and the look-ups that pre-fill the screen.
//
// Blocking (database); fails with the database service's not-initialized message when no vendor
// database is open.
class TransactionRecordingService {
public:
    static inline const QString kInvalidAmount = QStringLiteral("Please enter a valid amount greater than zero");
    static inline const QString kUnknownAccount =
        QStringLiteral("The chosen bank account is not one of the shop's active accounts.");
    static inline const QString kUnknownMode = QStringLiteral("Choose a payment method.");
    static inline const QString kNotRecordedHere =
        QStringLiteral("Only receipts, payments and refunds are recorded here.");
    static const QStringList kPaymentModes; // "Cash", "UPI", "Card", "Bank Transfer", "Cheque"

    TransactionRecordingService(BooksSession session, FinancialService& financial, InvoiceService& invoices,
                                ProductService& products, PurchaseReturnService& purchaseReturns,
                                SalesReturnService& salesReturns);

    // paymentMade and refundReceived are settled with a supplier, every other type with a customer.
    static bool isSupplierSide(FinancialTransactionType type);
    // The right a user needs to record `type`; none for the types not recorded here.
    static std::optional<QString> permissionFor(FinancialTransactionType type);
    // A finite number above zero with at most two decimals, digits and one point only ("1,000" and
    // "1e3" are not amounts).
    static std::optional<double> parseAmount(const QString& text);
    // "Please select a customer first." / "Please select a supplier first."
    static QString selectPartyFirst(FinancialTransactionType type);

    // The stored party of the shop the screen settles with, deleted or not.
    struct Party {
        QString id;
        QString name;
        double balance = 0; // positive: the customer owes the shop, or the shop owes the supplier
        bool isDeleted = false;
    };
    std::optional<Party> party(FinancialTransactionType type, const QString& partyId);

    struct Posting {
        FinancialTransactionType type = FinancialTransactionType::paymentReceived;
        QString partyId;
        QString amount; // as typed
        QString paymentMode = QStringLiteral("Cash");
        std::optional<QString> bankAccountId; // ignored for cash
        QString referenceNo;
        QString notes;
    };
    // Needs the type's right; the amount must parse, the party be a stored live party of the shop on
    // the type's side, the mode one of kPaymentModes and a bank account, when one is given for a mode
    // other than cash, one of the shop's active accounts. The party's and the account's names are
    // the stored ones. The checks and the record share one transaction, so a party deleted meanwhile
    // is not paid. Gives the recorded transaction.
    FinancialTransaction post(const Posting& posting);

    // What the screen fills in for a party just chosen; an absent field is left as it is.
    struct Prefill {
        std::optional<QString> reference;
        std::optional<QString> notes;
        std::optional<QString> amount;
    };
    // The receipt: the last completed bill's number and its unpaid balance, at most what the
    // customer owes (nothing when that is not above zero); the refund out: the last sales return;
    // the supplier payment: the last goods receipt's bill number and the whole balance owed; the
    // refund in: the last purchase return. Amounts are exact to the paisa.
    Prefill prefill(FinancialTransactionType type, const QString& partyId);

private:
    BooksSession m_session;
    FinancialService& m_financial;
    InvoiceService& m_invoices;
    ProductService& m_products;
    PurchaseReturnService& m_purchaseReturns;
    SalesReturnService& m_salesReturns;
};
