/*
 * Decides whether a range is read locally or from the cloud, and which invoices count as its
 * sales.
 */
#include "services/reports/sales_history.h"

namespace SalesHistory {

bool readsFromCloud(const QDateTime& from, const QDateTime& deviceNow) {
    // The comparison is strict: a start exactly 540 days back is still read locally.
    return from < deviceNow.addSecs(-kLocalSeconds);
}

bool isSale(const Invoice& invoice, const QString& vendorId, const QDateTime& from, const QDateTime& to) {
    return invoice.vendorId == vendorId && !invoice.isDeleted && invoice.invoiceDate >= from &&
           invoice.invoiceDate <= to && invoice.status != InvoiceStatus::draft &&
           invoice.status != InvoiceStatus::cancelled;
}

} // namespace SalesHistory
