#pragma once

#include <QDateTime>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

#include "models/invoice.h"
#include "models/invoice_line_item.h"
#include "models/returns.h"
#include "services/common/books_session.h"
#include "services/reports/analytics_records.h"

class Clock;
class HistoricalJournalSource;

// The dashboard's figures of a range of sales (revenue and profit, top sellers, sales by product
// form and by day, customer counts) and, whatever the range, of the shelf (stock, expiry) and the
// dues. A range that starts more than 540 days before the device clock is read whole from the
// cloud's history; the sales of a range are those of `salesInRange`, wherever they come from.
//
// Every call is blocking (database, cloud): never on the GUI thread. It holds no state and writes
// nothing; failures are thrown.
class AnalyticsService {
public:
    struct Dependencies {
        // `now` is the server-corrected clock, which dates the bills and the batches.
        BooksSession session;
        // The sync engine's history call; none while no engine is registered.
        std::function<HistoricalJournalSource*()> history;
        std::function<bool()> isOnline;
        // The device clock, which decides how old a range is.
        std::shared_ptr<const Clock> deviceClock;
    };

    // The sales of a range with their lines and the range's sales returns.
    struct TransactionSet {
        std::vector<Invoice> invoices;
        std::vector<InvoiceLineItem> lineItems;
        std::vector<SalesReturn> salesReturns;
    };

    static inline const QString kHistoryFailed =
        QStringLiteral("Failed to fetch historical analytics data from server.");
    // The top sellers listed.
    static constexpr int kTopProducts = 10;
    static inline const QString kOthers = QStringLiteral("Others");

    explicit AnalyticsService(Dependencies deps);

    // Both ends of every range are included.
    SalesSummary getSalesSummary(const QDateTime& from, const QDateTime& to);
    // At most ten product names, most whole units first.
    std::vector<ProductPerformance> getTopSellingProducts(const QDateTime& from, const QDateTime& to);
    // The lines' amounts per product form ("Others" without one), largest first.
    std::vector<ChartDataPoint> getSalesByCategory(const QDateTime& from, const QDateTime& to);
    // One point per calendar day of the range, labelled "d/M", then any day a bill carries beyond it.
    std::vector<ChartDataPoint> getSalesByDay(const QDateTime& from, const QDateTime& to);
    // "totalCustomers", "newCustomers", "activeCustomersCount".
    QVariantMap getCustomerAnalytics(const QDateTime& from, const QDateTime& to);
    // "totalStockValueCost", "totalStockValueMrp", "totalUniqueProducts", "totalItems",
    // "lowStockCount", "outOfStockCount" of the active products.
    QVariantMap getStockSummary();
    // "expired", "within30Days" (expiring in (now, now + 30 days]) and "within90Days"
    // ((now + 30 days, now + 90 days]) of the batches holding stock, by the server-corrected clock.
    QVariantMap getExpiryAnalytics();
    // What the bills not cancelled still have to be paid.
    double getTotalPendingDues();

    TransactionSet fetchTransactions(const QDateTime& from, const QDateTime& to);

private:
    void readCloud(TransactionSet& set, const QString& vendorId, const QDateTime& from, const QDateTime& to);
    QString vendorId() const;

    Dependencies m_deps;
};
