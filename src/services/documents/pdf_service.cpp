#include "services/documents/pdf_service.h"

#include "providers/app_context.h"
#include "providers/service_registry.h"
#include "services/documents/bill_layouts.h"
#include "services/documents/print_settings_service.h"

using namespace DocumentParts;

namespace {

const Vendor* shopOf(const PdfService::Shop& shop) { return shop ? &*shop : nullptr; }

} // namespace

doc::LaidOutDocument PdfService::invoiceDocument(const Invoice& invoice, const Lines& lines, const Shop& shop,
                                                 const PrintSettings& settings, InvoiceLayout layout) {
    const Theme theme = buildTheme(settings);
    doc::DocumentBuilder builder;
    if (layout == InvoiceLayout::TaxInvoice)
        builder.addFlow(pageSetup(settings), BillLayouts::taxInvoice(theme, invoice, lines, shopOf(shop), settings));
    return builder.finish(QStringLiteral("invoice ") + invoice.invoiceNo);
}

void PdfService::printInvoice(const Invoice& invoice, const Lines& lines, const Shop& shop) {
    const PrintSettings settings = m_settings.load();
    const doc::LaidOutDocument document = invoiceDocument(invoice, lines, shop, settings, InvoiceLayout::TaxInvoice);
    m_settings.printPdfWith(QStringLiteral("Invoice_") + invoice.invoiceNo + QStringLiteral(".pdf"), document,
                            settings);
}

QByteArray PdfService::generateInvoicePdfBytes(const Invoice& invoice, const Lines& lines, const Shop& shop) {
    const PrintSettings settings = m_settings.load();
    const InvoiceLayout layout =
        invoice.status == InvoiceStatus::draft ? InvoiceLayout::Challan : InvoiceLayout::TaxInvoice;
    return invoiceDocument(invoice, lines, shop, settings, layout).toPdf();
}

// Made here rather than with the context's other services: the documents library draws with Qt Gui,
// which the services below it do not link, so only callers above it (the UI, tools, the document
// tests) reach this.
PdfService& AppContext::pdf() {
    return m_registry->lazy(m_pdf, [this] { return std::make_unique<PdfService>(printSettings()); });
}
