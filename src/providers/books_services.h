#pragma once

#include <atomic>

class AccountingService;
class AppContext;
class FinancialReconciler;
class FinancialService;
class HistoricalJournalSource;
class JournalBridgeService;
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

    AccountingService* m_accounting = nullptr;
    JournalBridgeService* m_bridge = nullptr;
    FinancialReconciler* m_reconciler = nullptr;
    FinancialService* m_financial = nullptr;
};
