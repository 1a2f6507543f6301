#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

#include "database/tables/invoice_tables.h"
#include "models/invoice.h"

class AppDatabase;

// What counts as a sale, for the dashboard and the sales reports alike: the vendor's invoices that
// are not deleted, neither draft nor cancelled, dated within the range (both ends included).
std::vector<InvoiceRow> salesInRange(AppDatabase& db, const QString& vendorId, const QDateTime& from,
                                     const QDateTime& to);
// Those of the range that `userId` billed.
std::vector<InvoiceRow> userSalesInRange(AppDatabase& db, const QString& vendorId, const QString& userId,
                                         const QDateTime& from, const QDateTime& to);
// The revenue of those sales: their totals summed unrounded, so that the dashboard and the reports
// agree to the paisa on the same day.
double salesRevenue(const std::vector<InvoiceRow>& sales);
double salesRevenue(const std::vector<Invoice>& sales);
double salesRevenueInRange(AppDatabase& db, const QString& vendorId, const QDateTime& from, const QDateTime& to);
