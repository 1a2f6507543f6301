#pragma once

#include <QDateTime>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

#include "services/common/books_session.h"

// What one balance recalculation corrected.
struct BalanceHealResult {
    qint64 customersCorrected = 0;
    qint64 suppliersCorrected = 0;
    // Parties off their transactions that were left alone: created before the prune, so their
    // history here is no longer whole.
    qint64 partiesSkipped = 0;
    // The run was told to stop (the program closes) before its end: the corrections counted are
    // written, each step whole, and a run again finishes the rest.
    bool stopped = false;
    bool operator==(const BalanceHealResult&) const = default;
};

// The repair job behind "Recalculate Balances": re-derives every live customer's and supplier's
// outstanding balance from its live transactions (by the balance rule, summed in whole paise) and
// rewrites those at least half a paisa off. The whole ledger is read on a reader beside the writer;
// each party it finds off is derived again from its own rows inside the write that corrects it (a
// few parties per write), so a bill or a merge that lands in between is counted, never undone, and
// waits at most for one such step. A corrected balance is this terminal's figure, no edit of the
// party: the party keeps its modification time and is only marked for upload. The applied ledger
// is left as it is, and no peer is nudged.
class FinancialMaintenanceService {
public:
    // `prunedBefore`: where the sync engine has pruned old transactions, the cut it recorded.
    // Parties created before it keep their stored balances (their history is no longer whole).
    explicit FinancialMaintenanceService(BooksSession session,
                                         std::function<std::optional<QDateTime>()> prunedBefore = {});

    // For the signed-in vendor; (0, 0) and nothing read when nobody is signed in. Throws the
    // not-initialized failure without an open database; a failure rolls back the step it met, and
    // leaves the steps before it written (each a correction of its own). Told to stop, it ends
    // within its step under way (a long read is cut short) and says `stopped`.
    BalanceHealResult healBalances();

    // The run under way ends at its next step, and every later run at once: the program closes.
    void stop() { m_stopping.store(true); }

    // Runs while the ledger is read on the reader, between two of its reads, no write open: where
    // the counter's bills meet a run in progress.
    void setDuringCompare(std::function<void()> hook) { m_duringCompare = std::move(hook); }
    // Runs after each step's write (the parties' corrections, the kept sums): where the close meets
    // a run in progress.
    void setAfterStep(std::function<void()> hook) { m_afterStep = std::move(hook); }

    static constexpr int kPageSize = 5000;
    // The parties derived again and corrected in one write.
    static constexpr int kPartiesPerStep = 50;

    // What the settings screen says after a run, and before the failure's text.
    static QString resultText(const BalanceHealResult& result);
    static QString failureText(const QString& error) { return QStringLiteral("Recalculation failed: ") + error; }

private:
    // The run's steps, `stopPoint` called before each.
    void runSteps(const QString& vendorId, BalanceHealResult& result, const std::function<void()>& stopPoint);

    BooksSession m_session;
    std::function<std::optional<QDateTime>()> m_prunedBefore;
    std::function<void()> m_duringCompare;
    std::function<void()> m_afterStep;
    std::atomic<bool> m_stopping = false;
};
