/*
 * Makes the stock, refill and taxonomy services on first use and joins them to the books, the
 * session and the cloud. Most work on the books' session, and some draw on each other, so asking
 * for one can make several. The closing flag ties the two long-running services to stopLongJobs():
 * it stops those that exist, and a factory that runs later stops its own before giving it out.
 */
#include "providers/inventory_services.h"

#include "providers/app_context.h"
#include "providers/books_services.h"
#include "providers/foundation_services.h"
#include "providers/service_registry.h"
#include "providers/session_services.h"
#include "services/billing/invoice_service.h"
#include "services/common/books_session.h"
#include "services/inventory/batch_expiry_service.h"
#include "services/inventory/product_service.h"
#include "services/inventory/product_suggestion_service.h"
#include "services/inventory/refill_service.h"
#include "services/inventory/stock_maintenance_service.h"
#include "services/inventory/stock_reconciler.h"
#include "services/session/auth_service.h"
#include "providers/connectivity_notifier.h"
#include "providers/vendor_taxonomy_provider.h"
#include "services/cloud/cloud_http_client.h"
#include "services/sync/sync_service.h"
#include "services/taxonomy/taxonomy_cloud_client.h"
#include "services/taxonomy/taxonomy_service.h"
#include "services/taxonomy/vendor_taxonomy_service.h"
#include "services/session/database_service.h"
#include "utils/preferences.h"
#include "utils/system_time.h"
#include "utils/terminal_id.h"

BooksSession InventoryServices::session() { return m_context.books().session(); }

ProductService& InventoryServices::products() {
    // The product service gets the invoice service's re-rating of open drafts as a plain function,
    // so it needs no invoice service object to be made.
    return m_registry.lazy(m_products, [this] { return std::make_unique<ProductService>(session(), &InvoiceService::rerateOpenDrafts); });
}

StockReconciler& InventoryServices::stockReconciler() {
    return m_registry.lazy(m_reconciler, [this] {
        return std::make_unique<StockReconciler>(session(), m_context.books().prunedBefore());
    });
}

BatchExpiryService& InventoryServices::batchExpiry() {
    // The factory asks for the stock reconciler and several books services, which may be made in
    // turn, so the registry has to allow a lazy call within another.
    return m_registry.lazy(m_batchExpiry, [this] {
        BooksServices& books = m_context.books();
        auto made = std::make_unique<BatchExpiryService>(session(), books.financial(), books.reconciler(),
                                                         books.journalBridge(), books.accounting(),
                                                         stockReconciler(), m_context.preferences());
        // stopLongJobs() can reach only a service that exists; one made after it has to start out
        // stopped.
        if (m_closing) made->stop();
        return made;
    });
}

void InventoryServices::stopLongJobs() {
    // The flag and both pointers are handled under the registry's mutex. The pointers are read
    // directly, not through the accessors, which would make a service merely to stop it; a null
    // one was never made.
    QMutexLocker lock(&m_registry.mutex());
    m_closing = true;
    if (m_batchExpiry) m_batchExpiry->stop();
    if (m_stockMaintenance) m_stockMaintenance->stop();
}

ProductSuggestionService& InventoryServices::suggestions() {
    return m_registry.lazy(m_suggestions, [this] { return std::make_unique<ProductSuggestionService>(session()); });
}

RefillService& InventoryServices::refills() {
    return m_registry.lazy(m_refills, [this] { return std::make_unique<RefillService>(session()); });
}

StockMaintenanceService& InventoryServices::stockMaintenance() {
    return m_registry.lazy(m_stockMaintenance, [this] {
        auto made = std::make_unique<StockMaintenanceService>(session(), m_context.books().prunedBefore());
        if (m_closing) made->stop();
        return made;
    });
}

TaxonomyService& InventoryServices::taxonomy() {
    return m_registry.lazy(m_taxonomy, [this] {
        // The callbacks below keep these two pointers, so both objects must outlive the taxonomy
        // service.
        AuthService* auth = &m_context.session().auth();
        ConnectivityNotifier* connectivity = &m_context.connectivity();
        TaxonomyService::Dependencies d;
        d.session = session();
        d.deviceClock = &m_context.clock();
        d.preferences = &m_context.preferences();
        // The connectivity test is a callback, so it gives the state at the moment it is called:
        // false with no network, true with any other kind.
        d.cloud = std::make_shared<TaxonomyCloudClient>(
            TaxonomyCloudClient::makeHttp(m_context.cloudSettings(), m_context.foundation().security(),
                                          auth->sessionTokens()),
            [connectivity] { return connectivity->current() != ConnectivityKind::None; });
        // Fetched through the session at each call, so a token renewed after this service was made
        // is the one used.
        d.accessToken = [auth] { return auth->getAuthToken(); };
        return std::make_unique<TaxonomyService>(std::move(d));
    });
}

VendorTaxonomyProvider& InventoryServices::vendorTaxonomyProvider() {
    return m_registry.lazy(m_vendorTaxonomy, [this] {
        return std::make_unique<VendorTaxonomyProvider>(m_context, m_context.session().sync());
    });
}

// The shared pointer keeps the service alive for as long as the caller holds it.
std::shared_ptr<VendorTaxonomyService> InventoryServices::vendorTaxonomy() {
    return vendorTaxonomyProvider().current();
}

// Asking makes the provider if there is none yet.
bool InventoryServices::vendorTaxonomyBackupsDone() { return vendorTaxonomyProvider().backupsDone(); }
