/*
 * Passes the administrators' two start-up jobs on to the journal rebuild and batch expiry
 * services, which are fetched from the context at the moment of each call.
 */
#include "providers/admin_startup.h"

#include "providers/app_context.h"
#include "providers/books_services.h"
#include "providers/inventory_services.h"
#include "services/books/journal_rebuild_service.h"
#include "services/inventory/batch_expiry_service.h"

void AdministratorStartupJobs::backfillHistoricalTransactions() {
    m_context.books().journalRebuild().backfillHistoricalTransactions();
}

void AdministratorStartupJobs::runDailyExpiryCheckIfDue() {
    m_context.inventory().batchExpiry().runDailyExpiryCheckIfDue();
}
