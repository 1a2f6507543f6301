// The GSTR-1 / HSN tab of the month view and the GSTR-9 and month-wise tabs of the annual view.

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "screens/reports/gst_return_blocks.h"
#include "screens/reports/gst_return_figures.h"
#include "screens/reports/gst_return_screen.h"
#include "services/gst/gst_rules.h"
#include "widgets/busy_spinner.h"
#include "widgets/app_theme.h"
#include "widgets/theme_roles.h"
#include "widgets/scroll_page.h"

using namespace GstReturnPeriod;
using namespace GstFigures;
using GstBlocks::text;

namespace {
// The one colour tints the card and paints the icon, name and count. The number's object name is
// the same on every such card, so a lookup has to find the card by its classCard property first.
QWidget* classCard(const QString& name, const QString& description, int count, const QColor& colour,
                   const QString& icon) {
    QVBoxLayout* v = nullptr;
    QFrame* f = GstBlocks::card(v, colour);
    f->setProperty("classCard", name);
    auto* head = new QHBoxLayout;
    head->addWidget(text(icon, colour, 18));
    head->addWidget(text(name, colour, 14, true), 1);
    v->addLayout(head);
    v->addWidget(text(description, tone::inkMuted, 11));
    auto* n = text(QString::number(count), colour, 26, true);
    n->setObjectName(QStringLiteral("classCount"));
    v->addWidget(n);
    return f;
}

// Both the sort and the taxable column use this difference, so the rows stand in the order of the
// amounts shown. With 1000 sold and 1200 returned it is -200, which sorts below any code with a
// positive net.
double netTaxable(const HsnWiseSummary& h) { return h.taxableValue - h.returnTaxableValue; }

// Draws one grid row per entry of the map, largest net taxable value first. Row 0 holds the
// headings, so the first entry sits in grid row 1 and its cells carry 0 in the property hsnRow.
// The narrow form shortens the headings and drops IGST and Total Tax.
QWidget* hsnTable(const HsnSummaryMap& map, bool narrow) {
    std::vector<HsnWiseSummary> rows;
    rows.reserve(map.size());
    for (const auto& e : map.entries()) rows.push_back(e.summary);
    // A stable sort leaves codes with equal net values in the order of the map's entries, so they
    // do not swap places when the same report is drawn again.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const HsnWiseSummary& a, const HsnWiseSummary& b) { return netTaxable(a) > netTaxable(b); });
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("hsnTable"));
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 4, 0, 4);
    const QStringList heads =
        narrow ? QStringList{QStringLiteral("HSN"), QStringLiteral("GST%"), QStringLiteral("Taxable"),
                             QStringLiteral("CGST"), QStringLiteral("SGST")}
               : QStringList{
                     QStringLiteral("HSN/SAC Code"), QStringLiteral("GST Rate"), QStringLiteral("Net Taxable Value"),
                     QStringLiteral("CGST"),         QStringLiteral("SGST"),     QStringLiteral("IGST"),
                     QStringLiteral("Total Tax")};
    for (int c = 0; c < heads.size(); ++c) {
        auto* h = text(heads[c], tone::inkMuted, 11, true);
        if (c > 0) h->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(h, 0, c);
    }
    int r = 1;
    for (const HsnWiseSummary& h : rows) {
        // Only the exact text N/A marks a row as having no code; an empty code would be drawn like
        // any other.
        const bool missing = h.hsnCode == QLatin1String("N/A");
        const QColor colour = missing ? tone::warningDeep : tone::ink;
        if (missing) {
            // Goes in before the cells of its row: a widget paints later children over earlier
            // ones, so a frame added after them would cover the figures.
            auto* back = new QFrame;
            back->setObjectName(QStringLiteral("missingHsnRow"));
            theme::setRole(back, Role::tintCard, tone::amber);
            grid->addWidget(back, r, 0, 1, int(heads.size()));
        }
        // Taxes are net of returns, like the taxable value. Cells meet their headings by position
        // only, so a new column has to be added at the same place in this list and in heads.
        QStringList cells = {h.hsnCode, GstRules::rateText(h.gstRate), plain(netTaxable(h)),
                             plain(h.cgst - h.returnCgst), plain(h.sgst - h.returnSgst)};
        if (!narrow) cells << plain(h.igst - h.returnIgst) << plain(h.totalTax());
        for (int c = 0; c < cells.size(); ++c) {
            auto* cell = text(cells[c], colour, 12, c == 0);
            // text() turns wrapping on, which would let a squeezed column break an amount over two
            // lines.
            cell->setWordWrap(false);
            cell->setProperty("hsnRow", r - 1);
            if (c > 0) cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(cell, r, c);
        }
        ++r;
    }
    // The code column takes two shares of the width and the others one each: 2 of 6 when narrow, 2
    // of 8 when wide.
    grid->setColumnStretch(0, 2);
    for (int c = 1; c < heads.size(); ++c) grid->setColumnStretch(c, 1);
    return table;
}

// Adds one line of the annual form to body. The two flags are independent: highlighted tints the
// row, while total accents the code, makes the description bold and lets the sign of the tax
// choose its colour. 6D, for one, is highlighted without being a total.
void annualRow(QVBoxLayout* body, const QString& code, const QString& description, double taxable, double tax,
               bool highlighted = false, bool total = false) {
    auto* row = new QFrame;
    row->setObjectName(QStringLiteral("annualRow"));
    row->setProperty("code", code);
    if (highlighted) theme::setRole(row, Role::tintCard, tone::accent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(8, 4, 8, 4);
    auto* c = text(code, total ? tone::accent : tone::inkMuted, 12, true);
    // Each row has a layout of its own, so this shared minimum is what lines the descriptions up;
    // a code wider than 48 px pushes its own description to the right.
    c->setMinimumWidth(48);
    h->addWidget(c);
    h->addWidget(text(description, tone::ink, 12, total), 1);
    QString figures;
    // A value of zero or less leaves the label empty. Rows without a taxable figure, such as 9A to
    // 9C, pass 0 to get that.
    if (GstRules::sign2(taxable) > 0) figures = QStringLiteral("Taxable: ") + money(taxable) + QStringLiteral("  ");
    auto* f = text(figures, tone::inkMuted, 12);
    f->setWordWrap(false);
    h->addWidget(f);
    // On a total, 250 is tax owed and takes the danger colour, while 0 or -40 takes the success
    // colour. Other rows stay in ink whatever their sign.
    const QColor taxColour = total ? (GstRules::sign2(tax) > 0 ? tone::danger : tone::success) : tone::ink;
    auto* t = text(QStringLiteral("Tax: ") + magnitude(tax), taxColour, 12, true);
    t->setWordWrap(false);
    t->setObjectName(QStringLiteral("annualTax"));
    h->addWidget(t);
    body->addWidget(row);
}

// One GSTR-1 table as the workbook writes it: its headings and its rows, amounts with two decimals.
QWidget* gstr1Table(const Gstr1Table& t) {
    // Cells are read by index without a check, so each row needs at least as many cells as there
    // are headings.
    auto* table = new QTableWidget(int(t.rows.size()), int(t.headings.size()));
    table->setObjectName(QStringLiteral("gstr1_") + t.sheet);
    table->setHorizontalHeaderLabels(t.headings);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    for (int r = 0; r < int(t.rows.size()); ++r)
        for (int c = 0; c < int(t.headings.size()); ++c) {
            const Gstr1Table::Cell& cell = t.rows[size_t(r)][size_t(c)];
            // Stays empty for a cell that holds neither a number nor a text.
            QString shown;
            if (const auto* n = std::get_if<double>(&cell)) {
                // The heading decides the number format: under the four names below 18 shows as 18
                // and 0.25 as 0.25, under any other heading 18 shows as 18.00. The match is on the
                // exact text, so renaming a heading can change how its column prints.
                const QString& head = t.headings[c];
                shown = head == QLatin1String("Rate") || head == QLatin1String("Total Quantity") ||
                                head == QLatin1String("Total Number") || head == QLatin1String("Cancelled")
                            ? QString::number(*n, 'g', QLocale::FloatingPointShortest)
                            : QString::number(*n, 'f', 2);
            } else if (const auto* s = std::get_if<QString>(&cell)) {
                shown = *s;
            }
            // The table takes ownership of the item in setItem.
            auto* item = new QTableWidgetItem(shown);
            if (std::holds_alternative<double>(cell)) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, c, item);
        }
    // Has to follow the filling, because the widths are measured from the items.
    table->resizeColumnsToContents();
    // The height allows 30 px a row, with room for one row in an empty table, and the minimum
    // stops at 400 so that a long table scrolls within itself. With a 24 px heading, 3 rows ask
    // for 24 + 90 + 4 = 118; 13 rows would ask for 418 and get 400.
    const int rows = std::max(1, int(t.rows.size()));
    table->setMinimumHeight(std::min(400, table->horizontalHeader()->sizeHint().height() + 30 * rows + 4));
    return table;
}

// Indexed by calendar month less one, January first, although the table that uses it runs from
// April.
const char* const kMonthLabels[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
} // namespace

// Builds the page afresh from m_report, which must be set because it is dereferenced unchecked.
// body is one pointer that each section() call moves to the new card, so a section's contents must
// be added before the next section is made.
QWidget* GstReturnScreen::gstr1Tab(bool narrow) {
    const GstReportData& r = *m_report;
    QWidget* content = nullptr;
    QVBoxLayout* v = GstBlocks::tabColumn(content);
    v->addWidget(GstBlocks::formHeader(QStringLiteral("FORM GSTR-1"), r.periodLabel(),
                                       QStringLiteral("Outward supply details — export as Excel for portal upload")));
    QVBoxLayout* body = nullptr;
    v->addWidget(GstBlocks::section(QStringLiteral("Summary"), QStringLiteral("Invoice Classification"), body));
    auto* cards = new QHBoxLayout;
    cards->addWidget(classCard(QStringLiteral("B2B"), QStringLiteral("Business to Business\n(Customer has GSTIN)"),
                               r.b2bInvoices, tone::accent, QStringLiteral("🏢")));
    cards->addWidget(classCard(QStringLiteral("B2CS"), QStringLiteral("Business to Consumer\n(No customer GSTIN)"),
                               b2csInvoices(r), tone::purple, QStringLiteral("👤")));
    body->addLayout(cards);
    body->addWidget(GstBlocks::portalTip(QStringLiteral("GSTR-1 Upload Guide"),
                                         {QStringLiteral("1. Export GSTR-1 using the button below"),
                                          QStringLiteral("2. Log in at ") + m_backend.portalHost +
                                              QStringLiteral(" → Services → Returns → Returns Dashboard"),
                                          QStringLiteral("3. Select GSTR-1 for the period → Upload JSON / Excel"),
                                          QStringLiteral("4. Verify auto-populated B2B + B2CS + CDNR + CDNUR tabs"),
                                          QStringLiteral("5. Submit and file")}));

    v->addWidget(
        GstBlocks::section(QStringLiteral("12"), QStringLiteral("HSN-wise Summary of Outward Supplies"), body));
    if (r.hsnSummary.empty()) {
        auto* none = text(QStringLiteral("No HSN data available. Ensure line items have HSN codes."), tone::inkMuted, 12);
        // A copy of the label's font is changed and set back, so only the slant differs.
        QFont italic = none->font();
        italic.setItalic(true);
        none->setFont(italic);
        body->addWidget(none);
    } else {
        body->addWidget(hsnTable(r.hsnSummary, narrow));
    }

    // The tables of the workbook, from the same computation the export writes.
    v->addWidget(GstBlocks::section(QStringLiteral("Tables"), QStringLiteral("GSTR-1 tables as exported"), body));
    // A problem text wins over the tables, even if m_gstr1 holds some. With neither, the section
    // shows just its heading.
    if (!m_gstr1Problem.isEmpty()) {
        auto* problem = text(m_gstr1Problem, tone::danger, 12, true);
        problem->setObjectName(QStringLiteral("gstr1Problem"));
        body->addWidget(problem);
    } else if (m_gstr1) {
        for (const Gstr1Table& t : m_gstr1->tables) {
            body->addWidget(text(t.sheet, tone::accent, 12, true));
            body->addWidget(gstr1Table(t));
        }
    }
    // Takes up spare height, so a short page keeps its blocks at the top instead of spreading
    // them.
    v->addStretch(1);
    return scrollPage(content);
}

// Draws the year's figures from m_report, which must be set. The flag is left unnamed because the
// layout is the same at either width.
QWidget* GstReturnScreen::gstr9Tab(bool) {
    const GstReportData& r = *m_report;
    QWidget* content = nullptr;
    QVBoxLayout* v = GstBlocks::tabColumn(content);
    v->addWidget(GstBlocks::formHeader(QStringLiteral("FORM GSTR-9"),
                                       QStringLiteral("Annual Return — ") + QString::number(m_sel.year),
                                       QStringLiteral("Consolidated annual summary for GSTR-9 filing")));
    QVBoxLayout* body = nullptr;
    v->addWidget(GstBlocks::section(QStringLiteral("4"),
                                    QStringLiteral("Details of Outward and Inward Supplies (Annual)"), body));
    annualRow(body, QStringLiteral("4A"), QStringLiteral("Outward taxable supplies (net of returns)"),
              r.totalTaxableValue - r.salesReturnTaxable, netOutputTax(r));
    // 4B and 4F are constant zeros and do not come from the report.
    annualRow(body, QStringLiteral("4B"), QStringLiteral("Outward taxable — zero rated"), 0, 0);
    annualRow(body, QStringLiteral("4F"), QStringLiteral("Inward — liable to reverse charge"), 0, 0);
    annualRow(body, QStringLiteral("4J"), QStringLiteral("Inward — all other ITC (purchases)"),
              r.purchaseTaxableValue - r.purchaseReturnTaxable, netItc(r));
    v->addWidget(GstBlocks::section(QStringLiteral("6"), QStringLiteral("Details of ITC Availed (Annual)"), body));
    annualRow(body, QStringLiteral("6A"), QStringLiteral("Total ITC availed as per GSTR-3B"), r.purchaseTaxableValue,
              r.itcCgst + r.itcSgst + r.itcIgst);
    annualRow(body, QStringLiteral("6C"), QStringLiteral("ITC reversal — purchase returns"), r.purchaseReturnTaxable,
              r.purchaseReturnCgst + r.purchaseReturnSgst + r.purchaseReturnIgst);
    // Equals 6A less 6C in both columns: with 500 of credit availed and 80 reversed it shows 420,
    // the same tax as 4J, since both call netItc.
    annualRow(body, QStringLiteral("6D"), QStringLiteral("Net ITC after reversals"),
              r.purchaseTaxableValue - r.purchaseReturnTaxable, netItc(r), true);
    v->addWidget(GstBlocks::section(QStringLiteral("9"), QStringLiteral("Tax Payable and Paid"), body));
    annualRow(body, QStringLiteral("9A"), QStringLiteral("Tax payable — IGST"), 0, r.netIgst());
    annualRow(body, QStringLiteral("9B"), QStringLiteral("Tax payable — CGST"), 0, r.netCgst());
    annualRow(body, QStringLiteral("9C"), QStringLiteral("Tax payable — SGST/UTGST"), 0, r.netSgst());
    // The one row with both flags: it is tinted, and its colour tells a liability from a credit.
    annualRow(body, QStringLiteral("TOTAL"), QStringLiteral("Net GST liability for the year"), 0, r.totalGstLiability(),
              true, true);
    v->addWidget(GstBlocks::portalTip(
        QStringLiteral("GSTR-9 Filing Notes"),
        {QStringLiteral("• GSTR-9 is due by 31st December following the end of the financial year."),
         QStringLiteral("• Values should match the sum of all GSTR-3B filed for the year."),
         QStringLiteral("• Any amendments to previously filed returns go in GSTR-9C (reconciliation)."),
         QStringLiteral("• Composition dealers must file GSTR-9A instead.")}));
    v->addStretch(1);
    return scrollPage(content);
}

// Shows one row per monthly report and a TOTAL row from the year's own report. It needs
// m_monthlyReports for the rows and m_report for the total.
QWidget* GstReturnScreen::monthTrendTab(bool narrow) {
    // Until the monthly reports are in, the tab is only a spinner. This page does not update
    // itself, so the tab has to be built again once they arrive. The check comes before m_report
    // is touched.
    if (!m_monthlyReports) {
        auto* page = new QWidget;
        auto* v = new QVBoxLayout(page);
        v->addWidget(new BusySpinner(tone::accent, 32, page), 0, Qt::AlignCenter);
        return page;
    }
    const GstReportData& r = *m_report;
    QWidget* content = nullptr;
    QVBoxLayout* v = GstBlocks::tabColumn(content);
    v->addWidget(GstBlocks::formHeader(QStringLiteral("MONTHLY TREND"), QString::number(m_sel.year),
                                       QStringLiteral("Month-by-month GST liability — use for GSTR-9 reconciliation")));
    QVBoxLayout* c = nullptr;
    QFrame* card = GstBlocks::card(c);
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("monthTable"));
    auto* grid = new QGridLayout(table);
    QStringList heads = {QStringLiteral("Month"), QStringLiteral("Output Tax"), QStringLiteral("ITC"),
                         QStringLiteral("Net Payable")};
    // Status is the last heading, so leaving it out when narrow does not shift the other columns;
    // the rows below skip column 4 on the same flag.
    if (!narrow) heads << QStringLiteral("Status");
    for (int col = 0; col < heads.size(); ++col) {
        auto* h = text(heads[col], tone::inkMuted, 11, true);
        if (col > 0) h->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(h, 0, col);
    }
    // Places a label in the grid and undoes the wrapping text() turned on. monthRow counts from 0
    // below the headings, so grid row 1 carries 0.
    const auto put = [grid](QLabel* l, int row, int col) {
        l->setWordWrap(false);
        l->setProperty("monthRow", row - 1);
        if (col > 0) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(l, row, col);
    };
    // The financial year's months, April first.
    int row = 1;
    for (const GstReportData& m : *m_monthlyReports) {
        // A month outside 1 to 12 is worked out from the row, counting from April: row 1 gives 3 %
        // 12 + 1 = 4, row 9 gives 12, and row 10 gives 12 % 12 + 1 = 1, January. This also keeps
        // the label index in range.
        const int calendarMonth = m.month >= 1 && m.month <= 12 ? m.month : ((row + 2) % 12) + 1;
        const QString label = QString::fromLatin1(kMonthLabels[calendarMonth - 1]);
        // totalInvoices alone decides between a row of figures and a row of dashes.
        if (m.totalInvoices > 0) {
            const double net = m.totalGstLiability();
            const bool payable = GstRules::sign2(net) > 0;
            // The local hides the namespace of the same name only for plain uses; before :: the
            // compiler looks for namespaces and types, so tone::danger still works below.
            const QColor tone = payable ? tone::danger : tone::success;
            put(text(label, tone::ink, 12, true), row, 0);
            put(text(money(netOutputTax(m)), tone::danger, 12), row, 1);
            put(text(money(netItc(m)), tone::success, 12), row, 2);
            put(text(magnitude(net), tone, 12, true), row, 3);
            if (!narrow)
                put(GstBlocks::tag(payable ? QStringLiteral("PAYABLE") : QStringLiteral("CREDIT"), tone), row, 4);
        } else {
            put(text(label, tone::inkFaint, 12, true), row, 0);
            for (int col = 1; col <= 3; ++col) put(text(QStringLiteral("—"), tone::inkFaint, 12), row, col);
            if (!narrow) put(GstBlocks::tag(QStringLiteral("NO DATA"), tone::inkFaint), row, 4);
        }
        ++row;
    }
    // Taken from the year's report and not summed from the rows above. After the loop row is one
    // past the last month, so twelve months put TOTAL in grid row 13.
    const double net = r.totalGstLiability();
    put(text(QStringLiteral("TOTAL"), tone::ink, 13, true), row, 0);
    put(text(money(netOutputTax(r)), tone::danger, 13, true), row, 1);
    put(text(money(netItc(r)), tone::success, 13, true), row, 2);
    put(text(magnitude(net), GstRules::sign2(net) > 0 ? tone::danger : tone::success, 13, true), row, 3);
    c->addWidget(table);
    v->addWidget(card);
    v->addStretch(1);
    return scrollPage(content);
}
