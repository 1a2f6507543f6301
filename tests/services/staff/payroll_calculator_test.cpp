// The pay arithmetic on its own: slips from structures and attendance figures, professional tax by
// state and month, income tax by year and regime with the year's projection, state insurance over
// its contribution period, hours and overtime from clock times, and the present days of a month.

#include <gtest/gtest.h>

#include "services/staff/payroll_calculator.h"
#include "services/statutory/statutory_tables.h"
#include "utils/app_exception.h"
#include "utils/round.h"

namespace {

const QDateTime kNow(QDate(2025, 3, 31), QTime(18, 0));

// Amounts are compared as whole paise, because sums of decimal fractions held in a double need not
// be exact.
qint64 paise(double rupees) { return Money::of(rupees).paise(); }

// Only the month is filled in. A test that needs a state or a tax regime has to set it before
// calling PayrollCalculator::fill.
PaySlip slipOf(const char* payMonth) {
    PaySlip slip(kNow);
    slip.payMonth = QString::fromLatin1(payMonth);
    return slip;
}

// A full month comes to 33,650: basic 20,000, DA 10 % of it or 2,000, HRA 40 % of basic and DA
// together or 8,800, then 1,600 and 1,250. The flags for the statutory deductions keep the
// defaults of SalaryStructure.
SalaryStructure monthlyFixed() {
    SalaryStructure s(kNow);
    s.salaryType = QStringLiteral("monthly_fixed");
    s.basicPay = 20000;
    s.daPercent = 10;
    s.hraPercent = 40;
    s.conveyance = 1600;
    s.medicalAllowance = 1250;
    s.workingDaysPerMonth = 26;
    return s;
}

// Basic pay and dearness allowance alone, for a full month.
SalaryStructure basicAndDa(double basic, double daPercent) {
    SalaryStructure s = monthlyFixed();
    s.basicPay = basic;
    s.daPercent = daPercent;
    s.hraPercent = 0;
    s.conveyance = 0;
    s.medicalAllowance = 0;
    // With the four deductions switched off, what is left to see is the gross and the employer's
    // gratuity.
    s.isPfApplicable = false;
    s.isEsiApplicable = false;
    s.isPtApplicable = false;
    s.isTdsApplicable = false;
    return s;
}

// One monthly gross takes the place of the components. The income tax flag is not set here and
// keeps its default, so a test that depends on it can set it explicitly.
SalaryStructure consolidated(double gross, bool pf = true, bool esi = true, bool pt = true) {
    SalaryStructure s(kNow);
    s.salaryType = QStringLiteral("consolidated");
    s.grossMonthly = gross;
    s.workingDaysPerMonth = 26;
    s.isPfApplicable = pf;
    s.isEsiApplicable = esi;
    s.isPtApplicable = pt;
    return s;
}

// The figures a slip is expected to carry; a field left negative is not checked.
struct Expected {
    double gross = -1, epf = -1, eps = -1, epfEmployer = -1, esi = -1, esiEmployer = -1, pt = -1, tds = -1,
           recovery = -1, net = -1, gratuity = -1, ctc = -1, lop = -1;
};

// The present days and the advance due are given as plain figures, so these cases test the pay
// arithmetic apart from attendance and advance records. An empty state means no professional tax.
struct SlipCase {
    const char* name;
    const char* payMonth;
    SalaryStructure structure;
    const char* state;
    const char* regime;
    double present;
    double advanceDue;
    Expected want;
};

void check(const char* field, double got, double want) {
    // An expected 0 is checked like any other amount. Only a negative value means the case makes
    // no statement about the field.
    if (want >= 0) {
        EXPECT_EQ(paise(got), paise(want)) << field << " " << got;
    }
}

TEST(PayrollCalculator, SlipsCarryTheStatutoryDeductionsToThePaisaAndAddUp) {
    // Pay is divided by the working days, so a structure with 0 of them is the edge case. The slip
    // must then be all zeros, without even the advance being recovered.
    SalaryStructure zeroDays = monthlyFixed();
    zeroDays.workingDaysPerMonth = 0;
    // In the first case 33,650 × 25 / 26 gives 32,355.77 and the lost day 1,294.23. Basic and DA
    // exceed the fund's ceiling, so EPF is 12 % of 15,000 = 1,800. Net pay is 32,355.77 - 1,800 -
    // 200 - 3,333.33 = 27,022.44. At 18,000 for 24 of 26 days the gross is 16,615.38, and 0.75 %
    // of it, 124.62, is rounded up to an ESI share of 125. In the recovery case 3,000 is due but
    // 2,500 is left, so 2,500 is taken and net pay ends at 0 rather than below it.
    const SlipCase cases[] = {
        {"monthly fixed, 25 of 26, Maharashtra, an advance of 10,000 over 3", "2024-04", monthlyFixed(), "Maharashtra",
         "new_regime", 25, 3333.33,
         {.gross = 32355.77, .epf = 1800, .eps = 1250, .epfEmployer = 1800, .esi = 0, .esiEmployer = 0, .pt = 200,
          .tds = 0, .recovery = 3333.33, .net = 27022.44, .gratuity = 1017.50, .ctc = 35248.27, .lop = 1294.23}},
        {"the same in February: Maharashtra's February amount", "2025-02", monthlyFixed(), "Maharashtra",
         "new_regime", 25, 0, {.gross = 32355.77, .pt = 300, .recovery = 0}},
        {"consolidated 18,000, 24 of 26, Karnataka before April 2023", "2023-03", consolidated(18000), "Karnataka",
         "new_regime", 24, 0,
         {.gross = 16615.38, .epf = 1800, .esi = 125, .esiEmployer = 540.00, .pt = 200, .tds = 0, .recovery = 0,
          .net = 14490.38, .ctc = 19829.58, .lop = 1384.62}},
        {"the same in Karnataka from April 2023", "2023-04", consolidated(18000), "Karnataka", "new_regime", 24, 0,
         {.gross = 16615.38, .pt = 0, .net = 14690.38}},
        {"new regime at 1,00,000 a month from April, FY 2024-25", "2024-04", consolidated(100000, false, false, false),
         "", "new_regime", 26, 0, {.gross = 100000, .tds = 5958.33, .net = 94041.67, .lop = 0}},
        {"new regime at 1,00,000 a month from April, FY 2022-23: the Finance Act 2020's slabs", "2022-04",
         consolidated(100000, false, false, false), "", "new_regime", 26, 0,
         {.gross = 100000, .tds = 9966.67, .net = 90033.33}},
        // Gratuity on the Act's wages, basic and dearness allowance: 4.81 % of 12,000.
        {"gratuity on basic 10,000 and DA 2,000", "2026-12", basicAndDa(10000, 20), "", "new_regime", 26, 0,
         {.gross = 12000, .gratuity = 577.20, .ctc = 12577.20}},
        {"new regime at 1,00,000 a month from April, FY 2026-27", "2026-04", consolidated(100000, false, false, false),
         "", "new_regime", 26, 0, {.gross = 100000, .tds = 0, .net = 100000}},
        {"old regime at 60,000 with EPF 1,800 and PT 200", "2024-04", consolidated(60000, true, false, true), "mh",
         "old_regime", 26, 0, {.gross = 60000, .epf = 1800, .pt = 200, .tds = 3614.00, .net = 54386}},
        {"ESI at 21,000, each share rounded up to the rupee", "2026-10", consolidated(21000, false, true, false), "",
         "new_regime", 26, 0, {.gross = 21000, .esi = 158, .esiEmployer = 683, .tds = 0, .net = 20842}},
        {"no ESI above 21,000 for a member not covered", "2026-10", consolidated(21000.01, false, true, false), "",
         "new_regime", 26, 0, {.gross = 21000.01, .esi = 0, .esiEmployer = 0}},
        {"recovery stops at what the statutory deductions leave", "2026-04", consolidated(2500, false, false, false),
         "", "new_regime", 26, 3000, {.gross = 2500, .recovery = 2500, .net = 0}},
        {"no working days", "2026-04", zeroDays, "Maharashtra", "new_regime", 0, 3333.33,
         {.gross = 0, .epf = 0, .eps = 0, .epfEmployer = 0, .esi = 0, .esiEmployer = 0, .pt = 0, .tds = 0,
          .recovery = 0, .net = 0, .gratuity = 0, .ctc = 0, .lop = 0}},
    };
    for (const SlipCase& c : cases) {
        SCOPED_TRACE(c.name);
        PaySlip slip = slipOf(c.payMonth);
        slip.state = QString::fromLatin1(c.state);
        slip.taxRegime = QString::fromLatin1(c.regime);
        // The list of days is empty, so no hours are derived and the present days passed here set
        // the pay.
        const auto f = PayrollCalculator::figures({}, c.present, c.structure, Money::of(c.advanceDue));
        // The month, state and regime must be on the slip by now, since fill takes the
        // professional tax band and the tax table from them.
        PayrollCalculator::fill(slip, c.structure, f);

        check("gross", slip.grossEarnings, c.want.gross);
        check("epf", slip.epfEmployee, c.want.epf);
        check("eps", slip.epfEPS, c.want.eps);
        check("epf employer", slip.epfEmployer, c.want.epfEmployer);
        check("esi", slip.esiEmployee, c.want.esi);
        check("esi employer", slip.esiEmployer, c.want.esiEmployer);
        check("pt", slip.professionalTax, c.want.pt);
        check("tds", slip.tds, c.want.tds);
        check("recovery", slip.advanceRecovery, c.want.recovery);
        check("net", slip.netPay, c.want.net);
        check("gratuity", slip.gratuity, c.want.gratuity);
        check("ctc", slip.totalCTCThisMonth, c.want.ctc);
        check("lop", slip.lopDeduction, c.want.lop);

        // Every amount is to the paisa, and the slip's rows add up to its totals exactly.
        const double amounts[] = {slip.basicPay, slip.gradePay, slip.da, slip.hra, slip.conveyance,
                                  slip.medicalAllowance, slip.specialAllowance, slip.childEduAllowance, slip.lta,
                                  slip.nightShiftAllowance, slip.otPay, slip.incentive};
        qint64 earned = 0;
        for (double a : amounts) {
            // Rounding again must change nothing, which shows that the component was already
            // stored to the paisa.
            EXPECT_EQ(round2(a), a);
            earned += paise(a);
        }
        // The gross has to equal the sum of the rounded components. A gross rounded separately
        // from the exact total could differ from the printed rows by a paisa.
        EXPECT_EQ(paise(slip.grossEarnings), earned);
        EXPECT_EQ(paise(slip.totalDeductions), paise(slip.epfEmployee) + paise(slip.esiEmployee) +
                                                   paise(slip.professionalTax) + paise(slip.tds) +
                                                   paise(slip.advanceRecovery));
        EXPECT_EQ(paise(slip.grossEarnings) - paise(slip.totalDeductions), paise(slip.netPay));
        // The cost to the employer includes the insurance charge edli, which has no column in the
        // cases. In the first case 32,355.77 + 1,800 + 75 + 0 + 1,017.50 = 35,248.27.
        EXPECT_EQ(paise(slip.totalCTCThisMonth), paise(slip.grossEarnings) + paise(slip.epfEmployer) +
                                                     paise(slip.edli) + paise(slip.esiEmployer) +
                                                     paise(slip.gratuity));
        EXPECT_EQ(slip.workingDays, c.structure.workingDaysPerMonth);
    }
}

TEST(PayrollCalculator, TheMonthlyStructureProratesEachComponentAndCapsTheProvidentFundWage) {
    const SalaryStructure s = monthlyFixed();
    PaySlip full = slipOf("2025-03");
    PayrollCalculator::fill(full, s, PayrollCalculator::figures({}, 26, s, Money()));
    EXPECT_DOUBLE_EQ(full.basicPay, 20000);
    EXPECT_DOUBLE_EQ(full.da, 2000);
    // HRA is taken on basic and DA together: 40 % of 22,000. On basic alone it would be 8,000.
    EXPECT_DOUBLE_EQ(full.hra, 8800);
    // The fund's wage is capped at 15,000 although basic and DA come to 22,000, so the share is 12
    // % of the cap and not 2,640.
    EXPECT_DOUBLE_EQ(full.epfEmployee, 1800);
    EXPECT_DOUBLE_EQ(full.epfEPS, 1250); // the fund takes whole rupees
    // This charge uses the same capped wage: 0.5 % of 15,000.
    EXPECT_DOUBLE_EQ(full.edli, 75);
    EXPECT_DOUBLE_EQ(full.lopDeduction, 0);
    EXPECT_DOUBLE_EQ(full.grossEarnings, 33650);

    PaySlip half = slipOf("2025-03");
    PayrollCalculator::fill(half, s, PayrollCalculator::figures({}, 13, s, Money()));
    EXPECT_DOUBLE_EQ(half.basicPay, 10000);
    EXPECT_DOUBLE_EQ(half.hra, 4400);
    // Fixed allowances are prorated like the percentages: 1,600 × 13 / 26.
    EXPECT_DOUBLE_EQ(half.conveyance, 800);
    // The loss of pay is the part of the full gross that was not earned, so at half the days it
    // equals the gross that was: 33,650 - 16,825.
    EXPECT_DOUBLE_EQ(half.lopDeduction, 16825);
    EXPECT_DOUBLE_EQ(half.grossEarnings, 16825);
    EXPECT_DOUBLE_EQ(half.lopDays, 13);
}

TEST(PayrollCalculator, ProfessionalTaxFollowsEachStatesBandsInForceInThePayMonth) {
    struct Case {
        const char* state;
        const char* month;
        double gross;
        double tax;
    };
    // Most cases sit on both sides of a band's edge, and the edges differ by state. In Maharashtra
    // the upper limit belongs to the lower band, so 10,000 pays 175 and 10,000.01 pays 200. In
    // Gujarat and Nagaland the new band starts on the figure itself, so 12,000 already pays the
    // higher amount. State names are accepted in several spellings and as short codes. A state
    // without bands, such as Tamil Nadu here, and an empty state give 0 at any gross.
    for (const Case& c : {
             // Karnataka before April 2023, then nil below 25,000 and 200 from it (300 in February).
             Case{"Karnataka", "2023-03", 19999.50, 200}, Case{"KARNATAKA", "2023-03", 15000, 0},
             Case{"ka", "2023-03", 19999, 200}, Case{"ka", "2023-03", 15000.01, 200},
             Case{"Karnataka", "2016-06", 15000, 0}, Case{"Karnataka", "2016-06", 15001, 200},
             Case{"Karnataka", "2023-04", 18000, 0}, Case{"Karnataka", "2026-12", 19999.50, 0},
             Case{"Karnataka", "2026-12", 24999.99, 0}, Case{"Karnataka", "2026-12", 25000, 200},
             Case{"ka", "2027-02", 25000, 300}, Case{"ka", "2027-02", 24999.99, 0},
             // Maharashtra: the 200 band is 300 in February; the lower bands are the same all year.
             Case{"Maharashtra", "2026-12", 7500, 0}, Case{"Maharashtra", "2026-12", 7500.01, 175},
             Case{"maharashtra", "2026-12", 10000, 175}, Case{"MH", "2026-12", 10000.01, 200},
             Case{"MH", "2027-02", 10000.01, 300}, Case{"MH", "2027-02", 10000, 175}, Case{"mh", "2027-02", 7500, 0},
             Case{"Tamil Nadu", "2026-12", 90000, 0}, Case{"West Bengal", "2026-12", 10000, 0},
             Case{"West Bengal", "2026-12", 10000.01, 110}, Case{"wb", "2026-12", 15000, 110},
             Case{"West Bengal", "2026-12", 25000, 130}, Case{"wb", "2026-12", 40000, 150},
             Case{"wb", "2027-02", 40000.01, 200}, Case{"Telangana", "2026-12", 20000, 150},
             Case{"ts", "2026-12", 15000, 0}, Case{"AP", "2026-12", 20000.01, 200},
             Case{"Gujarat", "2026-12", 11999, 0}, Case{"Gujarat", "2026-12", 11999.99, 0},
             Case{"Gujarat", "2026-12", 12000, 200}, Case{"Gujarat", "2026-12", 12001, 200},
             Case{"Nagaland", "2026-12", 11999, 180}, Case{"Nagaland", "2026-12", 12000, 208},
             Case{"Nagaland", "2026-12", 12001, 208},
             Case{"gj", "2027-02", 12000.01, 200}, Case{"", "2026-12", 90000, 0}}) {
        SCOPED_TRACE(std::string(c.state) + " " + c.month + " " + std::to_string(c.gross));
        // The gross is passed in directly, so the band is chosen from the month's earnings and not
        // from the structure's full pay.
        EXPECT_DOUBLE_EQ(PayrollCalculator::professionalTax(QString::fromLatin1(c.state),
                                                            PayMonth::parse(QString::fromLatin1(c.month)), c.gross),
                         c.tax);
    }
}

TEST(PayrollCalculator, TheYearsTaxFollowsTheTableOfItsFinancialYear) {
    struct Case {
        int year;
        const char* regime;
        double taxable;
        double yearsTax; // before cess
    };
    // At 16,00,000 in 2026 the slabs give 0 + 5 % of 4 lakh + 10 % of 4 lakh + 15 % of 4 lakh =
    // 1,20,000. Marginal relief limits the tax to the income above 12,00,000: at 12,09,000 the
    // slabs give 61,350, but 9,000 is due. It runs out between 12,70,000, where 70,500 is cut to
    // 70,000, and 12,71,000, where the slabs' 70,650 is less than the 71,000 of excess. An empty
    // regime and "OLD_REGIME" in capitals both get the new regime, so only the exact lower-case
    // name selects the old one.
    for (const Case& c : {
             // Before FY 2023-24, the Finance Act 2020's new regime: 5 % for each 2,50,000 above the
             // first, the rebate of 12,500 up to 5,00,000 with no relief above it.
             Case{2022, "new_regime", 250000, 0}, Case{2022, "new_regime", 500000, 0},
             Case{2022, "new_regime", 500001, 12500.10}, Case{2022, "new_regime", 700000, 32500},
             Case{2022, "new_regime", 1200000, 115000}, Case{2022, "new_regime", 1600000, 217500},
             // FY 2024-25: the same slabs, and the rebate's marginal relief just above 7,00,000.
             Case{2024, "new_regime", 300000, 0}, Case{2024, "new_regime", 700000, 0},
             Case{2024, "new_regime", 700001, 1}, Case{2024, "new_regime", 720000, 20000},
             Case{2024, "new_regime", 730000, 23000}, Case{2024, "new_regime", 1000000, 50000},
             Case{2024, "new_regime", 1125000, 68750}, Case{2024, "new_regime", 1500000, 140000},
             Case{2024, "new_regime", 2000000, 290000}, Case{2021, "new_regime", 1125000, 100000},
             // From FY 2025-26: slabs of 4 lakh, the rebate up to 12,00,000 and marginal relief above.
             Case{2025, "new_regime", 400000, 0}, Case{2026, "new_regime", 800000, 0},
             Case{2026, "new_regime", 1200000, 0}, Case{2026, "new_regime", 1200001, 1},
             Case{2026, "new_regime", 1209000, 9000}, Case{2026, "new_regime", 1245000, 45000},
             Case{2026, "new_regime", 1270000, 70000}, Case{2026, "new_regime", 1271000, 70650},
             Case{2026, "new_regime", 1600000, 120000}, Case{2026, "new_regime", 2000000, 200000},
             Case{2026, "new_regime", 2400000, 300000}, Case{2026, "new_regime", 2325000, 281250},
             Case{2030, "new_regime", 3525000, 637500}, Case{2026, "", 1425000, 93750},
             // The old regime is the same in every year: the rebate up to 5,00,000 only.
             Case{2024, "old_regime", 250000, 0}, Case{2026, "old_regime", 500000, 0},
             Case{2026, "old_regime", 500001, 12500.20}, Case{2026, "old_regime", 646000, 41700},
             Case{2026, "old_regime", 1000000, 112500}, Case{2026, "OLD_REGIME", 646000, 0}}) {
        SCOPED_TRACE(std::to_string(c.year) + " " + c.regime + " " + std::to_string(c.taxable));
        // The table is chosen by the calendar year in which the financial year starts, so {2026}
        // means April 2026 to March 2027.
        const auto& table = statutory::incomeTax({c.year});
        // The tax comes back unrounded and before cess, so a small tolerance takes up the error of
        // the double arithmetic.
        EXPECT_NEAR(table.regime(QString::fromLatin1(c.regime)).tax(c.taxable), c.yearsTax, 1e-6);
        EXPECT_DOUBLE_EQ(table.cess, 0.04);
    }
    EXPECT_EQ(statutory::newRegimeLabel({2026}), QStringLiteral("New Regime — FY 2026-27 (Rebate ≤₹12L)"));
    EXPECT_EQ(statutory::newRegimeLabel({2024}), QStringLiteral("New Regime — FY 2024-25 (Rebate ≤₹7L)"));
    // 31 March still belongs to the year that began the April before, and the next day opens a new
    // one.
    EXPECT_EQ(statutory::FinancialYear::of(QDate(2027, 3, 31)).label(), QStringLiteral("FY 2026-27"));
    EXPECT_EQ(statutory::FinancialYear::of(QDate(2027, 4, 1)).label(), QStringLiteral("FY 2027-28"));
    // The caption works from the pay month, not from today's date. Its wording depends on the year
    // as well: the slip of December 2026 says "tax year" and the one of March 2025 says "FY".
    EXPECT_EQ(PayrollCalculator::incomeTaxCaption(QStringLiteral("new_regime"), QStringLiteral("2026-12")),
              QStringLiteral("Income tax (new regime, tax year 2026-27)"));
    EXPECT_EQ(PayrollCalculator::incomeTaxCaption(QStringLiteral("old_regime"), QStringLiteral("2025-03")),
              QStringLiteral("Income tax (old regime, FY 2024-25)"));
}

// A member's slips from the month `firstMonthIndex` of the year (1 for April) to March, each
// month's income tax projected from the slips before it.
std::vector<PaySlip> yearOfSlips(int startYear, const char* regime, const std::vector<double>& grossFromApril,
                                 int firstMonthIndex = 1, bool pf = false, const char* state = "") {
    // The slips gather here and are read again in each round, so the months must be produced in
    // calendar order.
    std::vector<PaySlip> slips;
    for (int i = firstMonthIndex; i <= 12; ++i) {
        // Index 1 is April of the start year, so index 10 is January of the following calendar
        // year.
        const QDate first = QDate(startYear, 4, 1).addMonths(i - 1);
        // The gross list starts at April even for a member who joins later, so it needs twelve
        // entries whatever the first month is. Professional tax is switched on only when a state
        // is named.
        SalaryStructure s = consolidated(grossFromApril[std::size_t(i - 1)], pf, false, state[0] != 0);
        s.isTdsApplicable = true;
        PaySlip slip(kNow);
        slip.payMonth = first.toString(QStringLiteral("yyyy-MM"));
        slip.taxRegime = QString::fromLatin1(regime);
        slip.state = QString::fromLatin1(state);
        auto f = PayrollCalculator::figures({}, 26, s, Money());
        // The earlier figures must be set between figures and fill. Without them fill would know
        // nothing of the pay and tax of the months before.
        f.earlier = PayrollCalculator::earlier(slips, PayMonth::parse(slip.payMonth));
        PayrollCalculator::fill(slip, s, f);
        // The slip is added only once it is filled, so a month never counts itself among the
        // earlier ones.
        slips.push_back(slip);
    }
    return slips;
}

TEST(PayrollCalculator, IncomeTaxIsTheYearsTaxLeftOverTheMonthsLeft) {
    struct Case {
        const char* name;
        int year;
        std::vector<double> gross; // April to March
        int firstMonth;            // 1 for April
        double firstTds;
        double yearsTax; // with cess: what the year's slips deduct in all
    };
    const auto flat = [](double gross) { return std::vector<double>(12, gross); };
    std::vector<double> raise = flat(100000);
    // Index 0 is April, so index 6 is October and the last six months carry the higher pay.
    for (std::size_t i = 6; i < 12; ++i) raise[i] = 150000; // from October
    // For 1,07,000 a month the year is 12,84,000, less the standard deduction of 75,000 makes
    // 12,09,000 taxable. The tax is limited to 9,000, with 4 % cess 9,360, which is 780 a month. A
    // member who joins in December is projected over four months only: 1,13,100 / 4 = 28,275 in
    // the first slip.
    const Case cases[] = {
        {"65,000 a month, FY 2026-27", 2026, flat(65000), 1, 0, 0},
        {"1,00,000 a month, FY 2026-27", 2026, flat(100000), 1, 0, 0},
        {"1,07,000 a month: marginal relief", 2026, flat(107000), 1, 780.00, 9360},
        {"1,10,000 a month: marginal relief", 2025, flat(110000), 1, 3900.00, 46800},
        {"1,25,000 a month", 2026, flat(125000), 1, 8125.00, 97500},
        {"1,50,000 a month", 2026, flat(150000), 1, 12566.67, 150800},
        {"2,00,000 a month", 2026, flat(200000), 1, 24375.00, 292500},
        {"3,00,000 a month", 2026, flat(300000), 1, 55250.00, 663000},
        {"1,00,000 a month, FY 2024-25", 2024, flat(100000), 1, 5958.33, 71500},
        // Taxable 12,00,000 with no standard deduction: 1,15,000, with cess 1,19,600.
        {"1,00,000 a month, FY 2022-23", 2022, flat(100000), 1, 9966.67, 119600},
        {"a December joiner at 1,00,000", 2026, flat(100000), 9, 0, 0},
        // Four months of 4,00,000: taxable 15,25,000, tax 1,08,750, with cess 1,13,100.
        {"a December joiner at 4,00,000", 2026, flat(400000), 9, 28275.00, 113100},
        // 6 × 1,00,000 + 6 × 1,50,000: taxable 14,25,000, tax 93,750, with cess 97,500.
        {"a raise from October", 2026, raise, 1, 0, 97500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto slips = yearOfSlips(c.year, "new_regime", c.gross, c.firstMonth);
        EXPECT_EQ(paise(slips.front().tds), paise(c.firstTds));
        qint64 deducted = 0;
        for (const PaySlip& s : slips) {
            // A month's tax may drop to 0 but never below it, so a slip does not pay tax back.
            EXPECT_GE(s.tds, 0);
            deducted += paise(s.tds);
        }
        // The sum must match to the paisa even where the monthly share does not divide evenly. For
        // 1,50,800 a year, twelve times 12,566.67 would be 4 paise too much. Spreading what is
        // still owed over the months still left lets the later slips absorb that difference.
        EXPECT_EQ(deducted, paise(c.yearsTax));
    }
    // Before the raise nothing is due on 12 lakh a year; from October the year's tax is spread over
    // the six months left.
    const auto raised = yearOfSlips(2026, "new_regime", raise);
    // Index 5 is September, the last month before the raise. The projection goes by the pay known
    // so far, so 12 lakh a year still falls under the rebate.
    EXPECT_EQ(paise(raised[5].tds), 0);
    // In October the projection becomes 6,00,000 + 9,00,000, the year's tax with cess 97,500.
    // Nothing has been deducted yet, so six equal parts of 16,250 remain.
    EXPECT_EQ(paise(raised[6].tds), paise(16250));

    // The old regime projects its provident fund and professional tax with the gross.
    const auto old = yearOfSlips(2024, "old_regime", flat(60000), 1, true, "mh");
    // From 7,20,000 a year go 50,000 of standard deduction, 21,600 of provident fund and 2,400 of
    // professional tax, which leaves 6,46,000. The tax is 41,700, with cess 43,368, and a twelfth
    // of that is 3,614. Professional tax is projected at April's 200 for all twelve months,
    // without February's higher amount.
    EXPECT_EQ(paise(old.front().tds), paise(3614.00));
}

TEST(PayrollCalculator, StateInsuranceHoldsForTheWholeContributionPeriod) {
    struct Case {
        const char* name;
        const char* month;
        std::vector<std::pair<const char*, double>> earlier; // month, ESI paid
        double gross;
        double esi;
        double esiEmployer;
    };
    // The periods run from April to September and from October to March. A contribution paid
    // earlier in the same period keeps the member covered, and the shares are then taken on the
    // whole gross: 24,000 × 0.75 % = 180 and × 3.25 % = 780. A slip of September does not carry
    // over into October, and an earlier slip with 0 paid is no cover. Shares are rounded up: 0.75
    // % of 13,334 is 100.005, which becomes 101.
    const Case cases[] = {
        {"covered in October, above 21,000 in December", "2026-12", {{"2026-10", 158}, {"2026-11", 150}}, 24000, 180,
         780},
        {"covered in the period before only", "2026-10", {{"2026-09", 158}}, 24000, 0, 0},
        {"covered in April, above the ceiling in September", "2026-09", {{"2026-04", 100}}, 30000, 225, 975},
        {"March, covered in October", "2027-03", {{"2026-10", 100}}, 21000.01, 158, 683},
        {"never covered", "2026-12", {{"2026-10", 0}}, 21000.01, 0, 0},
        {"a later month's slip does not cover", "2026-10", {{"2026-11", 158}}, 24000, 0, 0},
        {"at the ceiling", "2026-12", {}, 21000, 158, 683},
        {"a share a paisa above a rupee is a rupee more", "2026-12", {}, 13334, 101, 434},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The earlier slips carry just a month and the contribution paid, which is enough to
        // decide the cover.
        std::vector<PaySlip> before;
        for (const auto& [month, paid] : c.earlier) {
            PaySlip p = slipOf(month);
            p.esiEmployee = paid;
            before.push_back(p);
        }
        PaySlip slip = slipOf(c.month);
        const SalaryStructure s = consolidated(c.gross, false, true, false);
        auto f = PayrollCalculator::figures({}, 26, s, Money());
        // The slips are narrowed by the pay month, so a slip of a later month that is already
        // stored does not influence this one.
        f.earlier = PayrollCalculator::earlier(before, PayMonth::parse(slip.payMonth));
        PayrollCalculator::fill(slip, s, f);
        EXPECT_EQ(paise(slip.esiEmployee), paise(c.esi));
        EXPECT_EQ(paise(slip.esiEmployer), paise(c.esiEmployer));
    }
}

TEST(PayrollCalculator, HoursComeFromWholeMinutesAndOvertimeFromEachLongDay) {
    SalaryStructure hourly(kNow);
    hourly.salaryType = QStringLiteral("hourly");
    hourly.hourlyRate = 100;
    hourly.otRatePerHour = 150;
    hourly.standardHoursPerDay = 8;
    const QDate day(2025, 3, 3);
    const auto at = [&](int h, int m, int s = 0) { return QDateTime(day, QTime(h, m, s)); };
    // The first day gives 10.5 hours and the second 6, which makes 16.5. The third has no
    // clock-out and the fourth ends before it starts, so both add 0 instead of the standard day or
    // a negative time.
    const std::vector<PayrollCalculator::Day> days = {
        {day, QStringLiteral("PRESENT"), at(9, 0), at(19, 30)},
        {day.addDays(1), QStringLiteral("LATE"), at(10, 0), at(16, 0, 59)}, // 6 h 0 min: the seconds drop
        {day.addDays(2), QStringLiteral("PRESENT"), at(9, 0), std::nullopt},
        {day.addDays(3), QStringLiteral("ABSENT"), at(18, 0), at(9, 0)}, // out before in: no hours
    };
    const auto f = PayrollCalculator::figures(days, 3, hourly, Money());
    EXPECT_DOUBLE_EQ(f.hoursWorked, 16.5);
    // Overtime is worked out for each day by itself: 10.5 - 8 = 2.5. The short second day does not
    // reduce it, although both days together have only half an hour above 16.
    EXPECT_DOUBLE_EQ(f.otHours, 2.5);
    PaySlip slip = slipOf("2025-03");
    PayrollCalculator::fill(slip, hourly, f);
    // All 16.5 hours are paid at 100, including the long day's extra ones, and the 2.5 overtime
    // hours then earn 150 each on top.
    EXPECT_DOUBLE_EQ(slip.basicPay, 1650);
    EXPECT_DOUBLE_EQ(slip.otPay, 375);

    // No clock times at all: the standard day on each present day, and no overtime.
    const auto plain = PayrollCalculator::figures({{day, QStringLiteral("PRESENT"), {}, {}}}, 20, hourly, Money());
    // With no clock times to go by, the hours are the 20 present days passed in times the standard
    // 8. The single entry in the list does not lower them.
    EXPECT_DOUBLE_EQ(plain.hoursWorked, 160);
    EXPECT_DOUBLE_EQ(plain.otHours, 0);
}

TEST(PayrollCalculator, TheAdvanceDueIsEachActiveInstalmentOrTheSmallerBalance) {
    const auto advance = [](double emi, double balance, const char* status = "active") {
        SalaryAdvance a(kNow);
        a.emiAmount = emi;
        a.balanceAmount = balance;
        a.status = QString::fromLatin1(status);
        return a;
    };
    // The first advance gives its instalment of 2,000, the second its smaller balance of 1,000,
    // and the closed one nothing: 3,000 rupees, or 300000 paise.
    EXPECT_EQ(PayrollCalculator::advanceDue({advance(2000, 8000), advance(1500, 1000), advance(900, 900, "closed")}),
              Money::fromPaise(300000));
    // Having no advances is a normal case and yields zero.
    EXPECT_EQ(PayrollCalculator::advanceDue({}), Money());
}

TEST(PayrollCalculator, PresentDaysCountAttendanceAndPaidLeaveOnceWithinTheWorkingDays) {
    const PayMonth march = PayMonth::parse(QStringLiteral("2025-03"));
    const PayMonth april = PayMonth::parse(QStringLiteral("2025-4"));
    // A month written with one digit is accepted, but the key is padded, so both spellings lead to
    // the same month.
    EXPECT_EQ(april.key, QStringLiteral("2025-04"));
    EXPECT_EQ(march.last, QDate(2025, 3, 31));
    // Builds n consecutive days with one status and no clock times. Present days depend on the
    // status, so the times can stay empty.
    const auto days = [](const QDate& from, int n, const char* status) {
        std::vector<PayrollCalculator::Day> out;
        for (int i = 0; i < n; ++i) out.push_back({from.addDays(i), QString::fromLatin1(status), {}, {}});
        return out;
    };
    // Twenty present, two late and one on duty count as 23, and two half days add 1, which gives
    // 24. The absent and the unmarked day add nothing. One status is in lower case to show that
    // the case of the letters does not matter.
    std::vector<PayrollCalculator::Day> mixed = days(QDate(2025, 3, 1), 20, "PRESENT");
    for (const auto& more : {days(QDate(2025, 3, 21), 2, "late"), days(QDate(2025, 3, 23), 1, "ON_DUTY"),
                             days(QDate(2025, 3, 24), 2, "HALF_DAY"), days(QDate(2025, 3, 26), 1, "ABSENT"),
                             days(QDate(2025, 3, 27), 1, "NOT_MARKED")})
        mixed.insert(mixed.end(), more.begin(), more.end());
    // The leave covers 30 and 31 March and 1 April. Its 3 days must be split by date, 2 for March
    // and 1 for April, so that neither month pays for the whole leave.
    const PayrollCalculator::Leave cl{QStringLiteral("CL"), QDate(2025, 3, 30), QDate(2025, 4, 1), 3};

    struct Case {
        const char* name;
        std::vector<PayrollCalculator::Day> days;
        std::vector<PayrollCalculator::Leave> leaves;
        PayMonth month;
        double workingDays;
        double want;
    };
    // Attendance and leave are joined by date, and a date never counts for more than one day.
    // Present on 30 March with leave on the 30th and 31st gives 2, not 3. A present day with a
    // half-day leave stays at 1, and a half day with a half-day leave also makes 1. The total is
    // then limited to the working days, so 31 present days become 26, and with 0 working days the
    // result is 0.
    const Case cases[] = {
        {"mixed statuses", mixed, {}, march, 26, 24},
        {"a leave across the month's end, in March", {}, {cl}, march, 26, 2},
        {"the same leave in April", {}, {cl}, april, 26, 1},
        {"loss-of-pay leave", {}, {{QStringLiteral("lop"), QDate(2025, 3, 3), QDate(2025, 3, 5), 3}}, march, 26, 0},
        {"a half-day leave", {}, {{QStringLiteral("SL"), QDate(2025, 3, 3), QDate(2025, 3, 3), 0.5}}, march, 26, 0.5},
        {"present on a leave day", days(QDate(2025, 3, 30), 1, "PRESENT"), {cl}, march, 26, 2},
        {"present on a half-day leave", days(QDate(2025, 3, 3), 1, "PRESENT"),
         {{QStringLiteral("SL"), QDate(2025, 3, 3), QDate(2025, 3, 3), 0.5}}, march, 26, 1},
        {"half day on a half-day leave", days(QDate(2025, 3, 3), 1, "HALF_DAY"),
         {{QStringLiteral("SL"), QDate(2025, 3, 3), QDate(2025, 3, 3), 0.5}}, march, 26, 1},
        {"present on a half-day leave and the day after", days(QDate(2025, 3, 3), 2, "PRESENT"),
         {{QStringLiteral("SL"), QDate(2025, 3, 3), QDate(2025, 3, 3), 0.5}}, march, 26, 2},
        {"more than the working days", days(QDate(2025, 3, 1), 31, "PRESENT"), {}, march, 26, 26},
        {"no working days", mixed, {}, march, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(PayrollCalculator::presentDays(c.days, c.leaves, c.month, c.workingDays), c.want);
    }
}

TEST(PayrollCalculator, ABadMonthOrNegativeWorkingDaysIsRefused) {
    // The texts lack a month, have one out of range, carry a day as well, or hold no number at
    // all. "2025-0" is refused although a single digit as such is allowed, because there is no
    // month 0.
    for (const char* text : {"2025", "2025-13", "2025-03-01", "March", "", "2025-0"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(PayMonth::parse(QString::fromLatin1(text)), ValidationException);
    }
    SalaryStructure s = monthlyFixed();
    // A negative number of working days is an input error and throws, unlike 0, which gives an
    // empty slip.
    s.workingDaysPerMonth = -1;
    EXPECT_THROW(PayrollCalculator::figures({}, 0, s, Money()), ValidationException);
    // presentDays makes this check itself, as it can be called without figures.
    EXPECT_THROW(PayrollCalculator::presentDays({}, {}, PayMonth::parse(QStringLiteral("2025-03")), -1),
                 ValidationException);
}

} // namespace
