// Built into the documents library, not with the rest of the context: the bills on paper draw with
// Qt Gui, which the services' library does not link, so only that library and the UI above it reach
// this.
#include "providers/app_context.h"
#include "providers/customer_services.h"
#include "providers/report_services.h"
#include "providers/service_registry.h"
#include "services/customers/customer_service.h"
#include "services/documents/export_sources.h"
#include "services/documents/gst_workbooks.h"
#include "services/documents/pdf_service.h"
#include "services/documents/print_settings_service.h"
#include "services/gst/gst_places.h"
#include "services/session/auth_service.h"
#include "services/session/vendor_service.h"

PdfService& AppContext::pdf() {
    return m_registry->lazy(m_pdf, [this] {
        return std::make_unique<PdfService>(printSettings(), [this](const QString& customerId) {
            // A buyer with a GSTIN and no state is in the state its GSTIN's first two digits name.
            const std::optional<Customer> customer = customers().customers().getCustomer(customerId);
            return customer ? GstPlaces::buyerState(customer->state, customer->gstNumber) : std::nullopt;
        });
    });
}

GstWorkbooks& AppContext::gstWorkbooks() {
    return m_registry->lazy(m_gstWorkbooks, [this] {
        AuthService* auth = &this->auth();
        return std::make_unique<GstWorkbooks>(
            reports().gst(), [this] { return fileServices(); },
            [auth](const QString& key) { return auth->hasPermission(key); });
    });
}

ExportSources AppContext::exportSources() {
    // The profile is read on the export's worker, the vendor service made there on first use.
    return ExportSources{&clock(), [this] { return vendors().getCurrentVendor(); }, fileServices()};
}
