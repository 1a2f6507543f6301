/*
 * Builds the receipt for a paper roll as one tall column: shop, document type and number, items,
 * amounts and closing lines, with rules between the sections. thermalReceipt() appends the parts
 * from top to bottom, in styles from a theme made out of the print settings. The rules are
 * OneLineText nodes, which work out their size again whenever they are measured or placed, since
 * the width is known only then. A draft invoice comes out as a delivery challan without the tax
 * rows.
 */
#include <cmath>

#include "services/documents/bill_layouts.h"
#include "models/payment_mode.h"
#include "utils/number_forms.h"

namespace BillLayouts {

using namespace doc;
using namespace DocumentParts;
using NumberForms::twoDecimals;

namespace {

const QColor kReceiptGrey(0x9E, 0x9E, 0x9E);

// One line of text that never wraps: at its size when it fits the width, else just small enough to
// fit. The receipt's rule of 32 or 48 box-drawing characters is wider than the roll at most sizes,
// and a rule broken over two lines would read as two rules.
class OneLineText : public Node {
public:
    OneLineText(QString text, TextStyle style) : m_text(std::move(text)), m_style(std::move(style)) {}

    // Measuring and placing both go through fitted(), so for the same width the reserved height
    // and the drawn text agree.
    double height(Measure& m, double width) const override { return fitted(m, width)->height(m, width); }
    // Reports the width at full size, before any shrinking, because there is no available width to
    // fit to here.
    double naturalWidth(Measure& m) const override { return text(m_text, m_style)->naturalWidth(m); }
    void place(Measure& m, const QRectF& area, Page& page) const override {
        fitted(m, area.width())->place(m, area, page);
    }

private:
    // Gives a centred node with a limit of one line, at the largest size found to fit. The first
    // guess comes from proportion: size 8 with a natural width of 210 on a width of 150 gives
    // 5.71, rounded down to 5.7. Rounding up could start the text wider than the paper.
    NodePtr fitted(Measure& m, double width) const {
        const double natural = text(m_text, m_style)->naturalWidth(m);
        TextStyle style = m_style;
        // Widths scale with the size (the document faces are not hinted); then down by tenths of a
        // point until the line breaker keeps it on one line.
        if (natural > width && natural > 0) style.size = std::floor(m_style.size * width / natural * 10) / 10;
        // Compares the height of the whole text with that of its first character in the same
        // style; a greater height means that the text has wrapped. No line limit is passed here,
        // as a limit would hide the wrap. The 0.01 absorbs floating-point noise.
        const auto oneLine = [&] {
            const double single = text(m_text.left(1), style)->height(m, width);
            return text(m_text, style)->height(m, width) <= single + 0.01;
        };
        while (style.size > 1 && !oneLine()) style.size -= 0.1;
        return text(m_text, style, Align::Center, 1);
    }

    QString m_text;
    TextStyle m_style;
};

QString amount(double value) { return QStringLiteral("₹") + twoDecimals(value); }

} // namespace

// The shop may be null: the heading then shows the fallback name, without address and phone. The
// result is one node rather than the list of blocks that taxInvoice() returns.
NodePtr thermalReceipt(const Invoice& invoice, const Lines& lines, const Vendor* shop, const PrintSettings& settings,
                       const QString& placeOfSupply) {
    const Theme theme = buildTheme(settings);
    const bool draft = invoice.status == InvoiceStatus::draft;
    // The 58 mm setting gets 32 characters and any other setting 48; OneLineText then shrinks them
    // to the real width.
    const QString ruleText(settings.thermalPaperWidth == ThermalPaperWidth::Mm58 ? 32 : 48, QChar(0x2500));
    const auto ruler = [&] { return std::make_shared<OneLineText>(ruleText, theme.plain(-1)); };
    const auto centred = [](const QString& t, const TextStyle& style) { return text(t, style, Align::Center); };
    const auto amountRow = [](const QString& label, const QString& value, const TextStyle& style) {
        return labelRow(label, style, value, style);
    };

    std::vector<NodePtr> blocks;
    if (settings.showLogo) {
        blocks.push_back(centred(shop ? shop->businessName : QStringLiteral("Quarno Store"), theme.bold(3)));
        if (shop && !shop->address.isEmpty()) blocks.push_back(centred(shop->address, theme.plain(-1)));
        if (shop && !shop->phone.isEmpty())
            blocks.push_back(centred(QStringLiteral("Ph: ") + shop->phone, theme.plain(-1)));
        blocks.push_back(gap(4));
    }
    blocks.push_back(ruler());
    blocks.push_back(gap(2));

    blocks.push_back(text(draft ? QStringLiteral("DELIVERY CHALLAN") : QStringLiteral("INVOICE"), theme.bold(1)));
    // A cancelled sale must not pass for a valid receipt.
    if (invoice.status == InvoiceStatus::cancelled)
        blocks.push_back(text(QStringLiteral("CANCELLED"), theme.bold(1, Colors::kRed)));
    blocks.push_back(text(QStringLiteral("No : ") + invoice.shownNo(), theme.plain()));
    blocks.push_back(text(QStringLiteral("Date: ") + localDate(invoice.invoiceDate, QStringLiteral("dd/MM/yy HH:mm")),
                          theme.plain()));
    blocks.push_back(text(QStringLiteral("To  : ") + invoice.customerName, theme.plain()));
    if (invoice.customerPhone)
        blocks.push_back(text(QStringLiteral("Ph  : ") + *invoice.customerPhone, theme.plain(-1)));
    if (!placeOfSupply.isEmpty())
        blocks.push_back(text(QStringLiteral("Place of Supply: ") + placeOfSupply, theme.plain(-1)));
    blocks.push_back(gap(3));
    blocks.push_back(ruler());
    blocks.push_back(gap(2));

    for (const InvoiceLineItem& line : lines) {
        // The name may take two lines and gets the width the amount leaves over, so a long name
        // wraps and the amount keeps its place at the right.
        NodePtr name = text(line.productName, theme.bold(), Align::Left, 2);
        name->flex = 1;
        // A rate of 45.5 with a discount of 5 ends the line in "x ₹45.5  -₹5.00"; without a
        // discount the last part is left out.
        QString detail = QStringLiteral("  ") + NumberForms::quantity(line.orderedQuantity) + u' ' + line.unit +
                         QStringLiteral(" x ₹") + NumberForms::shortestDecimal(line.rate);
        if (line.discount > 0) detail += QStringLiteral("  -₹") + twoDecimals(line.discount);
        // The item's amount is its taxable value plus its taxes: 100 with 9 CGST and 9 SGST prints
        // as ₹118.00. The detail line below shows the rate as it is stored, so the two need not
        // multiply out.
        std::vector<NodePtr> parts{
            row({name, text(amount(line.amount + line.cgst + line.sgst + line.igst), theme.bold(), Align::Right)}, 4,
                false),
            text(detail, theme.plain(-1, Colors::kMidGrey)),
        };
        if (!line.hsnCode.trimmed().isEmpty())
            parts.push_back(text(QStringLiteral("  HSN ") + line.hsnCode.trimmed(), theme.plain(-1, Colors::kMidGrey)));
        parts.push_back(gap(3));
        blocks.push_back(column(std::move(parts)));
    }
    blocks.push_back(ruler());
    blocks.push_back(gap(3));

    // A challan leaves out this whole section, but keeps the total below. Taxes at 0 get no row,
    // so a bill with IGST does not list empty CGST and SGST rows.
    if (settings.showTaxBreakdown && !draft) {
        const TextStyle small = theme.plain(-1);
        blocks.push_back(amountRow(QStringLiteral("Subtotal"), amount(invoice.subtotal), small));
        if (invoice.cgst > 0) blocks.push_back(amountRow(QStringLiteral("CGST"), amount(invoice.cgst), small));
        if (invoice.sgst > 0) blocks.push_back(amountRow(QStringLiteral("SGST"), amount(invoice.sgst), small));
        if (invoice.igst > 0) blocks.push_back(amountRow(QStringLiteral("IGST"), amount(invoice.igst), small));
        // A total rounded to whole rupees says by how much, so that the rows add up to it.
        const double off = roundOff(invoice.totalAmount, invoice.subtotal + invoice.cgst + invoice.sgst + invoice.igst);
        if (off != 0) {
            // The sign stands before the currency mark, so the number itself is printed without
            // one. A sum of 118.48 against a total of 118 gives "-₹0.48".
            const QString value = (off > 0 ? QStringLiteral("+₹") : QStringLiteral("-₹")) + twoDecimals(std::fabs(off));
            blocks.push_back(amountRow(QStringLiteral("Round Off"), value, small));
        }
        blocks.push_back(gap(2));
    }
    blocks.push_back(amountRow(QStringLiteral("TOTAL"), amount(invoice.totalAmount), theme.bold(3)));
    if (invoice.balanceAmount > 0)
        blocks.push_back(
            amountRow(QStringLiteral("Balance Due"), amount(invoice.balanceAmount), theme.plain(0, Colors::kRed)));
    if (!invoice.paymentMode.isEmpty())
        blocks.push_back(text(QStringLiteral("Mode: ") + paymentModeName(invoice.paymentMode), theme.plain(-1)));
    blocks.push_back(gap(4));
    blocks.push_back(ruler());
    blocks.push_back(gap(4));
    blocks.push_back(centred(QStringLiteral("Thank you for your business!"), theme.plain()));
    blocks.push_back(centred(QStringLiteral("This is a computer generated receipt."), theme.plain(-2, kReceiptGrey)));
    blocks.push_back(gap(12));
    return column(std::move(blocks));
}

} // namespace BillLayouts
