/*
 * Arranges an invoice as a delivery challan: letterhead and challan details, customer box, goods
 * table and two signature places, with gaps between them. Each part is built from the theme and
 * the data passed in, and the list returned sets their order down the page.
 */
#include "services/documents/bill_layouts.h"
#include "utils/number_forms.h"

namespace BillLayouts {

using namespace doc;
using namespace DocumentParts;

namespace {

NodePtr challanHeader(const Theme& theme, const Invoice& invoice, const Vendor* shop) {
    NodePtr right = column({
        text(QStringLiteral("DELIVERY CHALLAN"), theme.bold(10, Colors::kDeepOrange), Align::Right),
        gap(10),
        text(QStringLiteral("Challan No: ") + invoice.shownNo(), Theme::fixed(12, true), Align::Right),
        text(QStringLiteral("Date: ") + localDate(invoice.invoiceDate, QStringLiteral("dd/MM/yyyy")), Theme::fixed(12),
             Align::Right),
        text(QStringLiteral("(DRAFT INVOICE)"), theme.plain(-2, Colors::kMidGrey), Align::Right),
    });
    // The flexible gap takes up the spare width, keeping the letterhead at the left and the
    // challan details at the right.
    return row({letterhead(theme, shop, false), flexGap(), right}, 0, true);
}

Table challanTable(const Theme& theme, const Lines& lines) {
    Table t;
    // Columns, header texts and row cells match by position, six of each, so a column is added or
    // moved in all three places.
    t.columns = {{30, 0, Align::Left}, {0, 4, Align::Left},    {0, 2, Align::Left},
                 {0, 2, Align::Left},  {60, 0, Align::Center}, {40, 0, Align::Center}};
    t.header = {QStringLiteral("S.No"),     QStringLiteral("Product Description"),
                QStringLiteral("Batch"),    QStringLiteral("Expiry"),
                QStringLiteral("Quantity"), QStringLiteral("Unit")};
    t.headerCentred = true;
    t.headerStyle = theme.bold();
    t.bodyStyle = theme.plain();
    t.headerFill = Colors::kPaleGrey;
    t.borderWidth = 1;
    t.borderColor = Colors::kLightGrey;
    t.cellPadding = 5;
    t.minRowHeight = 30;
    t.centreCellsVertically = true;
    t.breakWords = false;
    t.rows.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const InvoiceLineItem& line = lines[i];
        // A line without an expiry date or a batch shows "-" in that cell. The day is left out: 31
        // March 2026 prints as 03/26.
        const QString expiry =
            line.expiryDate ? localDate(*line.expiryDate, QStringLiteral("MM/yy")) : QStringLiteral("-");
        // Every line goes out as pieces, whatever unit it was sold in.
        t.rows.push_back({QString::number(i + 1), line.productName, line.batchNumber.value_or(QStringLiteral("-")),
                          expiry, NumberForms::quantity(line.orderedQuantity), QStringLiteral("PCS")});
    }
    return t;
}

NodePtr signature(const Theme& theme, const QString& label) {
    // The gap of 60 leaves room to sign above the label. Only the first of the box's four sides is
    // given a line, and the label stands 5 below the top edge.
    return sized(column({gap(60), box(text(label, theme.plain(-1), Align::Center), {},
                                      Sides{{1, Colors::kGrey}, {}, {}, {}}, QMarginsF(0, 5, 0, 0))}),
                 150);
}

} // namespace

// The table is a block of its own rather than part of a column with the signatures, which follow
// it after their gap however many lines there are.
std::vector<FlowBlock> challan(const Theme& theme, const Invoice& invoice, const Lines& lines, const Vendor* shop) {
    return {
        FlowBlock::of(challanHeader(theme, invoice, shop)),
        FlowBlock::of(gap(20)),
        FlowBlock::of(customerInfo(theme, invoice)),
        FlowBlock::of(gap(20)),
        FlowBlock::of(challanTable(theme, lines)),
        FlowBlock::of(gap(40)),
        FlowBlock::of(row({signature(theme, QStringLiteral("Customer Signature")), flexGap(),
                           signature(theme, QStringLiteral("Authorized Signatory"))},
                          0, false)),
    };
}

} // namespace BillLayouts
