/*
 * Builds the four report services on first request and hands back the same instance afterwards.
 * Each getter passes its slot and a maker to the registry, which runs the maker under its lock and
 * owns the result. The GST and analytics services also get callbacks for cloud history and
 * connectivity; the other two are built from the books session alone.
 */
#include "providers/report_services.h"

#include "providers/app_context.h"
#include "providers/books_services.h"
#include "providers/connectivity_notifier.h"
#include "providers/service_registry.h"
#include "services/common/cloud_lookups.h"
#include "services/reports/analytics_service.h"
#include "services/reports/daily_sales_service.h"
#include "services/reports/gst_service.h"
#include "services/reports/user_performance_service.h"
#include "services/session/vendor_service.h"

namespace {
// A shared handle on the context's clock, which outlives the services.
std::shared_ptr<const Clock> deviceClockOf(AppContext& context) {
    // The aliasing constructor with an empty owner: the pointer reaches the clock, but dropping
    // the last copy deletes nothing.
    return std::shared_ptr<const Clock>(std::shared_ptr<const Clock>(), &context.clock());
}
} // namespace

GstService& ReportServices::gst() {
    return m_registry.lazy(m_gst, [this] {
        AppContext* context = &m_context;
        ConnectivityNotifier* connectivity = &m_context.connectivity();
        // Reached before the service is built, so a registry part made here is torn down after the
        // service whose callback uses it.
        VendorService* vendors = &m_context.vendors();
        GstService::Dependencies d;
        d.session = m_context.books().session();
        d.currentVendor = [vendors] { return vendors->getCurrentVendor(); };
        // Looked up at each call, so a later change of source is seen.
        d.history = [context]() -> HistoricalJournalSource* { return context->cloudLookups(); };
        d.isOnline = [connectivity] { return connectivity->current() != ConnectivityKind::None; };
        d.deviceClock = deviceClockOf(m_context);
        return std::make_unique<GstService>(std::move(d));
    });
}

AnalyticsService& ReportServices::analytics() {
    return m_registry.lazy(m_analytics, [this] {
        AppContext* context = &m_context;
        ConnectivityNotifier* connectivity = &m_context.connectivity();
        AnalyticsService::Dependencies d;
        d.session = m_context.books().session();
        d.history = [context]() -> HistoricalJournalSource* { return context->cloudLookups(); };
        // Only `None` counts as offline; every other kind is online.
        d.isOnline = [connectivity] { return connectivity->current() != ConnectivityKind::None; };
        d.deviceClock = deviceClockOf(m_context);
        return std::make_unique<AnalyticsService>(std::move(d));
    });
}

DailySalesService& ReportServices::dailySales() {
    return m_registry.lazy(m_dailySales,
                           [this] { return std::make_unique<DailySalesService>(m_context.books().session()); });
}

UserPerformanceService& ReportServices::userPerformance() {
    return m_registry.lazy(m_userPerformance,
                           [this] { return std::make_unique<UserPerformanceService>(m_context.books().session()); });
}
