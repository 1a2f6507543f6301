/*
 * Works out the figures behind the reports: sales, profit, best sellers, chart series, customers,
 * stock, expiry and dues. Figures over a range of sales go through fetchTransactions, which reads
 * the vendor's database or, when SalesHistory says so for the start of the range, the cloud
 * history, and hands both on in the same TransactionSet. The one exception is the sales summary of
 * a local range, which is taken from stored totals without loading the bills here. Stock, expiry
 * and dues come from the local database alone. No figures are kept between calls.
 */
#include "services/reports/analytics_service.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "database/app_database.h"
#include "database/daos/customer_dao.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/kept_user_days_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/returns_dao.h"
#include "database/mappers/invoice_mapper.h"
#include "database/mappers/product_mapper.h"
#include "database/mappers/returns_mapper.h"
#include "services/change_sets/change_set_decoders.h"
#include "services/common/historical_journal_source.h"
#include "services/reports/sales_history.h"
#include "services/reports/sales_totals.h"
#include "utils/app_exception.h"
#include "utils/clock.h"

namespace {

constexpr qint64 kDaySecs = 24 * 3600;

QStringList distinctProductIds(const std::vector<InvoiceLineItem>& lines) {
    QStringList ids;
    QSet<QString> seen;
    for (const InvoiceLineItem& line : lines)
        if (!seen.contains(line.productId)) {
            seen.insert(line.productId);
            ids << line.productId;
        }
    return ids;
}

// The lines' products, deleted and inactive ones included, by product id.
QHash<QString, Product> productsOf(AppDatabase& db, const QString& vendorId, const std::vector<InvoiceLineItem>& lines) {
    // An id with no product row is simply absent from the result, so callers must test the
    // iterator before reading it.
    QHash<QString, Product> products;
    const QStringList ids = distinctProductIds(lines);
    if (ids.isEmpty()) return products;
    for (const ProductRow& row : db.productDao().getProductsByIds(vendorId, ids))
        products.insert(row.productId, ProductRowMapper::toModel(row));
    return products;
}

// Unpadded day and month without the year: 5 March gives 5/3 in any year.
QString dayLabel(const QDate& day) { return QStringLiteral("%1/%2").arg(day.day()).arg(day.month()); }

template <class Point>
void sortLargestFirst(std::vector<Point>& points) {
    std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.amount > b.amount; });
}

} // namespace

AnalyticsService::AnalyticsService(Dependencies deps) : m_deps(std::move(deps)) {}

// An unset callback yields an empty id, where calling it would throw.
QString AnalyticsService::vendorId() const { return m_deps.session.vendorId ? m_deps.session.vendorId() : QString(); }

AnalyticsService::TransactionSet AnalyticsService::fetchTransactions(const QDateTime& from, const QDateTime& to) {
    TransactionSet set;
    const QString vendor = vendorId();
    // Only the start of the range decides: when it falls to the cloud, the whole range is read
    // there, its recent days included.
    if (SalesHistory::readsFromCloud(from, m_deps.deviceClock->now())) {
        readCloud(set, vendor, from, to);
        return set;
    }
    const std::shared_ptr<AppDatabase> db = m_deps.session.database();
    std::vector<InvoiceRow> sales = salesInRange(*db, vendor, from, to);
    QStringList ids;
    ids.reserve(qsizetype(sales.size()));
    set.invoices.reserve(sales.size());
    for (InvoiceRow& row : sales) {
        // The id is copied first because the next line moves the row's contents away.
        ids << row.invoiceId;
        set.invoices.push_back(InvoiceRowMapper::toModelMoved(std::move(row)));
    }
    if (!ids.isEmpty())
        db->invoiceDao().forEachLineItemForInvoices(vendor, ids, [&set](InvoiceLineItemRow&& row) {
            set.lineItems.push_back(InvoiceLineItemRowMapper::toModelMoved(std::move(row)));
        });
    for (const SalesReturnRow& row : db->returnsDao().getSalesReturnsInDateRange(vendor, from, to))
        set.salesReturns.push_back(SalesReturnRowMapper::toModel(row));
    return set;
}

void AnalyticsService::readCloud(TransactionSet& set, const QString& vendor, const QDateTime& from,
                                 const QDateTime& to) {
    // A missing online check counts as offline, and so fails before a source is asked for.
    if (!m_deps.isOnline || !m_deps.isOnline()) throw AppException(SalesHistory::kOffline);
    // No source and no reply end the same way, in kHistoryFailed, rather than in figures of zero.
    HistoricalJournalSource* source = m_deps.history ? m_deps.history() : nullptr;
    const auto reply =
        source ? source->fetchHistoricalData(from, to, {QStringLiteral("invoices"), QStringLiteral("salesReturns")})
               : std::nullopt;
    if (!reply) throw AppException(kHistoryFailed);
    const auto list = [&reply](const QString& category) {
        const auto it = reply->find(category);
        return it == reply->end() ? std::vector<QJsonObject>{} : it->second;
    };
    const ChangeSetDecoders::Now now = m_deps.session.now;
    try {
        for (const QJsonObject& json : list(QStringLiteral("invoices"))) {
            Invoice invoice = ChangeSetDecoders::jsonToInvoice(json, now);
            // The cloud may answer more than the range, or documents that are no sales.
            if (!SalesHistory::isSale(invoice, vendor, from, to)) continue;
            for (const QJsonValue& item : json.value(QStringLiteral("items")).toArray()) {
                if (!item.isObject()) continue;
                InvoiceLineItem line = ChangeSetDecoders::jsonToInvoiceLineItem(item.toObject(), now);
                line.invoiceId = invoice.invoiceId;
                set.lineItems.push_back(std::move(line));
            }
            // Moved only after the loop, which still reads the invoice's id for each line.
            set.invoices.push_back(std::move(invoice));
        }
        for (const QJsonObject& json : list(QStringLiteral("salesReturns"))) {
            SalesReturn ret = ChangeSetDecoders::jsonToSalesReturn(json, now);
            // A return is judged by its own date, both ends included, so one made in the range is
            // kept even when its sale was earlier.
            if (ret.vendorId != vendor || ret.isDeleted || ret.returnDate < from || ret.returnDate > to) continue;
            set.salesReturns.push_back(std::move(ret));
        }
    } catch (const AppException& e) {
        // A figure made without a document the cloud holds would be short: say so instead.
        throw AppException(QStringLiteral("Historical analytics data from server could not be read: ") + e.message());
    }
}

SalesSummary AnalyticsService::getSalesSummary(const QDateTime& from, const QDateTime& to) {
    // Needed for a cloud range too: the cost prices behind the profit come from the local
    // products.
    const std::shared_ptr<AppDatabase> db = m_deps.session.database();
    if (!SalesHistory::readsFromCloud(from, m_deps.deviceClock->now())) {
        // From the kept days and the bills of the part days at either end: a month of bills and
        // their lines is never read.
        SalesSummary summary;
        summary.totalRevenue = salesRevenueInRange(*db, vendorId(), from, to);
        // The margin is held in paise and turned to rupees here: 12345 becomes 123.45.
        summary.totalProfit = double(KeptUserDaysDao(*db)
                                         .totals(vendorId(), from.toMSecsSinceEpoch(), to.toMSecsSinceEpoch())
                                         .all()
                                         .marginPaise()) /
                              100.0;
        return summary;
    }
    const TransactionSet set = fetchTransactions(from, to);
    const QHash<QString, Product> products = productsOf(*db, vendorId(), set.lineItems);
    SalesSummary summary;
    summary.totalRevenue = salesRevenue(set.invoices);
    for (const InvoiceLineItem& line : set.lineItems) {
        const auto it = products.constFind(line.productId);
        // Selling rate less the product's cost price as stored now, times the quantity: rate 120,
        // cost 90 and 3 units add 90. A line whose product is not found adds no profit, while its
        // invoice still counts in the revenue.
        if (it != products.constEnd()) summary.totalProfit += (line.rate - it->costPrice) * line.orderedQuantity;
    }
    return summary;
}

std::vector<ProductPerformance> AnalyticsService::getTopSellingProducts(const QDateTime& from, const QDateTime& to) {
    // Called for its failure when no database is open; a cloud range would not touch the database
    // otherwise.
    m_deps.session.database();
    const TransactionSet set = fetchTransactions(from, to);
    std::vector<ProductPerformance> top;
    // Maps a product name to its position in the vector; positions stay valid when push_back
    // reallocates, pointers would not. Products that share a name share one entry.
    QHash<QString, std::size_t> at;
    for (const InvoiceLineItem& line : set.lineItems) {
        auto it = at.constFind(line.productName);
        if (it == at.constEnd()) {
            it = at.insert(line.productName, top.size());
            top.push_back({line.productName, 0});
        }
        // Each line is cut to whole units before it is added, so two lines of 1.5 make 2, not 3.
        top[*it].quantity += int(std::trunc(line.orderedQuantity));
    }
    std::stable_sort(top.begin(), top.end(),
                     [](const ProductPerformance& a, const ProductPerformance& b) { return a.quantity > b.quantity; });
    // Guarded because resize on a shorter list would pad it with empty entries.
    if (top.size() > std::size_t(kTopProducts)) top.resize(std::size_t(kTopProducts));
    return top;
}

std::vector<ChartDataPoint> AnalyticsService::getSalesByCategory(const QDateTime& from, const QDateTime& to) {
    const std::shared_ptr<AppDatabase> db = m_deps.session.database();
    const TransactionSet set = fetchTransactions(from, to);
    const QHash<QString, Product> products = productsOf(*db, vendorId(), set.lineItems);
    std::vector<ChartDataPoint> points;
    QHash<QString, std::size_t> at;
    for (const InvoiceLineItem& line : set.lineItems) {
        const auto product = products.constFind(line.productId);
        // Goes by the product's formulation text; lines with an unknown product or no formulation
        // are gathered under kOthers, so their amounts stay in the chart.
        const QString group =
            product != products.constEnd() && !product->formulation.isEmpty() ? product->formulation : kOthers;
        auto it = at.constFind(group);
        if (it == at.constEnd()) {
            it = at.insert(group, points.size());
            points.push_back({group, 0.0});
        }
        points[*it].amount += line.amount;
    }
    sortLargestFirst(points);
    return points;
}

std::vector<ChartDataPoint> AnalyticsService::getSalesByDay(const QDateTime& from, const QDateTime& to) {
    const TransactionSet set = fetchTransactions(from, to);
    std::vector<ChartDataPoint> points;
    QHash<QString, std::size_t> at;
    // Lays out the days with an amount of 0 first, so days without sales still show. It starts at
    // midnight: 3 March 15:00 to 5 March 10:00 gives 3/3, 4/3 and 5/3, where starting from 15:00
    // would lose the last day.
    for (QDateTime point(from.date(), QTime(0, 0)); point <= to; point = point.addSecs(kDaySecs)) {
        const QString label = dayLabel(point.date());
        if (at.contains(label)) continue; // a range over a year: the same day of another year
        at.insert(label, points.size());
        points.push_back({label, 0.0});
    }
    for (const Invoice& invoice : set.invoices) {
        const QString label = dayLabel(invoice.invoiceDate.date());
        auto it = at.constFind(label);
        if (it == at.constEnd()) {
            it = at.insert(label, points.size());
            points.push_back({label, 0.0});
        }
        points[*it].amount += invoice.totalAmount;
    }
    return points;
}

QVariantMap AnalyticsService::getCustomerAnalytics(const QDateTime& from, const QDateTime& to) {
    const std::shared_ptr<AppDatabase> db = m_deps.session.database();
    const QString vendor = vendorId();
    QVariantMap result;
    // Takes no range, unlike the count below. Both customer counts come from the local database
    // even when the sales are read from the cloud.
    result.insert(QStringLiteral("totalCustomers"), db->customerDao().getTotalCustomerCount(vendor));
    result.insert(QStringLiteral("newCustomers"), db->customerDao().countCustomersInDateRange(vendor, from, to));
    const TransactionSet set = fetchTransactions(from, to);
    QSet<QString> buyers;
    for (const Invoice& invoice : set.invoices) buyers.insert(invoice.customerId);
    result.insert(QStringLiteral("activeCustomersCount"), int(buyers.size()));
    return result;
}

QVariantMap AnalyticsService::getStockSummary() {
    const std::shared_ptr<AppDatabase> db = m_deps.session.database();
    double cost = 0.0, mrp = 0.0;
    qint64 items = 0;
    int low = 0, out = 0;
    const std::vector<ProductRow> rows = db->productDao().getAllActiveNonDeleted(vendorId());
    for (const ProductRow& row : rows) {
        const Product product = ProductRowMapper::toModel(row);
        const int stock = product.totalStock;
        // Out and low exclude each other: with a trigger of 10, a stock of 0 is out only, 10 is
        // low and 11 is neither.
        if (stock == 0)
            ++out;
        else if (product.reorderPolicy.triggerQuantity >= stock)
            ++low;
        items += stock;
        mrp += product.mrp * stock;
        cost += product.costPrice * stock;
    }
    QVariantMap result;
    result.insert(QStringLiteral("totalStockValueCost"), cost);
    result.insert(QStringLiteral("totalStockValueMrp"), mrp);
    result.insert(QStringLiteral("totalUniqueProducts"), int(rows.size()));
    result.insert(QStringLiteral("totalItems"), items);
    result.insert(QStringLiteral("lowStockCount"), low);
    result.insert(QStringLiteral("outOfStockCount"), out);
    return result;
}

QVariantMap AnalyticsService::getExpiryAnalytics() {
    const std::shared_ptr<AppDatabase> db = m_deps.session.database();
    const QString vendor = vendorId();
    const QDateTime now = m_deps.session.now();
    ProductDao& products = db->productDao();
    int expired = 0;
    // Reads page by page until one comes back short. When a full page happens to end the list, one
    // more read gives an empty page; the break comes before page.back(), which must not be called
    // on it.
    for (std::optional<PageKey> after;;) {
        const auto page = products.getExpiredBatches(vendor, now.toMSecsSinceEpoch(), after);
        expired += int(page.size());
        if (int(page.size()) < ProductDao::kExpiredPageSize) break;
        after = ProductDao::expiredPageAfter(page.back().expiryDate, page.back().batchId);
    }
    // Windows that meet without a gap: whatever expires after now and within 90 days counts once.
    const QDateTime day30 = now.addSecs(30 * kDaySecs), day90 = now.addSecs(90 * kDaySecs);
    QVariantMap result;
    result.insert(QStringLiteral("expired"), expired);
    result.insert(QStringLiteral("within30Days"), int(products.getExpiringBatches(vendor, now.addMSecs(1), day30).size()));
    // Starts one millisecond after day30, so this figure leaves out the first 30 days: a batch due
    // in 20 days is counted only above, one due in 60 only here.
    result.insert(QStringLiteral("within90Days"),
                  int(products.getExpiringBatches(vendor, day30.addMSecs(1), day90).size()));
    return result;
}

double AnalyticsService::getTotalPendingDues() {
    const std::shared_ptr<AppDatabase> db = m_deps.session.database();
    double total = 0.0;
    // No date range applies: an old unpaid invoice counts like a new one, and with none pending
    // the result is 0.
    for (const InvoiceRow& row : db->invoiceDao().getInvoicesWithPendingBalance(vendorId())) total += row.balanceAmount;
    return total;
}
