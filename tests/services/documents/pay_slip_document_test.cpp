/*
 * Builds pay slips through the real payroll calculator, lays them out and reads the page's text
 * back to see that the printed rows add up to the printed totals. The helpers turn the flat list
 * of texts into blocks of label and paise, which are then compared with each other and with the
 * slip's own figures. A second test covers the file name.
 */
#include <gtest/gtest.h>

#include "services/documents/pay_slip_document.h"
#include "services/staff/payroll_calculator.h"
#include "utils/money.h"

namespace {

const QDateTime kNow(QDate(2026, 12, 28), QTime(18, 0));

// "−1,294.23" and "1,23,456.50" in paise; none for a text that is not an amount.
std::optional<qint64> paiseOf(QString shown) {
    // The page prints a true minus sign, U+2212, so it is noted and removed before parsing,
    // together with commas and the rupee sign. "−1,294.23" becomes 1294.23, then 129423 paise, and
    // comes back as -129423.
    const bool negative = shown.startsWith(QChar(0x2212));
    shown.remove(QChar(0x2212)).remove(u',').remove(QChar(0x20B9));
    bool ok = false;
    const double rupees = shown.toDouble(&ok);
    // A text without a decimal point is refused, so a bare number such as "2026" is not mistaken
    // for an amount.
    if (!ok || !shown.contains(u'.')) return std::nullopt;
    const qint64 p = Money::of(rupees).paise();
    return negative ? -p : p;
}

// The lines of the block under `heading` (label, amount) and the total printed on its `total` row.
struct Block {
    // Amounts are whole paise, so sums can be compared exactly without floating-point drift.
    std::vector<std::pair<QString, qint64>> lines;
    std::optional<qint64> total;
};
// Relies on the page giving a label followed directly by its amount. A heading that is not found
// yields an empty block without a total, which the callers' ASSERT_TRUE on the total reports.
Block block(const QStringList& text, const QString& heading, const QString& total) {
    Block b;
    qsizetype i = text.indexOf(heading);
    if (i < 0) return b;
    for (i += 2; i + 1 < text.size(); i += 2) { // past the heading and "Amount (₹)"
        const auto amount = paiseOf(text[i + 1]);
        // The first text that is no amount ends the block. If the total row has not come by then,
        // total stays empty, so a block cannot run on into the next one unnoticed.
        if (!amount) break;
        if (text[i] == total) {
            b.total = amount;
            break;
        }
        b.lines.emplace_back(text[i], *amount);
    }
    return b;
}

qint64 sum(const Block& b) {
    qint64 s = 0;
    for (const auto& l : b.lines) s += l.second;
    return s;
}

// Fills the identifying fields by hand and leaves all the money to the calculator, so the test
// compares the document with computed figures rather than with typed ones.
PaySlip calculated(const SalaryStructure& structure, double present, const char* state) {
    PaySlip slip(kNow);
    slip.slipId = QStringLiteral("V1-PS-S1-2026-12");
    slip.staffName = QStringLiteral("Ravi Kumar");
    slip.employeeCode = QStringLiteral("EMP0001");
    slip.designation = QStringLiteral("Pharmacist");
    slip.payMonth = QStringLiteral("2026-12");
    slip.state = QString::fromLatin1(state);
    PayrollCalculator::fill(slip, structure, PayrollCalculator::figures({}, present, structure, Money::of(750)));
    return slip;
}

} // namespace

TEST(PaySlipDocument, EveryBlockAddsUpToItsPrintedTotal) {
    SalaryStructure monthly(kNow);
    monthly.salaryType = QStringLiteral("monthly_fixed");
    monthly.basicPay = 20000;
    monthly.daPercent = 10;
    monthly.hraPercent = 40;
    monthly.conveyance = 1600;
    monthly.medicalAllowance = 1250;
    monthly.workingDaysPerMonth = 26;
    SalaryStructure lump(kNow);
    lump.salaryType = QStringLiteral("consolidated");
    lump.grossMonthly = 18000;
    lump.workingDaysPerMonth = 26;
    struct Case {
        const char* name;
        SalaryStructure structure;
        double present;
        const char* state;
    };
    // Present days are set against 26 working days: 25 and 24 lose pay, 26 does not, so both
    // branches of the loss check below are run.
    for (const Case& c : {Case{"monthly with loss of pay", monthly, 25, "Maharashtra"},
                          Case{"consolidated with loss of pay", lump, 24, "Karnataka"},
                          Case{"consolidated, the full month", lump, 26, "Karnataka"}}) {
        SCOPED_TRACE(c.name);
        const PaySlip slip = calculated(c.structure, c.present, c.state);
        const doc::LaidOutDocument document = PaySlipDocument::build(slip, {}, kNow);
        ASSERT_EQ(document.pages.size(), 1u);
        EXPECT_TRUE(document.toPdf().startsWith("%PDF"));
        const QStringList text = document.pages.front().textLines();
        EXPECT_TRUE(text.contains(QStringLiteral("PAY SLIP — DECEMBER 2026")));

        const Block earnings = block(text, QStringLiteral("Earnings"), QStringLiteral("Gross Earnings"));
        ASSERT_TRUE(earnings.total);
        EXPECT_EQ(sum(earnings), *earnings.total);
        EXPECT_EQ(*earnings.total, Money::of(slip.grossEarnings).paise());
        const bool loss = slip.lopDeduction > 0;
        // Loss of pay must be the last earnings row when there is any, and must not be there when
        // there is none. It is printed as a negative amount, so the rows still add up to the
        // gross.
        EXPECT_EQ(!earnings.lines.empty() && earnings.lines.back().first == QStringLiteral("Less: loss of pay"), loss);
        if (loss) {
            EXPECT_EQ(earnings.lines.back().second, -Money::of(slip.lopDeduction).paise());
        }

        const Block deductions = block(text, QStringLiteral("Deductions"), QStringLiteral("Total Deductions"));
        ASSERT_TRUE(deductions.total);
        EXPECT_EQ(sum(deductions), *deductions.total);
        EXPECT_EQ(*deductions.total, Money::of(slip.totalDeductions).paise());
        bool taxShown = false;
        for (const auto& l : deductions.lines) {
            // The loss has already reduced the earnings; listing it here as well would take it off
            // twice.
            EXPECT_NE(l.first, QStringLiteral("LOP Deduction"));
            taxShown = taxShown || l.first == QStringLiteral("Income tax (new regime, tax year 2026-27)");
        }
        EXPECT_TRUE(taxShown);
        // The Indian locale groups digits in lakhs, as in 1,23,456.50, and the net pay must be
        // printed in that form with two decimals.
        EXPECT_TRUE(
            text.contains(QStringLiteral("₹") + QLocale(QStringLiteral("en_IN")).toString(slip.netPay, 'f', 2)));

        const Block employer =
            block(text, QStringLiteral("Employer Contributions (CTC)"), QStringLiteral("Total Employer Contributions"));
        ASSERT_TRUE(employer.total);
        EXPECT_EQ(sum(employer), *employer.total);
        const Block cost = block(text, QStringLiteral("Cost to Company"), QStringLiteral("Total CTC This Month"));
        ASSERT_TRUE(cost.total);
        EXPECT_EQ(sum(cost), *cost.total);
        EXPECT_EQ(*cost.total, Money::of(slip.totalCTCThisMonth).paise());
    }
}

// The employee code takes the place of the name as soon as it is set; the name serves only while
// there is no code.
TEST(PaySlipDocument, TheFileIsNamedByCodeOrNameAndMonth) {
    PaySlip slip(kNow);
    slip.staffName = QStringLiteral("Ravi Kumar");
    slip.payMonth = QStringLiteral("2026-12");
    EXPECT_EQ(PaySlipDocument::fileName(slip), QStringLiteral("Pay Slip Ravi Kumar 2026-12.pdf"));
    slip.employeeCode = QStringLiteral("EMP0001");
    EXPECT_EQ(PaySlipDocument::fileName(slip), QStringLiteral("Pay Slip EMP0001 2026-12.pdf"));
}
