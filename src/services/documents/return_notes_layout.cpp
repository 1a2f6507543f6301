/*
 * Builds the credit note of a sales return and the debit note of a purchase return from one shared
 * layout. Each public function reduces its return to three plain records: the wording that
 * differs, the return's own figures, and the lines as the table shows them. note then stacks
 * header, party box, table, summary and footer as flow blocks, which the caller places on a page.
 * The table adds up each line for itself while the summary prints the stored totals, so the two
 * are independent figures.
 */
#include "services/documents/bill_layouts.h"
#include "utils/number_forms.h"

namespace BillLayouts {

using namespace doc;
using namespace DocumentParts;
using NumberForms::twoDecimals;

namespace {

// What tells a credit note from a debit note.
struct NoteKind {
    QString heading;
    QColor headingColor;
    std::optional<QString> reference; // the line under the date
    QString partyCaption;
    QString partyName;
    // Heads the price column: "Rate" on the credit note, "Cost" on the debit note, where the price
    // is the cost rate.
    QString rateHeader;
    QString lastLine;
};

// The parts of a return both notes print.
struct NoteData {
    QString returnNo;
    QDateTime returnDate;
    std::optional<QString> reason;
    double subtotal, cgst, sgst, igst, totalAmount;
};

// One returned line as the table shows it.
struct NoteLine {
    QString productName, batchNumber, unit;
    // The amount is without tax; the three tax figures are added to it for the line's total. Since
    // these are all doubles filled by position, a swapped pair would still compile and print under
    // the wrong heading.
    double quantity, rate, gstRate, amount, cgst, sgst, igst;
};

// The return number and date use the static Theme::fixed, so they keep their size whatever theme
// is passed in, while the heading and the reference line take theirs from the theme.
NodePtr noteHeader(const Theme& theme, const NoteKind& kind, const NoteData& data, const Vendor* shop) {
    std::vector<NodePtr> right{
        text(kind.heading, theme.bold(8, kind.headingColor), Align::Right),
        gap(10),
        text(QStringLiteral("Return No: ") + data.returnNo, Theme::fixed(Theme::kDefaultSize, true), Align::Right),
        text(QStringLiteral("Date: ") + localDate(data.returnDate, QStringLiteral("dd/MM/yyyy")),
             Theme::fixed(Theme::kDefaultSize), Align::Right),
    };
    if (kind.reference) right.push_back(text(*kind.reference, theme.plain(-1), Align::Right));
    return row({letterhead(theme, shop, false), flexGap(), column(std::move(right))}, 0, true);
}

NodePtr partyBox(const Theme& theme, const NoteKind& kind, const NoteData& data) {
    std::vector<NodePtr> lines{
        text(kind.partyCaption, theme.bold(0, Colors::kDarkGrey)),
        text(kind.partyName, Theme::fixed(Theme::kDefaultSize, true)),
    };
    // A missing or empty reason adds no line, so the box shrinks to the caption and the name.
    if (data.reason && !data.reason->isEmpty())
        lines.push_back(text(QStringLiteral("Reason: ") + *data.reason, theme.plain(-1, Colors::kReasonGrey)));
    return box(column(std::move(lines)), {}, Sides::all(1, Colors::kLightGrey), QMarginsF(10, 10, 10, 10), 4);
}

Table noteTable(const Theme& theme, const NoteKind& kind, const std::vector<NoteLine>& lines) {
    Table t;
    // The fixed columns take 225 points in all. Description and batch share the rest 3 to 1.5, so
    // of 300 points left they get 200 and 100. Columns, header texts and row cells must keep the
    // same order and count.
    t.columns = {
        {25, 0, Align::Left, Align::Center},
        {0, 3, Align::Left, Align::Center},
        {0, 1.5, Align::Left, Align::Center},
        {30, 0, Align::Center},
        {30, 0, Align::Center},
        {50, 0, Align::Right},
        {30, 0, Align::Center},
        {60, 0, Align::Right},
    };
    t.header = {QStringLiteral("S.No"), QStringLiteral("Description"), QStringLiteral("Batch"),
                QStringLiteral("Qty"),  QStringLiteral("Unit"),        kind.rateHeader,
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
    // An amount of 100 with CGST 9, SGST 9 and IGST 0 prints a total of "118.00". No lines leave
    // just the header.
    for (size_t i = 0; i < lines.size(); ++i) {
        const NoteLine& l = lines[i];
        // Each line's own total, whatever the return's stored totals say.
        t.rows.push_back({QString::number(i + 1), l.productName, l.batchNumber, NumberForms::quantity(l.quantity),
                          l.unit, twoDecimals(l.rate), NumberForms::shortestDecimal(l.gstRate) + u'%',
                          twoDecimals(l.amount + l.cgst + l.sgst + l.igst)});
    }
    return t;
}

NodePtr noteSummary(const Theme& theme, const NoteKind& kind, const NoteData& data) {
    std::vector<NodePtr> rows{buildSummaryRow(theme, QStringLiteral("Subtotal"), data.subtotal)};
    // A tax gets a row only when it is above zero, so a return with CGST and SGST shows no IGST
    // row. The subtotal and the last line are printed even at zero.
    if (data.cgst > 0) rows.push_back(buildSummaryRow(theme, QStringLiteral("CGST"), data.cgst));
    if (data.sgst > 0) rows.push_back(buildSummaryRow(theme, QStringLiteral("SGST"), data.sgst));
    if (data.igst > 0) rows.push_back(buildSummaryRow(theme, QStringLiteral("IGST"), data.igst));
    rows.push_back(rule(1, Colors::kLightGrey));
    // The total as stored with the return, not a sum of the rows above, so it may differ from them
    // if the stored figures do.
    rows.push_back(
        labelRow(kind.lastLine, theme.bold(2), QStringLiteral("INR ") + twoDecimals(data.totalAmount), theme.bold(2)));
    return sized(column(std::move(rows)), 200, Align::Right);
}

// The one place that sets the order and spacing of both notes; a change here shows on the credit
// and the debit note alike.
std::vector<FlowBlock> note(const Theme& theme, const NoteKind& kind, const NoteData& data,
                            const std::vector<NoteLine>& lines, const Vendor* shop) {
    return {
        FlowBlock::of(noteHeader(theme, kind, data, shop)),
        FlowBlock::of(gap(20)),
        FlowBlock::of(partyBox(theme, kind, data)),
        FlowBlock::of(gap(20)),
        FlowBlock::of(noteTable(theme, kind, lines)),
        FlowBlock::of(gap(20)),
        FlowBlock::of(noteSummary(theme, kind, data)),
        FlowBlock::of(gap(40)),
        FlowBlock::of(buildFooter(theme)),
    };
}

// Serves both return types because they name these eight fields alike. The values are matched to
// NoteData by position, so the order here must follow the order of its fields.
template <class Return>
NoteData dataOf(const Return& r) {
    return {r.returnNo, r.returnDate, r.reason, r.subtotal, r.cgst, r.sgst, r.igst, r.totalAmount};
}

} // namespace

std::vector<FlowBlock> salesReturnNote(const Theme& theme, const SalesReturn& ret,
                                       const std::vector<SalesReturnLineItem>& lines, const Vendor* shop) {
    // Filled by position in the order of NoteKind's fields; several neighbours are strings, so a
    // swapped pair would compile and print in the wrong place.
    const NoteKind kind{QStringLiteral("SALES RETURN / CREDIT NOTE"),
                        Colors::kDeepOrange,
                        QStringLiteral("Ref Invoice: ") + ret.originalInvoiceNo,
                        QStringLiteral("CUSTOMER:"),
                        ret.customerName,
                        QStringLiteral("Rate"),
                        QStringLiteral("Refund Amount")};
    std::vector<NoteLine> rows;
    rows.reserve(lines.size());
    for (const SalesReturnLineItem& l : lines)
        rows.push_back(
            {l.productName, l.batchNumber, l.unit, l.quantity, l.rate, l.gstRate, l.amount, l.cgst, l.sgst, l.igst});
    return note(theme, kind, dataOf(ret), rows, shop);
}

std::vector<FlowBlock> purchaseReturnNote(const Theme& theme, const PurchaseReturn& ret,
                                          const std::vector<PurchaseReturnLineItem>& lines, const Vendor* shop) {
    // The empty third field leaves out the reference line under the date, which the credit note
    // uses for the original invoice.
    const NoteKind kind{QStringLiteral("PURCHASE RETURN / DEBIT NOTE"),
                        Colors::kBlueGreyDark,
                        std::nullopt,
                        QStringLiteral("SUPPLIER:"),
                        ret.supplierName,
                        QStringLiteral("Cost"),
                        QStringLiteral("Total Amount")};
    std::vector<NoteLine> rows;
    rows.reserve(lines.size());
    // The cost rate takes the place of the selling rate; the other figures go in as they do for a
    // sales return.
    for (const PurchaseReturnLineItem& l : lines)
        rows.push_back({l.productName, l.batchNumber, l.unit, l.quantity, l.costRate, l.gstRate, l.amount, l.cgst,
                        l.sgst, l.igst});
    return note(theme, kind, dataOf(ret), rows, shop);
}

} // namespace BillLayouts
