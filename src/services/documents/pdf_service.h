#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "models/invoice.h"
#include "models/invoice_line_item.h"
#include "models/print_settings.h"
#include "models/returns.h"
#include "models/vendor.h"
#include "services/documents/engine/laid_out_document.h"

class PrintSettingsService;

// The bills on paper: the tax invoice, the roll receipt, the delivery challan, the credit and debit
// notes, and the invoice as text for messaging, each as the installation's print settings say. One
// per application context. Blocking (the settings, the layout, a print that may wait for the
// dialog): call it through runAsync, never on the GUI thread. Nothing is caught: a failure to read
// the settings, to lay out or to print reaches the caller.
class PdfService {
public:
    using Lines = std::vector<InvoiceLineItem>;
    using Shop = std::optional<Vendor>;

    // A customer's state by id (none when unknown); a bill that charges IGST without a delivery
    // state names it as its place of supply.
    using CustomerStates = std::function<std::optional<QString>(const QString& customerId)>;

    explicit PdfService(PrintSettingsService& settings, CustomerStates customerStates = {})
        : m_settings(settings), m_customerStates(std::move(customerStates)) {}

    // Prints the bill as the printer takes it: the receipt on a roll printer, else the tax invoice
    // (whatever the status), under the job name "Invoice_<number>.pdf".
    void printInvoice(const Invoice& invoice, const Lines& lines, const Shop& shop);
    // The PDF file that printing makes, for sharing: a draft on a page printer is its delivery challan.
    QByteArray generateInvoicePdfBytes(const Invoice& invoice, const Lines& lines, const Shop& shop);
    // Prints the bill as a delivery challan (the receipt on a roll printer), "Challan_<number>.pdf".
    void printChallan(const Invoice& invoice, const Lines& lines, const Shop& shop);
    // The bill as plain text for a message; needs no settings.
    static QString buildInvoiceText(const Invoice& invoice, const Lines& lines, const Shop& shop);
    // The credit note of a sales return ("SalesReturn_<number>.pdf") and the debit note of a
    // purchase return ("PurchaseReturn_<number>.pdf"), on A4 whatever the printer.
    void printSalesReturn(const std::vector<SalesReturnLineItem>& lines, const SalesReturn& ret, const Shop& shop);
    void printPurchaseReturn(const std::vector<PurchaseReturnLineItem>& lines, const PurchaseReturn& ret,
                             const Shop& shop);

    // The laid-out documents with the given settings, as the operations above build them. A roll
    // printer gets the receipt whatever the layout asked for. A bill that charges IGST names its
    // place of supply: its delivery state, else `customerState`.
    enum class InvoiceLayout { TaxInvoice, Challan };
    static doc::LaidOutDocument invoiceDocument(const Invoice& invoice, const Lines& lines, const Shop& shop,
                                                const PrintSettings& settings, InvoiceLayout layout,
                                                const std::optional<QString>& customerState = std::nullopt);
    static doc::LaidOutDocument salesReturnDocument(const std::vector<SalesReturnLineItem>& lines,
                                                    const SalesReturn& ret, const Shop& shop,
                                                    const PrintSettings& settings);
    static doc::LaidOutDocument purchaseReturnDocument(const std::vector<PurchaseReturnLineItem>& lines,
                                                       const PurchaseReturn& ret, const Shop& shop,
                                                       const PrintSettings& settings);

private:
    std::optional<QString> customerStateOf(const Invoice& invoice) const;

    PrintSettingsService& m_settings;
    CustomerStates m_customerStates;
};
