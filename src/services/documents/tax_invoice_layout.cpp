/*
 * Builds the tax invoice as a list of flow blocks, from the header and the buyer's box through the
 * item table to the summary, the HSN table and the signature footer. taxInvoice() sets the order
 * and decides which optional parts appear; the helpers each turn the data they are given into one
 * node or table and keep no state. The figures have two sources: the item table and the upper
 * summary rows are worked out from the lines through BillFigures, while the grand total, the
 * included taxes and the balance are read from the stored invoice.
 */
#include "services/documents/bill_layouts.h"

#include <map>

#include "models/bill_figures.h"
#include "models/payment_mode.h"
#include "utils/number_forms.h"

namespace BillLayouts {

using namespace doc;
using namespace DocumentParts;
using NumberForms::twoDecimals;

namespace {

// The flexible gap takes the width left between the two blocks, which pushes the invoice's own
// data to the right edge.
NodePtr header(const Theme& theme, const Invoice& invoice, const Vendor* shop) {
    std::vector<NodePtr> right{text(QStringLiteral("TAX INVOICE"), theme.bold(10, Colors::kBlue), Align::Right)};
    // A cancelled sale must not pass for a valid tax invoice.
    if (invoice.status == InvoiceStatus::cancelled)
        right.push_back(text(QStringLiteral("CANCELLED"), theme.bold(4, Colors::kRed), Align::Right));
    right.push_back(gap(10));
    right.push_back(text(QStringLiteral("Invoice No: ") + invoice.shownNo(), Theme::fixed(Theme::kDefaultSize, true),
                         Align::Right));
    right.push_back(text(QStringLiteral("Date: ") + localDate(invoice.invoiceDate, QStringLiteral("dd/MM/yyyy")),
                         Theme::fixed(Theme::kDefaultSize), Align::Right));
    return row({letterhead(theme, shop, true), flexGap(), column(std::move(right))}, 0, true);
}

// Fills two lists in step, one entry per line in both: rows has the text of all the cells,
// cellNodes the nodes for cells that need more than one style. An entry added to one list needs
// its partner in the other, or the descriptions land on the wrong rows.
Table lineTable(const Theme& theme, const Lines& lines) {
    Table t;
    // An entry starts with a fixed width and a weight, one of which is 0. The fixed widths add up
    // to 312; description and batch share the rest by 3 to 1.5, so two thirds to one third. The
    // order here must match the header, the cells of a row and the position in cellNodes, so a new
    // column means a change in all four.
    t.columns = {
        {25, 0, Align::Left, Align::Center},
        {0, 3, Align::Left, Align::Center},
        {50, 0, Align::Center},
        {0, 1.5, Align::Left, Align::Center},
        {32, 0, Align::Center},
        {40, 0, Align::Right},
        {40, 0, Align::Right},
        {40, 0, Align::Right},
        {30, 0, Align::Center},
        {55, 0, Align::Right},
    };
    t.header = {QStringLiteral("S.No"), QStringLiteral("Description"), QStringLiteral("HSN"),  QStringLiteral("Batch"),
                QStringLiteral("Qty"),  QStringLiteral("MRP"),         QStringLiteral("Disc"), QStringLiteral("Rate"),
                QStringLiteral("GST%"), QStringLiteral("Total")};
    t.headerStyle = theme.bold();
    t.bodyStyle = theme.plain(-1);
    t.headerFill = Colors::kPaleGrey;
    t.borderWidth = 1;
    t.borderColor = Colors::kLightGrey;
    t.cellPadding = 5;
    t.minRowHeight = 25;
    t.centreCellsVertically = true;
    t.breakWords = false;
    t.rows.reserve(lines.size());
    t.cellNodes.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const InvoiceLineItem& line = lines[i];
        // Every figure with its tax, as the customer pays it: the quantity at the MRP less the
        // line's discount is its total; the rate is what one unit costs.
        const BillFigures::Line figures = BillFigures::of(line);
        // A batch that is not set prints as "-", and a GST rate that is not set counts as 0. The
        // HSN code is trimmed here just as in hsnSummary(), so that the two tables show the same
        // code.
        t.rows.push_back({QString::number(i + 1), line.productName, line.hsnCode.trimmed(),
                          line.batchNumber.value_or(QStringLiteral("-")), NumberForms::quantity(line.orderedQuantity),
                          twoDecimals(line.mrp), twoDecimals(figures.saving().rupees()),
                          twoDecimals(BillFigures::unitPrice(line).rupees()),
                          NumberForms::shortestDecimal(line.gstRate.value_or(0)) + u'%',
                          twoDecimals(figures.total.rupees())});
        // The name keeps the default size; a warranty goes under it in small italics.
        std::vector<NodePtr> description{text(line.productName, Theme::fixed(Theme::kDefaultSize))};
        // A period of 0 months means there is nothing to print, so the description is then the
        // name alone.
        if (line.warrantyPeriodMonths > 0)
            description.push_back(text(QStringLiteral("Warranty: %1 Months").arg(line.warrantyPeriodMonths),
                                       {theme.base - 3, false, true, Colors::kDarkGrey}));
        // The null entry stands for the serial number, which needs no node of its own; the second
        // entry belongs to the description column. The name is repeated inside the node because
        // the node carries the whole content of the cell.
        t.cellNodes.push_back({nullptr, column(std::move(description))});
    }
    return t;
}

// Stacks three groups: how the total comes about, which tax it already contains, and what is still
// owed. With 1000 at MRP, a saving of 100, delivery of 50 and a stored total of 950, the rows read
// 1000, minus 100, plus 50, and a grand total of 950 without a round-off row.
NodePtr taxSummary(const Theme& theme, const Invoice& invoice, const Lines& lines) {
    // The rows above the total subtract as printed, every one with its tax; the taxable value and
    // the taxes are what the total holds, listed under it.
    const BillFigures::Bill bill = BillFigures::of(lines);
    // The saving is negated so that the discount reads as a deduction and the column can be added
    // up as it stands.
    std::vector<NodePtr> rows{
        buildSummaryRow(theme, QStringLiteral("Subtotal (MRP)"), bill.atMrp.rupees()),
        buildSummaryRow(theme, QStringLiteral("Discount"), -bill.saving.rupees()),
    };
    if (invoice.deliveryCharges > 0)
        rows.push_back(buildSummaryRow(theme, QStringLiteral("Delivery Charges"), invoice.deliveryCharges));
    // A total rounded to whole rupees says by how much, so that the rows add up to it.
    const double off = roundOff(invoice.totalAmount, (bill.lines + Money::of(invoice.deliveryCharges)).rupees());
    if (off != 0)
        rows.push_back(box(
            labelRow(QStringLiteral("Round Off"), theme.plain(0, Colors::kDarkGrey), signedAmount(off), theme.plain()),
            {}, {}, QMarginsF(0, 2, 0, 2)));
    rows.push_back(rule(1, Colors::kLightGrey));
    rows.push_back(labelRow(QStringLiteral("Grand Total"), theme.bold(4),
                            QStringLiteral("INR ") + twoDecimals(invoice.totalAmount), theme.bold(4)));
    // Smaller and grey, because these amounts are already inside the grand total and must not be
    // read as additions to it.
    const auto held = [&theme](const QString& label, double amount) {
        return box(labelRow(label, theme.plain(-1, Colors::kDarkGrey), twoDecimals(amount),
                            theme.plain(-1, Colors::kDarkGrey)),
                   {}, {}, QMarginsF(0, 1, 0, 1));
    };
    rows.push_back(gap(4));
    rows.push_back(held(QStringLiteral("Taxable Amount (included)"), invoice.subtotal));
    // The bill shows either IGST or the CGST and SGST pair. A positive IGST hides the other two;
    // without it both are printed, even at 0.00.
    if (invoice.igst > 0) {
        rows.push_back(held(QStringLiteral("IGST (included)"), invoice.igst));
    } else {
        rows.push_back(held(QStringLiteral("CGST (included)"), invoice.cgst));
        rows.push_back(held(QStringLiteral("SGST (included)"), invoice.sgst));
    }
    // What is still owed and how the bill was paid, as the receipt and the message text say them.
    if (invoice.balanceAmount > 0.005)
        rows.push_back(
            box(labelRow(QStringLiteral("Balance Due"), theme.plain(0, Colors::kRed),
                         QStringLiteral("INR ") + twoDecimals(invoice.balanceAmount), theme.bold(0, Colors::kRed)),
                {}, {}, QMarginsF(0, 2, 0, 2)));
    if (!invoice.paymentMode.isEmpty())
        rows.push_back(box(labelRow(QStringLiteral("Payment Mode"), theme.plain(-1, Colors::kDarkGrey),
                                    paymentModeName(invoice.paymentMode), theme.plain(-1, Colors::kDarkGrey)),
                           {}, {}, QMarginsF(0, 2, 0, 2)));
    return sized(column(std::move(rows)), 220, Align::Right);
}

// A business buyer's bill sums its tax by HSN code and rate, as the buyer's books and return take
// it: one row for each, with the taxable value and each tax.
Table hsnSummary(const Theme& theme, const Lines& lines) {
    struct Sums {
        Money taxable, cgst, sgst, igst;
    };
    // The ordered map also sorts the printed rows, by code and then by rate, so the order of the
    // lines on the bill does not matter. Two lines with one code at 12 % and a third with that
    // code at 5 % give two rows, the 5 % row first. Lines without a code share the empty key,
    // which sorts to the top.
    std::map<std::pair<QString, double>, Sums> byCode;
    for (const InvoiceLineItem& line : lines) {
        // The first line of a code and rate creates the entry and later ones add to it. Trimming
        // keeps stray spaces from splitting a code into two groups, and a rate that is not set
        // joins the lines at 0.
        Sums& s = byCode[{line.hsnCode.trimmed(), line.gstRate.value_or(0)}];
        // The line's amount is its value before tax, which is why the taxes are summed apart from
        // it.
        s.taxable += Money::of(line.amount);
        s.cgst += Money::of(line.cgst);
        s.sgst += Money::of(line.sgst);
        s.igst += Money::of(line.igst);
    }
    Table t;
    t.columns = {{0, 1.5, Align::Left, Align::Center},
                 {0, 1, Align::Right},
                 {40, 0, Align::Center},
                 {0, 1, Align::Right},
                 {0, 1, Align::Right},
                 {0, 1, Align::Right},
                 {0, 1, Align::Right}};
    t.header = {QStringLiteral("HSN/SAC"),  QStringLiteral("Taxable Value"), QStringLiteral("GST%"),
                QStringLiteral("CGST"),     QStringLiteral("SGST"),          QStringLiteral("IGST"),
                QStringLiteral("Total Tax")};
    t.headerStyle = theme.bold(-1);
    t.bodyStyle = theme.plain(-1);
    t.headerFill = Colors::kPaleGrey;
    t.borderWidth = 1;
    t.borderColor = Colors::kLightGrey;
    t.cellPadding = 4;
    t.breakWords = false;
    Sums all;
    // Formats the group rows and the total row alike, so their columns cannot drift apart. The
    // last cell is the sum of the three taxes, worked out here rather than stored.
    const auto cells = [](const QString& code, const QString& rate, const Sums& s) {
        return QStringList{code,
                           twoDecimals(s.taxable.rupees()),
                           rate,
                           twoDecimals(s.cgst.rupees()),
                           twoDecimals(s.sgst.rupees()),
                           twoDecimals(s.igst.rupees()),
                           twoDecimals((s.cgst + s.sgst + s.igst).rupees())};
    };
    // The running totals add up the groups' unrounded Money sums, not the formatted texts.
    for (const auto& [key, s] : byCode) {
        t.rows.push_back(cells(key.first.isEmpty() ? QStringLiteral("-") : key.first,
                               NumberForms::shortestDecimal(key.second) + u'%', s));
        all.taxable += s.taxable;
        all.cgst += s.cgst;
        all.sgst += s.sgst;
        all.igst += s.igst;
    }
    // Goes in after the loop because the totals are complete only then. Its rate cell stays empty,
    // as the row covers all the rates.
    t.rows.push_back(cells(QStringLiteral("TOTAL"), QString(), all));
    return t;
}

// The short form for when the tax breakdown is switched off. It reads the stored invoice alone, so
// it needs no lines and shows no discount, tax or round-off.
NodePtr simpleSummary(const Theme& theme, const Invoice& invoice) {
    std::vector<NodePtr> lines{
        rule(1, Colors::kLightGrey),
        row({flexGap(), text(QStringLiteral("TOTAL AMOUNT :  "), theme.bold(4)),
             text(QStringLiteral("₹") + twoDecimals(invoice.totalAmount), theme.bold(6, Colors::kBlue))}),
    };
    if (invoice.balanceAmount > 0)
        lines.push_back(
            row({flexGap(), text(QStringLiteral("Balance Due :  "), theme.plain(0, Colors::kRed)),
                 text(QStringLiteral("₹") + twoDecimals(invoice.balanceAmount), theme.bold(0, Colors::kRed))}));
    lines.push_back(gap(4));
    lines.push_back(text(QStringLiteral("Payment Mode: ") + paymentModeName(invoice.paymentMode),
                         theme.plain(-1, Colors::kDarkGrey), Align::Right));
    return row({flexGap(), column(std::move(lines))});
}

} // namespace

NodePtr customerInfo(const Theme& theme, const Invoice& invoice) {
    std::vector<NodePtr> lines{
        text(QStringLiteral("BILL TO:"), theme.bold(0, Colors::kDarkGrey)),
        text(invoice.customerName, Theme::fixed(Theme::kDefaultSize, true)),
    };
    // The phone line needs just a value that is set, while the GST line also needs a text that is
    // not empty.
    if (invoice.customerPhone) lines.push_back(text(QStringLiteral("Phone: ") + *invoice.customerPhone));
    if (invoice.customerGst && !invoice.customerGst->isEmpty())
        lines.push_back(text(QStringLiteral("Customer GST: ") + *invoice.customerGst));
    return box(column(std::move(lines)), {}, Sides::all(1, Colors::kLightGrey), QMarginsF(10, 10, 10, 10), 4);
}

// The order in which blocks are pushed is the order on paper. Gaps are blocks of their own, so an
// optional part brings its gap along inside its own condition; a gap placed outside would leave a
// hole when the part is absent.
std::vector<FlowBlock> taxInvoice(const Theme& theme, const Invoice& invoice, const Lines& lines, const Vendor* shop,
                                  const PrintSettings& settings, const QString& placeOfSupply) {
    std::vector<FlowBlock> blocks{
        FlowBlock::of(header(theme, invoice, shop)),
        FlowBlock::of(gap(20)),
        FlowBlock::of(customerInfo(theme, invoice)),
    };
    if (!placeOfSupply.isEmpty()) {
        blocks.push_back(FlowBlock::of(gap(6)));
        blocks.push_back(FlowBlock::of(
            text(QStringLiteral("Place of Supply: ") + placeOfSupply, Theme::fixed(Theme::kDefaultSize, true))));
    }
    blocks.push_back(FlowBlock::of(gap(20)));
    blocks.push_back(FlowBlock::of(lineTable(theme, lines)));
    blocks.push_back(FlowBlock::of(gap(20)));
    blocks.push_back(
        FlowBlock::of(settings.showTaxBreakdown ? taxSummary(theme, invoice, lines) : simpleSummary(theme, invoice)));
    // A GST number is what marks the buyer as a business. The test trims it first, so a number
    // made of spaces does not bring in the HSN table.
    if (invoice.customerGst && !invoice.customerGst->trimmed().isEmpty()) {
        blocks.push_back(FlowBlock::of(gap(14)));
        blocks.push_back(FlowBlock::of(text(QStringLiteral("HSN-wise Tax Summary"), theme.bold(0))));
        blocks.push_back(FlowBlock::of(gap(4)));
        blocks.push_back(FlowBlock::of(hsnSummary(theme, lines)));
    }
    // The setting governs the gap of 40 and the footer together, so without a signature line the
    // bill ends at the tables.
    if (settings.showSignatureLine) {
        blocks.push_back(FlowBlock::of(gap(40)));
        blocks.push_back(FlowBlock::of(buildFooter(theme)));
    }
    return blocks;
}

} // namespace BillLayouts
