/*
 * Makes the maintenance service through the registry when it is first asked for, joining the stock
 * repairs of the inventory hub to the financial and journal repairs of the books hub.
 */
#include "providers/settings_services.h"

#include "providers/app_context.h"
#include "providers/books_services.h"
#include "providers/inventory_services.h"
#include "providers/service_registry.h"
#include "services/session/auth_service.h"
#include "services/settings/maintenance_service.h"

MaintenanceService& SettingsServices::maintenance() {
    return m_registry.lazy(m_maintenance, [this] {
        // The gate is a callback, so it answers for whoever is signed in when it is called, not
        // when the service was made.
        AuthService* auth = &m_context.auth();
        return std::make_unique<MaintenanceService>(
            [auth] { return auth->isActiveAdministrator(); }, m_context.inventory().stockMaintenance(),
            m_context.books().financialMaintenance(), m_context.books().journalRebuild());
    });
}
