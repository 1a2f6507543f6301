#pragma once

#include <QString>
#include <optional>

#include "models/enums.h"

// The argument of "/transaction-recording": what the screen records, and for whom when the caller
// already knows the party.
struct TransactionRecordingExtra {
    FinancialTransactionType type = FinancialTransactionType::paymentReceived;
    std::optional<QString> partyId;
};
