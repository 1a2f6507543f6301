#pragma once

#include <functional>

#include "services/books/financial_maintenance_service.h"
#include "services/inventory/stock_maintenance_service.h"

class JournalRebuildService;

// The settings' three repair jobs, which rewrite the stock, the balances and the journal of the
// whole shop: each runs only for the signed-in active administrator and otherwise throws
// AppException "You do not have permission to perform this action." before any read or write.
// What the system runs on its own (the administrators' start-up backfill) calls the jobs' services
// directly and is not gated.
class MaintenanceService {
public:
    MaintenanceService(std::function<bool()> isActiveAdministrator, StockMaintenanceService& stock,
                       FinancialMaintenanceService& balances, JournalRebuildService& journal);

    StockHealResult recalculateStock();
    BalanceHealResult recalculateBalances();
    // The number of journal entries posted.
    int rebuildJournal();

private:
    void requireAdministrator() const;

    std::function<bool()> m_isActiveAdministrator;
    StockMaintenanceService& m_stock;
    FinancialMaintenanceService& m_balances;
    JournalRebuildService& m_journal;
};
