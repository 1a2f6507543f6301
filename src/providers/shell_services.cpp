/*
 * Builds the services of the application's frame on first use, each through the registry's lazy
 * call with a member pointer as its slot. What a service needs is taken from the context inside
 * the factory, so asking for one service can make others first. Values that may change later, such
 * as the signed-in vendor or the printing service, are passed as callbacks and read at each call.
 */
#include "providers/shell_services.h"

#include "providers/app_context.h"
#include "providers/inventory_services.h"
#include "providers/service_registry.h"
#include "providers/session_services.h"
#include "services/documents/print_settings_service.h"
#include "services/session/auth_service.h"
#include "utils/security_utils.h"
#include "services/cloud/cloud_http_client.h"
#include "services/shell/notification_service.h"
#include "services/shell/pincode_service.h"
#include "services/shell/shop_category_service.h"
#include "services/shell/terminology_service.h"
#include "services/taxonomy/taxonomy_service.h"

NotificationService& ShellServices::notifications() {
    return m_registry.lazy(m_notifications, [] { return std::make_unique<NotificationService>(); });
}

ShopCategoryService& ShellServices::shopCategories() {
    return m_registry.lazy(m_shopCategories,
                           [this] { return std::make_unique<ShopCategoryService>(m_context.session().database()); });
}

TerminologyService& ShellServices::terminology() {
    return m_registry.lazy(m_terminology, [this] {
        AuthService* auth = &m_context.session().auth();
        // This goes through the accessor, so the category service is made here if nothing has
        // asked for it yet. The callbacks below keep plain pointers, so the three services must
        // outlive the terminology service.
        ShopCategoryService* categories = &shopCategories();
        TaxonomyService* taxonomy = &m_context.inventory().taxonomy();
        return std::make_unique<TerminologyService>(
            [auth] { return auth->currentVendorId(); },
            [categories, taxonomy](const QString& vendorId) {
                // The categories the shop chose from the cloud's tree; a shop that chose none (the
                // demo's own catalogue) is known by the categories it made itself.
                std::vector<Category> chosen = categories->selectedCategories(vendorId);
                // The two sources are not merged: with one chosen category the result is that one
                // alone, and the local list is read only when nothing was chosen.
                return chosen.empty() ? taxonomy->getLocalCategories() : chosen;
            });
    });
}

PrintSettingsService& ShellServices::printSettings() {
    return m_registry.lazy(m_printSettings, [this] {
        // The preferences are bound now, but the printing service is asked of the context each
        // time the callback runs.
        AppContext* context = &m_context;
        return std::make_unique<PrintSettingsService>(m_context.preferences(),
                                                      [context] { return context->printingService(); });
    });
}

PincodeLookup& ShellServices::pincode() {
    return m_registry.lazy(m_pincode, [this]() -> std::unique_ptr<PincodeLookup> {
        const SecurityUtils* security = &m_context.security();
        // The device's own clock stamps the request, not the server-corrected one.
        std::shared_ptr<const Clock> deviceClock(std::shared_ptr<const Clock>{}, &m_context.clock());
        // deviceClock has an empty owner and only points at the context's clock, so letting go of
        // it deletes nothing and the clock must outlive this service. Signing is handed over as a
        // callback, which leaves the key with the security object.
        return std::make_unique<PincodeService>(
            m_context.cloudSettings().pincodeBase,
            [security](const QByteArray& message) { return security->signingHmac(message); }, deviceClock,
            PincodeService::kCallLimitMs, m_context.cloudSettings().closing);
    });
}
