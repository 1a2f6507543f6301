#pragma once

#include <QString>
#include <optional>

// How a bill being finalized is paid, as the cashier confirmed it. An unpaid bill carries "Credit"
// and 0, so the flag is never needed to decide anything; a bank account only goes with a bank
// instrument.
struct FinalizeInvoiceResult {
    bool isPaid = false;
    QString paymentMode;
    double paidAmount = 0;
    std::optional<QString> bankAccountId;
    std::optional<QString> bankAccountName;
};
