/*
 * Lays out a staff performance table as A4 pages and hands the result to the print service.
 * build() makes the letterhead once, gives the layout callbacks for the header and footer, then
 * flows a title box and the table; print() runs build() and passes the pages on. The text from
 * jobName() names both the document and the print job, and proposedFileName() derives the file
 * name from it, so a change there reaches all three.
 */
#include "services/documents/user_performance_report.h"

#include <QLocale>

#include "services/documents/engine/layout.h"
#include "services/documents/export_names.h"
#include "utils/number_forms.h"
#include "utils/printing_service.h"

namespace UserPerformanceDocument {

namespace {

const QColor kDarkBlue(0x0D, 0x47, 0xA1);
const QColor kHeadingGrey(0x61, 0x61, 0x61);
const QColor kCaptionGrey(0x75, 0x75, 0x75);
const QColor kSlate(0x26, 0x32, 0x38);
const QColor kRuleE0(0xE0, 0xE0, 0xE0);
const QColor kRuleEE(0xEE, 0xEE, 0xEE);
const QColor kFillF5(0xF5, 0xF5, 0xF5);

// The C locale keeps month names English whatever the system's language: 5 January 2024 becomes
// "05 Jan 2024". An invalid date gives an empty text.
QString day(const QDate& date) { return QLocale::c().toString(date, QStringLiteral("dd MMM yyyy")); }

doc::NodePtr pageHeader(const Input& input, const QDateTime& now) {
    using namespace doc;
    // The fallbacks below depend on the shop being absent, not on its fields being empty. Without
    // a shop the name reads "OFFICIAL STORE", the address line is blank and the GSTIN shows "N/A".
    const std::optional<Vendor>& shop = input.shop;
    NodePtr left =
        column({text(shop ? shop->businessName : QStringLiteral("OFFICIAL STORE"), {18, true, false, kDarkBlue}),
                text(shop ? shop->address : QString(), {9}),
                text(QStringLiteral("GSTIN: ") + (shop ? shop->gstNumber : QStringLiteral("N/A")), {9})});
    left->flex = 1;
    NodePtr right =
        column({text(QStringLiteral("USER PERFORMANCE & AUDIT"), {14, true, false, kHeadingGrey}, Align::Right),
                text(QStringLiteral("Period: ") + day(input.firstDay) + QStringLiteral(" - ") + day(input.lastDay),
                     {10}, Align::Right),
                text(QStringLiteral("Generated: ") + day(now.date()), {8, false, false, kCaptionGrey}, Align::Right)});
    return column({row({left, right}, 8, true), gap(5), rule(1, kRuleE0, false, 7.5)});
}

doc::NodePtr pageFooter(int page, int pages) {
    using namespace doc;
    const TextStyle style{8, false, false, kCaptionGrey};
    return column({rule(0.5, kRuleE0, false, 7.75),
                   row({text(QStringLiteral("Corvanta - Confidential Business Report"), style), flexGap(),
                        text(QStringLiteral("Page %1 of %2").arg(page).arg(pages), style)},
                       0, true)});
}

doc::Table figures(const std::vector<UserPerformanceReport>& reports) {
    using doc::Align;
    // Columns, header and row cells are matched by position alone, seven of each. A new figure
    // needs an entry at the same place in all three lists.
    doc::Table table;
    // Names and roles get the room they need ("DELIVERY_PERSON" on one line); the figures share the rest.
    table.columns = {{0, 2, Align::Left},    {0, 1.9, Align::Left},  {0, 1.2, Align::Right}, {0, 1.2, Align::Right},
                     {0, 1.2, Align::Right}, {0, 1.2, Align::Right}, {0, 1.2, Align::Right}};
    table.header = {QStringLiteral("User"),    QStringLiteral("Role"),   QStringLiteral("Invoices"),
                    QStringLiteral("Revenue"), QStringLiteral("Profit"), QStringLiteral("Customers"),
                    QStringLiteral("Score")};
    // Rows keep the order of the input, and nothing is sorted or summed here. An empty list leaves
    // a table with just its header. The score is cut to one decimal, so 12.34 prints as "12.3".
    for (const UserPerformanceReport& r : reports)
        table.rows.push_back({r.user.fullName, r.user.role.toUpper(), QString::number(r.invoicesCreated),
                              NumberForms::twoDecimals(r.totalRevenue), NumberForms::twoDecimals(r.totalProfit),
                              QString::number(r.customersCreated), QString::number(r.incentiveScore(), 'f', 1)});
    table.headerFill = kFillF5;
    table.headerStyle = {9, true};
    table.bodyStyle = {8};
    table.borderWidth = 1;
    table.borderColor = kRuleEE;
    table.cellPadding = 5;
    return table;
}

} // namespace

QString jobName(const QDate& firstDay, const QDate& lastDay) {
    // The slashes are kept on purpose in the job name, for example
    // "User_Performance_Report_01/04/2024_to_30/04/2024.pdf". It must go through
    // proposedFileName() before it can serve as a file name.
    const QString format = QStringLiteral("dd/MM/yyyy");
    return QStringLiteral("User_Performance_Report_") + firstDay.toString(format) + QStringLiteral("_to_") +
           lastDay.toString(format) + QStringLiteral(".pdf");
}

QString proposedFileName(const QDate& firstDay, const QDate& lastDay) {
    return ExportNames::jobFileName(jobName(firstDay, lastDay));
}

doc::LaidOutDocument build(const Input& input, const QDateTime& now) {
    using namespace doc;
    PageSetup setup;
    // A4 in points, 72 to the inch: 210 mm / 25.4 * 72 = 595.28. With the margins below, 531.28
    // points of width remain for the content.
    setup.size = {595.28, 841.89};
    setup.margins = QMarginsF(32, 32, 32, 32);
    const NodePtr header = pageHeader(input, now);
    // The lambda holds its own copy of the node pointer and ignores the page numbers, since the
    // letterhead reads the same on each page.
    setup.header = [header](int, int) { return header; };
    setup.headerGap = 0;
    // Unlike the letterhead, the footer is built anew for each call, because its text carries the
    // page number.
    setup.footer = [](int page, int pages) { return pageFooter(page, pages); };
    std::vector<FlowBlock> blocks{
        FlowBlock::of(gap(10)),
        FlowBlock::of(box(text(QStringLiteral("PERFORMANCE METRICS SUMMARY"), {10, true, false, kSlate}), kRuleEE, {},
                          QMarginsF(8, 4, 8, 4), 2)),
        FlowBlock::of(gap(10)),
        FlowBlock::of(figures(input.reports)),
    };
    DocumentBuilder builder;
    builder.addFlow(setup, std::move(blocks));
    return builder.finish(jobName(input.firstDay, input.lastDay));
}

void print(PrintingService& printing, const Input& input, const QDateTime& now) {
    const doc::LaidOutDocument document = build(input, now);
    printing.printWithDialog(jobName(input.firstDay, input.lastDay), document, 1);
}

} // namespace UserPerformanceDocument
