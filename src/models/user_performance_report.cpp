/*
 * Weighs one user's figures into a single incentive score.
 */
#include "models/user_performance_report.h"

// Profit 2000, 3 customers, 4 deliveries and 5 pickings give 100 + 30 + 20 + 10 = 160; a loss
// lowers the score.
double UserPerformanceReport::incentiveScore() const {
    return totalProfit * 0.05 + customersCreated * 10.0 + invoicesDelivered * 5.0 + invoicesPicked * 2.0;
}
