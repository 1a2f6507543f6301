#include "providers/home_services.h"

#include "providers/app_context.h"
#include "providers/dashboard_notifier.h"
#include "providers/engine_home_sync.h"
#include "providers/service_registry.h"

HomeServices::HomeServices(ServiceRegistry& registry, AppContext& context) : m_registry(registry), m_context(context) {
    m_jobs.setMaxThreadCount(6);
}

HomeServices::~HomeServices() { m_jobs.waitForDone(); }

DashboardNotifier& HomeServices::dashboard() {
    return m_registry.lazy(m_dashboard, [this] { return std::make_unique<DashboardNotifier>(m_context); });
}

HomeSync& HomeServices::sync() {
    if (HomeSync* registered = m_registeredSync.load()) return *registered;
    return m_registry.lazy(m_engineSync, [this] { return std::make_unique<EngineHomeSync>(m_context); });
}
