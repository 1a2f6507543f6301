/*
 * Composes a bill as plain text: the shop and the buyer, the items between two rules, then the
 * totals, with asterisks around the parts to stand out. The draft status steers it: a draft is
 * titled as a challan and leaves out the discount, taxable amount, tax, payment mode and balance,
 * but keeps the total.
 */
#include "models/payment_mode.h"
#include "services/documents/document_parts.h"
#include "services/documents/pdf_service.h"
#include "utils/number_forms.h"

using NumberForms::twoDecimals;

QString PdfService::buildInvoiceText(const Invoice& invoice, const Lines& lines, const Shop& shop) {
    const bool draft = invoice.status == InvoiceStatus::draft;
    const QString rule(25, QChar(0x2500));
    QString out;
    // Ends each line, the last one included, with a newline; put({}) gives a blank line.
    const auto put = [&out](const QString& line) {
        out += line;
        out += u'\n';
    };

    put(u'*' + (shop ? shop->businessName : QStringLiteral("Store")) + u'*');
    if (shop && !shop->phone.isEmpty()) put(QStringLiteral("Ph: ") + shop->phone);
    put({});
    if (draft)
        put(QStringLiteral("*DELIVERY CHALLAN*"));
    else
        // A cancelled sale must not pass for a valid bill.
        put(invoice.status == InvoiceStatus::cancelled ? QStringLiteral("*INVOICE (CANCELLED)*")
                                                       : QStringLiteral("*INVOICE*"));
    put(QStringLiteral("No: ") + invoice.shownNo());
    put(QStringLiteral("Date: ") + DocumentParts::localDate(invoice.invoiceDate, QStringLiteral("dd MMM yyyy")));
    put({});
    put(QStringLiteral("Bill To: *") + invoice.customerName + u'*');
    if (invoice.customerPhone) put(QStringLiteral("Ph: ") + *invoice.customerPhone);
    put({});
    put(rule);
    // Summed only to be shown: the totals below come from the invoice and are not worked out again
    // from the lines.
    double discounts = 0;
    for (const InvoiceLineItem& line : lines) {
        put(line.productName);
        // The figure at the end includes the line's tax, so it can exceed quantity times rate: 2
        // at ₹100 with an amount of 200 and CGST and SGST of 18 each shows ₹236.00.
        put(QStringLiteral("  ") + NumberForms::quantity(line.orderedQuantity) + u' ' + line.unit +
            QStringLiteral(" × ₹") + twoDecimals(line.rate) + QStringLiteral("  =  ₹") +
            twoDecimals(line.amount + line.cgst + line.sgst + line.igst));
        if (line.discount > 0) put(QStringLiteral("  Saved: ₹") + twoDecimals(line.discount));
        discounts += line.discount;
    }
    put(rule);
    if (!draft) {
        if (discounts > 0) put(QStringLiteral("Gross Discount : -₹") + twoDecimals(discounts));
        put(QStringLiteral("Taxable Amount : ₹") + twoDecimals(invoice.subtotal));
        const double tax = invoice.cgst + invoice.sgst + invoice.igst;
        if (tax > 0) put(QStringLiteral("GST            : ₹") + twoDecimals(tax));
    }
    put(QStringLiteral("*TOTAL : ₹") + twoDecimals(invoice.totalAmount) + u'*');
    // The balance must exceed half a paisa, so a remainder of double arithmetic such as 0.000001
    // does not print as a balance of 0.00.
    if (!draft) {
        if (!invoice.paymentMode.isEmpty())
            put(QStringLiteral("Payment Mode   : ") + paymentModeName(invoice.paymentMode));
        // A bill sold wholly on credit has no mode yet, and owes the most.
        if (invoice.balanceAmount > 0.005)
            put(QStringLiteral("Balance Due    : ₹") + twoDecimals(invoice.balanceAmount));
    }
    put({});
    put(QStringLiteral("Thank you for your business!"));
    return out;
}
