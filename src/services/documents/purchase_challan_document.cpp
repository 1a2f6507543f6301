// The printed purchase challan. ChallanService lives with the services, which do not draw; its two
// drawing members are defined here, with the document engine.

#include "services/documents/document_parts.h"
#include "services/documents/engine/layout.h"
#include "services/purchasing/challan_service.h"
#include "utils/app_exception.h"
#include "utils/printing_service.h"

using namespace doc;
using DocumentParts::Colors::kBlue;
using DocumentParts::Colors::kLightGrey;

namespace {

// A4 portrait with 2 cm on every side, in points.
constexpr double kPointsPerMm = 72.0 / 25.4;
// About 56.7 points, which leaves roughly 481.9 of the 595.3 points of width for the content.
constexpr double kMargin = 20 * kPointsPerMm;

PageSetup a4() {
    PageSetup setup;
    setup.size = {210 * kPointsPerMm, 297 * kPointsPerMm};
    setup.margins = QMarginsF(kMargin, kMargin, kMargin, kMargin);
    return setup;
}

TextStyle plain() { return TextStyle{}; }
// The default size is taken from TextStyle itself, so bold captions stay as large as the plain
// text beside them if that default changes.
TextStyle bold(double size = TextStyle{}.size, QColor color = Qt::black) { return {size, true, false, color}; }

NodePtr header(const ProcurementChallan& challan, const std::optional<Vendor>& shop, const QDate& today) {
    // An empty name or GST number is treated like a missing shop, so the header shows the fallback
    // and not a blank. The address has no fallback and leaves an empty line.
    const QString name = shop && !shop->businessName.isEmpty() ? shop->businessName : QStringLiteral("Official Store");
    const QString gstin = shop && !shop->gstNumber.isEmpty() ? shop->gstNumber : QStringLiteral("N/A");
    NodePtr left = column({
        text(name, bold(20)),
        text(shop ? shop->address : QString(), plain()),
        text(QStringLiteral("GSTIN: ") + gstin, plain()),
    });
    // Day and month without leading zeros: 5/3/2025.
    const QString date =
        QString::number(today.day()) + u'/' + QString::number(today.month()) + u'/' + QString::number(today.year());
    NodePtr right = column({
        text(QStringLiteral("PURCHASE CHALLAN"), bold(18, kBlue), Align::Right),
        text(QStringLiteral("No: ") + challan.challanNo, plain(), Align::Right),
        text(QStringLiteral("Date: ") + date, plain(), Align::Right),
    });
    // The flexible gap takes the width the two columns leave, which keeps the shop at the left
    // edge and the challan's number and date at the right.
    return column({
        row({left, flexGap(), right}, 0, false),
        rule(1, Qt::black),
        gap(10),
        text(QStringLiteral("To Supplier:"), bold()),
        text(challan.supplierName, plain()),
    });
}

Table itemsTable(const std::vector<ChallanItem>& items) {
    Table t;
    // The fixed columns take 36 + 70 + 50 = 156 points. The two name columns split the remaining
    // 325.9 or so equally, about 163 each.
    t.columns = {
        {36, 0, Align::Left}, {0, 3, Align::Left}, {0, 3, Align::Left}, {70, 0, Align::Center}, {50, 0, Align::Right}};
    t.header = {QStringLiteral("SL"), QStringLiteral("Product Name"), QStringLiteral("Generic Name"),
                QStringLiteral("Unit"), QStringLiteral("Qty")};
    t.headerStyle = bold();
    t.bodyStyle = plain();
    t.headerFill = kLightGrey;
    t.borderWidth = 1;
    t.borderColor = Qt::black;
    t.minRowHeight = 30;
    t.centreCellsVertically = true;
    t.rows.reserve(items.size());
    // Serial numbers follow the order of the list and start at 1. An empty list leaves a table
    // with its header alone.
    for (size_t i = 0; i < items.size(); ++i) {
        const ChallanItem& item = items[i];
        // What is ordered only: no cost and no total.
        t.rows.push_back({QString::number(i + 1), item.productName, item.genericName, item.unit,
                          QString::number(item.orderQuantity)});
    }
    return t;
}

NodePtr signature() {
    NodePtr line =
        column({rule(1, Qt::black), gap(5), text(QStringLiteral("Authorized Signatory"), plain(), Align::Center)});
    // The gap of 20 adds to the 20 placed before this block in the document, leaving 40 points
    // above the line to sign in. The flexible gap pushes the 150-point block to the right edge.
    return column({gap(20), row({flexGap(), sized(line, 150, Align::Right)}, 0, false)});
}

} // namespace

// Works from its arguments alone, the date included, so the same input gives the same challan on
// any day.
LaidOutDocument ChallanService::challanDocument(const ProcurementChallan& challan,
                                                const std::vector<ChallanItem>& items,
                                                const std::optional<Vendor>& shop, const QDate& today) {
    DocumentBuilder builder;
    builder.addFlow(a4(), {
                              FlowBlock::of(header(challan, shop, today)),
                              FlowBlock::of(gap(20)),
                              FlowBlock::of(itemsTable(items)),
                              FlowBlock::of(gap(20)),
                              FlowBlock::of(signature()),
                          });
    // The document's own name; the print job gets a different one, set in printChallan.
    return builder.finish(QStringLiteral("purchase challan ") + challan.challanNo);
}

void ChallanService::printChallan(const ProcurementChallan& challan, const std::vector<ChallanItem>& items) {
    // The shop and the date come from optional functions: an unset one means no shop, or the
    // device's current date.
    const std::optional<Vendor> shop = m_options.shop ? m_options.shop() : std::nullopt;
    const QDate today = m_options.today ? m_options.today() : QDate::currentDate();
    // Laid out before the printing service is looked up, so when both would fail the caller sees
    // the layout's error.
    const LaidOutDocument document = challanDocument(challan, items, shop, today);
    PrintingService* printing = m_options.printing ? m_options.printing() : nullptr;
    if (!printing) throw AppException(QStringLiteral("No printing service is available."));
    // One copy through the system dialog; the saved print settings play no part here.
    printing->printWithDialog(QStringLiteral("Challan_") + challan.challanNo + QStringLiteral(".pdf"), document, 1);
}
