/*
 * Makes the AI scanners on demand, over one environment and one usage queue that they share. Each
 * object sits in a slot that is null until the registry's lazy call fills it, and the environment
 * and the queue fill a single slot together. Each scanner getter first makes sure that a sign-out
 * hook is registered, then builds its scanner from the shared pair. The hook clears the
 * configuration held by the scanners.
 */
#include "providers/ai_services.h"

#include "providers/app_context.h"
#include "providers/inventory_services.h"
#include "providers/service_registry.h"
#include "services/ai/ai_product_scan_service.h"
#include "services/ai/ai_purchase_scan_service.h"
#include "services/ai/ai_scan_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"

// The environment and the queue, made together: the queue's threads read the environment.
struct AiServices::Shared {
    // Declared before the queue, so that on destruction the queue's handle is released first.
    std::shared_ptr<const AiScanEnvironment> environment;
    std::shared_ptr<AiUsageQueue> usage;
};

std::shared_ptr<const AiScanEnvironment> AiServices::environment() {
    return m_registry
        .lazy(m_shared,
              [this] {
                  // Made first, so that they outlive the queue's threads that use them.
                  AuthService* auth = &m_context.auth();
                  DatabaseService* database = &m_context.database();
                  auto env = std::make_shared<AiScanEnvironment>();
                  env->cloud = m_context.cloudSettings();
                  env->security = &m_context.security();
                  // The three lambdas ask the services at each call, so a token, shop or database
                  // that changes later is seen without building the environment again.
                  env->accessToken = [auth] { return auth->getAuthToken(); };
                  env->vendorId = [auth] { return auth->currentVendorId(); };
                  env->database = [database] { return database->db(); };
                  // A shared handle on the context's clock, which outlives the services.
                  env->deviceClock = std::shared_ptr<const Clock>(std::shared_ptr<const Clock>(), &m_context.clock());
                  auto shared = std::make_unique<Shared>();
                  shared->environment = env;
                  shared->usage = std::make_shared<AiUsageQueue>(env);
                  return shared;
              })
        .environment;
}

std::shared_ptr<AiUsageQueue> AiServices::sharedUsage() {
    // Called for its effect: it fills m_shared, which is null until then.
    environment();
    return m_shared->usage;
}

AiUsageQueue& AiServices::usage() { return *sharedUsage(); }

void AiServices::forgetOnSignOut() {
    AuthService& auth = m_context.auth();
    // Makes testing and setting the flag one step, so two threads asking for their first scanner
    // register one hook between them.
    QMutexLocker lock(&m_registry.mutex());
    if (m_hookRegistered) return;
    m_hookRegistered = true;
    // The scanners go before the session at teardown; a sign-out on another thread meanwhile
    // finds each one whole or gone.
    auth.addSignOutHook([this] {
        // Works on the slots and not through the getters, which would make a scanner just to clear
        // it.
        m_registry.withMade(m_scan, [](AiScanService& s) { s.core().clearConfig(); });
        m_registry.withMade(m_productScan, [](AiProductScanService& s) { s.core().clearConfig(); });
        m_registry.withMade(m_purchaseScan, [](AiPurchaseScanService& s) { s.core().clearConfig(); });
    });
}

AiScanService& AiServices::scan() {
    forgetOnSignOut();
    return m_registry.lazy(m_scan, [this] { return std::make_unique<AiScanService>(environment(), sharedUsage()); });
}

AiProductScanService& AiServices::productScan() {
    forgetOnSignOut();
    return m_registry.lazy(m_productScan, [this] {
        // Fetched before the scanner is constructed over it, so the taxonomy service is made
        // first.
        TaxonomyService& taxonomy = m_context.inventory().taxonomy();
        return std::make_unique<AiProductScanService>(environment(), sharedUsage(), taxonomy);
    });
}

AiPurchaseScanService& AiServices::purchaseScan() {
    forgetOnSignOut();
    return m_registry.lazy(m_purchaseScan, [this] {
        TaxonomyService& taxonomy = m_context.inventory().taxonomy();
        return std::make_unique<AiPurchaseScanService>(environment(), sharedUsage(), taxonomy);
    });
}
