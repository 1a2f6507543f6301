/*
 * Checks the incentive score: 5% of profit, 10 per customer created, 5 per delivery and 2 per
 * pick, where a loss of 200 takes 10 off.
 */
#include <gtest/gtest.h>

#include "models/user_performance_report.h"

TEST(UserPerformanceReport, IncentiveScoreWeighsProfitCustomersDeliveriesAndPicks) {
    UserPerformanceReport report(User(QDateTime::fromMSecsSinceEpoch(0)));
    report.totalProfit = 1000;
    report.customersCreated = 2;
    report.invoicesDelivered = 3;
    report.invoicesPicked = 4;
    report.invoicesCreated = 50; // not part of the score
    report.totalRevenue = 99999;
    EXPECT_DOUBLE_EQ(report.incentiveScore(), 50 + 20 + 15 + 8);
    report.totalProfit = -200;
    EXPECT_DOUBLE_EQ(report.incentiveScore(), -10 + 20 + 15 + 8);
}
