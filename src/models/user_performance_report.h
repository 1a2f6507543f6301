#pragma once

#include "models/user.h"

// One user's figures for a period, as the user performance screen computes them.
struct UserPerformanceReport {
    explicit UserPerformanceReport(User user) : user(std::move(user)) {}

    User user;
    int invoicesCreated = 0;
    double totalRevenue = 0; // rupees
    double totalProfit = 0;  // rupees
    int customersCreated = 0;
    int invoicesPicked = 0;
    int invoicesDelivered = 0;
    double averageInvoiceValue = 0;

    // 5 % of the profit, 10 a customer created, 5 an invoice delivered, 2 an invoice picked.
    double incentiveScore() const;
};
