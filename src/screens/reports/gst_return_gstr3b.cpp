// The GSTR-3B tab of the GST return screen: the period's figures in the order of the return form.

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <cmath>
#include <optional>

#include "screens/reports/gst_return_blocks.h"
#include "screens/reports/gst_return_figures.h"
#include "screens/reports/gst_return_screen.h"
#include "services/gst/gst_rules.h"
#include "widgets/app_theme.h"
#include "widgets/theme_roles.h"
#include "widgets/scroll_page.h"

using namespace GstReturnPeriod;
using namespace GstFigures;
using GstBlocks::text;

namespace {
using Amount = std::optional<double>;

// One line of table 3.1 or 3.2. An empty Amount draws a dash, while 0.0 is a figure and draws as
// money. Callers fill rows with brace lists, so the order of the fields decides what each value
// means: taxable value first, then IGST, CGST and SGST.
struct SupplyRow {
    QString code;
    QString label;
    Amount taxable, igst, cgst, sgst;
    bool highlighted = false;
};

// Draws the rows in the order given, below a heading row: the code in column 0, the label in
// column 1 and the amounts in columns 2 to 5. The narrow form keeps every column and only makes
// the labels smaller.
QWidget* supplyTable(const std::vector<SupplyRow>& rows, bool narrow) {
    auto* table = new QWidget;
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 4, 0, 4);
    grid->setHorizontalSpacing(8);
    const QStringList heads = {QString(),
                               QStringLiteral("Nature of Supply"),
                               QStringLiteral("Taxable Value"),
                               QStringLiteral("IGST"),
                               QStringLiteral("CGST"),
                               QStringLiteral("SGST")};
    for (int c = 0; c < heads.size(); ++c) {
        auto* h = text(heads[c], tone::inkMuted, 11, true);
        if (c >= 2) h->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(h, 0, c);
    }
    int r = 1;
    for (const SupplyRow& row : rows) {
        if (row.highlighted) {
            // Added before the labels of its row so that they are painted over it; it shares their
            // grid cells and spans all six columns.
            auto* back = new QFrame;
            back->setObjectName(QStringLiteral("highlightedRow"));
            back->setProperty("code", row.code);
            theme::setRole(back, Role::tintCard, tone::accent);
            grid->addWidget(back, r, 0, 1, int(heads.size()));
        }
        grid->addWidget(text(row.code, tone::accent, 11, true), r, 0);
        grid->addWidget(text(row.label, tone::ink, narrow ? 11 : 12), r, 1);
        // Must stay in the order of the headings from the third one on, since cell c lands in
        // column c + 2.
        const Amount cells[] = {row.taxable, row.igst, row.cgst, row.sgst};
        for (int c = 0; c < 4; ++c) {
            auto* cell = cells[c] ? text(money(*cells[c]), tone::ink, 12) : text(QStringLiteral("—"), tone::inkFaint, 12);
            cell->setWordWrap(false);
            cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(cell, r, c + 2);
        }
        ++r;
    }
    // The label gets three shares to each amount's one. The code column has no stretch, so spare
    // width goes to the others.
    grid->setColumnStretch(1, 3);
    for (int c = 2; c < 6; ++c) grid->setColumnStretch(c, 1);
    return table;
}

// Draws one line of table 4 with its three amounts at the right. The negative flag affects only
// how an amount is written: the caller passes reversed credit as positive numbers. The bold flag
// marks the result line, tinting the card and making the label bold.
QWidget* itcCard(const QString& code, const QString& label, const QColor& colour, double igst, double cgst, double sgst,
                 bool negative, bool bold) {
    QVBoxLayout* v = nullptr;
    // An invalid colour makes card() draw its plain form, so the tint appears on the bold line
    // only.
    QFrame* f = GstBlocks::card(v, bold ? colour : QColor());
    auto* head = new QHBoxLayout;
    head->addWidget(GstBlocks::tag(code, colour), 0, Qt::AlignTop);
    head->addWidget(text(label, tone::ink, 12, bold), 1);
    v->addLayout(head);
    auto* amounts = new QHBoxLayout;
    amounts->addStretch(1);
    const std::pair<QString, double> heads[] = {
        {QStringLiteral("IGST"), igst}, {QStringLiteral("CGST"), cgst}, {QStringLiteral("SGST"), sgst}};
    for (const auto& [name, value] : heads) {
        auto* col = new QVBoxLayout;
        auto* h = text(name, tone::inkMuted, 10, true);
        h->setAlignment(Qt::AlignRight);
        col->addWidget(h);
        const int sign = GstRules::sign2(value);
        // Only an amount above zero gets the minus, so 50 reversed is shown as minus 50 while zero
        // goes through money() and never appears as minus zero.
        const QString shown = negative && sign > 0 ? QStringLiteral("−₹") + plain(value) : money(value);
        // A zero is drawn faint, so that the heads carrying an amount stand out in the card's
        // colour.
        auto* amount = text(shown, sign == 0 ? tone::inkFaint : colour, 13, true);
        amount->setAlignment(Qt::AlignRight);
        amount->setWordWrap(false);
        col->addWidget(amount);
        amounts->addSpacing(16);
        amounts->addLayout(col);
    }
    v->addLayout(amounts);
    return f;
}

// One head of 6.1: its output tax, the credit carried in and its own, what credit paid of it, the
// cash that pays the rest and the credit it carries on, then the net cell (PAY or CR).
void taxPayRow(QGridLayout* grid, int r, const GstPaymentRow& row, bool bold) {
    // The total row is one size larger as well as bold; otherwise it is drawn like the heads, in
    // columns 0 to 7 of grid row r.
    const int px = bold ? 13 : 12;
    grid->addWidget(text(row.head, tone::ink, px, bold), r, 0);
    // Cells of one column share an object name in every row, and the property head tells the rows
    // apart, so finding the cash of one head takes both. The column numbers passed below must
    // match the headings set in gstr3BTab.
    const auto figure = [&](double value, const QColor& colour, int column, const char* name) {
        auto* cell = text(money(value), colour, px, bold);
        cell->setObjectName(QString::fromLatin1(name));
        cell->setProperty("head", row.head);
        cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cell->setWordWrap(false);
        grid->addWidget(cell, r, column);
    };
    figure(row.output, tone::ink, 1, "outputCell");
    figure(row.creditIn, tone::success, 2, "creditInCell");
    figure(row.credit, tone::success, 3, "creditCell");
    figure(row.setOff, tone::accent, 4, "setOffCell");
    // Cash takes the danger colour only when there is something to pay; the other figures keep one
    // colour whatever their value.
    figure(row.cash, GstRules::sign2(row.cash) > 0 ? tone::danger : tone::inkMuted, 5, "cashCell");
    figure(row.creditOut, tone::success, 6, "creditOutCell");
    // One sign drives both the colour and the badge, so they cannot disagree: a net of 120 is in
    // the danger colour with PAY, -80 in the success colour with CR, and zero is muted with no
    // badge.
    const int sign = GstRules::sign2(row.net);
    const QColor colour = sign > 0 ? tone::danger : sign < 0 ? tone::success : tone::inkMuted;
    // A grid cell lays out one widget, so the amount and its badge share a container; the stretch
    // pushes them to its right edge.
    auto* cell = new QWidget;
    cell->setObjectName(QStringLiteral("netCell"));
    cell->setProperty("head", row.head);
    auto* h = new QHBoxLayout(cell);
    h->setContentsMargins(0, 0, 0, 0);
    h->addStretch(1);
    auto* value = text(magnitude(row.net), colour, px, true);
    value->setWordWrap(false);
    h->addWidget(value);
    if (sign > 0) h->addWidget(GstBlocks::tag(QStringLiteral("PAY"), tone::danger));
    if (sign < 0) h->addWidget(GstBlocks::tag(QStringLiteral("CR"), tone::success));
    grid->addWidget(cell, r, 7);
}
} // namespace

// Builds the return in the order of the form, from 3.1 to 6.1, with the filing steps last.
// m_report must be set, as it is dereferenced unchecked. Each section() call points body at a new
// card, so everything for one section has to be added before the next is opened.
QWidget* GstReturnScreen::gstr3BTab(bool narrow) {
    const GstReportData& r = *m_report;
    QWidget* content = nullptr;
    QVBoxLayout* v = GstBlocks::tabColumn(content);
    v->addWidget(GstBlocks::formHeader(QStringLiteral("FORM GSTR-3B"), r.periodLabel(),
                                       QStringLiteral("Monthly summary return — copy values to the GST portal")));

    QVBoxLayout* body = nullptr;
    v->addWidget(GstBlocks::section(
        QStringLiteral("3.1"),
        QStringLiteral("Details of Outward Supplies and Inward Supplies liable to Reverse Charge"), body));
    // Rows (a) and (c) come from the report; (b), (d) and (e) are constants. The empty braces in
    // (c) and (e) leave the tax cells as dashes, whereas the zeros in (b) and (d) print as
    // amounts.
    body->addWidget(supplyTable(
        {{QStringLiteral("(a)"),
          QStringLiteral("Outward taxable supplies\n(other than zero rated, nil rated and exempted)"),
          r.netTaxedOutward(), netOutputIgst(r), netOutputCgst(r), netOutputSgst(r), true},
         {QStringLiteral("(b)"), QStringLiteral("Outward taxable supplies (zero rated)"), 0.0, 0.0, 0.0, 0.0},
         {QStringLiteral("(c)"),
          QStringLiteral("Other outward supplies (nil rated, exempted)"),
          r.netNilRated(),
          {},
          {},
          {}},
         {QStringLiteral("(d)"), QStringLiteral("Inward supplies (liable to reverse charge)"), 0.0, 0.0, 0.0, 0.0},
         {QStringLiteral("(e)"), QStringLiteral("Non-GST outward supplies"), 0.0, {}, {}, {}}},
        narrow));

    v->addWidget(GstBlocks::section(QStringLiteral("3.2"),
                                    QStringLiteral("Of the supplies in 3.1(a), details of inter-state and intra-state"),
                                    body));
    // The tax that does not apply to a row is passed as 0.0 and so prints as zero, not as a dash.
    // A row is tinted only if its taxable value is above zero, so a period with both kinds of sale
    // tints both.
    body->addWidget(supplyTable(
        {{QStringLiteral("Intra"), QStringLiteral("Intra-State supplies\n(CGST + SGST applies)"), r.intraStateTaxable,
          0.0, r.intraStateCgst, r.intraStateSgst, GstRules::sign2(r.intraStateTaxable) > 0},
         {QStringLiteral("Inter"), QStringLiteral("Inter-State supplies\n(IGST applies)"), r.interStateTaxable,
          r.interStateIgst, 0.0, 0.0, GstRules::sign2(r.interStateTaxable) > 0}},
        narrow));
    // Both figures have to be zero: output IGST without any inter-state taxable value is enough to
    // keep the hint away.
    if (GstRules::sign2(r.interStateTaxable) == 0 && GstRules::sign2(r.outputIgst) == 0)
        body->addWidget(text(QStringLiteral("All sales appear to be intra-state. If you made inter-state sales, ensure "
                                            "IGST is applied at the invoice level."),
                             tone::accent, 11));

    v->addWidget(GstBlocks::section(QStringLiteral("4"), QStringLiteral("Eligible ITC"), body));
    body->addWidget(itcCard(QStringLiteral("4(A)(5)"),
                            QStringLiteral("ITC Available — All other ITC\n(purchases from REGISTERED suppliers with "
                                           "GSTIN only)"),
                            tone::success, r.registeredItcIgst, r.registeredItcCgst, r.registeredItcSgst, false, false));
    // The returned credit goes in as positive amounts with the negative flag set, and itcCard
    // writes the minus.
    body->addWidget(itcCard(QStringLiteral("4(B)(2)"),
                            QStringLiteral("ITC Reversed — Others\n(purchase return adjustments)"), tone::warning,
                            r.purchaseReturnIgst, r.purchaseReturnCgst, r.purchaseReturnSgst, true, false));
    // The result line, hence bold and tinted. With 500 of credit and 80 returned under one head it
    // shows 420; the negative flag stays off because the difference carries its own sign.
    body->addWidget(itcCard(QStringLiteral("4(C)"), QStringLiteral("Net ITC Available  [4(A) − 4(B)]"), tone::accent,
                            netItcIgst(r), netItcCgst(r), netItcSgst(r), false, true));
    // The same count also brings up the note in table 5, so the two appear and disappear together.
    if (r.unregisteredBatchCount > 0) {
        QVBoxLayout* w = nullptr;
        QFrame* note = GstBlocks::card(w, tone::warningDeep);
        note->setObjectName(QStringLiteral("unregisteredNote"));
        auto* head = new QHBoxLayout;
        head->addWidget(text(QStringLiteral("ℹ"), tone::warningDeep, 16));
        head->addWidget(text(QStringLiteral("PURCHASES FROM UNREGISTERED SUPPLIERS"), tone::warningDeep, 12, true), 1);
        w->addLayout(head);
        w->addWidget(text(QString::number(r.unregisteredBatchCount) +
                              QStringLiteral(" receipt(s) from suppliers without a GSTIN give no input tax credit; "
                                             "the tax on them is part of the stock's cost and is not included in "
                                             "4(A)."),
                          tone::ink, 12));
        body->addWidget(note);
    }

    v->addWidget(GstBlocks::section(QStringLiteral("5"),
                                    QStringLiteral("Values of Exempt, Nil-Rated and Non-GST Inward Supplies"), body));
    body->addWidget(text(QStringLiteral("Enter the value of purchases that are exempt, nil-rated, or from composition "
                                        "dealers."),
                         tone::inkMuted, 12));
    // Adds one labelled input to the section that is current when it is called: body is captured
    // by reference, so a call made after the next section() would land in that section instead.
    const auto inputRow = [&body, this](const QString& label, const QString& hint, QString* value, const char* name) {
        auto* row = new QHBoxLayout;
        auto* words = new QVBoxLayout;
        words->addWidget(text(label, tone::ink, 12, true));
        words->addWidget(text(hint, tone::inkFaint, 11));
        row->addLayout(words, 1);
        // Starts from the stored text, so what was typed is there again when the tab is rebuilt.
        auto* field = new QLineEdit(*value);
        field->setObjectName(QString::fromLatin1(name));
        field->setAlignment(Qt::AlignRight);
        field->setMaximumWidth(180);
        // A hint for on-screen keyboards only; it does not stop letters from being typed or
        // pasted.
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        field->setPlaceholderText(QStringLiteral("0"));
        auto* prefix = text(QStringLiteral("₹ "), tone::ink, 13);
        // Every change is written straight to the string behind value. The pointer is captured by
        // copy because the parameter is gone by the time the signal fires, and giving this as the
        // context ends the connection when the screen is destroyed.
        connect(field, &QLineEdit::textChanged, this, [value](const QString& t) { *value = t; });
        row->addWidget(prefix);
        row->addWidget(field);
        body->addLayout(row);
    };
    // Both inputs are kept as the text typed: nothing in this tab parses them or adds them to the
    // other tables.
    inputRow(QStringLiteral("From Composition Taxable Persons"),
             QStringLiteral("Purchases from vendors under Composition Scheme"), &m_composition, "compositionInput");
    inputRow(QStringLiteral("Exempt / Nil-Rated Inward Supplies"),
             QStringLiteral("E.g. fresh vegetables, milk, educational books"), &m_exempt, "exemptInput");
    if (r.unregisteredBatchCount > 0) {
        auto* note = text(QString::number(r.unregisteredBatchCount) +
                              QStringLiteral(" purchase receipt(s) from suppliers without a GSTIN. Value: ₹") +
                              plain(r.unregisteredPurchaseValue) + u'.',
                          tone::warningDeep, 12);
        note->setObjectName(QStringLiteral("table5Note"));
        body->addWidget(note);
    }

    v->addWidget(GstBlocks::section(QStringLiteral("6.1"), QStringLiteral("Payment of Tax"), body));
    auto* payTable = new QWidget;
    auto* grid = new QGridLayout(payTable);
    grid->setContentsMargins(0, 4, 0, 4);
    // Eight headings for the eight columns taxPayRow fills; the order has to match the column
    // numbers given there.
    const QStringList heads = {QStringLiteral("Tax Head"),          QStringLiteral("Output Tax"),
                               QStringLiteral("Credit Carried In"), QStringLiteral("ITC Credit"),
                               QStringLiteral("Set-off"),           QStringLiteral("Cash Payable"),
                               QStringLiteral("Credit Carried Out"), QStringLiteral("Net Payable / (Credit)")};
    for (int c = 0; c < heads.size(); ++c) {
        auto* h = text(heads[c], tone::inkMuted, 11, true);
        if (c > 0) h->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(h, 0, c);
    }
    // The rows the workbook writes: the TOTAL adds the cells as shown, never off by a stray paisa.
    const std::vector<GstPaymentRow> pay = r.paymentRows();
    // The last entry is the TOTAL and is held back for its own row. Writing i + 1 < size avoids
    // the wrap-around that size - 1 would have on an empty list, though back() below still needs
    // at least one entry.
    for (size_t i = 0; i + 1 < pay.size(); ++i) taxPayRow(grid, int(i) + 1, pay[i], false);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    // The line takes the row after the heads. With five entries the heads fill grid rows 1 to 4,
    // the line is row 5, the total row 6 and the set-off text row 7.
    grid->addWidget(line, int(pay.size()), 0, 1, int(heads.size()));
    taxPayRow(grid, int(pay.size()) + 1, pay.back(), true);
    // How the credit paid each head, in the order the law sets.
    QStringList paidBy;
    // Indexed by the same number as paidBy, so the names must stay in the order of its heads.
    static const char* const kCredit[GstHeads::count] = {"IGST", "CGST", "SGST/UTGST", "Cess"};
    // Goes through the heads without the TOTAL, which would repeat their amounts. Each positive
    // paidBy entry becomes one phrase: 300 at index 0 in a row whose head is CGST reads as IGST
    // credit of 300 against CGST.
    for (size_t i = 0; i + 1 < pay.size(); ++i)
        for (int from = 0; from < GstHeads::count; ++from)
            if (GstRules::sign2(pay[i].paidBy[from]) > 0)
                paidBy << QString::fromLatin1(kCredit[from]) + QStringLiteral(" credit ") + money(pay[i].paidBy[from]) +
                              QStringLiteral(" against ") + pay[i].head;
    // With no credit used there is no sentence, rather than a bare "Set-off: ." under the table.
    if (!paidBy.isEmpty()) {
        auto* order = text(QStringLiteral("Set-off: ") + paidBy.join(QStringLiteral("; ")) + u'.', tone::inkMuted, 11);
        order->setObjectName(QStringLiteral("setOffOrder"));
        grid->addWidget(order, int(pay.size()) + 2, 0, 1, int(heads.size()));
    }
    body->addWidget(payTable);

    v->addWidget(GstBlocks::portalTip(
        QStringLiteral("How to file GSTR-3B on the portal"),
        {QStringLiteral("1. Log in at ") + m_backend.portalHost +
             QStringLiteral(" → Services → Returns → Returns Dashboard"),
         QStringLiteral("2. Select period → GSTR-3B → Prepare Online"),
         QStringLiteral("3. Table 3.1(a): Enter net outward taxable value, CGST, SGST, IGST"),
         QStringLiteral("4. Table 3.2: Split sales into intra-state and inter-state rows"),
         QStringLiteral("5. Table 4(A)(5): Enter Net ITC from registered suppliers (CGST, SGST, IGST)"),
         QStringLiteral("6. Table 5: Enter any exempt/nil-rated/composition purchases if applicable"),
         QStringLiteral("7. Portal auto-computes tax payable → Pay via Challan PMT-06"),
         QStringLiteral("8. Submit and file with DSC / EVC")}));
    v->addStretch(1);
    return scrollPage(content);
}
