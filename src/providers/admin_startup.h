#pragma once

#include "providers/home_services.h"

class AppContext;

// The administrators' start-up jobs over the context's own services: the once-per-installation
// journal backfill and the daily expiry check, each keeping its own once-only rule.
class AdministratorStartupJobs : public AdminStartupJobs {
public:
    explicit AdministratorStartupJobs(AppContext& context) : m_context(context) {}
    void backfillHistoricalTransactions() override;
    void runDailyExpiryCheckIfDue() override;

private:
    AppContext& m_context;
};
