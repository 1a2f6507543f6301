// The pay slip by the law of its month: professional tax by each state's schedule (monthly,
// half-yearly, yearly, by income), income tax with its surcharge and marginal relief, the provident
// fund's wage and its choices in whole rupees, state insurance by the wage rate and the low-wage
// exemption, and what a slip and a run say about the tables they were worked by.

#include <gtest/gtest.h>

#include "services/staff/payroll_calculator.h"
#include "services/statutory/statutory_tables.h"

namespace {

const QDateTime kNow(QDate(2026, 12, 18), QTime(18, 0));

// Amounts are compared in whole paise, so a rounding trace in a double cannot fail a check.
qint64 paise(double rupees) { return Money::of(rupees).paise(); }

// A single gross figure with every deduction switched off; each test turns on the one it is about.
// With 26 working days, 26 days present pay the full month and 13 pay half.
SalaryStructure consolidated(double gross) {
    SalaryStructure s(kNow);
    s.salaryType = QStringLiteral("consolidated");
    s.grossMonthly = gross;
    s.workingDaysPerMonth = 26;
    s.isPfApplicable = false;
    s.isEsiApplicable = false;
    s.isPtApplicable = false;
    s.isTdsApplicable = false;
    return s;
}

// The other allowances are set to zero so that the gross is exactly basic plus special, and the
// provident fund's wage can be worked out by hand from these two.
SalaryStructure monthly(double basic, double special = 0) {
    SalaryStructure s = consolidated(0);
    s.salaryType = QStringLiteral("monthly_fixed");
    s.basicPay = basic;
    s.daPercent = 0;
    s.hraPercent = 0;
    s.conveyance = 0;
    s.medicalAllowance = 0;
    s.specialAllowance = special;
    s.isPfApplicable = true;
    return s;
}

// Carries only what the calculation reads from the slip beforehand: month, state and regime. The
// state may stay empty in tests where professional tax is switched off.
PaySlip slipOf(const QString& month, const char* state = "", const char* regime = "new_regime") {
    PaySlip slip(kNow);
    slip.payMonth = month;
    slip.state = QString::fromLatin1(state);
    slip.taxRegime = QString::fromLatin1(regime);
    return slip;
}

// An earlier slip of the member: its month, gross and professional tax, and its state when it is not
// the month's.
struct Before {
    QString month;
    double gross;
    double pt = 0;
    // Null means the same state as the case itself; the loop below fills it in.
    const char* state = nullptr;
};

TEST(StatutoryPayroll, ProfessionalTaxFollowsEachStatesScheduleAndBasis) {
    // Makes n consecutive monthly entries with the same pay. A format without a day parses to the
    // first of the month, so addMonths steps cleanly, also over the turn of the year.
    const auto months = [](const char* from, int n, double gross, double pt = 0, const char* state = nullptr) {
        std::vector<Before> out;
        QDate m = QDate::fromString(QString::fromLatin1(from), QStringLiteral("yyyy-MM"));
        for (int i = 0; i < n; ++i, m = m.addMonths(1))
            out.push_back({m.toString(QStringLiteral("yyyy-MM")), gross, pt, state});
        return out;
    };
    // Takes the first list by value and appends to that copy, so the caller's list is untouched.
    // The entries are expected in month order.
    const auto joined = [](std::vector<Before> a, const std::vector<Before>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* name;
        // Full names and short forms such as "ka", "mh", "tn" and "mp" are both used, and both
        // must find the same schedule.
        const char* state;
        const char* month;
        double gross;
        const char* gender;
        std::vector<Before> before;
        double tax;
    };
    // Yearly states project the year's pay, take a twelfth of its tax in whole rupees, and settle
    // in March. Madhya Pradesh at 30,000: 3,60,000 a year owes 2,000, a twelfth is 166.67 and so
    // 166, eleven of those are 1,826, and March takes 174. After six months in Karnataka half the
    // year's tax is due: 1,000, as five times 166 and then 170. Punjab looks at taxable income:
    // 39,583.33 × 12 less 75,000 is 3,99,999.96, just under 4,00,000.
    const Case cases[] = {
        // Karnataka: nil below 25,000; February's 300 only from pay months of April 2025.
        {"Karnataka below 25,000", "Karnataka", "2026-12", 24999.99, "", {}, 0},
        {"Karnataka at 25,000", "Karnataka", "2026-12", 25000, "", {}, 200},
        {"Karnataka February 2025", "Karnataka", "2025-02", 25000, "", {}, 200},
        {"Karnataka February 2026", "ka", "2026-02", 25000, "", {}, 300},
        // Maharashtra: women up to 25,000 exempt; a member without a gender is charged as a man.
        {"Maharashtra man at 20,000", "Maharashtra", "2026-12", 20000, "male", {}, 200},
        {"Maharashtra woman at 20,000", "Maharashtra", "2026-12", 20000, "female", {}, 0},
        {"Maharashtra woman at 25,000", "Maharashtra", "2026-12", 25000, "female", {}, 0},
        {"Maharashtra woman above 25,000", "mh", "2026-12", 25000.01, "female", {}, 200},
        {"Maharashtra woman in February", "Maharashtra", "2027-02", 30000, "female", {}, 300},
        {"Maharashtra, no gender", "Maharashtra", "2026-12", 20000, "", {}, 200},
        {"Maharashtra man at 7,501", "Maharashtra", "2026-12", 7501, "male", {}, 175},
        // Before April 2023 women were exempt up to 10,000 (from April 2015), not 25,000.
        {"Maharashtra woman at 10,000, 2020", "Maharashtra", "2020-06", 10000, "female", {}, 0},
        {"Maharashtra woman above 10,000, 2020", "Maharashtra", "2020-06", 10000.01, "female", {}, 200},
        {"Maharashtra woman in February 2021", "Maharashtra", "2021-02", 20000, "female", {}, 300},
        {"Maharashtra man at 10,000, 2020", "Maharashtra", "2020-06", 10000, "male", {}, 175},
        {"Maharashtra woman at 10,000 before April 2015", "Maharashtra", "2015-03", 10000, "female", {}, 175},
        // Karnataka from April 2015 until its 2023 change: nil up to 15,000, 200 above.
        {"Karnataka at 15,000, 2019", "Karnataka", "2019-07", 15000, "", {}, 0},
        {"Karnataka above 15,000, 2019", "Karnataka", "2019-07", 15000.01, "", {}, 200},
        {"Karnataka at 19,999, 2019", "Karnataka", "2019-07", 19999, "", {}, 200},
        // Tamil Nadu, half-yearly: all of it on September's and March's slip, on the half-year's gross.
        {"Tamil Nadu in December", "Tamil Nadu", "2026-12", 30000, "", months("2026-10", 2, 30000), 0},
        {"Tamil Nadu in August", "Tamil Nadu", "2026-08", 30000, "", months("2026-04", 4, 30000), 0},
        {"Tamil Nadu in September", "Tamil Nadu", "2026-09", 30000, "", months("2026-04", 5, 30000), 1250},
        {"Tamil Nadu in February", "Tamil Nadu", "2027-02", 30000, "", months("2026-10", 4, 30000), 0},
        {"Tamil Nadu in March", "Tamil Nadu", "2027-03", 30000, "", months("2026-10", 5, 30000), 1250},
        {"Tamil Nadu in September at 21,000", "tn", "2026-09", 3500, "", months("2026-04", 5, 3500), 0},
        {"Tamil Nadu in September above 21,000", "tn", "2026-09", 3500.01, "", months("2026-04", 5, 3500), 180},
        {"Tamil Nadu, joined in August", "Tamil Nadu", "2026-09", 12000, "", months("2026-08", 1, 12000), 180},
        {"Tamil Nadu, joined in September", "Tamil Nadu", "2026-09", 12000, "", {}, 0},
        {"Tamil Nadu, the half-year before counts nothing", "Tamil Nadu", "2027-03", 30000, "",
         months("2026-04", 6, 30000), 180},
        // Kerala: due by 31 August and the end of February, on the half-year's gross with the month's
        // pay for the months left of it; from 12,000 and from 1,25,000 in the half-year.
        {"Kerala in July", "Kerala", "2026-07", 30000, "", months("2026-04", 3, 30000), 0},
        {"Kerala in August", "Kerala", "2026-08", 30000, "", months("2026-04", 4, 30000), 1250},
        {"Kerala in September, paid in August", "Kerala", "2026-09", 30000, "",
         joined(months("2026-04", 4, 30000), months("2026-08", 1, 30000, 1250)), 0},
        {"Kerala in January", "Kerala", "2027-01", 30000, "", months("2026-10", 3, 30000), 0},
        {"Kerala in February", "Kerala", "2027-02", 30000, "", months("2026-10", 4, 30000), 1250},
        {"Kerala in March, paid in February", "Kerala", "2027-03", 30000, "",
         joined(months("2026-10", 4, 30000), months("2027-02", 1, 30000, 1250)), 0},
        {"Kerala, joined in September", "Kerala", "2026-09", 30000, "", {}, 600},
        {"Kerala below 12,000", "Kerala", "2027-02", 1999.99, "", months("2026-10", 4, 2000), 0},
        {"Kerala at 12,000", "Kerala", "2027-02", 2000, "", months("2026-10", 4, 2000), 320},
        {"Kerala below 1,25,000", "Kerala", "2027-02", 20833.33, "", months("2026-10", 4, 20833.33), 1000},
        {"Kerala at 1,25,000", "Kerala", "2027-02", 20833.35, "", months("2026-10", 4, 20833.33), 1250},
        {"Kerala, the months in another state count nothing", "Kerala", "2027-02", 3000, "",
         months("2026-10", 4, 30000, 0, "Karnataka"), 0},
        {"Puducherry below 1,00,000", "Puducherry", "2026-09", 16666.64, "", months("2026-04", 5, 16666.67), 0},
        {"Puducherry at 1,00,000", "Puducherry", "2026-09", 16666.65, "", months("2026-04", 5, 16666.67), 250},
        {"Puducherry above 1,00,000", "Puducherry", "2026-09", 20000, "", months("2026-04", 5, 20000), 250},
        // Madhya Pradesh, yearly: 3,60,000 a year pays 2,000 in whole rupees, March the rest.
        {"Madhya Pradesh in April", "Madhya Pradesh", "2026-04", 30000, "", {}, 166},
        {"Madhya Pradesh in March", "Madhya Pradesh", "2027-03", 30000, "", months("2026-04", 11, 30000, 166), 174},
        // The state's chart: 2,500 a year is 208 eleven times and 212 in March.
        {"Madhya Pradesh at 33,334 in December", "Madhya Pradesh", "2026-12", 33334, "",
         months("2026-04", 8, 33334, 208), 208},
        {"Madhya Pradesh at 33,334 in March", "Madhya Pradesh", "2027-03", 33334, "",
         months("2026-04", 11, 33334, 208), 212},
        // Karnataka April–September, then Madhya Pradesh at 30,000: six months of 2,000 a year, 1,000.
        {"Karnataka to Madhya Pradesh, October", "Madhya Pradesh", "2026-10", 30000, "",
         months("2026-04", 6, 30000, 200, "Karnataka"), 166},
        {"Karnataka to Madhya Pradesh, February", "Madhya Pradesh", "2027-02", 30000, "",
         joined(months("2026-04", 6, 30000, 200, "Karnataka"), months("2026-10", 4, 30000, 166)), 166},
        {"Karnataka to Madhya Pradesh, March", "Madhya Pradesh", "2027-03", 30000, "",
         joined(months("2026-04", 6, 30000, 200, "Karnataka"), months("2026-10", 5, 30000, 166, "mp")), 170},
        {"Madhya Pradesh at 2,25,000 a year", "mp", "2026-04", 18750, "", {}, 0},
        {"Madhya Pradesh above 2,25,000 a year", "mp", "2026-04", 18750.01, "", {}, 125},
        {"Bihar at 3,00,000 a year", "Bihar", "2026-04", 25000, "", {}, 0},
        {"Bihar above 3,00,000, March", "Bihar", "2027-03", 30000, "", months("2026-04", 11, 30000, 83), 87},
        {"Jharkhand at 6,00,000 a year", "Jharkhand", "2026-04", 50000, "", {}, 150},
        // Four months of a 4,00,000 year: 1,200 × 4 / 12, a hundred a month.
        {"Jharkhand, a December joiner", "Jharkhand", "2026-12", 100000, "", {}, 100},
        // Odisha's last month; Assam's schedule from April 2025.
        {"Odisha at 13,333", "Odisha", "2026-12", 13333, "", {}, 0},
        {"Odisha at 13,334", "Odisha", "2026-12", 13334, "", {}, 125},
        {"Odisha in December", "Odisha", "2026-12", 30000, "", {}, 200},
        {"Odisha in March", "Odisha", "2027-03", 30000, "", {}, 300},
        {"Assam at 15,000", "Assam", "2026-12", 15000, "", {}, 0},
        {"Assam above 15,000", "Assam", "2026-12", 15000.01, "", {}, 180},
        {"Assam below 25,000", "Assam", "2026-12", 24999.99, "", {}, 180},
        {"Assam at 25,000", "Assam", "2026-12", 25000, "", {}, 208},
        // Assam before April 2025: 150 from 10,001, 180 from 15,000, 208 from 25,000.
        {"Assam at 10,000, 2025", "Assam", "2025-03", 10000, "", {}, 0},
        {"Assam at 10,001, 2025", "Assam", "2025-03", 10001, "", {}, 150},
        {"Assam at 14,999, 2025", "Assam", "2025-03", 14999, "", {}, 150},
        {"Assam at 15,000, 2025", "Assam", "2025-03", 15000, "", {}, 180},
        {"Assam at 24,999, 2025", "Assam", "2025-03", 24999, "", {}, 180},
        {"Assam at 25,000, 2025", "Assam", "2025-03", 25000, "", {}, 208},
        {"Nagaland above 4,000", "Nagaland", "2026-12", 4001, "", {}, 35},
        {"Nagaland at 11,999", "Nagaland", "2026-12", 11999, "", {}, 180},
        {"Nagaland at 12,000", "Nagaland", "2026-12", 12000, "", {}, 208},
        {"Nagaland above 12,000", "Nagaland", "2026-12", 12001, "", {}, 208},
        {"Gujarat at 11,999", "Gujarat", "2026-12", 11999, "", {}, 0},
        {"Gujarat at 12,000", "Gujarat", "2026-12", 12000, "", {}, 200},
        {"Gujarat at 12,001", "Gujarat", "2026-12", 12001, "", {}, 200},
        {"Sikkim above 20,000", "Sikkim", "2026-12", 20001, "", {}, 125},
        {"Tripura above 15,000", "Tripura", "2026-12", 15001, "", {}, 208},
        // Punjab: 200 a month once the year's taxable income passes the regime's nil slab (4,00,000).
        {"Punjab below the nil slab", "Punjab", "2026-04", 39583.33, "", {}, 0},
        {"Punjab above the nil slab", "Punjab", "2026-04", 50000, "", {}, 200},
        // No schedule: nothing deducted (the note says why).
        {"Manipur", "Manipur", "2026-12", 50000, "", {}, 0},
        {"Delhi", "Delhi", "2026-12", 50000, "", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PayMonth month = PayMonth::parse(QString::fromLatin1(c.month));
        std::vector<PaySlip> before;
        // Earlier slips carry the tax already deducted as well as the gross. Kerala's September
        // relies on this: the 1,250 taken in August leaves nothing more to pay.
        for (const Before& b : c.before) {
            PaySlip p = slipOf(b.month, b.state ? b.state : c.state);
            p.grossEarnings = b.gross;
            p.professionalTax = b.pt;
            before.push_back(p);
        }
        PayrollCalculator::ProfessionalTaxCase pt;
        pt.state = QString::fromLatin1(c.state);
        pt.gender = QString::fromLatin1(c.gender);
        // Needed for Punjab, whose charge depends on the nil slab of the member's income tax
        // regime.
        pt.taxRegime = QStringLiteral("new_regime");
        pt.monthGross = c.gross;
        // Reduces the slips to what counts before this month; professionalTax sees the past only
        // through this value.
        pt.earlier = PayrollCalculator::earlier(before, month);
        EXPECT_DOUBLE_EQ(PayrollCalculator::professionalTax(month, pt), c.tax);
    }
    // Manipur and Delhi both deduct nothing, but only Manipur gets a note: its schedule is absent
    // from the tables, whereas Delhi's zero needs no explanation. Assam is asked for on both sides
    // of its April 2025 change, once in small letters, and has a schedule each time.
    EXPECT_EQ(statutory::professionalTaxNote(QStringLiteral("Manipur"), QDate(2026, 12, 1)),
              QStringLiteral("Professional tax for Manipur is not in this version's tables"));
    EXPECT_TRUE(statutory::professionalTaxNote(QStringLiteral("assam"), QDate(2025, 3, 1)).isEmpty());
    EXPECT_TRUE(statutory::professionalTaxNote(QStringLiteral("Assam"), QDate(2026, 12, 1)).isEmpty());
    EXPECT_TRUE(statutory::professionalTaxNote(QStringLiteral("Delhi"), QDate(2026, 12, 1)).isEmpty());
}

// Relief caps tax plus surcharge at what was due at the threshold plus the income above it. At
// 50,10,000 the tax is 10,83,000 and 10 % would add 1,08,300; the cap is 10,80,000 + 10,000 =
// 10,90,000, which leaves 7,000. At 1,00,10,000 the amount due at the threshold already includes
// its own surcharge: 25,80,000 + 2,58,000 + 10,000 less 25,83,000 is 2,65,000, not 15 % or
// 3,87,450.
TEST(StatutoryPayroll, TheSurchargeHasMarginalReliefAtEachThreshold) {
    struct Case {
        int year;
        const char* regime;
        double taxable;
        double tax;
        double surcharge;
    };
    // The old regime just above 5 crore: 1,48,12,500 tax and 37,03,125 surcharge at the threshold,
    // plus 10,000, less the tax of 1,48,15,500, gives 37,10,125. In the 2023 rows the slabs alone
    // would charge 26,000 on 7,10,000, but the rebate's relief holds the tax to the 10,000 above
    // 7,00,000.
    for (const Case& c : {
             Case{2025, "new_regime", 5000000, 1080000, 0},
             // Just above 50 lakh the relief leaves only the income above it.
             Case{2025, "new_regime", 5010000, 1083000, 7000},
             Case{2025, "new_regime", 6000000, 1380000, 138000},
             Case{2025, "new_regime", 10000000, 2580000, 258000},
             Case{2025, "new_regime", 10010000, 2583000, 265000},
             Case{2025, "new_regime", 20010000, 5583000, 844000},
             // The new regime stops at 25 %; the old goes to 37 % above 5 crore, with relief.
             Case{2026, "new_regime", 50010000, 14583000, 3645750},
             Case{2026, "old_regime", 50010000, 14815500, 3710125},
             // FY 2023-24's slabs and the rebate's marginal relief above 7,00,000.
             Case{2023, "new_regime", 700000, 0, 0}, Case{2023, "new_regime", 710000, 10000, 0},
             Case{2023, "new_regime", 1000000, 60000, 0}, Case{2024, "new_regime", 710000, 10000, 0}}) {
        SCOPED_TRACE(std::to_string(c.year) + " " + c.regime + " " + std::to_string(c.taxable));
        const statutory::TaxRegime& r = statutory::incomeTax({c.year}).regime(QString::fromLatin1(c.regime));
        // tax() already includes the rebate and its relief but not the surcharge, which is asked
        // for separately. Cess is in neither and first appears in the slip below.
        EXPECT_NEAR(r.tax(c.taxable), c.tax, 1e-6);
        EXPECT_NEAR(r.surchargeOn(c.taxable), c.surcharge, 1e-6);
    }

    // 6,00,000 a month from April: taxable 71,25,000, tax 17,17,500 and surcharge 1,71,750 with cess
    // 19,64,820 a year, 1,63,735.00 a month.
    SalaryStructure s = consolidated(600000);
    s.isTdsApplicable = true;
    // April has no earlier slips and twelve months ahead of it, so the projected year is simply
    // twelve times the month's pay.
    PaySlip slip = slipOf(QStringLiteral("2026-04"));
    PayrollCalculator::fill(slip, s, PayrollCalculator::figures({}, 26, s, Money()));
    EXPECT_EQ(paise(slip.tds), paise(163735.00));
    // The wording follows the pay month: April 2026 speaks of a tax year, March 2026 still of a
    // financial year.
    EXPECT_EQ(PayrollCalculator::incomeTaxCaption(slip.taxRegime, slip.payMonth),
              QStringLiteral("Income tax (new regime, tax year 2026-27)"));
    EXPECT_EQ(PayrollCalculator::incomeTaxCaption(slip.taxRegime, QStringLiteral("2026-03")),
              QStringLiteral("Income tax (new regime, FY 2025-26)"));
}

// The member pays 12 % of the wage, the pension share is 8.33 % and the insurance 0.5 %, each
// rounded to the nearest rupee. At 15,000 that is 1,800, 1,249.50 and so 1,250, and 75. At
// 12,512.50 the member's share is 1,501.50 and becomes 1,502; at 10,004 it is 1,200.48 and becomes
// 1,200.
TEST(StatutoryPayroll, TheProvidentFundTakesItsWageByTheChoiceAndTheCodeInWholeRupees) {
    struct Case {
        const char* name;
        const char* month;
        SalaryStructure structure;
        const char* type;
        double voluntary;
        // The employer figure is the whole 12 %, not what remains after the pension share: at
        // 15,000 it is 1,800 beside an eps of 1,250.
        double epf, eps, employer, edli;
    };
    // "actual" lifts the ceiling for both 12 % shares, while pension and insurance stay at 15,000.
    // A voluntary amount is added to the member's share alone: 1,800 + 500. From November 2025 the
    // excess of allowances over half the pay joins the wage: 10,000 + 20,000 has a half of 15,000,
    // an excess of 5,000 and a wage of 15,000. With 8,000 + 12,000 the excess is 2,000 and the
    // wage 10,000; with 12,000 + 8,000 there is no excess.
    const Case cases[] = {
        {"at the ceiling", "2026-12", monthly(15000), "statutory", 0, 1800, 1250, 1800, 75},
        {"above it, standard", "2026-12", monthly(30000), "statutory", 0, 1800, 1250, 1800, 75},
        {"above it, actual", "2026-12", monthly(30000), "actual", 0, 3600, 1250, 3600, 75},
        {"above it, voluntary 500", "2026-12", monthly(30000), "voluntary", 500, 2300, 1250, 1800, 75},
        {"half a rupee rounds up", "2026-12", monthly(12512.50), "statutory", 0, 1502, 1042, 1502, 63},
        {"below half a rupee rounds down", "2026-12", monthly(10004), "statutory", 0, 1200, 833, 1200, 50},
        // Allowances above half the pay: left out before the Code, counted beyond the half after.
        {"allowances above half, October 2025", "2025-10", monthly(10000, 20000), "statutory", 0, 1200, 833, 1200,
         50},
        {"allowances above half, November 2025", "2025-11", monthly(10000, 20000), "statutory", 0, 1800, 1250, 1800,
         75},
        {"allowances above half, December 2025", "2025-12", monthly(8000, 12000), "statutory", 0, 1200, 833, 1200, 50},
        {"allowances within half, December 2025", "2025-12", monthly(12000, 8000), "statutory", 0, 1440, 1000, 1440,
         60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SalaryStructure s = c.structure;
        // Set on a copy of the case's structure, before fill reads them; the voluntary amount is
        // zero in the cases that do not choose it.
        s.pfContributionType = QString::fromLatin1(c.type);
        s.voluntaryPfAmount = c.voluntary;
        PaySlip slip = slipOf(QString::fromLatin1(c.month));
        PayrollCalculator::fill(slip, s, PayrollCalculator::figures({}, 26, s, Money()));
        EXPECT_EQ(paise(slip.epfEmployee), paise(c.epf));
        EXPECT_EQ(paise(slip.epfEPS), paise(c.eps));
        EXPECT_EQ(paise(slip.epfEmployer), paise(c.employer));
        EXPECT_EQ(paise(slip.edli), paise(c.edli));
    }
}

// The member pays 0.75 % and the employer 3.25 % of the pay earned, each rounded up to the next
// rupee. On 2,288 the employer's 74.36 becomes 75; on 2,301 the member's 17.26 becomes 18. Whether
// anything is due is decided by the full rate, not by the pay earned.
TEST(StatutoryPayroll, StateInsuranceGoesByTheWageRateAndSparesTheLowPaid) {
    struct Case {
        const char* name;
        SalaryStructure structure;
        double present;
        double gross, esi, esiEmployer;
    };
    // The daily rate is the monthly figure over 26: 4,576 / 26 is 176, which is spared, and 4,602
    // / 26 is 177, which is not. Working 13 days halves the pay but leaves the rate alone. In the
    // same way 22,000 for half a month earns 11,000, below the 21,000 ceiling, and still pays
    // nothing because the rate is above it.
    const Case cases[] = {
        // Rule 52 spares a daily wage up to and including 176.
        {"175 a day: the employer alone", consolidated(4550), 26, 4550, 0, 148},
        {"176 a day: the employer alone", consolidated(4576), 26, 4576, 0, 149},
        {"176 a day over fewer days", consolidated(4576), 13, 2288, 0, 75},
        {"177 a day", consolidated(4602), 26, 4602, 35, 150},
        {"177 a day over fewer days", consolidated(4602), 13, 2301, 18, 75},
        {"a rate within the ceiling, half a month", consolidated(20000), 13, 10000, 75, 325},
        {"a rate above the ceiling, half a month", consolidated(22000), 13, 11000, 0, 0},
        // 1,00,000 a month, joined on the 18th: one day's pay is below 21,000, the rate is not.
        {"1,00,000 a month joining late", consolidated(100000), 1, 3846.15, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SalaryStructure s = c.structure;
        s.isEsiApplicable = true;
        PaySlip slip = slipOf(QStringLiteral("2026-12"));
        PayrollCalculator::fill(slip, s, PayrollCalculator::figures({}, c.present, s, Money()));
        EXPECT_EQ(paise(slip.grossEarnings), paise(c.gross));
        EXPECT_EQ(paise(slip.esiEmployee), paise(c.esi));
        EXPECT_EQ(paise(slip.esiEmployer), paise(c.esiEmployer));
    }
    // A member whose employer alone paid in October is covered to March, above the ceiling too.
    PaySlip october = slipOf(QStringLiteral("2026-10"));
    // The employer's share is what marks the member as covered. A check on the member's own share
    // would miss someone who was spared it in October.
    october.esiEmployer = 148;
    SalaryStructure raised = consolidated(30000);
    raised.isEsiApplicable = true;
    PaySlip december = slipOf(QStringLiteral("2026-12"));
    auto f = PayrollCalculator::figures({}, 26, raised, Money());
    // Has to be set before fill, which learns of October only from here. Without it a rate of
    // 30,000 would be over the ceiling and nothing would be due.
    f.earlier = PayrollCalculator::earlier({october}, PayMonth::parse(december.payMonth));
    PayrollCalculator::fill(december, raised, f);
    // 0.75 % of the full 30,000, not of the 21,000 ceiling.
    EXPECT_EQ(paise(december.esiEmployee), paise(225));
}

TEST(StatutoryPayroll, ASlipNamesItsTablesAndARunSaysWhatTheyLack) {
    PaySlip slip = slipOf(QStringLiteral("2026-12"), "Karnataka");
    const SalaryStructure s = consolidated(30000);
    PayrollCalculator::fill(slip, s, PayrollCalculator::figures({}, 26, s, Money()));
    EXPECT_FALSE(slip.statutoryTablesVersion.isEmpty());
    EXPECT_EQ(slip.statutoryTablesVersion, statutory::tablesVersion());

    // Two members in Manipur show that a state's note is given once. Of the four without a gender
    // only Ravi is in a state whose schedule depends on it, so he alone is named.
    const std::vector<PayrollCalculator::Member> members = {
        {QStringLiteral("Asha"), QStringLiteral("Maharashtra"), QStringLiteral("female")},
        {QStringLiteral("Ravi"), QStringLiteral("Maharashtra"), QString()},
        {QStringLiteral("Lalit"), QStringLiteral("Manipur"), QString()},
        {QStringLiteral("Mary"), QStringLiteral("Manipur"), QString()},
        {QStringLiteral("Anil"), QStringLiteral("Karnataka"), QString()}};
    // Taken from the tables and not written as a number, so the test still holds when another year
    // is added.
    const int last = statutory::lastIncomeTaxYear().startYear;
    const QString pastLast = QStringLiteral("%1-04").arg(last + 1);
    const QString lastSpan = statutory::FinancialYear{last}.span();
    const QString nextSpan = statutory::FinancialYear{last + 1}.span();
    // The order is part of the check: the income tax year first, then the professional tax
    // schedules, then the members without a gender.
    EXPECT_EQ(PayrollCalculator::runNotes(PayMonth::parse(pastLast), members),
              (QStringList{QStringLiteral("Worked by the tables of tax year %1; this version has none for %2")
                               .arg(lastSpan, nextSpan),
                           QStringLiteral("Professional tax for Manipur is not in this version's tables"),
                           QStringLiteral("Professional tax is charged as for a man where no gender is recorded: Ravi")}));
    // A covered month, a state with a schedule and no rule by gender: nothing to report, even
    // though Anil's gender is missing.
    EXPECT_TRUE(PayrollCalculator::runNotes(PayMonth::parse(QStringLiteral("2026-12")),
                                            {{QStringLiteral("Anil"), QStringLiteral("Karnataka"), QString()}})
                    .isEmpty());
    // A year past the tables is worked by the last one.
    EXPECT_EQ(&statutory::incomeTax({last + 1}), &statutory::incomeTax({last}));
}

// The pay of the year before the first slip here counts as earlier slips of its state: in the
// income tax's projection, and in a half-yearly or yearly professional tax of that state only.
TEST(StatutoryPayroll, PayEnteredFromBeforeTheFirstSlipCountsAsEarlierSlips) {
    // One stretch holds totals for the months from its first to its last, both included: October
    // to January is four months, so 1,20,000 stands for 30,000 a month.
    const auto stretch = [](const char* from, const char* to, const char* state, double gross, double pt = 0,
                            double tds = 0) {
        PriorPay p;
        p.from = QDate::fromString(QString::fromLatin1(from), QStringLiteral("yyyy-MM"));
        p.to = QDate::fromString(QString::fromLatin1(to), QStringLiteral("yyyy-MM"));
        p.state = QString::fromLatin1(state);
        p.gross = gross;
        p.professionalTax = pt;
        p.incomeTax = tds;
        return p;
    };
    // 1,50,000 a month from April, here from December: the year's 1,50,800 less the 1,00,533.36
    // deducted before, over four months; with nothing entered the year is four months, under the rebate.
    SalaryStructure s = consolidated(150000);
    s.isTdsApplicable = true;
    const PayMonth december = PayMonth::parse(QStringLiteral("2026-12"));
    // The projected year is eight months entered and four here: 18,00,000, less 75,000, is
    // 17,25,000. The slabs charge 1,45,000 on it, and 4 % cess makes 1,50,800. With no earlier pay
    // the year is 6,00,000 and the rebate clears the tax, and the stretch of the year before must
    // give the same zero.
    for (const auto& [before, tds] :
         {std::pair{std::vector<PriorPay>{stretch("2026-04", "2026-11", "Karnataka", 1200000, 0, 100533.36)}, 12566.66},
          std::pair{std::vector<PriorPay>{}, 0.0},
          // A stretch of another year counts nothing.
          std::pair{std::vector<PriorPay>{stretch("2025-04", "2025-11", "Karnataka", 1200000, 0, 100533.36)}, 0.0}}) {
        PaySlip slip = slipOf(december.key);
        auto f = PayrollCalculator::figures({}, 26, s, Money());
        // The list of slips is empty, so whatever the calculation knows of the past comes from the
        // stretches.
        f.earlier = PayrollCalculator::earlier({}, december, before);
        PayrollCalculator::fill(slip, s, f);
        EXPECT_EQ(paise(slip.tds), paise(tds));
    }

    // Each stretch is shared over its months, to the paisa.
    const auto earlier = PayrollCalculator::earlier({}, PayMonth::parse(QStringLiteral("2027-02")),
                                                    {stretch("2026-10", "2027-01", "Kerala", 100000.01, 0.03)});
    // Four months come out of one stretch, so the monthly rules treat entered pay as they treat
    // slips.
    ASSERT_EQ(earlier.months.size(), 4u);
    EXPECT_EQ(earlier.months.front().gross.paise(), 2500000);
    // 1,00,000.01 does not divide by four: the first month gets 25,000.00 and the last carries the
    // odd paisa, which keeps the sum exact.
    EXPECT_EQ(earlier.months.back().gross.paise(), 2500001);
    EXPECT_EQ(earlier.gross.paise(), 10000001);
    // Three paise over four months cannot give each month one, yet none may be lost.
    EXPECT_EQ(earlier.pt.paise(), 3);
    // Months from the one worked on count nothing.
    EXPECT_EQ(PayrollCalculator::earlier({}, PayMonth::parse(QStringLiteral("2026-12")),
                                         {stretch("2026-10", "2027-01", "Kerala", 120000)})
                  .gross,
              Money::of(60000));

    struct Case {
        const char* name;
        const char* state;
        const char* month;
        double gross;
        std::vector<PriorPay> before;
        double tax;
    };
    // Kerala: 1,20,000 entered plus 30,000 for February and again for March is 1,80,000, hence
    // 1,250. Months entered under Karnataka leave twice 3,000, below 12,000. Madhya Pradesh:
    // 2,40,000 plus four months of 30,000 is 3,60,000, owing 2,000; December is the ninth month,
    // and nine times 166 is 1,494. With nothing entered the year is 1,20,000, below the taxable
    // level.
    const Case cases[] = {
        {"Kerala, October to January entered", "Kerala", "2027-02", 30000,
         {stretch("2026-10", "2027-01", "Kerala", 120000)}, 1250},
        {"Kerala, the months entered in Karnataka", "Kerala", "2027-02", 3000,
         {stretch("2026-10", "2027-01", "Karnataka", 120000)}, 0},
        {"Kerala, the half's tax already deducted before", "Kerala", "2027-02", 30000,
         {stretch("2026-10", "2027-01", "Kerala", 120000, 1250)}, 0},
        // Bhopal on 30,000 since April, here from December: 2,000 for the year, what a twelfth a month
        // would have taken by December at once, March the rest.
        {"Madhya Pradesh, April to November entered", "Madhya Pradesh", "2026-12", 30000,
         {stretch("2026-04", "2026-11", "mp", 240000)}, 1494},
        {"Madhya Pradesh, nothing entered", "Madhya Pradesh", "2026-12", 30000, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PayMonth month = PayMonth::parse(QString::fromLatin1(c.month));
        PayrollCalculator::ProfessionalTaxCase pt;
        pt.state = QString::fromLatin1(c.state);
        pt.monthGross = c.gross;
        // No slips are passed here either, so a tax already deducted can be known only from the
        // stretch. That is what brings the third Kerala case down to zero.
        pt.earlier = PayrollCalculator::earlier({}, month, c.before);
        EXPECT_DOUBLE_EQ(PayrollCalculator::professionalTax(month, pt), c.tax);
    }
}

// The note needs three things together: a joining date before the month of the first slip, a first
// slip later than the start of the tax year, and no prior pay entered.
TEST(StatutoryPayroll, AMemberWhoJoinedBeforeTheFirstSlipHereWithNothingEnteredIsNamed) {
    PayrollCalculator::Member arjun{QStringLiteral("Arjun Verma"), QStringLiteral("Madhya Pradesh"), QString()};
    arjun.joined = QDate(2026, 4, 1);
    arjun.firstSlip = QDate(2026, 12, 1);
    arjun.priorPayEntered = false;
    // The months named run from the first slip to March, the end of the tax year. With no gender
    // recorded the text says "his".
    EXPECT_EQ(PayrollCalculator::priorPayNote(arjun),
              QStringLiteral("Arjun Verma joined on 1 Apr 2026; his pay before December 2026 is not entered, so the "
                             "year's tax is worked on December–March alone"));
    // The run is for January, yet the note still counts from the first slip in December, and it is
    // the run's sole note.
    EXPECT_EQ(PayrollCalculator::runNotes(PayMonth::parse(QStringLiteral("2027-01")), {arjun}),
              QStringList{PayrollCalculator::priorPayNote(arjun)});
    // Copied from Arjun, so the prior pay is still marked as not entered. The gender changes the
    // text to "her", and a first slip in March leaves one month, which is named alone and not as a
    // range.
    PayrollCalculator::Member meera = arjun;
    meera.name = QStringLiteral("Meera Nair");
    meera.gender = QStringLiteral("female");
    meera.joined = QDate(2019, 6, 15);
    meera.firstSlip = QDate(2027, 3, 1);
    EXPECT_EQ(PayrollCalculator::priorPayNote(meera),
              QStringLiteral("Meera Nair joined on 15 Jun 2019; her pay before March 2027 is not entered, so the "
                             "year's tax is worked on March alone"));
    PayrollCalculator::Member entered = arjun;
    entered.priorPayEntered = true;
    // Joined on 10 December with the first slip in December: there is no earlier pay to enter, so
    // no note is due, although priorPayEntered is false.
    PayrollCalculator::Member joinedThatMonth = arjun;
    joinedThatMonth.joined = QDate(2026, 12, 10);
    for (const PayrollCalculator::Member& quiet : {entered, joinedThatMonth})
        EXPECT_TRUE(PayrollCalculator::priorPayNote(quiet).isEmpty());
}

} // namespace
