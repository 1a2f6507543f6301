#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "models/financial_transaction.h"
#include "services/books/books_session.h"

class AppDatabase;

// Moves a party's balance by a synced transaction exactly once, whatever the order and number of
// its arrivals. The applied ledger (money rows of the stock ledger, never synced) remembers, per
// transaction and party, the amount applied and the version it came from: the live key is the
// transaction id, the deletion key "DEL_" + the id. A deletion sets the live row to 0 at its own
// time, so a newer deletion takes nothing back twice and a newer live version applies in full.
class FinancialReconciler {
public:
    static inline const QString kMarkerKind = QStringLiteral("transaction");

    // `prunedBefore`: where the sync engine has pruned old ledger rows, the cut it recorded.
    explicit FinancialReconciler(BooksSession session, std::function<std::optional<QDateTime>()> prunedBefore = {});

    // In a transaction of its own; settles the transaction's marker when applied, queues it when not.
    bool reconcileTransaction(const FinancialTransaction& transaction);
    // The same inside the caller's transaction (a savepoint; its own when the caller holds none).
    bool reconcileTransactionInTxn(const FinancialTransaction& transaction, bool skipDelta = false);
    // The live row of a transaction recorded on this terminal, in the caller's transaction.
    void seedLocalTransactionInTxn(AppDatabase& db, const QString& transactionId, const QString& entityId,
                                   const QString& vendorId, double appliedAmount);

    // The balance rule: a supplier's moves by credit − debit, everyone else's by debit − credit.
    static double signedAmount(const FinancialTransaction& transaction);
    static QString deletionKey(const QString& transactionId) { return QStringLiteral("DEL_") + transactionId; }

private:
    bool core(AppDatabase& db, const FinancialTransaction& t, bool skipDelta);
    bool reconcileAndMark(const FinancialTransaction& transaction, bool skipDelta);

    BooksSession m_session;
    std::function<std::optional<QDateTime>()> m_prunedBefore;
};
