#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "models/invoice.h"
#include "models/invoice_line_item.h"
#include "models/vendor.h"

class InvoiceService;
class PdfService;
class QWidget;
class VendorService;

// A bill printed from a screen: a draft as its delivery challan, every other status as the tax
// invoice, on the printer the print settings choose. The print runs on the global pool (the dialog,
// when one is needed, comes back to the GUI thread); a failure shows "Error printing: " and its text
// in the snack bar of the window `anchor` stands in, while it lives. A dialog the user cancelled is
// no failure. `done`, when given, gets on the GUI thread whether the print went through.
namespace InvoicePrinting {

inline const QString kFailed = QStringLiteral("Error printing: ");

// Blocking: the printing of one bill as the screens ask for it.
void printBlocking(PdfService& pdf, const Invoice& invoice, const std::vector<InvoiceLineItem>& lines,
                   const std::optional<Vendor>& shop);

void print(PdfService& pdf, QWidget* anchor, const Invoice& invoice, std::vector<InvoiceLineItem> lines,
           std::optional<Vendor> shop, std::function<void(bool printed)> done = {});

// What a stored bill's print reads and prints through; the services outlive the print.
struct StoredBillSources {
    PdfService& pdf;
    InvoiceService& invoices;
    VendorService& vendors;
};

// The stored bill of that id, read again with its lines and the shop's profile, then printed. A bill
// that is no longer stored prints nothing and says so.
void printStored(StoredBillSources sources, QWidget* anchor, const QString& invoiceId,
                 std::function<void(bool printed)> done = {});

} // namespace InvoicePrinting
