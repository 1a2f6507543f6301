#pragma once

#include <QColor>
#include <QString>
#include <vector>

#include "models/user_performance_report.h"

// The user performance screen's arithmetic on loaded reports, without widgets.
namespace UserPerformanceFigures {

// 100,000 and above in lakhs ("2.5L"), 1,000 and above in thousands ("1.5K"), else the whole number
// cut towards zero ("999"); a negative amount is never abbreviated ("-5000").
QString formatNumber(double amount);

// The chart's top: the largest revenue or profit of `reports` (0 at least) times 1.2.
double maxY(const std::vector<UserPerformanceReport>& reports);

enum class InsightKind { noSales, lowMargin, lowAcquisition, outstanding, steady };
struct Insight {
    InsightKind kind;
    QString icon;
    QColor colour;
    QString text;
};
// The first rule that holds of the report's figures.
Insight insightFor(const UserPerformanceReport& report);

// The name a user goes by on the chart and the cards: the full name, else the user id.
QString displayName(const UserPerformanceReport& report);

} // namespace UserPerformanceFigures
