/*
 * Turns bills and return notes into documents, to print or to hand over as PDF bytes. Each of
 * these calls loads the print settings once, lays out the document with them and, when printing,
 * passes the same settings on, so that the layout and the printer agree. Bills take one of three
 * layouts, chosen in invoiceDocument; return notes have a fixed page. The place of supply takes
 * two steps: customerStateOf looks up the buyer's state, and placeOfSupply weighs it against the
 * delivery's.
 */
#include "services/documents/pdf_service.h"

#include "services/documents/bill_layouts.h"
#include "services/documents/print_settings_service.h"

using namespace DocumentParts;

namespace {

// The pointer leads into the caller's optional, so it is valid only as long as that lives; null
// means there is no shop profile.
const Vendor* shopOf(const PdfService::Shop& shop) { return shop ? &*shop : nullptr; }

// A GSTIN made up of blanks does not make the buyer a business.
bool toBusiness(const Invoice& invoice) { return invoice.customerGst && !invoice.customerGst->trimmed().isEmpty(); }

// An inter-state bill (one that charges IGST) and every bill to a business buyer name where the
// supply goes: the delivery's state, else the buyer's (which its GSTIN gives when its record names
// none).
QString placeOfSupply(const Invoice& invoice, const std::optional<QString>& customerState) {
    // An empty result means that no place applies or none is known. With IGST 0 and no GSTIN it is
    // empty even when a delivery state is recorded.
    if (invoice.igst <= 0 && !toBusiness(invoice)) return {};
    if (invoice.deliveryState && !invoice.deliveryState->trimmed().isEmpty()) return invoice.deliveryState->trimmed();
    return customerState ? customerState->trimmed() : QString();
}

} // namespace

doc::LaidOutDocument PdfService::invoiceDocument(const Invoice& invoice, const Lines& lines, const Shop& shop,
                                                 const PrintSettings& settings, InvoiceLayout layout,
                                                 const std::optional<QString>& customerState) {
    const Theme theme = buildTheme(settings);
    const QString place = placeOfSupply(invoice, customerState);
    doc::DocumentBuilder builder;
    // The printer type is tested before the layout, so on a thermal printer a challan comes out in
    // the receipt layout as well.
    if (settings.printerType == PrinterType::Thermal)
        builder.addPage(thermalSetup(settings),
                        BillLayouts::thermalReceipt(invoice, lines, shopOf(shop), settings, place));
    else if (layout == InvoiceLayout::TaxInvoice)
        builder.addFlow(pageSetup(settings),
                        BillLayouts::taxInvoice(theme, invoice, lines, shopOf(shop), settings, place));
    else
        builder.addFlow(pageSetup(settings), BillLayouts::challan(theme, invoice, lines, shopOf(shop)));
    return builder.finish(QStringLiteral("bill ") + invoice.shownNo());
}

std::optional<QString> PdfService::customerStateOf(const Invoice& invoice) const {
    // The first test mirrors the one in placeOfSupply, so change both together: a bill that needs
    // no place costs no lookup. The lookup is also skipped when no function is set or the bill has
    // no customer id. It does run when the bill has a delivery state, which then wins.
    if ((invoice.igst <= 0 && !toBusiness(invoice)) || !m_customerStates || invoice.customerId.isEmpty())
        return std::nullopt;
    return m_customerStates(invoice.customerId);
}

// Asks for the tax invoice whatever the bill's status; only generateInvoicePdfBytes picks the
// layout by status.
void PdfService::printInvoice(const Invoice& invoice, const Lines& lines, const Shop& shop) {
    const PrintSettings settings = m_settings.load();
    const doc::LaidOutDocument document =
        invoiceDocument(invoice, lines, shop, settings, InvoiceLayout::TaxInvoice, customerStateOf(invoice));
    // This is a job name, and the number in it may hold a slash, as in "Invoice_V1/0007.pdf";
    // ExportNames::jobFileName makes a file name of such a name.
    m_settings.printPdfWith(QStringLiteral("Invoice_") + invoice.shownNo() + QStringLiteral(".pdf"), document,
                            settings);
}

QByteArray PdfService::generateInvoicePdfBytes(const Invoice& invoice, const Lines& lines, const Shop& shop) {
    const PrintSettings settings = m_settings.load();
    // A draft is not yet a bill, so its PDF is a challan; any other status, cancelled included,
    // gives the tax invoice.
    const InvoiceLayout layout =
        invoice.status == InvoiceStatus::draft ? InvoiceLayout::Challan : InvoiceLayout::TaxInvoice;
    return invoiceDocument(invoice, lines, shop, settings, layout, customerStateOf(invoice)).toPdf();
}

// The caller decides that a challan is wanted; the status is not looked at.
void PdfService::printChallan(const Invoice& invoice, const Lines& lines, const Shop& shop) {
    const PrintSettings settings = m_settings.load();
    const doc::LaidOutDocument document =
        invoiceDocument(invoice, lines, shop, settings, InvoiceLayout::Challan, customerStateOf(invoice));
    m_settings.printPdfWith(QStringLiteral("Challan_") + invoice.shownNo() + QStringLiteral(".pdf"), document,
                            settings);
}

namespace {

// The notes are A4 portrait with 32 pt margins on every printer.
doc::PageSetup notePage() {
    doc::PageSetup setup;
    // The size is given in millimetres and converted, as the page setup works in points.
    setup.size = {210.0 * PrintSettingsService::kPointsPerMm, 297.0 * PrintSettingsService::kPointsPerMm};
    setup.margins = QMarginsF(32, 32, 32, 32);
    return setup;
}

} // namespace

doc::LaidOutDocument PdfService::salesReturnDocument(const std::vector<SalesReturnLineItem>& lines,
                                                     const SalesReturn& ret, const Shop& shop,
                                                     const PrintSettings& settings) {
    // The settings reach a note only through the theme; their paper and printer type do not change
    // its page.
    doc::DocumentBuilder builder;
    builder.addFlow(notePage(), BillLayouts::salesReturnNote(buildTheme(settings), ret, lines, shopOf(shop)));
    return builder.finish(QStringLiteral("sales return ") + ret.returnNo);
}

doc::LaidOutDocument PdfService::purchaseReturnDocument(const std::vector<PurchaseReturnLineItem>& lines,
                                                        const PurchaseReturn& ret, const Shop& shop,
                                                        const PrintSettings& settings) {
    doc::DocumentBuilder builder;
    builder.addFlow(notePage(), BillLayouts::purchaseReturnNote(buildTheme(settings), ret, lines, shopOf(shop)));
    return builder.finish(QStringLiteral("purchase return ") + ret.returnNo);
}

void PdfService::printSalesReturn(const std::vector<SalesReturnLineItem>& lines, const SalesReturn& ret,
                                  const Shop& shop) {
    // Loaded once and used for both the theme and the print call, so a change saved in between
    // cannot split the two.
    const PrintSettings settings = m_settings.load();
    m_settings.printPdfWith(QStringLiteral("SalesReturn_") + ret.returnNo + QStringLiteral(".pdf"),
                            salesReturnDocument(lines, ret, shop, settings), settings);
}

void PdfService::printPurchaseReturn(const std::vector<PurchaseReturnLineItem>& lines, const PurchaseReturn& ret,
                                     const Shop& shop) {
    const PrintSettings settings = m_settings.load();
    m_settings.printPdfWith(QStringLiteral("PurchaseReturn_") + ret.returnNo + QStringLiteral(".pdf"),
                            purchaseReturnDocument(lines, ret, shop, settings), settings);
}
