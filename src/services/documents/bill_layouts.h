#pragma once

#include <vector>

#include "models/invoice.h"
#include "models/invoice_line_item.h"
#include "models/returns.h"
#include "services/documents/document_parts.h"

// The layouts of the bill-type documents, as blocks for the engine. PdfService picks the page and
// the layout; these only arrange what they are given.
namespace BillLayouts {

using Lines = std::vector<InvoiceLineItem>;

// The tax invoice of a page printer: header, customer (and the place of supply, when not empty),
// the line table (which alone breaks across pages, its header row repeated), the summary and the
// closing lines.
std::vector<doc::FlowBlock> taxInvoice(const DocumentParts::Theme& theme, const Invoice& invoice, const Lines& lines,
                                       const Vendor* shop, const PrintSettings& settings,
                                       const QString& placeOfSupply = {});

// "BILL TO:" and the customer's name, phone and GST number in a bordered box.
doc::NodePtr customerInfo(const DocumentParts::Theme& theme, const Invoice& invoice);

// The delivery challan of a page printer: the goods and two signature places, no prices.
std::vector<doc::FlowBlock> challan(const DocumentParts::Theme& theme, const Invoice& invoice, const Lines& lines,
                                    const Vendor* shop);

// The receipt of a 58 or 80 mm roll; one column whose children are the blocks a long receipt may be
// broken between.
doc::NodePtr thermalReceipt(const Invoice& invoice, const Lines& lines, const Vendor* shop,
                            const PrintSettings& settings, const QString& placeOfSupply = {});

// The credit note of a sales return and the debit note of a purchase return (always A4).
std::vector<doc::FlowBlock> salesReturnNote(const DocumentParts::Theme& theme, const SalesReturn& ret,
                                            const std::vector<SalesReturnLineItem>& lines, const Vendor* shop);
std::vector<doc::FlowBlock> purchaseReturnNote(const DocumentParts::Theme& theme, const PurchaseReturn& ret,
                                               const std::vector<PurchaseReturnLineItem>& lines, const Vendor* shop);

} // namespace BillLayouts
