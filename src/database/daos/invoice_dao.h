#pragma once

#include <functional>

#include <QSet>
#include <QStringList>
#include <optional>
#include <vector>

#include "database/core/page_key.h"
#include "database/daos/dao_base.h"

// The filters of the sales list and of the invoice picker of the return screen; each one that is
// left unset adds no condition.
struct InvoiceSearchFilters {
    struct DateRange {
        QDateTime start; // from local midnight of its day
        QDateTime end;   // up to, not including, local midnight of the day after its day
    };
    std::optional<InvoiceStatus> status{};
    std::optional<QString> paymentMode{}; // exact; "All" adds no condition
    std::optional<DateRange> dateRange{};
    std::optional<double> minAmount{};
    std::optional<double> maxAmount{};
};

// How a search orders and pages its rows.
struct InvoiceSearchPage {
    // "totalAmount" or "customerName"; any other text orders by invoice date.
    QString sortBy = QStringLiteral("invoiceDate");
    bool ascending = false;
    // The page begins after this bill in that order (its value of the sort column and its invoice
    // id); none for the first page.
    std::optional<PageKey> after = std::nullopt;
};

// What the tax return reads of a sale and of its lines, and nothing more: a year of them is read
// through these without the rest of each row.
struct InvoiceTaxRow {
    QString invoiceId;
    QString invoiceNo;
    QDateTime invoiceDate;
    QString customerId;
    QString customerName;
    std::optional<QString> customerGst;
    std::optional<QString> deliveryState;
    double totalAmount = 0;
};
// What the day's sales by staff member read of a sale: who billed it, how it was paid, its total.
struct InvoiceModeRow {
    QString userId;
    QString paymentMode;
    double totalAmount = 0;
};
struct InvoiceLineTaxRow {
    QString invoiceId;
    QString productId;
    QString productName;
    QString hsnCode;
    QString unit;
    double deliveredQuantity = 0;
    double amount = 0;
    double gstRate = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
};

// Sales invoices with their lines, payments and status history. The writes run inside the
// caller's transaction where the caller opens one; each single upsert is atomic on its own.
class InvoiceDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // ---- writes
    // By vendor and invoice id when the record carries both, else an insert; gives the row id.
    qint64 upsertInvoice(const InvoicesCompanion& record);
    // For a caller that read the stored row itself: that row (by its row id) given the record's
    // fields that differ from it, or without one the record inserted. Gives the row id.
    qint64 writeInvoiceOver(const InvoiceRow* stored, const InvoicesCompanion& record);
    // By line item id, within the record's vendor when it carries one; gives the row id.
    qint64 upsertLineItem(const InvoiceLineItemsCompanion& record);
    // One upsert per record in list order, all in one transaction of its own (a savepoint inside the
    // caller's): the list is written whole or not at all.
    void upsertLineItems(const std::vector<InvoiceLineItemsCompanion>& records);
    // Plain inserts for lines the caller knows are not stored (it deleted the document's lines and
    // no other row holds their ids); a line whose id is held fails on the unique id. Gives the row id.
    qint64 insertLineItem(const InvoiceLineItemsCompanion& record);
    // By payment id, within the record's vendor when it carries one; gives the row id.
    qint64 upsertPayment(const PaymentsCompanion& record);
    // One status change is known by vendor, invoice, change time (to the millisecond) and the two
    // statuses; the same change arriving again updates its row, another one is a row of its own.
    qint64 upsertStatusHistory(const InvoiceStatusHistoriesCompanion& record);
    // Onto the row of the record's row id whatever its statuses (a merged version of the change of
    // that invoice and millisecond), else inserted. Gives the row id written.
    qint64 writeStatusHistoryByRowId(const InvoiceStatusHistoriesCompanion& record);
    qint64 deleteLineItemsForInvoice(const QString& invoiceId);
    // The lines of these row ids, 500 to a statement.
    qint64 deleteLineItemsByRowIds(const std::vector<qint64>& rowIds);
    // Removes the invoice row only; its lines, payments and history stay.
    qint64 deleteInvoiceById(const QString& invoiceId);
    qint64 deleteStatusHistoryByRowId(qint64 rowId);

    // ---- single rows
    // Deleted invoices are returned too.
    std::optional<InvoiceRow> getInvoiceById(const QString& vendorId, const QString& invoiceId);
    std::optional<InvoiceLineItemRow> getLineItemByLineItemId(const QString& lineItemId);
    // Which of these line item ids the vendor's stored lines hold, 500 to a query.
    QSet<QString> getStoredLineItemIds(const QString& vendorId, const QStringList& lineItemIds);
    std::optional<PaymentRow> getPaymentById(const QString& paymentId);
    std::optional<InvoiceStatusHistoryRow>
    getStatusHistoryByInvoiceAndTime(const QString& vendorId, const QString& invoiceId, qint64 changedAtMs);
    // The newest completed invoice of the customer.
    std::optional<InvoiceRow> getLastInvoiceForCustomer(const QString& vendorId, const QString& customerId);

    // ---- lists
    std::vector<InvoiceLineItemRow> getLineItemsForInvoice(const QString& vendorId, const QString& invoiceId);
    // Id lists are de-duplicated and sent 500 to a query.
    std::vector<InvoiceLineItemRow> getLineItemsForInvoices(const QString& vendorId, const QStringList& invoiceIds);
    // The same lines handed over one at a time as they are read (readers of whole periods), their
    // repeated texts shared through `texts` when given.
    void forEachLineItemForInvoices(const QString& vendorId, const QStringList& invoiceIds,
                                    const std::function<void(InvoiceLineItemRow&&)>& visit, TextPool* texts = nullptr);
    // The tax columns of the lines of these invoices (ids of stored invoices, so each one once), in
    // the order the engine finds them. Repeated texts are shared through `texts` when given.
    void forEachTaxLineOfInvoices(const QString& vendorId, const QStringList& invoiceIds,
                                  const std::function<void(InvoiceLineTaxRow&&)>& visit, TextPool* texts = nullptr);
    std::vector<PaymentRow> getPaymentsByInvoiceIds(const QString& vendorId, const QStringList& invoiceIds);
    // Deleted payments too.
    std::vector<PaymentRow> getAllPaymentsByInvoiceIds(const QString& vendorId, const QStringList& invoiceIds);
    // Whatever their invoice, deleted ones too.
    std::vector<PaymentRow> getPaymentsByIds(const QString& vendorId, const QStringList& paymentIds);
    // Deleted invoices too.
    std::vector<InvoiceRow> getInvoicesByIds(const QString& vendorId, const QStringList& invoiceIds);
    std::vector<InvoiceRow> getCompletedInvoicesByIds(const QString& vendorId, const QStringList& invoiceIds);
    // The newest `limit`, deleted invoices included (a first page only: a list that goes on reads
    // by key, as searchInvoices does).
    std::vector<InvoiceRow> getAllInvoices(const QString& vendorId, int limit);
    // The customer's own invoices, newest first, deleted ones left out.
    std::vector<InvoiceRow> getInvoicesForCustomer(const QString& vendorId, const QString& customerId,
                                                   int limit = 1000);
    // Live invoices whose customer name, phone or number contains `query` ("%" and "_" act as
    // wildcards; an empty query adds no condition), filtered, ordered and paged.
    std::vector<InvoiceRow> searchInvoices(int limit, const QString& query, const QString& vendorId,
                                           const InvoiceSearchFilters& filters = {},
                                           const InvoiceSearchPage& page = {});
    // Both ends of each range are included; drafts and cancelled invoices are left out.
    std::vector<InvoiceRow> getInvoicesInDateRange(const QString& vendorId, const QDateTime& from, const QDateTime& to);
    void forEachInvoiceInDateRange(const QString& vendorId, const QDateTime& from, const QDateTime& to,
                                   const std::function<void(InvoiceRow&&)>& visit, TextPool* texts = nullptr);
    // The same sales (in the same order) with only their tax columns.
    void forEachTaxInvoiceInDateRange(const QString& vendorId, const QDateTime& from, const QDateTime& to,
                                      const std::function<void(InvoiceTaxRow&&)>& visit, TextPool* texts = nullptr);
    // The same sales (in the same order) with only their biller, payment mode and total.
    void forEachModeInvoiceInDateRange(const QString& vendorId, const QDateTime& from, const QDateTime& to,
                                       const std::function<void(InvoiceModeRow&&)>& visit, TextPool* texts = nullptr);
    // The numbers of the range's live bills that were cancelled, in number order.
    QStringList getCancelledInvoiceNumbersInDateRange(const QString& vendorId, const QDateTime& from,
                                                      const QDateTime& to);
    // The totals of those invoices, each to the paisa, in rupees: the whole days from the kept sales
    // days, only the hours of a part day from the bills.
    double sumInvoiceTotalsInDateRange(const QString& vendorId, const QDateTime& from, const QDateTime& to);
    // Over the lines of those invoices whose product the vendor has (deleted or not): the sum of
    // (rate - the product's cost price) * ordered quantity, made by the engine.
    double sumLineMarginsInDateRange(const QString& vendorId, const QDateTime& from, const QDateTime& to);
    std::vector<InvoiceRow> getActiveInvoicesInDateRange(const QString& vendorId, const QDateTime& from,
                                                         const QDateTime& to);
    std::vector<InvoiceRow> getUserInvoicesInDateRange(const QString& vendorId, const QString& userId,
                                                       const QDateTime& from, const QDateTime& to);
    std::vector<InvoiceRow> getInvoicesWithPendingBalance(const QString& vendorId);
    std::vector<InvoiceLineItemRow> getRefillableLineItems(const QString& vendorId);
    // The product's ten most recent lines.
    // The lines of the vendor's open drafts (stored, not deleted) that sell one of the products.
    std::vector<InvoiceLineItemRow> getOpenDraftLinesForProducts(const QString& vendorId, const QStringList& productIds);
    std::vector<InvoiceLineItemRow> getProductSales(const QString& vendorId, const QString& productId);
    std::vector<InvoiceRow> getInvoicesModifiedSince(const QString& vendorId, qint64 sinceMs);
    std::vector<PaymentRow> getPaymentsModifiedSince(const QString& vendorId, qint64 sinceMs);
    std::vector<InvoiceStatusHistoryRow> getStatusHistoriesModifiedSince(const QString& vendorId, qint64 sinceMs);

    // ---- aggregates
    // The total of what searchInvoices finds for the same filters (up to 1,000,000 invoices), added
    // in paise. With no status filter, drafts and cancelled invoices are not revenue and are left out.
    double getTotalRevenue(const QString& vendorId, const QString& query, const InvoiceSearchFilters& filters = {});
    // Sales returns against the invoice that are neither deleted nor cancelled.
    int countLiveSalesReturns(const QString& vendorId, const QString& invoiceId);
    // Deleted rows are counted too: new invoice numbers follow the count.
    int getInvoiceCount(const QString& vendorId);
    int getPaymentCount(const QString& vendorId);
    int countDeliveredInvoices(const QString& vendorId, const QString& userId, const QDateTime& from,
                               const QDateTime& to);
    int countPickedInvoices(const QString& vendorId, const QString& userId, const QDateTime& from, const QDateTime& to);

private:
    // The WHERE clause of a search and its values, without order or paging. `byOrder`: for a page
    // in an order, the shop's own column kept off any index, since every bill of the file is the
    // shop's: the engine would otherwise take an index that leads with it and sort every bill.
    static QString searchWhere(const QString& query, const QString& vendorId, const InvoiceSearchFilters& filters,
                               SqlParams& params, bool byOrder = false);
    template <class Row>
    int countOf(const QString& where, const SqlParams& params);
};
