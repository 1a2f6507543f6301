#pragma once

#include <QDate>
#include <QHash>
#include <QMutex>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "database/daos/invoice_dao.h"
#include "models/invoice.h"
#include "models/invoice_line_item.h"
#include "models/party.h"
#include "services/billing/bill_reservation.h"
#include "services/common/high_water_marks.h"
#include "services/billing/hub_reservation.h"
#include "services/common/books_session.h"
#include "services/common/document_numbers.h"

class AccountingService;
class AppDatabase;
class FinancialReconciler;
class FinancialService;
class JournalBridgeService;
class Preferences;
class StockReconciler;
struct InvoiceRow;
struct ProductBatchRow;

// The shop's bills: a bill is stored with its stock, money and journal in one commit, under a number
// no other bill of this terminal carries, and once however often the key is pressed. Each operation
// re-reads the stored invoice inside its transaction and tests its status there. The hub's stock
// reservation (while the LAN side runs) is made before the transaction and given back when anything
// after it fails. The other terminals are nudged after the commit, and only then.
//
// Blocking; called from any thread but the GUI thread. Every operation checks the signed-in user's
// permission first and fails with the database service's not-initialized message when no vendor
// database is open.
class InvoiceService {
public:
    struct Dependencies {
        // Its terminal key loads or creates the key, so that no bill carries "UNK".
        BooksSession session;
        FinancialService& financial;
        FinancialReconciler& moneyReconciler;
        JournalBridgeService& bridge;
        AccountingService& accounting;
        StockReconciler& stock;
        // Where the high-water marks of the invoice series are kept.
        Preferences& preferences;
        // The hub while the LAN side may reserve on it, else none.
        std::function<HubReservation*()> hub;
    };

    explicit InvoiceService(Dependencies dependencies);
    ~InvoiceService(); // writes the numbering mark still pending

    static inline const QString kWalkInCustomerId = Customer::kWalkInId;

    struct NewInvoice {
        QString customerId;
        QString customerName;
        std::optional<QString> customerPhone;
        std::vector<InvoiceLineItem> items;
        InvoiceStatus status = InvoiceStatus::draft;
        InvoiceType invoiceType = InvoiceType::retail;
        QString paymentMode;
        double paidAmount = 0;
        std::optional<QString> bankAccountId{};
        std::optional<QString> bankAccountName{};
        // Every batch the bill takes from was made on this terminal in the same sitting and has not
        // reached another counter yet (the demo shop's, stored just before its bills): no hub can
        // hold their units, so the bill is sold on this terminal's own stock check and never waits
        // for the counters to choose a hub.
        bool batchesOnlyHere = false;
    };
    // Needs "sales_add_invoice". A draft writes the invoice and its lines only, and holds no number;
    // a completed bill takes the next number of its series, its stock, records the sale and the
    // payment and posts both. Gives the stored invoice.
    Invoice createInvoice(const NewInvoice& bill);
    // A completed bill of one unit of a batch in stock, written as createInvoice writes one and then
    // undone whole (Database::rehearse): no number is given, no hub asked, nothing kept, posted
    // later or announced, so no other counter or the cloud hears of it. What the first bill after
    // an opening would compile and read for the first time is warm on the writer after it. It gives
    // way at once to any other use of the shop's file, and to `stop`; what it warmed until then
    // stays warm. None is made for a user who may not bill, or in a shop with nothing to sell.
    enum class Rehearsal { rehearsed, gaveWay, none };
    Rehearsal rehearseBill(const std::function<bool()>& stop);

    // Needs "sales_finalize_draft". Completes a stored draft: it becomes a bill of today, the day its
    // supply is made, under the next number of the series. A line whose rate is not in force today
    // takes its product's rate when that one is, at the same price with tax (the totals follow);
    // otherwise the draft is refused, naming the product. Gives what the completion changed on the
    // lines ("2 lines re-rated to 5 % as their products are"), or an empty text.
    QString finalizeInvoice(const QString& invoiceId, const QString& paymentMode, double paidAmount,
                            const std::optional<QString>& bankAccountId = std::nullopt,
                            const std::optional<QString>& bankAccountName = std::nullopt);
    // Needs "sales_edit_invoice". Replaces a draft's lines and works its totals out again.
    void updateInvoice(const Invoice& invoice, std::vector<InvoiceLineItem> items);
    // Needs "sales_delete_invoice". Gives the stock back and withdraws the money and journal; an
    // invoice not stored, cancelled or deleted is left as it is.
    void cancelInvoice(const QString& invoiceId);
    // Needs "sales_delete_invoice". Removes a draft and its lines outright.
    void deleteInvoice(const QString& invoiceId);

    // ---- reads ----
    // Deleted invoices are found too.
    std::optional<Invoice> getInvoice(const QString& invoiceId);
    // Empty when the invoice is not stored, even where lines of its id remain.
    std::vector<InvoiceLineItem> getInvoiceItems(const QString& invoiceId);
    // The 1000 newest, deleted ones included.
    std::vector<Invoice> getAllInvoices();
    // The `limit` newest by invoice date, of every status, deleted ones included.
    std::vector<Invoice> getNewestInvoices(int limit);
    static constexpr int kSearchPageSize = 20;
    std::vector<Invoice> searchInvoices(const QString& query, const InvoiceSearchFilters& filters = {},
                                        const InvoiceSearchPage& page = {});
    // The key of the page that follows `last` in a search ordered by `sortBy`.
    static PageKey pageAfter(const Invoice& last, const QString& sortBy);
    // With no status, drafts and cancelled invoices are left out.
    double getTotalRevenue(const QString& query, const InvoiceSearchFilters& filters = {});
    std::optional<Invoice> getLastInvoiceForCustomer(const QString& customerId);
    // The customer's own invoices, newest first, at most 1000.
    std::vector<Invoice> getCustomerInvoices(const QString& customerId);
    // The product's ten newest lines, of any status.
    std::vector<InvoiceLineItem> getProductSales(const QString& productId);

    // ---- forms ----
    // "<vendor>-INV-<terminal>-<unique ms>-<000..998>".
    QString newInvoiceId();
    // Returns once the numbering mark of every bill so far is in the preferences.
    void flushNumbers();
    // The invoice's totals from its lines, its delivery charge and its discount.
    static void applyTotals(Invoice& invoice, const std::vector<InvoiceLineItem>& items);
    // Inside the caller's transaction: moves the lines of the open drafts that sell one of the
    // products to the product's new rate (by product id), at the same price with tax, and works out
    // those drafts' totals again. Gives how many drafts changed.
    static int rerateOpenDrafts(AppDatabase& db, const QString& vendorId, const QHash<QString, double>& newRates,
                                const QDateTime& now, const QString& userId);

private:
    struct BatchNeed {
        QString batchId;
        QString batchNumber;
        QString productId;
        QString productName;
        qint64 units = 0;
    };

    // A bill as it is written: its invoice with totals and payment, and its lines.
    struct Drafted {
        Invoice invoice;
        std::vector<InvoiceLineItem> items;
        bool completed = false;
        QDateTime at;
        QString terminalKey;
    };
    // The checks before the transaction, and the invoice the lines and payment make.
    Drafted draftOf(const NewInvoice& bill);
    // Inside the bill's transaction: every write of it, the number taken last of all.
    void writeBill(AppDatabase& db, Drafted& bill);
    // One unit of the newest batch in stock at a rate in force today, to the customer stored last
    // within credit (the walk-in customer when there is none), paid in full; none when there is
    // nothing to sell. Read on a reader.
    std::optional<NewInvoice> rehearsalBill(AppDatabase& db);

    void requirePermission(const QString& key) const;
    // The batches a bill takes from, each with the summed whole units of its lines, in line order.
    static std::vector<BatchNeed> needsOf(const std::vector<InvoiceLineItem>& items);
    // Reserves every need on the hub when one runs and this terminal is not it; a refusal gives
    // back what was taken and throws the hub's message.
    BillReservation reserveOnHub(const std::vector<BatchNeed>& needs, const QString& invoiceId,
                                 const QString& vendorId);
    // Moves each line at a rate not in force on `now`'s day to its product's present rate, at the
    // same price with tax, and says what moved; refuses, naming the product, where that rate is not
    // in force either.
    static QString rerateToday(AppDatabase& db, const QString& vendorId, std::vector<InvoiceLineItem>& items,
                               const QDateTime& now);
    // The refusals of a walk-in bill not paid its exact total, and of a payment that is not an amount.
    static void checkPayment(const QString& customerId, double paidAmount, double totalAmount);
    void checkCreditLimit(AppDatabase& db, const Invoice& invoice) const;
    // The customer record's GSTIN as the bill keeps it: trimmed, in capitals, and only when it holds
    // its check digit; none for the walk-in customer or a customer without a valid one.
    static std::optional<QString> buyerGstin(AppDatabase& db, const QString& vendorId, const QString& customerId);
    // Takes the bill's stock: every batch tested before any is changed, then the batches, their
    // ledger rows and the product totals. `shortMessage` words the refusal of a short batch. Gives
    // what the lines' units cost, from the batches it read, as the sale's posting figures it.
    double takeStock(AppDatabase& db, const Invoice& invoice, const std::vector<InvoiceLineItem>& items,
                     const std::function<QString(const BatchNeed&, qint64 available)>& shortMessage);
    // The sale and the payment, with their journal entries, inside the bill's transaction; the
    // sale's posting takes `costOfGoods` when given instead of reading the stored lines' batches.
    void recordFinancials(const Invoice& invoice, std::optional<double> costOfGoods = std::nullopt);
    std::optional<Invoice> storedInvoice(AppDatabase& db, const QString& vendorId, const QString& invoiceId) const;
    void nudgeAfterCommit(AppDatabase& db) const;

    Dependencies m_deps;
    DocumentNumbers m_numbers;
};
