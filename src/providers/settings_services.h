#pragma once

class AppContext;
class MaintenanceService;
class ServiceRegistry;

// The settings hub's services: the repair jobs as the settings run them, gated to the active
// administrator.
class SettingsServices {
public:
    SettingsServices(ServiceRegistry& registry, AppContext& context) : m_registry(registry), m_context(context) {}

    MaintenanceService& maintenance();

private:
    ServiceRegistry& m_registry;
    AppContext& m_context;

    MaintenanceService* m_maintenance = nullptr;
};
