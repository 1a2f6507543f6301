/*
 * Fetches a vendor's sales of a date range and adds up their totals, either over invoices already
 * loaded or with the sum left to the invoice DAO.
 */
#include "services/reports/sales_totals.h"

#include "database/app_database.h"
#include "database/daos/invoice_dao.h"

std::vector<InvoiceRow> salesInRange(AppDatabase& db, const QString& vendorId, const QDateTime& from,
                                     const QDateTime& to) {
    return db.invoiceDao().getInvoicesInDateRange(vendorId, from, to);
}

std::vector<InvoiceRow> userSalesInRange(AppDatabase& db, const QString& vendorId, const QString& userId,
                                         const QDateTime& from, const QDateTime& to) {
    return db.invoiceDao().getUserInvoicesInDateRange(vendorId, userId, from, to);
}

namespace {
// One body serves both sale types because it needs nothing but `totalAmount`; an empty list gives
// 0.0.
template <class Sale>
double sumOfTotals(const std::vector<Sale>& sales) {
    double total = 0.0;
    // Doubles are added in list order, unrounded; another order could change the last bits and
    // break the match with the DAO's sum.
    for (const Sale& invoice : sales) total += invoice.totalAmount;
    return total;
}
} // namespace

double salesRevenue(const std::vector<Invoice>& sales) { return sumOfTotals(sales); }

double salesRevenue(const std::vector<InvoiceRow>& sales) { return sumOfTotals(sales); }

double salesRevenueInRange(AppDatabase& db, const QString& vendorId, const QDateTime& from, const QDateTime& to) {
    // The same rows in the same order as salesRevenue(salesInRange(...)), so the same sum, without
    // making each bill.
    return db.invoiceDao().sumInvoiceTotalsInDateRange(vendorId, from, to);
}
