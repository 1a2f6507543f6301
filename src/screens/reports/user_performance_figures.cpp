/*
 * Turns loaded reports into the short amounts, chart height, advice and names that the performance
 * screen shows. The functions keep no state and depend only on their arguments. The advice is a
 * chain of early returns, so the order of its rules is part of the result.
 */
#include "screens/reports/user_performance_figures.h"

#include "widgets/theme_tones.h"

#include <algorithm>
#include <cmath>

namespace UserPerformanceFigures {

QString formatNumber(double amount) {
    // The larger limit is tested first: 250,000 also passes the test for 1,000 and would otherwise
    // read "250.0K" instead of "2.5L".
    if (amount >= 100000) return QString::number(amount / 100000, 'f', 1) + QStringLiteral("L");
    if (amount >= 1000) return QString::number(amount / 1000, 'f', 1) + QStringLiteral("K");
    return QString::number(qint64(std::trunc(amount)));
}

double maxY(const std::vector<UserPerformanceReport>& reports) {
    double top = 0;
    for (const UserPerformanceReport& r : reports) top = std::max({top, r.totalRevenue, r.totalProfit});
    return top * 1.2;
}

Insight insightFor(const UserPerformanceReport& r) {
    // This test comes first, so a user without invoices gets this advice whatever the other
    // figures are.
    if (r.invoicesCreated == 0)
        return {InsightKind::noSales, QStringLiteral("ℹ"), tone::inkMuted,
                QStringLiteral("No active sales data for this period. Ensure the user is assigned to a terminal or "
                               "operational role.")};
    // Revenue 0 gives an infinite margin, or none at all (0 / 0), which every comparison below fails.
    const double margin = r.totalProfit / r.totalRevenue * 100;
    // A profit of 800 on a revenue of 10,000 is a margin of 8 and stops here, even with revenue
    // high enough for a later rule.
    if (margin < 10)
        return {InsightKind::lowMargin, QStringLiteral("⚠"), tone::warning,
                QStringLiteral("Low profit margin (") + QString::number(margin, 'f', 1) +
                    QStringLiteral("%). Encourage upselling higher-margin products and minimizing discounts.")};
    if (r.customersCreated <= 1 && r.invoicesCreated > 20)
        return {InsightKind::lowAcquisition, QStringLiteral("👥"), tone::teal,
                QStringLiteral("High transaction volume but low customer acquisition. Focus on registering walk-ins "
                               "to the loyalty program.")};
    // Revenue of 60,000 with a margin of 12 passes the low-margin rule but fails this one and
    // falls through to the steady advice.
    if (r.totalRevenue > 50000 && margin >= 15)
        return {InsightKind::outstanding, QStringLiteral("★"), tone::success,
                QStringLiteral("Outstanding performance! High revenue with healthy margins. Consider for a leadership "
                               "role or peer-training program.")};
    return {InsightKind::steady, QStringLiteral("📈"), tone::accent,
            QStringLiteral("Steady performance. To improve score, focus on increasing average order value and "
                           "cross-selling complementary products.")};
}

QString displayName(const UserPerformanceReport& r) {
    return r.user.fullName.isEmpty() ? r.user.userId : r.user.fullName;
}

} // namespace UserPerformanceFigures
