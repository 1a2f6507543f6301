#pragma once

#include <QDateTime>
#include <atomic>
#include <functional>
#include <optional>

class AccountingService;
class AppContext;
class FinancialMaintenanceService;
class FinancialReconciler;
class FinancialService;
class HistoricalJournalSource;
class JournalBridgeService;
class JournalRebuildService;
class ServiceRegistry;
struct BooksSession;

// The books: the chart of accounts and the journal, the posting rules, the money ledger and the
// reconciler of synced transactions, all over the session's database and signed-in user.
class BooksServices {
public:
    BooksServices(ServiceRegistry& registry, AppContext& context) : m_registry(registry), m_context(context) {}

    AccountingService& accounting();
    JournalBridgeService& journalBridge();
    FinancialReconciler& reconciler();
    FinancialService& financial();

    // ---- Repair jobs (the settings' maintenance actions, the administrators' start-up backfill
    // and the convergence checks call these) ----
    // "Recalculate Balances": every party's balance re-derived from its transactions.
    FinancialMaintenanceService& financialMaintenance();
    // "Rebuild Journal" (`reconcileJournal`) and the once-per-installation backfill.
    JournalRebuildService& journalRebuild();
    // The program is closing: the journal's walk under way stops before its next record, the
    // balance recalculation before its next step, and one made or started from now on at once.
    void stopLongJobs();

    // The cut the sync engine's pruning recorded for the signed-in vendor, read when called.
    std::function<std::optional<QDateTime>()> prunedBefore();

    // The cloud's history of old journal ranges; the sync engine registers it (none: no cloud
    // entries). It must outlive its registration.
    void setHistoricalSource(HistoricalJournalSource* source) { m_history.store(source); }

    // What a books-style service reads of the session (database, vendor, user, rights, clock,
    // terminal key, peers); every domain group hands its services this one.
    BooksSession session();

private:
    ServiceRegistry& m_registry;
    AppContext& m_context;
    std::atomic<HistoricalJournalSource*> m_history{nullptr};
    bool m_closing = false; // under the registry's mutex

    AccountingService* m_accounting = nullptr;
    JournalBridgeService* m_bridge = nullptr;
    FinancialReconciler* m_reconciler = nullptr;
    FinancialService* m_financial = nullptr;
    FinancialMaintenanceService* m_financialMaintenance = nullptr;
    JournalRebuildService* m_journalRebuild = nullptr;
};
