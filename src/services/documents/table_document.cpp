/*
 * Turns a list of text rows into a paged document layout. build() prepares a page setup with a
 * header and a footer, adds the table and the optional summary box as flow blocks, and hands both
 * to a DocumentBuilder, which returns the finished document. The header node is built once and
 * shared by the pages, while the footer is built on request because it prints the page number. The
 * helpers keep no state between calls.
 */
#include "services/documents/table_document.h"

#include <QLocale>

#include "services/documents/engine/layout.h"
#include "services/documents/export_names.h"

namespace TableDocument {

namespace {

const QColor kIndigo(0x28, 0x35, 0x93);
const QColor kGrey42(0x42, 0x42, 0x42);
const QColor kGrey61(0x61, 0x61, 0x61);
const QColor kGrey9E(0x9E, 0x9E, 0x9E);
const QColor kGreyBD(0xBD, 0xBD, 0xBD);
const QColor kRuleE0(0xE0, 0xE0, 0xE0);
const QColor kRuleEE(0xEE, 0xEE, 0xEE);
const QColor kFillF5(0xF5, 0xF5, 0xF5);
const QColor kFillFA(0xFA, 0xFA, 0xFA);
// Alpha 204 of 255 is 80 % opacity, so the subtitle takes on some of the band's indigo.
const QColor kWhite80(255, 255, 255, 204);

// Puts the shop's block and the stamp side by side, with the title band below. The closing gap of
// 10 is what separates the header from the table, because build() sets headerGap to 0.
doc::NodePtr pageHeader(const Content& content, const ExportLetterhead& letterhead, const QString& generated) {
    using namespace doc;
    std::vector<NodePtr> shop{text(letterhead.shopName, {13, true, false, kIndigo})};
    // The gap goes in before its own line, so a missing GSTIN, address or phone leaves no blank
    // space.
    const auto detail = [&](double above, const QString& line) {
        shop.push_back(gap(above));
        shop.push_back(text(line, {8, false, false, kGrey61}));
    };
    if (!letterhead.gstin.isEmpty()) detail(2, QStringLiteral("GSTIN: ") + letterhead.gstin);
    if (!letterhead.address.isEmpty()) detail(1, letterhead.address);
    if (!letterhead.phone.isEmpty()) detail(1, QStringLiteral("Tel: ") + letterhead.phone);
    NodePtr left = column(std::move(shop));
    // The shop's block takes what the stamp leaves, so a long address wraps instead of the stamp.
    left->flex = 1;
    NodePtr right =
        column({text(QStringLiteral("Generated: ") + generated, {8, false, false, kGrey9E}, Align::Right), gap(2),
                text(QStringLiteral("Powered by quarno"), {7, false, false, kGreyBD}, Align::Right)});

    std::vector<NodePtr> band{text(content.title, {13, true, false, Qt::white})};
    if (!content.subtitle.isEmpty()) {
        band.push_back(gap(2));
        band.push_back(text(content.subtitle, {8, false, false, kWhite80}));
    }
    return column({row({left, right}, 8, false), gap(8),
                   box(column(std::move(band)), kIndigo, {}, QMarginsF(10, 7, 10, 7), 4), gap(10)});
}

doc::NodePtr pageFooter(const ExportLetterhead& letterhead, int page, int pages) {
    using namespace doc;
    return column({rule(0.5, kRuleEE), gap(6),
                   row({text(letterhead.shopName, {7, false, false, kGreyBD}), flexGap(),
                        text(QStringLiteral("Page %1 of %2").arg(page).arg(pages), {8, false, false, kGrey9E})},
                       0, true)});
}

doc::Table bodyTable(const Content& content) {
    doc::Table table;
    // The headers alone decide how many columns there are. With three headers and widths {2, 3},
    // the weights come out as 2, 3 and 1.
    for (qsizetype i = 0; i < content.headers.size(); ++i) {
        const double weight = size_t(i) < content.columnWidths.size() ? content.columnWidths[size_t(i)] : 1.0;
        table.columns.push_back({0, weight, doc::Align::Left});
    }
    table.header = content.headers;
    table.rows = content.rows;
    table.headerStyle = {8, true, false, Qt::white};
    table.headerFill = kIndigo;
    table.headerCentred = true;
    table.bodyStyle = {8};
    table.alternateFill = kFillFA;
    table.alternateFromFirst = true;
    table.borderWidth = 0.5;
    table.borderColor = kRuleEE;
    table.cellPadding = 5;
    return table;
}

} // namespace

doc::LaidOutDocument build(const Content& content, const ExportLetterhead& letterhead, const QDateTime& now) {
    using namespace doc;
    // The C locale keeps the month's name in English whatever the language of the device.
    const QString generated = QLocale::c().toString(now.date(), QStringLiteral("dd MMM yyyy"));
    PageSetup setup;
    setup.size = {kPageWidth, kPageHeight};
    // The order is left, top, right, bottom: 28 points on three sides and 24 at the foot.
    setup.margins = QMarginsF(28, 28, 28, 24);
    const NodePtr header = pageHeader(content, letterhead, generated);
    // The lambda holds its own shared pointer, so the header node outlives this function for as
    // long as the callback does.
    setup.header = [header](int, int) { return header; };
    setup.headerGap = 0;
    // The text depends on the page, so this is built per call, from a copy of the letterhead.
    setup.footer = [letterhead](int page, int pages) { return pageFooter(letterhead, page, pages); };
    std::vector<FlowBlock> blocks{FlowBlock::of(bodyTable(content))};
    // The gap of 12 is part of the summary's block, so it disappears together with the box.
    if (content.footer)
        blocks.push_back(FlowBlock::of(column({gap(12), box(text(*content.footer, {8, true, false, kGrey42}), kFillF5,
                                                            Sides::all(0.5, kRuleE0), QMarginsF(10, 10, 10, 10), 4)})));
    DocumentBuilder builder;
    builder.addFlow(setup, std::move(blocks));
    return builder.finish(content.title);
}

QString fileName(const QString& title, const QDateTime& now) {
    return ExportNames::fileName(title, now, QStringLiteral(".pdf"));
}

} // namespace TableDocument
