#pragma once

#include <QSet>

#include <QStringList>
#include <optional>
#include <vector>

#include "database/core/page_key.h"
#include "database/daos/dao_base.h"

// Sales returns (goods a customer brings back) and purchase returns (goods sent back to a
// supplier), each a header with its lines. Every member comes in a sales and a purchase twin.
class ReturnsDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // ---- headers: by vendor and return id when the record carries both, else an insert; atomic
    // on their own, they give the row id.
    qint64 upsertSalesReturn(const SalesReturnsCompanion& record);
    qint64 upsertPurchaseReturn(const PurchaseReturnsCompanion& record);

    // ---- lines. The single upsert finds a line by vendor, return, product and batch. A document
    // may hold two lines of one product and batch, so writing a document's lines (after its delete)
    // inserts each record as a row of its own, in list order, all in one transaction of its own (a
    // savepoint inside the caller's).
    qint64 upsertSalesReturnLineItem(const SalesReturnLineItemsCompanion& record);
    qint64 upsertPurchaseReturnLineItem(const PurchaseReturnLineItemsCompanion& record);
    void upsertSalesReturnLineItems(const std::vector<SalesReturnLineItemsCompanion>& records);
    void upsertPurchaseReturnLineItems(const std::vector<PurchaseReturnLineItemsCompanion>& records);
    qint64 deleteSalesReturnItems(const QString& vendorId, const QString& returnId);
    qint64 deletePurchaseReturnItems(const QString& vendorId, const QString& returnId);
    // The lines of these row ids, 500 to a statement.
    qint64 deleteSalesReturnItemsByRowIds(const std::vector<qint64>& rowIds);
    qint64 deletePurchaseReturnItemsByRowIds(const std::vector<qint64>& rowIds);

    // ---- single rows; deleted returns are returned too.
    std::optional<SalesReturnRow> getSalesReturnById(const QString& vendorId, const QString& returnId);
    std::optional<PurchaseReturnRow> getPurchaseReturnById(const QString& vendorId, const QString& returnId);
    std::optional<SalesReturnLineItemRow> getSalesReturnLineItemByReturnAndProduct(const QString& vendorId,
                                                                                   const QString& returnId,
                                                                                   const QString& productId,
                                                                                   const QString& batchId);
    std::optional<PurchaseReturnLineItemRow> getPurchaseReturnLineItemByReturnAndProduct(const QString& vendorId,
                                                                                         const QString& returnId,
                                                                                         const QString& productId,
                                                                                         const QString& batchId);

    // ---- lists
    std::vector<SalesReturnLineItemRow> getSalesReturnItems(const QString& vendorId, const QString& returnId);
    std::vector<PurchaseReturnLineItemRow> getPurchaseReturnItems(const QString& vendorId, const QString& returnId);
    // Id lists are de-duplicated and sent 500 to a query.
    std::vector<SalesReturnLineItemRow> getSalesReturnItemsByReturnIds(const QString& vendorId,
                                                                       const QStringList& returnIds);
    std::vector<PurchaseReturnLineItemRow> getPurchaseReturnItemsByReturnIds(const QString& vendorId,
                                                                             const QStringList& returnIds);
    // The live sales returns made against these invoices.
    std::vector<SalesReturnRow> getLiveSalesReturnsForInvoices(const QString& vendorId, const QStringList& invoiceIds);
    // Whether any sales return, deleted ones included, was made against the invoice.
    bool hasSalesReturnsForInvoice(const QString& vendorId, const QString& invoiceId);
    // Live returns, newest first (the return date, then the return id), the page after `after` (a
    // return's date and id) or the first.
    std::vector<SalesReturnRow> getAllSalesReturns(const QString& vendorId, int limit,
                                                   const std::optional<PageKey>& after = std::nullopt);
    std::vector<PurchaseReturnRow> getAllPurchaseReturns(const QString& vendorId, int limit,
                                                         const std::optional<PageKey>& after = std::nullopt);
    // Live returns dated within the range, both ends included.
    std::vector<SalesReturnRow> getSalesReturnsInDateRange(const QString& vendorId, const QDateTime& from,
                                                           const QDateTime& to);
    std::vector<PurchaseReturnRow> getPurchaseReturnsInDateRange(const QString& vendorId, const QDateTime& from,
                                                                 const QDateTime& to);
    // The party's newest live return.
    std::optional<SalesReturnRow> getLastSalesReturnForCustomer(const QString& vendorId, const QString& customerId);
    std::optional<PurchaseReturnRow> getLastPurchaseReturnForSupplier(const QString& vendorId,
                                                                      const QString& supplierId);
    // Live returns only.
    int getSalesReturnCount(const QString& vendorId);
    int getPurchaseReturnCount(const QString& vendorId);
    std::vector<SalesReturnRow> getSalesReturnsModifiedSince(const QString& vendorId, qint64 sinceMs);
    std::vector<PurchaseReturnRow> getPurchaseReturnsModifiedSince(const QString& vendorId, qint64 sinceMs);

    // How much of a batch the live purchase returns of the vendor already send back, leaving out
    // the return being edited.
    double getReturnedQtyForBatch(const QString& vendorId, const QString& batchId,
                                  const std::optional<QString>& excludeReturnId = std::nullopt);
};
