/*
 * Lays out one pay slip as an A4 document. build gets its figures from PaySlipStatement, turns the
 * letterhead, the details and the money tables into flow blocks in reading order, and passes them
 * to a DocumentBuilder with a page setup that carries the footer. No pay is worked out here:
 * lines, totals and notes appear as the statement gives them.
 */
#include "services/documents/pay_slip_document.h"

#include <QLocale>

#include "services/documents/engine/layout.h"
#include "services/staff/pay_slip_statement.h"
#include "utils/number_forms.h"

namespace PaySlipDocument {

namespace {

// A4 in points of 1/72 inch: 210 mm / 25.4 × 72 = 595.28, and 297 mm gives 841.89.
constexpr double kA4Width = 595.28;
constexpr double kA4Height = 841.89;
const QColor kIndigo(0x1A, 0x23, 0x7E);
const QColor kGrey61(0x61, 0x61, 0x61);
const QColor kGreyBD(0xBD, 0xBD, 0xBD);
const QColor kFill(0xE8, 0xEA, 0xF6);
const QColor kTotalFill(0xF5, 0xF5, 0xF5);

// Without the rupee sign, which the column heading carries: "1,23,456.50", "−1,294.23".
QString amount(Money m) { return NumberForms::screenMoney(m).remove(QChar(0x20B9)); }

// A day is added so that QDate can parse the month: "2026-04" gives "April 2026". Text that does
// not parse is shown as it stands, so the title still carries what the slip holds.
QString monthTitle(const QString& payMonth) {
    const QDate first = QDate::fromString(payMonth + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    return first.isValid() ? QLocale(QLocale::English).toString(first, QStringLiteral("MMMM yyyy")) : payMonth;
}

// A block's lines and, in bold on a shaded last row, the total they add up to.
doc::Table block(const QString& heading, const std::vector<PaySlipStatement::Line>& lines, const QString& totalLabel,
                 Money total) {
    doc::Table t;
    // The amounts have a fixed width, so they line up from one table to the next, and the label
    // takes the rest.
    t.columns = {{.flex = 3}, {.fixedWidth = 110, .align = doc::Align::Right}};
    t.header = {heading, QStringLiteral("Amount (₹)")};
    t.headerFill = kFill;
    t.headerStyle = {9, true, false, kIndigo};
    t.bodyStyle = {9};
    t.cellPadding = 3;
    for (const PaySlipStatement::Line& l : lines) t.rows.push_back({l.label, amount(l.amount)});
    t.rows.push_back({totalLabel, amount(total)});
    // cellNodes runs parallel to rows, so it is sized only after the total row is in. That row is
    // there even when there are no lines, so back() is valid. The other entries stay empty; only
    // the total gets nodes of its own, for the bold type.
    t.cellNodes.resize(t.rows.size());
    t.cellNodes.back() = {doc::text(totalLabel, {9, true}), doc::text(amount(total), {9, true}, doc::Align::Right)};
    return t;
}

doc::NodePtr detail(const QString& label, const QString& value) {
    using namespace doc;
    // The fixed label width makes the values start at the same place in each line.
    return row({sized(text(label, {8, false, false, kGrey61}), 95), text(value, {9, true})}, 0, false);
}

} // namespace

// The employee code names the file, and the staff name steps in when the code is blank: "Pay Slip
// E12 2026-04.pdf".
QString fileName(const PaySlip& slip) {
    const QString who = slip.employeeCode.trimmed().isEmpty() ? slip.staffName.trimmed() : slip.employeeCode.trimmed();
    return QStringLiteral("Pay Slip ") + who + u' ' + slip.payMonth + QStringLiteral(".pdf");
}

doc::LaidOutDocument build(const PaySlip& slip, const ExportLetterhead& letterhead, const QDateTime& now) {
    using namespace doc;
    const PaySlipStatement st = PaySlipStatement::of(slip);
    std::vector<FlowBlock> blocks;
    // The order of the calls is the order on the page. Tables are pushed directly, since this
    // helper takes nodes only.
    const auto add = [&](NodePtr node) { blocks.push_back(FlowBlock::of(std::move(node))); };

    // An empty address or phone gets no line, so it leaves no gap under the shop's name.
    std::vector<NodePtr> shop{text(letterhead.shopName, {14, true, false, kIndigo})};
    if (!letterhead.address.isEmpty()) shop.push_back(text(letterhead.address, {8, false, false, kGrey61}));
    if (!letterhead.phone.isEmpty())
        shop.push_back(text(QStringLiteral("Tel: ") + letterhead.phone, {8, false, false, kGrey61}));
    add(column(std::move(shop), 2));
    add(gap(8));
    add(text(QStringLiteral("PAY SLIP — ") + monthTitle(slip.payMonth).toUpper(), {12, true}, Align::Center));
    add(gap(8));

    // Who and which month, two details to a line.
    std::vector<std::pair<QString, QString>> details{{QStringLiteral("Name"), slip.staffName},
                                                     {QStringLiteral("Employee Code"), slip.employeeCode},
                                                     {QStringLiteral("Designation"), slip.designation}};
    // The list is filled before it is paired up, so a missing department moves the later details
    // up instead of leaving a hole.
    if (slip.department && !slip.department->isEmpty())
        details.emplace_back(QStringLiteral("Department"), *slip.department);
    details.emplace_back(QStringLiteral("Pay Month"), slip.payMonth);
    details.emplace_back(QStringLiteral("Working Days"), QString::number(slip.workingDays));
    // One decimal, so that half days show: 21.5.
    details.emplace_back(QStringLiteral("Present Days"), QString::number(slip.presentDays, 'f', 1));
    details.emplace_back(QStringLiteral("LOP Days"), QString::number(slip.lopDays, 'f', 1));
    details.emplace_back(QStringLiteral("Status"), slip.paymentStatus.toUpper());
    std::vector<NodePtr> who;
    // With a department there are nine details, so the last line holds the status alone and an
    // empty gap stands in on the right. Equal flex on both sides keeps the two columns the same
    // width in that line too.
    for (std::size_t i = 0; i < details.size(); i += 2) {
        NodePtr left = detail(details[i].first, details[i].second);
        left->flex = 1;
        NodePtr right = i + 1 < details.size() ? detail(details[i + 1].first, details[i + 1].second) : gap(0);
        right->flex = 1;
        who.push_back(row({left, right}, 12, false));
    }
    add(box(column(std::move(who), 3), std::nullopt, Sides::all(0.5, kGreyBD), QMarginsF(8, 8, 8, 8), 4));
    add(gap(10));

    blocks.push_back(
        FlowBlock::of(block(QStringLiteral("Earnings"), st.earnings, QStringLiteral("Gross Earnings"), st.gross)));
    add(gap(8));
    blocks.push_back(FlowBlock::of(
        block(QStringLiteral("Deductions"), st.deductions, QStringLiteral("Total Deductions"), st.totalDeductions)));
    add(gap(8));
    // No column heading names the currency here, so the amount keeps its rupee sign, unlike those
    // in the tables.
    add(box(row({text(QStringLiteral("Net Pay (Gross - Deductions)"), {11, true, false, kIndigo}), flexGap(),
                 text(NumberForms::screenMoney(st.netPay), {13, true, false, kIndigo}, Align::Right)}),
            kFill, {}, QMarginsF(8, 8, 8, 8), 4));
    // The two tables belong together: the total of the first comes back as a line of the second,
    // beside the gross earnings.
    if (st.hasEmployerBlock) {
        add(gap(10));
        std::vector<PaySlipStatement::Line> employer = st.employer;
        blocks.push_back(FlowBlock::of(block(QStringLiteral("Employer Contributions (CTC)"), employer,
                                             QStringLiteral("Total Employer Contributions"), st.employerTotal)));
        add(gap(4));
        blocks.push_back(FlowBlock::of(block(QStringLiteral("Cost to Company"),
                                             {{QStringLiteral("Gross Earnings"), st.gross},
                                              {QStringLiteral("Total Employer Contributions"), st.employerTotal}},
                                             QStringLiteral("Total CTC This Month"), st.costToCompany)));
    }

    add(gap(8));
    for (const QString& note : st.notes) add(text(note, {7, false, false, kGrey61}));

    PageSetup setup;
    setup.size = {kA4Width, kA4Height};
    setup.margins = QMarginsF(36, 36, 36, 36);
    // The C locale keeps the month and AM/PM in English on any system: "14 Dec 2026, 03:30 PM".
    const QString stamp = QLocale::c().toString(now, QStringLiteral("dd MMM yyyy, hh:mm AP"));
    const NodePtr footer = column(
        {rule(0.5, kGreyBD), gap(4),
         row({text(QStringLiteral("Computer-generated pay slip — No signature required"), {6, false, false, kGreyBD}),
              flexGap(), text(QStringLiteral("Generated by quarno  •  ") + stamp, {6, false, false, kGreyBD})},
             0, true)});
    // One footer node serves all pages, so the two numbers passed in are ignored. The lambda holds
    // its own pointer, which keeps the node alive after build returns.
    setup.footer = [footer](int, int) { return footer; };
    DocumentBuilder builder;
    builder.addFlow(setup, std::move(blocks));
    return builder.finish(QStringLiteral("Pay Slip ") + slip.slipId);
}

} // namespace PaySlipDocument
