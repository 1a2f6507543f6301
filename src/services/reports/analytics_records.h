#pragma once

#include <QString>

// Revenue and estimated gross profit of a range of sales, in rupees, summed unrounded.
struct SalesSummary {
    double totalRevenue = 0.0;
    double totalProfit = 0.0;
};

// One product name among the top sellers, with the whole units sold in the range.
struct ProductPerformance {
    QString productName;
    int quantity = 0;
};

// One point of a chart series: its label and its amount in rupees.
struct ChartDataPoint {
    QString label;
    double amount = 0.0;
};
