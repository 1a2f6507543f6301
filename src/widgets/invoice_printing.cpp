/*
 * Prints bills away from the GUI thread and reports how it went. Both asynchronous entry points
 * give runAsync an object to hang on, a job with its own copies of the data, and a completion that
 * ends in finish(). The jobs share printBlocking(), which picks the document by the bill's status.
 * The services are captured as raw pointers, so they must outlive a running job.
 */
#include "widgets/invoice_printing.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QWidget>

#include "services/billing/invoice_service.h"
#include "services/documents/pdf_service.h"
#include "services/session/vendor_service.h"
#include "utils/app_exception.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"

namespace InvoicePrinting {

namespace {

// The window outlives the screen that asked (the billing screen closes as its print starts), so
// the watcher hangs on the window and the message is shown there; with no window, on the program.
QObject* holderOf(QWidget* anchor) {
    // window() answers the widget itself when it has no parent window, so a top-level anchor is
    // its own holder.
    return anchor ? static_cast<QObject*>(anchor->window()) : QCoreApplication::instance();
}

void finish(const QPointer<QWidget>& anchor, const AsyncResult<void>& result, const std::function<void(bool)>& done) {
    if (!result.ok()) {
        qWarning().noquote() << QStringLiteral("InvoicePrinting: ✗ ") + result.message();
        if (anchor) SnackBar::showError(anchor, kFailed + result.message());
    }
    // Runs after a failure too, with false; an empty function is skipped, since calling one would
    // throw.
    if (done) done(result.ok());
}

} // namespace

void printBlocking(PdfService& pdf, const Invoice& invoice, const std::vector<InvoiceLineItem>& lines,
                   const std::optional<Vendor>& shop) {
    if (invoice.status == InvoiceStatus::draft)
        pdf.printChallan(invoice, lines, shop);
    else
        pdf.printInvoice(invoice, lines, shop);
}

void print(PdfService& printer, QWidget* anchor, const Invoice& invoice, std::vector<InvoiceLineItem> lines,
           std::optional<Vendor> shop, std::function<void(bool)> done) {
    // A pointer, so that the job's capture by value copies the address and not the service.
    PdfService* pdf = &printer;
    runAsync(
        holderOf(anchor),
        [pdf, invoice, lines = std::move(lines), shop = std::move(shop)] { printBlocking(*pdf, invoice, lines, shop); },
        [guard = QPointer<QWidget>(anchor), done = std::move(done)](AsyncResult<void> result) {
            finish(guard, result, done);
        });
}

void printStored(StoredBillSources sources, QWidget* anchor, const QString& invoiceId, std::function<void(bool)> done) {
    PdfService* pdf = &sources.pdf;
    InvoiceService* invoices = &sources.invoices;
    VendorService* vendors = &sources.vendors;
    runAsync(
        holderOf(anchor),
        [pdf, invoices, vendors, invoiceId] {
            const std::optional<Invoice> invoice = invoices->getInvoice(invoiceId);
            // A bill marked deleted counts as gone, just like a missing one; the throw comes
            // before anything is sent to the printer.
            if (!invoice || invoice->isDeleted) throw AppException(QStringLiteral("The invoice is no longer stored."));
            const std::vector<InvoiceLineItem> lines = invoices->getInvoiceItems(invoiceId);
            printBlocking(*pdf, *invoice, lines, vendors->getCurrentVendor());
        },
        [guard = QPointer<QWidget>(anchor), done = std::move(done)](AsyncResult<void> result) {
            finish(guard, result, done);
        });
}

} // namespace InvoicePrinting
