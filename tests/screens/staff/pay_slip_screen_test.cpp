// One pay slip on screen: the rows above 0 only, the slip's own totals, the header's lines and
// chip, and the employer card only for the employer's provident fund, state insurance or gratuity.

#include "screens/staff/pay_slip_screen.h"
#include "screens/staff/staff_screen_fixture.h"

namespace staff_screens {
namespace {

using Lines = std::vector<PaySlipScreen::Line>;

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

class PaySlipScreenTest : public StaffScreenTest {
protected:
    PaySlipScreen* open(const PaySlip& p) { return push(new PaySlipScreen(p)); }
};

TEST_F(PaySlipScreenTest, OnlyAmountsAbove0ShowAndTheTotalsAreTheSlipsOwn) {
    PaySlip p = slip();
    p.basicPay = 19230.77;
    p.da = 1923.08;
    p.hra = -5; // not shown
    p.otPay = 0;
    p.bonus = 123456.5;
    p.grossEarnings = 99999; // shown as stored, whatever the rows add up to
    p.epfEmployee = 1800;
    p.professionalTax = 200;
    p.advanceRecovery = 3333.33;
    p.totalDeductions = 5333.33;
    p.netPay = 0;
    p.paymentStatus = QStringLiteral("pending");
    PaySlipScreen* s = open(p);
    EXPECT_EQ(s->titleText(), QStringLiteral("Pay Slip — 2025-03"));
    EXPECT_EQ(s->lines(QStringLiteral("earnings")),
              (Lines{{QStringLiteral("Basic Pay"), QStringLiteral("19,230.77")},
                     {QStringLiteral("DA"), QStringLiteral("1,923.08")},
                     {QStringLiteral("Bonus"), QStringLiteral("1,23,456.50")}}));
    EXPECT_EQ(s->lines(QStringLiteral("deductions")),
              (Lines{{QStringLiteral("EPF Employee"), QStringLiteral("1,800.00")},
                     {QStringLiteral("Prof. Tax"), QStringLiteral("200.00")},
                     {QStringLiteral("Advance Recovery"), QStringLiteral("3,333.33")}}));
    EXPECT_EQ(s->total(QStringLiteral("earnings")), QStringLiteral("99,999.00"));
    EXPECT_EQ(s->total(QStringLiteral("deductions")), QStringLiteral("5,333.33"));
    EXPECT_EQ(s->total(QStringLiteral("net")), QStringLiteral("₹0.00"));
    EXPECT_EQ(s->statusText(), QStringLiteral("PENDING"));
    EXPECT_EQ(s->figure(QStringLiteral("Present Days")), QStringLiteral("20.5"));
    EXPECT_EQ(s->figure(QStringLiteral("LOP Days")), QStringLiteral("5.5"));
    EXPECT_EQ(s->figure(QStringLiteral("Working Days")), QStringLiteral("26"));
    EXPECT_EQ(s->figure(QStringLiteral("Pay Month")), QStringLiteral("2025-03"));
    EXPECT_EQ(s->headerLines(), (QStringList{QStringLiteral("Ravi Kumar"), QStringLiteral("EMP0001"),
                                             QStringLiteral("Pharmacist")}));
    EXPECT_FALSE(s->hasEmployerCard());
}

TEST_F(PaySlipScreenTest, TheEmployerCardNeedsTheEmployersFundInsuranceOrGratuity) {
    struct Case {
        const char* name;
        double epfEmployer, epfEPS, edli, esiEmployer, gratuity;
        Lines lines;
    };
    const Case cases[] = {
        {"pension share and insurance alone", 0, 1249.5, 75, 0, 0, {}},
        {"gratuity alone", 0, 0, 0, 0, 925, {{QStringLiteral("Gratuity Provision (4.81%)"), QStringLiteral("925.00")}}},
        {"the whole employer's share", 1800, 1249.5, 75, 0, 925,
         {{QStringLiteral("EPF Employer (3.67%)"), QStringLiteral("1,800.00")},
          {QStringLiteral("EPS (8.33% capped ₹1250)"), QStringLiteral("1,249.50")},
          {QStringLiteral("EDLI (0.5%)"), QStringLiteral("75.00")},
          {QStringLiteral("Gratuity Provision (4.81%)"), QStringLiteral("925.00")}}},
        {"state insurance", 0, 0, 0, 540, 0, {{QStringLiteral("ESI Employer (3.25%)"), QStringLiteral("540.00")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaySlip p = slip();
        p.epfEmployer = c.epfEmployer;
        p.epfEPS = c.epfEPS;
        p.edli = c.edli;
        p.esiEmployer = c.esiEmployer;
        p.gratuity = c.gratuity;
        p.totalCTCThisMonth = 35080.77;
        p.paymentStatus = QStringLiteral("paid");
        p.department = QStringLiteral("Counter");
        PaySlipScreen* s = open(p);
        EXPECT_EQ(s->hasEmployerCard(), !c.lines.empty());
        EXPECT_EQ(s->lines(QStringLiteral("employer")), c.lines);
        EXPECT_EQ(s->total(QStringLiteral("ctc")), c.lines.empty() ? QString() : QStringLiteral("₹35,080.77"));
        EXPECT_EQ(s->statusText(), QStringLiteral("PAID"));
        EXPECT_EQ(s->headerLines().size(), 4);
        EXPECT_TRUE(s->lines(QStringLiteral("earnings")).empty());
        EXPECT_EQ(s->total(QStringLiteral("earnings")), QStringLiteral("0.00"));
        router->maybePop();
    }
}

} // namespace
} // namespace staff_screens
