#include "services/reports/sales_totals.h"

#include "database/app_database.h"
#include "database/daos/invoice_dao.h"

std::vector<InvoiceRow> salesInRange(AppDatabase& db, const QString& vendorId, const QDateTime& from,
                                     const QDateTime& to) {
    return db.invoiceDao().getInvoicesInDateRange(vendorId, from, to);
}

double salesRevenue(const std::vector<InvoiceRow>& sales) {
    double total = 0.0;
    for (const InvoiceRow& invoice : sales) total += invoice.totalAmount;
    return total;
}

double salesRevenueInRange(AppDatabase& db, const QString& vendorId, const QDateTime& from, const QDateTime& to) {
    return salesRevenue(salesInRange(db, vendorId, from, to));
}
