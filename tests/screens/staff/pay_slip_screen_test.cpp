// One pay slip on screen: the rows above 0 only, each card's rows adding up to the total under it
// (the loss of pay taken off the full month's earnings), the income tax with its year and regime,
// the header's lines and chip, the employer card only for the employer's provident fund, state
// insurance or gratuity, and the slip saved as a PDF with the same figures.

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "screens/staff/pay_slip_screen.h"
#include "screens/staff/staff_screen_fixture.h"
#include "services/staff/pay_slip_statement.h"
#include "services/staff/payroll_calculator.h"
#include "services/statutory/statutory_tables.h"
#include "support/named_child.h"
#include "support/recording_file_services.h"

namespace staff_screens {
namespace {

using Lines = std::vector<PaySlipScreen::Line>;

// What the slip shows, read as a user reads it.
// The name, code, designation and (when there is one) department, in order.
QStringList headerLines(const PaySlipScreen* s) {
    QStringList out;
    for (const QLabel* l : s->findChildren<QLabel*>(QStringLiteral("headerLine"))) out << l->text();
    return out;
}
// The value above a caption of the header: "Pay Month", "Working Days", "Present Days", "LOP Days".
QString figure(const PaySlipScreen* s, const QString& caption) {
    const auto* l = s->findChild<QLabel*>(QStringLiteral("figure:") + caption);
    return l ? l->text() : QString();
}
// The rows of "earnings", "deductions" or "employer", in order.
Lines lines(const PaySlipScreen* s, const QString& card) {
    Lines out;
    for (const QFrame* box : s->findChildren<QFrame*>()) {
        if (box->property("card").toString() != card) continue;
        const QList<QLabel*> labels = box->findChildren<QLabel*>(QStringLiteral("lineLabel"));
        const QList<QLabel*> amounts = box->findChildren<QLabel*>(QStringLiteral("lineAmount"));
        for (int i = 0; i < labels.size() && i < amounts.size(); ++i)
            out.emplace_back(labels[i]->text(), amounts[i]->text());
    }
    return out;
}
// "earnings" and "deductions" totals, "net", "employer" (the contributions) and "ctc" as shown; ""
// for a card not shown.
QString total(const PaySlipScreen* s, const QString& which) {
    const auto* l = s->findChild<QLabel*>(QStringLiteral("total:") + which);
    return l ? l->text() : QString();
}

PaySlip slip() {
    PaySlip p(kNow);
    p.slipId = QStringLiteral("V1-PS-S1-2025-03");
    p.staffName = QStringLiteral("Ravi Kumar");
    p.employeeCode = QStringLiteral("EMP0001");
    p.designation = QStringLiteral("Pharmacist");
    p.payMonth = QStringLiteral("2025-03");
    p.workingDays = 26;
    p.presentDays = 20.5;
    p.lopDays = 5.5;
    return p;
}

// "−1,294.23" and "1,23,456.50" back to paise.
qint64 paiseOf(QString shown) {
    const bool negative = shown.startsWith(QChar(0x2212));
    shown.remove(QChar(0x2212)).remove(u',').remove(QChar(0x20B9));
    const qint64 p = Money::of(shown.toDouble()).paise();
    return negative ? -p : p;
}

qint64 sum(const Lines& lines) {
    qint64 total = 0;
    for (const auto& l : lines) total += paiseOf(l.second);
    return total;
}

class PaySlipScreenTest : public StaffScreenTest {
protected:
    PaySlipScreen* open(const PaySlip& p) { return push(new PaySlipScreen(ctx(), p)); }
    void TearDown() override {
        ctx().setFileServices(nullptr);
        StaffScreenTest::TearDown();
    }
};

TEST_F(PaySlipScreenTest, OnlyAmountsAbove0ShowAndEachCardAddsUpToItsTotal) {
    PaySlip p = slip();
    p.basicPay = 19230.77;
    p.da = 1923.08;
    p.hra = -5; // not shown
    p.otPay = 0;
    p.bonus = 123456.5;
    p.grossEarnings = 144610.35;
    p.epfEmployee = 1800;
    p.professionalTax = 200;
    p.advanceRecovery = 3333.33;
    p.totalDeductions = 5333.33;
    p.netPay = 139277.02;
    p.paymentStatus = QStringLiteral("pending");
    PaySlipScreen* s = open(p);
    EXPECT_EQ(namedChild<QLabel>(s, QStringLiteral("title"))->text(), QStringLiteral("Pay Slip — 2025-03"));
    EXPECT_EQ(lines(s, QStringLiteral("earnings")), (Lines{{QStringLiteral("Basic Pay"), QStringLiteral("19,230.77")},
                                                           {QStringLiteral("DA"), QStringLiteral("1,923.08")},
                                                           {QStringLiteral("Bonus"), QStringLiteral("1,23,456.50")}}));
    // The income tax shows with the year and regime it was worked out by, also when it is nothing.
    EXPECT_EQ(lines(s, QStringLiteral("deductions")),
              (Lines{{QStringLiteral("EPF Employee"), QStringLiteral("1,800.00")},
                     {QStringLiteral("Prof. Tax"), QStringLiteral("200.00")},
                     {QStringLiteral("Income tax (new regime, FY 2024-25)"), QStringLiteral("0.00")},
                     {QStringLiteral("Advance Recovery"), QStringLiteral("3,333.33")}}));
    EXPECT_EQ(total(s, QStringLiteral("earnings")), QStringLiteral("1,44,610.35"));
    EXPECT_EQ(total(s, QStringLiteral("deductions")), QStringLiteral("5,333.33"));
    EXPECT_EQ(total(s, QStringLiteral("net")), QStringLiteral("₹1,39,277.02"));
    EXPECT_EQ(namedChild<QLabel>(s, QStringLiteral("status"))->text(), QStringLiteral("PENDING"));
    EXPECT_EQ(figure(s, QStringLiteral("Present Days")), QStringLiteral("20.5"));
    EXPECT_EQ(figure(s, QStringLiteral("LOP Days")), QStringLiteral("5.5"));
    EXPECT_EQ(figure(s, QStringLiteral("Working Days")), QStringLiteral("26"));
    EXPECT_EQ(figure(s, QStringLiteral("Pay Month")), QStringLiteral("2025-03"));
    EXPECT_EQ(headerLines(s),
              (QStringList{QStringLiteral("Ravi Kumar"), QStringLiteral("EMP0001"), QStringLiteral("Pharmacist")}));
    EXPECT_FALSE(s->hasEmployerCard());
}

TEST_F(PaySlipScreenTest, CalculatedSlipsWithLossOfPayAddUpInEveryCard) {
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
    lump.otRatePerHour = 100;
    lump.workingDaysPerMonth = 26;
    struct Case {
        const char* name;
        SalaryStructure structure;
        double present, otHours;
        const char* state;
        Lines earningsHead; // the first rows: the full month's amounts
        QString loss;
    };
    const Case cases[] = {
        {"monthly, 25 of 26 days",
         monthly,
         25,
         0,
         "Maharashtra",
         {{QStringLiteral("Basic Pay"), QStringLiteral("20,000.00")},
          {QStringLiteral("DA"), QStringLiteral("2,000.00")},
          {QStringLiteral("HRA"), QStringLiteral("8,800.00")}},
         QStringLiteral("−1,294.23")},
        {"consolidated, 24 of 26 days and overtime",
         lump,
         24,
         3,
         "Karnataka",
         {{QStringLiteral("Basic Pay"), QStringLiteral("18,000.00")},
          {QStringLiteral("OT Pay"), QStringLiteral("300.00")}},
         QStringLiteral("−1,384.62")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaySlip p = slip();
        p.payMonth = QStringLiteral("2026-12");
        p.state = QString::fromLatin1(c.state);
        PayrollCalculator::Figures f = PayrollCalculator::figures({}, c.present, c.structure, Money::of(500));
        f.otHours = c.otHours;
        PayrollCalculator::fill(p, c.structure, f);
        PaySlipScreen* s = open(p);
        // The slip names the tables it was worked by.
        const QLabel* notes = s->findChild<QLabel*>(QStringLiteral("slipNotes"));
        ASSERT_NE(notes, nullptr);
        EXPECT_EQ(notes->text(), QStringLiteral("Statutory tables version ") + statutory::tablesVersion());
        const Lines earnings = lines(s, QStringLiteral("earnings"));
        ASSERT_GE(earnings.size(), c.earningsHead.size() + 1);
        EXPECT_EQ(Lines(earnings.begin(), earnings.begin() + qsizetype(c.earningsHead.size())), c.earningsHead);
        EXPECT_EQ(earnings.back(), (PaySlipScreen::Line{QStringLiteral("Less: loss of pay"), c.loss}));
        for (const auto& l : lines(s, QStringLiteral("deductions")))
            EXPECT_NE(l.first, QStringLiteral("LOP Deduction"));
        EXPECT_EQ(lines(s, QStringLiteral("deductions"))[2].first,
                  QStringLiteral("Income tax (new regime, tax year 2026-27)"));

        // Each card's rows come to the total printed under it, and that is the slip's own figure.
        EXPECT_EQ(sum(earnings), paiseOf(total(s, QStringLiteral("earnings"))));
        EXPECT_EQ(paiseOf(total(s, QStringLiteral("earnings"))), Money::of(p.grossEarnings).paise());
        EXPECT_EQ(sum(lines(s, QStringLiteral("deductions"))), paiseOf(total(s, QStringLiteral("deductions"))));
        EXPECT_EQ(paiseOf(total(s, QStringLiteral("deductions"))), Money::of(p.totalDeductions).paise());
        EXPECT_EQ(paiseOf(total(s, QStringLiteral("net"))), Money::of(p.netPay).paise());
        ASSERT_TRUE(s->hasEmployerCard());
        EXPECT_EQ(sum(lines(s, QStringLiteral("employer"))), paiseOf(total(s, QStringLiteral("employer"))));
        EXPECT_EQ(paiseOf(total(s, QStringLiteral("ctc"))),
                  paiseOf(total(s, QStringLiteral("earnings"))) + paiseOf(total(s, QStringLiteral("employer"))));
        EXPECT_EQ(paiseOf(total(s, QStringLiteral("ctc"))), Money::of(p.totalCTCThisMonth).paise());
        router->maybePop();
    }
}

TEST_F(PaySlipScreenTest, TheEmployerCardNeedsTheEmployersFundInsuranceOrGratuity) {
    struct Case {
        const char* name;
        double epfEmployer, epfEPS, edli, esiEmployer, gratuity;
        Lines lines;
        const char* total;
    };
    const Case cases[] = {
        {"pension share and insurance alone", 0, 1249.5, 75, 0, 0, {}, ""},
        {"gratuity alone",
         0,
         0,
         0,
         0,
         925,
         {{QStringLiteral("Gratuity Provision (4.81%)"), QStringLiteral("925.00")}},
         "925.00"},
        // The employer's fund share is stored with the pension part; the card shows them apart.
        {"the whole employer's share",
         1800,
         1249.5,
         75,
         0,
         925,
         {{QStringLiteral("EPF Employer (3.67%)"), QStringLiteral("550.50")},
          {QStringLiteral("EPS (8.33% capped ₹1250)"), QStringLiteral("1,249.50")},
          {QStringLiteral("EDLI (0.5%)"), QStringLiteral("75.00")},
          {QStringLiteral("Gratuity Provision (4.81%)"), QStringLiteral("925.00")}},
         "2,800.00"},
        {"state insurance",
         0,
         0,
         0,
         540,
         0,
         {{QStringLiteral("ESI Employer (3.25%)"), QStringLiteral("540.00")}},
         "540.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaySlip p = slip();
        p.epfEmployer = c.epfEmployer;
        p.epfEPS = c.epfEPS;
        p.edli = c.edli;
        p.esiEmployer = c.esiEmployer;
        p.gratuity = c.gratuity;
        p.paymentStatus = QStringLiteral("paid");
        p.department = QStringLiteral("Counter");
        PaySlipScreen* s = open(p);
        EXPECT_EQ(s->hasEmployerCard(), !c.lines.empty());
        EXPECT_EQ(lines(s, QStringLiteral("employer")), c.lines);
        EXPECT_EQ(total(s, QStringLiteral("employer")), QString::fromUtf8(c.total));
        // Nothing earned: the month's cost is the contributions alone.
        EXPECT_EQ(total(s, QStringLiteral("ctc")),
                  c.lines.empty() ? QString() : QStringLiteral("₹") + QString::fromUtf8(c.total));
        EXPECT_EQ(namedChild<QLabel>(s, QStringLiteral("status"))->text(), QStringLiteral("PAID"));
        EXPECT_EQ(headerLines(s).size(), 4);
        EXPECT_TRUE(lines(s, QStringLiteral("earnings")).empty());
        EXPECT_EQ(total(s, QStringLiteral("earnings")), QStringLiteral("0.00"));
        router->maybePop();
    }
}

TEST_F(PaySlipScreenTest, ThePdfCarriesTheSameBlocksAndTheIncomeTaxYear) {
    RecordingFileServices files(terminal->folder.path());
    ctx().setFileServices(&files);
    SalaryStructure lump(kNow);
    lump.salaryType = QStringLiteral("consolidated");
    lump.grossMonthly = 18000;
    lump.workingDaysPerMonth = 26;
    PaySlip p = slip();
    p.payMonth = QStringLiteral("2026-12");
    PayrollCalculator::fill(p, lump, PayrollCalculator::figures({}, 24, lump, Money()));
    PaySlipScreen* s = open(p);
    // What the PDF prints under its blocks.
    EXPECT_EQ(PaySlipStatement::of(p).notes, QStringList{QStringLiteral("Statutory tables version ") +
                                                         statutory::tablesVersion()});
    PaySlip elsewhere = p;
    elsewhere.statutoryTablesVersion.clear();
    elsewhere.state = QStringLiteral("Mizoram");
    EXPECT_EQ(PaySlipStatement::of(elsewhere).notes,
              (QStringList{QStringLiteral("Worked before the statutory tables carried a version"),
                           QStringLiteral("Professional tax for Mizoram is not in this version's tables")}));
    bool ended = false;
    QObject::connect(s, &PaySlipScreen::pdfEnded, s, [&] { ended = true; });
    namedChild<QPushButton>(s, QStringLiteral("pdf"))->click();
    ASSERT_TRUE(processEventsUntil([&] { return ended; }));
    ASSERT_EQ(files.shared.size(), 1u);
    EXPECT_EQ(files.shared[0].fileName, QStringLiteral("Pay Slip EMP0001 2026-12.pdf"));
    EXPECT_TRUE(files.shared[0].bytes.startsWith("%PDF"));
    EXPECT_EQ(snack(), QString());
}

// A month past the last year the tables hold (April 2027 with tables to 2026-27) is worked by that
// last year's table: the caption names the year used and the slip, on screen and in its PDF, says so.
TEST_F(PaySlipScreenTest, AMonthPastTheTablesNamesTheYearWhoseTableItUsed) {
    const int last = statutory::lastIncomeTaxYear().startYear;
    const QString used = QStringLiteral("tax year ") + statutory::FinancialYear{last}.span();
    SalaryStructure lump(kNow);
    lump.salaryType = QStringLiteral("consolidated");
    lump.grossMonthly = 150000;
    lump.workingDaysPerMonth = 26;
    lump.isTdsApplicable = true;
    PaySlip p = slip();
    p.payMonth = QStringLiteral("%1-04").arg(last + 1);
    p.taxRegime = QStringLiteral("new_regime");
    PayrollCalculator::fill(p, lump, PayrollCalculator::figures({}, 26, lump, Money()));
    // 18,00,000 a year by the last table: 1,45,000 of tax, 1,50,800 with cess, 12,566.67 a month.
    EXPECT_EQ(Money::of(p.tds).paise(), Money::of(12566.67).paise());
    const QString note = QStringLiteral("Income tax worked by the tables of ") + used;
    EXPECT_EQ(PaySlipStatement::of(p).notes,
              (QStringList{QStringLiteral("Statutory tables version ") + statutory::tablesVersion(), note}));
    PaySlipScreen* s = open(p);
    const Lines deductions = lines(s, QStringLiteral("deductions"));
    ASSERT_FALSE(deductions.empty());
    bool captioned = false;
    for (const auto& l : deductions) captioned |= l.first == QStringLiteral("Income tax (new regime, ") + used + u')';
    EXPECT_TRUE(captioned);
    const QLabel* notes = s->findChild<QLabel*>(QStringLiteral("slipNotes"));
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(notes->text().contains(note));
    // The year the tables hold says nothing of it.
    PaySlip held = p;
    held.payMonth = QStringLiteral("%1-04").arg(last);
    EXPECT_FALSE(PaySlipStatement::of(held).notes.join(u'\n').contains(QStringLiteral("worked by the tables")));
}

} // namespace
} // namespace staff_screens
