/*
 * Puts one permission check in front of three repair jobs, for stock, balances and journal, and
 * hands each call to the service that does the work. Results and errors of those services pass
 * through unchanged.
 */
#include "services/settings/maintenance_service.h"

#include "services/books/journal_rebuild_service.h"
#include "utils/app_exception.h"

MaintenanceService::MaintenanceService(std::function<bool()> isActiveAdministrator, StockMaintenanceService& stock,
                                       FinancialMaintenanceService& balances, JournalRebuildService& journal)
    : m_isActiveAdministrator(std::move(isActiveAdministrator)), m_stock(stock), m_balances(balances),
      m_journal(journal) {}

void MaintenanceService::requireAdministrator() const {
    // An empty callback refuses as well, instead of throwing std::bad_function_call. It is asked
    // anew on every call, so a change of user takes effect at once.
    if (!m_isActiveAdministrator || !m_isActiveAdministrator())
        throw AppException(QStringLiteral("You do not have permission to perform this action."));
}

StockHealResult MaintenanceService::recalculateStock() {
    requireAdministrator();
    return m_stock.healStockConsistency();
}

BalanceHealResult MaintenanceService::recalculateBalances() {
    requireAdministrator();
    return m_balances.healBalances();
}

int MaintenanceService::rebuildJournal() {
    requireAdministrator();
    return m_journal.reconcileJournal();
}
