#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "models/invoice.h"
#include "models/invoice_line_item.h"
#include "database/core/page_key.h"
#include "models/returns.h"
#include "services/common/books_session.h"
#include "services/common/document_numbers.h"

class AccountingService;
class AppDatabase;
class CloudLookups;
class FinancialReconciler;
class FinancialService;
class JournalBridgeService;
class Preferences;
class StockReconciler;

// Goods a customer brings back against one of the shop's bills (a credit note): the return with its
// lines, the units put back into the very batches they were sold from, the invoice's returned
// quantities and return status, the customer's credit (a `salesReturn` transaction that lowers the
// balance) and the return's one journal entry; and the reads of the return screens.
//
// Creating, rewriting and cancelling each check and write everything in one database transaction,
// journal included, so a refusal or a failure leaves nothing behind; only the peer nudge follows the
// commit. A bill never takes back more of a product and batch than it sold, less what the other live
// returns held here (or the bill's own returned counts, whichever is more) already took back. A bill
// this terminal does not hold is fetched from the cloud first and checked the same way.
//
// Blocking (database, cloud); every database operation fails with the database service's
// not-initialized message when no vendor database is open.
class SalesReturnService {
public:
    struct Dependencies {
        BooksSession session;
        FinancialService& financial;
        FinancialReconciler& money;
        StockReconciler& stock;
        JournalBridgeService& bridge;
        AccountingService& accounting;
        // The sync engine's cloud look-ups, or none (then no cloud at all).
        std::function<CloudLookups*()> cloud;
        // Whether the platform reports any network connection.
        std::function<bool()> isOnline;
        // Where the high-water marks of the credit-note series are kept.
        Preferences& preferences;
    };

    static constexpr int kPageSize = 50;
    static constexpr int kSearchLimit = 20;
    static inline const QString kNotFound = QStringLiteral("Sales return not found.");
    static inline const QString kNotCompleted = QStringLiteral("Returns can only be made against a completed invoice.");
    static inline const QString kNothingToReturn = QStringLiteral("Please select at least one item to return");

    explicit SalesReturnService(Dependencies dependencies);

    // Stores a new return of these lines against the invoice and gives it back (its lines stamped
    // with its id and the vendor).
    SalesReturn processReturn(const QString& invoiceId, const QString& invoiceNo, const QString& customerId,
                              const QString& customerName, std::vector<SalesReturnLineItem> lines,
                              const QString& reason);
    // Replaces the stored return's lines and reason: each batch moves by the difference, and the
    // credit and the journal entry follow the new total. Fails with kNotFound for a return of another
    // shop, one not stored or one cancelled.
    void updateReturn(const SalesReturn& stored, std::vector<SalesReturnLineItem> newLines, const QString& newReason);
    // Cancels the return: its units leave their batches again, its credit and journal entry are
    // withdrawn and the invoice's return status is worked out without it. A return already cancelled
    // is left as it is; an id the shop does not hold fails with kNotFound.
    void deleteReturn(const QString& returnId);

    // ---- reads ----
    // The shop's invoices whose customer name, phone or number holds the query (all for an empty
    // one), newest first, kSearchLimit at most, then those only the cloud finds.
    std::vector<Invoice> searchInvoices(const QString& query);
    // The invoice held here, or else the cloud's; none when neither has it.
    std::optional<Invoice> getInvoice(const QString& invoiceId);
    // The invoice's lines held here, or else the cloud's; empty when neither has them (a failure of
    // the cloud is logged, never thrown).
    std::vector<InvoiceLineItem> getInvoiceItems(const QString& invoiceId);
    // The lines of the shop's return (a cancelled one included); none for an unknown id.
    std::vector<SalesReturnLineItem> getReturnItems(const QString& returnId);
    // Live returns, newest first, kPageSize of them after `after` (pageAfter of the last one shown)
    // or from the newest.
    std::vector<SalesReturn> getAllReturns(const std::optional<PageKey>& after = std::nullopt);
    static PageKey pageAfter(const SalesReturn& last);
    // The customer's newest live return.
    std::optional<SalesReturn> getLastReturnForCustomer(const QString& customerId);

    // ---- forms ----
    // The return line of `quantity` units of an invoice line: its rate, and as its amounts the
    // returned share (quantity over the units sold, times the refund percentage) of what the line
    // took — the taxable amount and the gross to the paisa, the tax the difference, split as the bill
    // split it (all IGST when the invoice line carries IGST, else CGST and SGST in halves).
    // `returnedBefore` units of the line went back in earlier returns: the line's credit is what the
    // units up to this return's last are worth less what those before it were, so however the units
    // are split into returns, together they never give back more than the line charged.
    static SalesReturnLineItem lineFor(const InvoiceLineItem& invoiceLine, double quantity, const QDateTime& now,
                                       double returnedBefore = 0);
    // "<vendor>-<terminal>-RET-<ms>-<000..998>". The return's number is the next credit note of the
    // terminal's series ("<terminal>/CN<yyyy>/<n>"), taken when the return is written.
    static QString makeReturnId(const QString& vendorId, const QString& terminalKey, qint64 ms, int random);
    // A quantity in messages: 2 for 2.0, 2.5 for 2.5.
    static QString qtyStr(double quantity);
    // The refusal of the first product and batch whose request goes beyond what the invoice still
    // holds. `alreadyReturned` per "<product>_<batch>" is what other returns took back; `excluded`
    // is what the return being edited held (taken off the already returned counts).
    static void assertWithinReturnableQuantities(const std::vector<InvoiceLineItem>& invoiceLines,
                                                 const QHash<QString, double>& alreadyReturned,
                                                 const std::vector<SalesReturnLineItem>& lines,
                                                 const QHash<QString, double>& excluded = {});

private:
    struct SoldInvoice {
        Invoice invoice{QDateTime()};
        std::vector<InvoiceLineItem> lines;
    };
    // The invoice from the cloud, read before any transaction opens; none without an answer.
    std::optional<SoldInvoice> fetchRemote(const QString& invoiceId);
    // The invoice a return is checked against: the one held here (read inside the transaction), else
    // `remote`; refused when neither is there or the invoice is not a completed sale.
    SoldInvoice soldInvoice(AppDatabase& db, const QString& vendorId, const QString& invoiceId,
                            const QString& invoiceNo, const std::optional<SoldInvoice>& remote) const;
    // What the shop's live returns of the invoice held here take back, per product and batch.
    static QHash<QString, double> returnedByOthers(AppDatabase& db, const QString& vendorId, const QString& invoiceId);
    // The batches of the lines, each present (a soft-deleted one that has not expired made live again).
    void requireBatches(AppDatabase& db, const QString& vendorId, const std::vector<SalesReturnLineItem>& lines) const;
    void postEntry(const SalesReturn& r);

    Dependencies m_deps;
    DocumentNumbers m_numbers;
};
