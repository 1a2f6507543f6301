#pragma once

#include <QJsonObject>
#include <functional>

#include "models/financial_transaction.h"
#include "services/merge/change_application.h"

class FinancialReconciler;

// The merge of the money ledger ("transactions"): each entry judged by the one order of versions
// against the stored row of its id, the winner stored with the sender's sync state and, in the same
// savepoint, reconciled into its party's balance. An entry whose party is not here yet is stored
// and waits in the unreconciled queue.
struct MoneyMerge {
    static ChangeApplication::Applier transactionApplier(FinancialReconciler& reconciler);
    // The canonical form the version order compares.
    static QByteArray canonicalText(const FinancialTransaction& transaction);
};
