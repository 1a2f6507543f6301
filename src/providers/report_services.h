#pragma once

class AnalyticsService;
class AppContext;
class DailySalesService;
class GstService;
class ServiceRegistry;
class UserPerformanceService;

// Reports: the GST figures of a period and the GSTR-1 tables, the dashboard's sales analytics, the
// day's sales by staff member and each user's performance, over the session's database, the
// signed-in shop, the sync engine's history and the device clock.
class ReportServices {
public:
    ReportServices(ServiceRegistry& registry, AppContext& context) : m_registry(registry), m_context(context) {}

    GstService& gst();
    AnalyticsService& analytics();
    DailySalesService& dailySales();
    UserPerformanceService& userPerformance();

private:
    ServiceRegistry& m_registry;
    AppContext& m_context;

    GstService* m_gst = nullptr;
    AnalyticsService* m_analytics = nullptr;
    DailySalesService* m_dailySales = nullptr;
    UserPerformanceService* m_userPerformance = nullptr;
};
