#include "providers/report_services.h"

#include "providers/app_context.h"
#include "providers/books_services.h"
#include "providers/connectivity_notifier.h"
#include "providers/service_registry.h"
#include "services/reports/gst_service.h"
#include "services/session/vendor_service.h"
#include "services/sync/cloud_lookups.h"

GstService& ReportServices::gst() {
    return m_registry.lazy(m_gst, [this] {
        AppContext* context = &m_context;
        ConnectivityNotifier* connectivity = &m_context.connectivity();
        VendorService* vendors = &m_context.vendors();
        GstService::Dependencies d;
        d.session = m_context.books().session();
        d.currentVendor = [vendors] { return vendors->getCurrentVendor(); };
        d.history = [context]() -> HistoricalJournalSource* { return context->cloudLookups(); };
        d.isOnline = [connectivity] { return connectivity->current() != ConnectivityKind::None; };
        // A shared handle on the context's clock, which outlives the service.
        d.deviceClock = std::shared_ptr<const Clock>(std::shared_ptr<const Clock>(), &m_context.clock());
        return std::make_unique<GstService>(std::move(d));
    });
}
