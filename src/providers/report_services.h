#pragma once

class AppContext;
class GstService;
class ServiceRegistry;

// Reports: the GST figures of a period and the GSTR-1 tables, over the session's database, the
// signed-in shop, the sync engine's history and the device clock.
class ReportServices {
public:
    ReportServices(ServiceRegistry& registry, AppContext& context) : m_registry(registry), m_context(context) {}

    GstService& gst();

private:
    ServiceRegistry& m_registry;
    AppContext& m_context;

    GstService* m_gst = nullptr;
};
