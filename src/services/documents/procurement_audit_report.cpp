/*
 * Lays out a single received batch as an A4 report and sends it to the system's print dialog.
 * build works out the texts for the batch, stacks the blocks from letterhead to closing lines with
 * fixed gaps between them, and lets the document builder turn that flow into pages; print calls
 * build and passes the result on. The helpers hold no state: what they show comes from the batch,
 * the optional product, supplier and shop, and the moment passed in. Missing records are replaced
 * by fixed words, so a report can be built from the batch alone.
 */
#include "services/documents/procurement_audit_report.h"

#include <QLocale>

#include "services/documents/engine/layout.h"
#include "services/documents/export_names.h"
#include "utils/number_forms.h"
#include "utils/printing_service.h"

namespace ProcurementAuditReport {

namespace {

const QColor kDarkBlue(0x0D, 0x47, 0xA1);
const QColor kHeadingGrey(0x61, 0x61, 0x61);
// Where a colour's name ends in two hex digits, they are its red byte: kBlueGrey37 is 0x37, 0x47,
// 0x4F.
const QColor kBlueGrey37(0x37, 0x47, 0x4F);
const QColor kBlueGrey45(0x45, 0x5A, 0x64);
const QColor kCaptionGrey(0x75, 0x75, 0x75);
const QColor kLightBlue(0xE3, 0xF2, 0xFD);
const QColor kRuleCF(0xCF, 0xD8, 0xDC);
const QColor kRuleE0(0xE0, 0xE0, 0xE0);
const QColor kRuleEE(0xEE, 0xEE, 0xEE);
const QColor kFillF5(0xF5, 0xF5, 0xF5);
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kPaleGreen(0xC8, 0xE6, 0xC9);
const QColor kRed(0xC6, 0x28, 0x28);
const QColor kPaleRed(0xFF, 0xCD, 0xD2);

// The C locale keeps the month names English whatever the device's language: 5 March 2025 gives
// "05 Mar 2025".
QString day(const QDateTime& moment) { return QLocale::c().toString(moment, QStringLiteral("dd MMM yyyy")); }
QString inr(double value) { return QStringLiteral("INR ") + NumberForms::twoDecimals(value); }
QString percent(double value) { return QString::number(value, 'f', 1) + u'%'; }

// Spread evenly from the left edge to the right edge.
doc::NodePtr spread(std::vector<doc::NodePtr> items) {
    std::vector<doc::NodePtr> children;
    // A flexible gap goes before each item but the first, so four items get three gaps and the
    // outer two stay at the edges.
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) children.push_back(doc::flexGap());
        children.push_back(std::move(items[i]));
    }
    return doc::row(std::move(children), 0, false);
}

doc::NodePtr labelled(const QString& label, const QString& value, TextStyle valueStyle) {
    using namespace doc;
    return column({text(label, {8, false, false, kCaptionGrey}), text(value, valueStyle)});
}

doc::NodePtr infoBox(const QString& caption, const QStringList& lines) {
    using namespace doc;
    std::vector<NodePtr> parts{text(caption, {8, true, false, kBlueGrey45}), gap(5)};
    for (const QString& line : lines) {
        // Each line brings its own gap, the last one too, so the text ends 2 points above the
        // bottom padding of 8.
        parts.push_back(text(line, {9}));
        parts.push_back(gap(2));
    }
    NodePtr node = box(column(std::move(parts)), std::nullopt, Sides::all(1, kRuleEE), QMarginsF(8, 8, 8, 8), 4);
    // Both boxes of the row in build carry the same flex, so they share its width equally however
    // long their texts are.
    node->flex = 1;
    return node;
}

doc::NodePtr letterhead(const std::optional<Vendor>& shop, const QDateTime& now) {
    using namespace doc;
    // The fallback name stands in for a missing shop only; a shop on record prints its name as
    // stored. Without a shop the address line is empty and the phone line keeps just its caption.
    NodePtr left =
        column({text(shop ? shop->businessName : QStringLiteral("OFFICIAL STORE"), {20, true, false, kDarkBlue}),
                text(shop ? shop->address : QString(), {9}),
                text(QStringLiteral("Phone: ") + (shop ? shop->phone : QString()), {9})});
    left->flex = 1;
    NodePtr right =
        column({text(QStringLiteral("PROCUREMENT AUDIT REPORT"), {14, true, false, kHeadingGrey}, Align::Right),
                text(QStringLiteral("Date: ") + QLocale::c().toString(now, QStringLiteral("dd/MM/yyyy HH:mm")), {8},
                     Align::Right)});
    return row({left, right}, 8, true);
}

doc::NodePtr titleBand(const Input& input) {
    using namespace doc;
    const ProductBatch& batch = input.batch;
    // An exact, case-sensitive match: "active" gets the green pill, while any other status,
    // "Active" included, gets the red one. The pill shows the status in capitals either way, so
    // the colour tells more than the text.
    const bool active = batch.status == QStringLiteral("active");
    NodePtr left =
        column({text(input.product ? input.product->name.toUpper() : QStringLiteral("UNKNOWN PRODUCT"), {16, true}),
                text(QStringLiteral("Batch: ") + batch.batchNumber, {12, true, false, kBlueGrey37})});
    left->flex = 1;
    NodePtr pill = box(text(batch.status.toUpper(), {10, true, false, active ? kGreen : kRed}),
                       active ? kPaleGreen : kPaleRed, {}, QMarginsF(8, 4, 8, 4), 4);
    return box(row({left, pill}, 8, true), kLightBlue, {}, QMarginsF(10, 10, 10, 10), 4);
}

// One row of quantities under five equal columns. Availability is the available share of what was
// received: 25 left of 40 gives 25 / 40 * 100, printed as "62.5%". The conversion to double comes
// before the division, so whole quantities keep their fraction.
doc::Table stockTable(const ProductBatch& batch) {
    doc::Table table;
    for (int i = 0; i < 5; ++i) table.columns.push_back({0, 1, doc::Align::Center});
    table.header = {QStringLiteral("Initial Received"), QStringLiteral("Available Stock"), QStringLiteral("Reserved"),
                    QStringLiteral("Sold Quantity"), QStringLiteral("Availability %")};
    // No base to count from says so, rather than a share of one piece.
    const QString availability = batch.quantityReceived > 0
                                     ? percent(double(batch.quantityAvailable) / batch.quantityReceived * 100)
                                     : QStringLiteral("N/A");
    // The cells follow the order of the header texts above; moving one means moving the other.
    table.rows = {{QString::number(batch.quantityReceived), QString::number(batch.quantityAvailable),
                   QString::number(batch.quantityReserved), QString::number(batch.quantitySold), availability}};
    table.headerFill = kFillF5;
    table.headerStyle = {10, true};
    table.headerCentred = true;
    table.bodyStyle = {11, true};
    table.minRowHeight = 30;
    table.borderWidth = 1;
    table.borderColor = kRuleE0;
    table.cellPadding = 5;
    return table;
}

doc::NodePtr financialSummary(const ProductBatch& batch) {
    using namespace doc;
    // Cost and worth both count the whole quantity received, not what is left, so sales do not
    // change these figures.
    const double cost = batch.costPrice * batch.quantityReceived;
    const double worth = batch.mrp * batch.quantityReceived;
    // Negative when the MRP is below the cost price. The margin is this profit as a share of the
    // cost, not of the MRP: 50 pieces bought at 80 with an MRP of 100 cost 4000 and are worth
    // 5000, so the profit is 1000 and the margin "25.0%".
    const double profit = worth - cost;
    // A cost of nothing has no margin to speak of.
    const QString margin = cost == 0 ? QStringLiteral("N/A") : percent(profit / (cost > 0 ? cost : 1) * 100);
    const TextStyle value{10, true};
    return box(column({text(QStringLiteral("FINANCIAL ANALYSIS"), {10, true, false, kBlueGrey37}), gap(10),
                       spread({labelled(QStringLiteral("Total Procurement Cost"), inr(cost), value),
                               labelled(QStringLiteral("Total MRP Value"), inr(worth), value),
                               labelled(QStringLiteral("Potential Gross Profit"), inr(profit), value),
                               labelled(QStringLiteral("Profit Margin"), margin, value)})}),
               std::nullopt, Sides::all(1, kRuleCF), QMarginsF(12, 12, 12, 12), 4);
}

// Of the four dates only the manufacturing date may be absent, and it then prints as "N/A"; the
// others are formatted without a check.
doc::NodePtr timeline(const ProductBatch& batch) {
    using namespace doc;
    const TextStyle value{9};
    return column(
        {text(QStringLiteral("BATCH TIMELINE"), {10, true, false, kBlueGrey37}), gap(8),
         spread({labelled(QStringLiteral("Manufactured"),
                          batch.manufacturingDate ? day(*batch.manufacturingDate) : QStringLiteral("N/A"), value),
                 labelled(QStringLiteral("Received Date"), day(batch.receivedDate), value),
                 labelled(QStringLiteral("System Created"), day(batch.createdAt), value),
                 labelled(QStringLiteral("Last Modified"), day(batch.lastModifiedAt), value)})});
}

doc::NodePtr closing() {
    using namespace doc;
    return column({rule(1, kRuleE0, false, 4),
                   text(QStringLiteral("Thank you for your business!"), {10, false, true}, Align::Center), gap(5),
                   text(QStringLiteral("This is a computer generated invoice."), {8, false, false, kCaptionGrey},
                        Align::Center)});
}

} // namespace

QString jobName(const ProductBatch& batch) {
    // Names the print job and the laid-out document alike, as both build and print take it from
    // here.
    return QStringLiteral("Procurement_Detail_") + batch.batchNumber + QStringLiteral(".pdf");
}

// Derived from jobName, so a change to the job's name carries over to the proposed file.
QString proposedFileName(const ProductBatch& batch) { return ExportNames::jobFileName(jobName(batch)); }

doc::LaidOutDocument build(const Input& input, const QDateTime& now) {
    using namespace doc;
    const ProductBatch& batch = input.batch;
    // Guards both the date and the day count below: the optional is read, and daysToExpiry called,
    // only when the batch has an expiry date.
    const bool expires = batch.expiryDate.has_value();
    // The supplier's name comes from the optional record but the id from the batch, so a supplier
    // that was not found prints as "Unknown" with its id still there to trace it.
    const QStringList source{
        QStringLiteral("Supplier: ") + (input.supplier ? input.supplier->name : QStringLiteral("Unknown")),
        QStringLiteral("Supplier ID: ") + batch.supplierId,
        QStringLiteral("Vendor Invoice: ") + batch.invoiceNumber.value_or(QStringLiteral("N/A")),
        QStringLiteral("Purchase Order: ") + batch.purchaseOrderId.value_or(QStringLiteral("N/A"))};
    const QStringList coreFigures{
        QStringLiteral("MRP: ") + inr(batch.mrp), QStringLiteral("Cost Price: ") + inr(batch.costPrice),
        QStringLiteral("Expiry Date: ") + (expires ? day(*batch.expiryDate) : QStringLiteral("No expiry")),
        QStringLiteral("Days to Expiry: ") + (expires
                                                  ? QString::number(batch.daysToExpiry(now)) + QStringLiteral(" days")
                                                  : QStringLiteral("N/A (non-perishable)"))};
    // The order here is the order on paper. Each gap is a block of its own, so adding or removing
    // a section means doing the same with the gap beside it.
    std::vector<FlowBlock> blocks{
        FlowBlock::of(letterhead(input.shop, now)),
        FlowBlock::of(gap(20)),
        FlowBlock::of(titleBand(input)),
        FlowBlock::of(gap(20)),
        FlowBlock::of(row(
            {infoBox(QStringLiteral("SUPPLY SOURCE"), source), infoBox(QStringLiteral("CORE DETAILS"), coreFigures)},
            20, false)),
        FlowBlock::of(gap(20)),
        FlowBlock::of(stockTable(batch)),
        FlowBlock::of(gap(20)),
        FlowBlock::of(financialSummary(batch)),
        FlowBlock::of(gap(20)),
        FlowBlock::of(timeline(batch)),
        FlowBlock::of(gap(40)),
        FlowBlock::of(closing()),
    };
    PageSetup setup;
    // A4 in points: 210 mm is 595.28 and 297 mm is 841.89. The margins of 32 points leave 531.28
    // for the content.
    setup.size = {595.28, 841.89};
    setup.margins = QMarginsF(32, 32, 32, 32);
    DocumentBuilder builder;
    builder.addFlow(setup, std::move(blocks));
    return builder.finish(jobName(batch));
}

void print(PrintingService& printing, const Input& input, const QDateTime& now) {
    // The whole report is laid out before the dialog opens, so a failure in the layout reaches the
    // caller without a dialog having been shown.
    const doc::LaidOutDocument document = build(input, now);
    printing.printWithDialog(jobName(input.batch), document, 1);
}

} // namespace ProcurementAuditReport
