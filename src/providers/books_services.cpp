/*
 * Makes the books' services on first use and wires each to those it builds on: accounting serves
 * the journal bridge, which the financial service and the journal rebuild share. Apart from the
 * bridge, each is handed the closures of session(), which ask for the database, user, rights and
 * clock at call time. The two long-running jobs also obey the closing flag.
 */
#include "providers/books_services.h"

#include "providers/app_context.h"
#include "providers/connectivity_notifier.h"
#include "providers/service_registry.h"
#include "providers/session_services.h"
#include "providers/state_holders.h"
#include "services/books/accounting_service.h"
#include "services/books/financial_maintenance_service.h"
#include "services/books/financial_reconciler.h"
#include "services/books/financial_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/books/journal_rebuild_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "utils/preferences.h"
#include "utils/system_time.h"
#include "utils/terminal_id.h"

// The closures hold pointers and ask at each call, so they follow a later sign-in without the
// service being rebuilt. The context's objects must outlive every service given this session.
BooksSession BooksServices::session() {
    AppContext* context = &m_context;
    DatabaseService* database = &m_context.session().database();
    AuthService* auth = &m_context.session().auth();
    SystemTime* time = &m_context.systemTime();
    TerminalId* terminal = &m_context.terminalId();
    BooksSession s;
    s.database = [database] { return database->db(); };
    s.vendorId = [auth] { return auth->currentVendorId(); };
    s.userId = [auth] { return auth->currentUserId(); };
    s.hasPermission = [auth](const QString& key) { return auth->hasPermission(key); };
    s.now = [time] { return time->now(); };
    s.terminalKey = [terminal] { return terminal->keyOrUnknown(); };
    s.sync = [context] { return context->syncGateway(); };
    return s;
}

AccountingService& BooksServices::accounting() {
    return m_registry.lazy(m_accounting, [this] {
        ConnectivityNotifier* connectivity = &m_context.connectivity();
        AccountingService::Options options;
        options.isOnline = [connectivity] { return connectivity->current() != ConnectivityKind::None; };
        // Loaded at each call, so a source registered after this service was made is still found;
        // null means none is registered.
        options.history = [this] { return m_history.load(); };
        return std::make_unique<AccountingService>(session(), std::move(options));
    });
}

JournalBridgeService& BooksServices::journalBridge() {
    return m_registry.lazy(m_bridge, [this] { return std::make_unique<JournalBridgeService>(accounting()); });
}

std::function<std::optional<QDateTime>()> BooksServices::prunedBefore() {
    // Epoch milliseconds under the vendor id + "_pruned_before".
    Preferences* preferences = &m_context.preferences();
    AuthService* auth = &m_context.session().auth();
    // The key is put together at each call and so follows the sign-in: vendor v1 reads
    // v1_pruned_before, and a stored 86400000 gives midnight UTC on 2 January 1970. Nothing stored
    // means no cut, not a cut at the epoch.
    return [preferences, auth]() -> std::optional<QDateTime> {
        const auto ms = preferences->getInt(auth->currentVendorId() + QStringLiteral("_pruned_before"));
        if (!ms) return std::nullopt;
        return QDateTime::fromMSecsSinceEpoch(*ms);
    };
}

FinancialReconciler& BooksServices::reconciler() {
    return m_registry.lazy(m_reconciler,
                           [this] { return std::make_unique<FinancialReconciler>(session(), prunedBefore()); });
}

FinancialService& BooksServices::financial() {
    return m_registry.lazy(
        m_financial, [this] { return std::make_unique<FinancialService>(session(), reconciler(), journalBridge()); });
}

FinancialMaintenanceService& BooksServices::financialMaintenance() {
    return m_registry.lazy(m_financialMaintenance, [this] {
        auto made = std::make_unique<FinancialMaintenanceService>(session(), prunedBefore());
        // stopLongJobs() reaches only services that already exist, so one first made after it has
        // to be stopped here.
        if (m_closing) made->stop();
        return made;
    });
}

JournalRebuildService& BooksServices::journalRebuild() {
    return m_registry.lazy(m_journalRebuild, [this] {
        auto made = std::make_unique<JournalRebuildService>(session(), journalBridge(), m_context.preferences(),
                                                            prunedBefore());
        if (m_closing) made->stop();
        return made;
    });
}

// The flag is set before the pointers are looked at, under the registry's mutex: a job is either
// found here and stopped, or made later and stopped by its maker. Null pointers are skipped, so no
// service is made merely to be stopped.
void BooksServices::stopLongJobs() {
    QMutexLocker lock(&m_registry.mutex());
    m_closing = true;
    if (m_journalRebuild) m_journalRebuild->stop();
    if (m_financialMaintenance) m_financialMaintenance->stop();
}
