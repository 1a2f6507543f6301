// The dashboard's sales analytics: which bills count, how they are summed and grouped, the shelf's
// stock and expiry counts, and where an old range is read from.

#include <tuple>

#include "services/reports/sales_reports_fixture.h"

namespace sales_reports_test {
namespace {

using Analytics = SalesReportsTest;

// Keeps the points' order, so comparing with a list of labels checks the sorting as well as the
// names.
QStringList labelsOf(const std::vector<ChartDataPoint>& points) {
    QStringList labels;
    for (const ChartDataPoint& p : points) labels << p.label;
    return labels;
}

// The range starts at 10:30 on 1 March. One bill lies a minute before that, the other lies inside
// the range but is a draft, so neither may reach a figure.
TEST_F(Analytics, ARangeWithoutSalesIsZeroWithOneZeroPointPerDay) {
    // Bills outside the range and bills that are no sales are all there is.
    storeSale({QStringLiteral("BEFORE"), at(2025, 3, 1, 10).addSecs(29 * 60), 0, {{QStringLiteral("P1")}}});
    storeSale({QStringLiteral("DRAFT"), at(2025, 3, 2), 0, {{QStringLiteral("P1")}}, QStringLiteral("U1"),
               QStringLiteral("Cash"), InvoiceStatus::draft});
    const QDateTime from = at(2025, 3, 1, 10).addSecs(30 * 60), to = QDateTime(QDate(2025, 3, 3), QTime(23, 59));

    const SalesSummary summary = analytics->getSalesSummary(from, to);
    EXPECT_DOUBLE_EQ(summary.totalRevenue, 0);
    EXPECT_DOUBLE_EQ(summary.totalProfit, 0);
    EXPECT_TRUE(analytics->getTopSellingProducts(from, to).empty());
    EXPECT_TRUE(analytics->getSalesByCategory(from, to).empty());
    const std::vector<ChartDataPoint> days = analytics->getSalesByDay(from, to);
    // The first day gets its point although the range holds only a part of it. Labels are day and
    // month without leading zeros.
    EXPECT_EQ(labelsOf(days), QStringList({"1/3", "2/3", "3/3"}));
    for (const ChartDataPoint& p : days) EXPECT_DOUBLE_EQ(p.amount, 0) << qPrintable(p.label);
}

// Two bills count, one completed and one returned, and three do not: a draft, a cancelled one and
// a deleted one. Revenue comes to 365 and profit to 108 + 30 + 20 = 158.
TEST_F(Analytics, OnlyLiveCompletedBillsAreSoldAndTheirLinesSummed) {
    addProduct({QStringLiteral("P1"), 60, QStringLiteral("Tablet")});
    addProduct({QStringLiteral("P2"), 0});                                           // no form
    addProduct({QStringLiteral("P3"), 5, QStringLiteral("Syrup"), 0, 10, 0, true}); // deleted, still known
    // The line for "GONE" has no product record. Its 40 still counts as revenue, but with no cost
    // to compare it adds no profit.
    storeSale({QStringLiteral("A"), at(2025, 5, 1), 0,
               {{QStringLiteral("P1"), 2.7, 100}, {QStringLiteral("GONE"), 1, 40}}, QStringLiteral("U1"),
               QStringLiteral("Cash"), InvoiceStatus::completed, false, QStringLiteral("C1")});
    // A returned bill is still summed as a sale. Its customer id is empty, which makes it the
    // walk-in's bill in the customer count further down.
    storeSale({QStringLiteral("B"), at(2025, 5, 2), 0, {{QStringLiteral("P2"), 3, 10}, {QStringLiteral("P3"), 1, 25}},
               QStringLiteral("U1"), QStringLiteral("UPI"), InvoiceStatus::returned, false, QString()});
    // Each of these would add 5000 to the revenue and "C9" to the active customers, so a single
    // one let through upsets several checks.
    for (const auto& [id, status, deleted] :
         {std::tuple{"DRAFT", InvoiceStatus::draft, false}, std::tuple{"CANCELLED", InvoiceStatus::cancelled, false},
          std::tuple{"DELETED", InvoiceStatus::completed, true}})
        storeSale({QString::fromLatin1(id), at(2025, 5, 1), 0, {{QStringLiteral("P1"), 50, 100}}, QStringLiteral("U1"),
                   QStringLiteral("Cash"), status, deleted, QStringLiteral("C9")});
    const QDateTime from = at(2025, 5, 1, 0), to = at(2025, 5, 2, 23);

    const SalesSummary summary = analytics->getSalesSummary(from, to);
    EXPECT_DOUBLE_EQ(summary.totalRevenue, 270 + 40 + 30 + 25);
    // Today's cost of each product found, the missing one adds nothing, a cost of 0 the whole rate.
    EXPECT_DOUBLE_EQ(summary.totalProfit, (100 - 60) * 2.7 + 10 * 3 + (25 - 5));

    const std::vector<ProductPerformance> top = analytics->getTopSellingProducts(from, to);
    // One entry per product sold, with the deleted P3 and the unknown "GONE" among them. The order
    // goes by quantity: P2 leads with 3 units worth 30, ahead of P1 with 2.7 units worth 270. The
    // last two tie at one unit, so their order is left unchecked.
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[0].productName, QStringLiteral("Product P2"));
    EXPECT_EQ(top[0].quantity, 3);
    EXPECT_EQ(top[1].productName, QStringLiteral("Product P1"));
    EXPECT_EQ(top[1].quantity, 2); // 2.7 units are 2 whole ones

    const std::vector<ChartDataPoint> forms = analytics->getSalesByCategory(from, to);
    // Forms come by falling amount: 270 for Tablet, 70 for Others, 25 for Syrup.
    EXPECT_EQ(labelsOf(forms), QStringList({"Tablet", "Others", "Syrup"}));
    EXPECT_DOUBLE_EQ(forms[0].amount, 270);
    EXPECT_DOUBLE_EQ(forms[1].amount, 40 + 30); // the product gone and the one without a form

    const std::vector<ChartDataPoint> days = analytics->getSalesByDay(from, to);
    ASSERT_EQ(labelsOf(days), QStringList({"1/5", "2/5"}));
    // The first day is bill A, 270 + 40; the second is bill B, 30 + 25.
    EXPECT_DOUBLE_EQ(days[0].amount, 310);
    EXPECT_DOUBLE_EQ(days[1].amount, 55);

    // Neither of these customers has a bill. They count in the total, and the one created inside
    // the range counts as new, while the active customers are taken from the customer ids on the
    // bills that count.
    addCustomerBy(QStringLiteral("NEW"), QStringLiteral("U1"), at(2025, 5, 2));
    addCustomerBy(QStringLiteral("OLD"), QStringLiteral("U1"), at(2025, 1, 2));
    const QVariantMap customers = analytics->getCustomerAnalytics(from, to);
    EXPECT_EQ(customers.value(QStringLiteral("totalCustomers")).toInt(), 2);
    EXPECT_EQ(customers.value(QStringLiteral("newCustomers")).toInt(), 1);
    EXPECT_EQ(customers.value(QStringLiteral("activeCustomersCount")).toInt(), 2); // "C1" and the walk-in's ""
}

// The four live products hold 0 + 3 + 5 + 20 = 28 items, worth 280 at a cost of 10 and 560 at an
// MRP of 20. The deleted one would raise the out-of-stock count to 2.
TEST_F(Analytics, StockCountsOutOfStockApartFromLowStock) {
    addProduct({QStringLiteral("OUT"), 10, {}, 0, 5, 20});
    addProduct({QStringLiteral("LOW"), 10, {}, 3, 5, 20});
    addProduct({QStringLiteral("AT-TRIGGER"), 10, {}, 5, 5, 20});
    addProduct({QStringLiteral("PLENTY"), 10, {}, 20, 5, 20});
    addProduct({QStringLiteral("GONE"), 10, {}, 0, 5, 20, true});
    const QVariantMap s = analytics->getStockSummary();
    EXPECT_EQ(s.value(QStringLiteral("totalUniqueProducts")).toInt(), 4);
    EXPECT_EQ(s.value(QStringLiteral("outOfStockCount")).toInt(), 1);
    // A stock equal to the trigger is already low, so 3 and 5 count against a trigger of 5. The
    // empty shelf is left to the out-of-stock count.
    EXPECT_EQ(s.value(QStringLiteral("lowStockCount")).toInt(), 2);
    EXPECT_EQ(s.value(QStringLiteral("totalItems")).toLongLong(), 28);
    EXPECT_DOUBLE_EQ(s.value(QStringLiteral("totalStockValueCost")).toDouble(), 280);
    EXPECT_DOUBLE_EQ(s.value(QStringLiteral("totalStockValueMrp")).toDouble(), 560);
}

TEST_F(Analytics, ExpiryWindowsMeetWithoutAGapAndEveryExpiredBatchCounts) {
    const QDateTime now = clock.now();
    // Expiry dates from one to sixty days ago, enough to show that the count is not cut short at a
    // small page of batches.
    for (int i = 0; i < 60; ++i) addBatch(QStringLiteral("OLD%1").arg(i), 4, now.addDays(-1 - i));
    // Its date is 200 days ahead, so only the status can make it count as expired.
    addBatch(QStringLiteral("MARKED"), 2, now.addDays(200), QStringLiteral("expired"));
    // Past its date but with nothing left in stock, so it is not counted.
    addBatch(QStringLiteral("EMPTY"), 0, now.addDays(-3));
    struct Case {
        const char* id;
        QDateTime expiry;
    };
    const Case soon[] = {{"D29", now.addDays(29)}, {"D30", now.addDays(30)}};
    // Half a day past the thirtieth day already belongs to the second window. Were that window to
    // start on day 31, D30H12 would fall between the two.
    const Case later[] = {{"D30H12", now.addDays(30).addSecs(12 * 3600)}, {"D31", now.addDays(31)},
                          {"D90", now.addDays(90)}};
    for (const Case& c : soon) addBatch(QString::fromLatin1(c.id), 1, c.expiry);
    for (const Case& c : later) addBatch(QString::fromLatin1(c.id), 1, c.expiry);
    // One day past the second window; like the batch without an expiry date it counts nowhere.
    addBatch(QStringLiteral("D91"), 1, now.addDays(91));
    addBatch(QStringLiteral("NONE"), 1, std::nullopt);

    const QVariantMap e = analytics->getExpiryAnalytics();
    // The sixty old batches and the marked one.
    EXPECT_EQ(e.value(QStringLiteral("expired")).toInt(), 61);
    EXPECT_EQ(e.value(QStringLiteral("within30Days")).toInt(), 2);
    EXPECT_EQ(e.value(QStringLiteral("within90Days")).toInt(), 3);
}

TEST_F(Analytics, ARangeOlderThanTheTerminalKeepsComesFromTheCloudAsSalesOnly) {
    // Six hundred days back, which is further than the terminal's own bills are used for.
    const QDateTime from = clock.now().addDays(-600), to = from.addDays(10);
    addProduct({QStringLiteral("P1"), 60});
    // Inside the range but only in the local database. Its 999 must not show, neither added to the
    // cloud's bills nor in place of them.
    storeSale({QStringLiteral("LOCAL"), from.addDays(1), 0, {{QStringLiteral("P1"), 1, 999}}});
    storeSaleInCloud({QStringLiteral("CLOUD"), from.addDays(2), 0, {{QStringLiteral("P1"), 2, 100}}});
    storeSaleInCloud({QStringLiteral("CDELETED"), from.addDays(2), 0, {{QStringLiteral("P1"), 1, 100}},
                      QStringLiteral("U1"), QStringLiteral("Cash"), InvoiceStatus::completed, true});
    storeSaleInCloud({QStringLiteral("CDRAFT"), from.addDays(3), 0, {{QStringLiteral("P1"), 1, 100}},
                      QStringLiteral("U1"), QStringLiteral("Cash"), InvoiceStatus::draft});

    const SalesSummary summary = analytics->getSalesSummary(from, to);
    // Only "CLOUD" counts, with 2 × 100. Its profit is 2 × (100 - 60) = 80, using the cost of the
    // product stored above.
    EXPECT_DOUBLE_EQ(summary.totalRevenue, 200);
    EXPECT_DOUBLE_EQ(summary.totalProfit, 80);

    // Without a connection the five range reads must fail with the offline message, not fall back
    // on the local bill and give a figure that looks complete.
    online = false;
    const std::vector<std::function<void()>> rangeOperations = {
        [&] { analytics->getSalesSummary(from, to); },      [&] { analytics->getTopSellingProducts(from, to); },
        [&] { analytics->getSalesByCategory(from, to); },   [&] { analytics->getSalesByDay(from, to); },
        [&] { analytics->getCustomerAnalytics(from, to); },
    };
    for (const auto& operation : rangeOperations) EXPECT_EQ(failureOf(operation), SalesHistory::kOffline);
    online = true;
    token.reset(); // no session: the cloud gives nothing
    // Online again but refused by the cloud, the read has a message of its own, so the user is not
    // told that the connection is down.
    EXPECT_EQ(failureOf([&] { analytics->getSalesSummary(from, to); }), AnalyticsService::kHistoryFailed);
}

} // namespace
} // namespace sales_reports_test
