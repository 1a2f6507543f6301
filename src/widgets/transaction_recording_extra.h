#pragma once

#include <QString>
#include <optional>

#include "models/enums.h"

// The argument of "/transaction-recording": what the screen records, and with whom when the caller
// already knows the party (a customer's or a supplier's id, by the type's side). The screen reads
// that party as stored, so the balance it shows is the current one.
struct TransactionRecordingExtra {
    FinancialTransactionType type = FinancialTransactionType::paymentReceived;
    std::optional<QString> partyId;
};
