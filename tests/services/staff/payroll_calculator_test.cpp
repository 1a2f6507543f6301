// The pay arithmetic on its own: slips from structures and attendance figures, professional tax by
// state, income tax by regime, hours and overtime from clock times, and the present days of a month.

#include <gtest/gtest.h>

#include "services/staff/payroll_calculator.h"
#include "utils/app_exception.h"
#include "utils/round.h"

namespace {

const QDateTime kNow(QDate(2025, 3, 31), QTime(18, 0));

qint64 paise(double rupees) { return Money::of(rupees).paise(); }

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

struct SlipCase {
    const char* name;
    SalaryStructure structure;
    const char* state;
    const char* regime;
    double present;
    double advanceDue;
    Expected want;
};

void check(const char* field, double got, double want) {
    if (want >= 0) {
        EXPECT_EQ(paise(got), paise(want)) << field << " " << got;
    }
}

TEST(PayrollCalculator, SlipsCarryTheStatutoryDeductionsToThePaisaAndAddUp) {
    SalaryStructure zeroDays = monthlyFixed();
    zeroDays.workingDaysPerMonth = 0;
    const SlipCase cases[] = {
        {"monthly fixed, 25 of 26, Maharashtra, an advance of 10,000 over 3", monthlyFixed(), "Maharashtra",
         "new_regime", 25, 3333.33,
         {.gross = 32355.77, .epf = 1800, .eps = 1249.50, .epfEmployer = 1800, .esi = 0, .esiEmployer = 0, .pt = 200,
          .tds = 0, .recovery = 3333.33, .net = 27022.44, .gratuity = 925.00, .ctc = 35080.77, .lop = 1294.23}},
        {"consolidated 18,000, 24 of 26, Karnataka", consolidated(18000), "Karnataka", "new_regime", 24, 0,
         {.gross = 16615.38, .epf = 1800, .esi = 124.62, .esiEmployer = 540.00, .pt = 150, .tds = 0, .recovery = 0,
          .net = 14540.76, .ctc = 19754.58, .lop = 1384.62}},
        {"new regime at 1,00,000 a month", consolidated(100000, false, false, false), "", "new_regime", 26, 0,
         {.gross = 100000, .tds = 5958.33, .net = 94041.67, .lop = 0}},
        {"old regime at 60,000 with EPF 1,800 and PT 200", consolidated(60000, true, false, true), "mh", "old_regime",
         26, 0, {.gross = 60000, .epf = 1800, .pt = 200, .tds = 3614.00, .net = 54386}},
        {"ESI at 21,000", consolidated(21000, false, true, false), "", "new_regime", 26, 0,
         {.gross = 21000, .esi = 157.50, .esiEmployer = 682.50, .tds = 0}},
        {"no ESI above 21,000", consolidated(21000.01, false, true, false), "", "new_regime", 26, 0,
         {.gross = 21000.01, .esi = 0, .esiEmployer = 0}},
        {"recovery stops at what the statutory deductions leave", consolidated(2500, false, false, false), "",
         "new_regime", 26, 3000, {.gross = 2500, .recovery = 2500, .net = 0}},
        {"no working days", zeroDays, "Maharashtra", "new_regime", 0, 3333.33,
         {.gross = 0, .epf = 0, .eps = 0, .epfEmployer = 0, .esi = 0, .esiEmployer = 0, .pt = 0, .tds = 0,
          .recovery = 0, .net = 0, .gratuity = 0, .ctc = 0, .lop = 0}},
    };
    for (const SlipCase& c : cases) {
        SCOPED_TRACE(c.name);
        PaySlip slip(kNow);
        slip.state = QString::fromLatin1(c.state);
        slip.taxRegime = QString::fromLatin1(c.regime);
        const auto f = PayrollCalculator::figures({}, c.present, c.structure, Money::of(c.advanceDue));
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
            EXPECT_EQ(round2(a), a);
            earned += paise(a);
        }
        EXPECT_EQ(paise(slip.grossEarnings), earned);
        EXPECT_EQ(paise(slip.totalDeductions), paise(slip.epfEmployee) + paise(slip.esiEmployee) +
                                                   paise(slip.professionalTax) + paise(slip.tds) +
                                                   paise(slip.advanceRecovery));
        EXPECT_EQ(paise(slip.grossEarnings) - paise(slip.totalDeductions), paise(slip.netPay));
        EXPECT_EQ(paise(slip.totalCTCThisMonth), paise(slip.grossEarnings) + paise(slip.epfEmployer) +
                                                     paise(slip.esiEmployer) + paise(slip.gratuity));
        EXPECT_EQ(slip.workingDays, c.structure.workingDaysPerMonth);
    }
}

TEST(PayrollCalculator, TheMonthlyStructureProratesEachComponentAndCapsTheProvidentFundWage) {
    const SalaryStructure s = monthlyFixed();
    PaySlip full(kNow);
    PayrollCalculator::fill(full, s, PayrollCalculator::figures({}, 26, s, Money()));
    EXPECT_DOUBLE_EQ(full.basicPay, 20000);
    EXPECT_DOUBLE_EQ(full.da, 2000);
    EXPECT_DOUBLE_EQ(full.hra, 8800);
    EXPECT_DOUBLE_EQ(full.epfEmployee, 1800);
    EXPECT_DOUBLE_EQ(full.epfEPS, 1249.5);
    EXPECT_DOUBLE_EQ(full.edli, 75);
    EXPECT_DOUBLE_EQ(full.lopDeduction, 0);
    EXPECT_DOUBLE_EQ(full.grossEarnings, 33650);

    PaySlip half(kNow);
    PayrollCalculator::fill(half, s, PayrollCalculator::figures({}, 13, s, Money()));
    EXPECT_DOUBLE_EQ(half.basicPay, 10000);
    EXPECT_DOUBLE_EQ(half.hra, 4400);
    EXPECT_DOUBLE_EQ(half.conveyance, 800);
    EXPECT_DOUBLE_EQ(half.lopDeduction, 16825);
    EXPECT_DOUBLE_EQ(half.grossEarnings, 16825);
    EXPECT_DOUBLE_EQ(half.lopDays, 13);
}

TEST(PayrollCalculator, ProfessionalTaxFollowsEachStatesSlabs) {
    struct Case {
        const char* state;
        double gross;
        double tax;
    };
    for (const Case& c : {Case{"Karnataka", 19999.50, 200}, Case{"KARNATAKA", 15000, 0}, Case{"ka", 19999, 150},
                          Case{"Maharashtra", 7500, 0}, Case{"Maharashtra", 7500.01, 175},
                          Case{"maharashtra", 10000, 175}, Case{"MH", 10000.01, 200}, Case{"Tamil Nadu", 90000, 0},
                          Case{"West Bengal", 25000, 130}, Case{"wb", 40000.01, 200}, Case{"Telangana", 20000, 150},
                          Case{"ts", 15000, 0}, Case{"Gujarat", 12000.01, 200}, Case{"", 90000, 0}}) {
        SCOPED_TRACE(std::string(c.state) + " " + std::to_string(c.gross));
        EXPECT_DOUBLE_EQ(PayrollCalculator::professionalTax(QString::fromLatin1(c.state), c.gross), c.tax);
    }
}

TEST(PayrollCalculator, IncomeTaxFollowsTheRegimeItsRebateAndTheCess) {
    struct Case {
        const char* regime;
        double annualEpf, annualGross, annualPt;
        double yearsTax;
    };
    for (const Case& c : {Case{"new_regime", 0, 1200000, 0, 68750}, Case{"new_regime", 0, 775000, 0, 0},
                          Case{"new_regime", 0, 775001, 0, 20000.10}, Case{"", 0, 1200000, 0, 68750},
                          Case{"OLD_REGIME", 21600, 720000, 2400, 0},
                          Case{"old_regime", 21600, 720000, 2400, 41700}, Case{"old_regime", 0, 550000, 0, 0},
                          Case{"old_regime", 300000, 1700000, 0, 112500 + 0.30 * 500000},
                          Case{"new_regime", 0, 2075000, 0, 140000 + 0.30 * 500000}}) {
        SCOPED_TRACE(std::string(c.regime) + " " + std::to_string(c.annualGross));
        EXPECT_NEAR(PayrollCalculator::monthlyTds(QString::fromLatin1(c.regime), c.annualEpf, c.annualGross, c.annualPt),
                    c.yearsTax * 1.04 / 12, 1e-9);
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
    const std::vector<PayrollCalculator::Day> days = {
        {day, QStringLiteral("PRESENT"), at(9, 0), at(19, 30)},
        {day.addDays(1), QStringLiteral("LATE"), at(10, 0), at(16, 0, 59)}, // 6 h 0 min: the seconds drop
        {day.addDays(2), QStringLiteral("PRESENT"), at(9, 0), std::nullopt},
        {day.addDays(3), QStringLiteral("ABSENT"), at(18, 0), at(9, 0)}, // out before in: no hours
    };
    const auto f = PayrollCalculator::figures(days, 3, hourly, Money());
    EXPECT_DOUBLE_EQ(f.hoursWorked, 16.5);
    EXPECT_DOUBLE_EQ(f.otHours, 2.5);
    PaySlip slip(kNow);
    PayrollCalculator::fill(slip, hourly, f);
    EXPECT_DOUBLE_EQ(slip.basicPay, 1650);
    EXPECT_DOUBLE_EQ(slip.otPay, 375);

    // No clock times at all: the standard day on each present day, and no overtime.
    const auto plain = PayrollCalculator::figures({{day, QStringLiteral("PRESENT"), {}, {}}}, 20, hourly, Money());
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
    EXPECT_EQ(PayrollCalculator::advanceDue({advance(2000, 8000), advance(1500, 1000), advance(900, 900, "closed")}),
              Money::fromPaise(300000));
    EXPECT_EQ(PayrollCalculator::advanceDue({}), Money());
}

TEST(PayrollCalculator, PresentDaysCountAttendanceAndPaidLeaveOnceWithinTheWorkingDays) {
    const PayMonth march = PayMonth::parse(QStringLiteral("2025-03"));
    const PayMonth april = PayMonth::parse(QStringLiteral("2025-4"));
    EXPECT_EQ(april.key, QStringLiteral("2025-04"));
    EXPECT_EQ(march.last, QDate(2025, 3, 31));
    const auto days = [](const QDate& from, int n, const char* status) {
        std::vector<PayrollCalculator::Day> out;
        for (int i = 0; i < n; ++i) out.push_back({from.addDays(i), QString::fromLatin1(status), {}, {}});
        return out;
    };
    std::vector<PayrollCalculator::Day> mixed = days(QDate(2025, 3, 1), 20, "PRESENT");
    for (const auto& more : {days(QDate(2025, 3, 21), 2, "late"), days(QDate(2025, 3, 23), 1, "ON_DUTY"),
                             days(QDate(2025, 3, 24), 2, "HALF_DAY"), days(QDate(2025, 3, 26), 1, "ABSENT"),
                             days(QDate(2025, 3, 27), 1, "NOT_MARKED")})
        mixed.insert(mixed.end(), more.begin(), more.end());
    const PayrollCalculator::Leave cl{QStringLiteral("CL"), QDate(2025, 3, 30), QDate(2025, 4, 1), 3};

    struct Case {
        const char* name;
        std::vector<PayrollCalculator::Day> days;
        std::vector<PayrollCalculator::Leave> leaves;
        PayMonth month;
        double workingDays;
        double want;
    };
    const Case cases[] = {
        {"mixed statuses", mixed, {}, march, 26, 24},
        {"a leave across the month's end, in March", {}, {cl}, march, 26, 2},
        {"the same leave in April", {}, {cl}, april, 26, 1},
        {"loss-of-pay leave", {}, {{QStringLiteral("lop"), QDate(2025, 3, 3), QDate(2025, 3, 5), 3}}, march, 26, 0},
        {"a half-day leave", {}, {{QStringLiteral("SL"), QDate(2025, 3, 3), QDate(2025, 3, 3), 0.5}}, march, 26, 0.5},
        {"present on a leave day", days(QDate(2025, 3, 30), 1, "PRESENT"), {cl}, march, 26, 2},
        {"more than the working days", days(QDate(2025, 3, 1), 31, "PRESENT"), {}, march, 26, 26},
        {"no working days", mixed, {}, march, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(PayrollCalculator::presentDays(c.days, c.leaves, c.month, c.workingDays), c.want);
    }
}

TEST(PayrollCalculator, ABadMonthOrNegativeWorkingDaysIsRefused) {
    for (const char* text : {"2025", "2025-13", "2025-03-01", "March", "", "2025-0"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(PayMonth::parse(QString::fromLatin1(text)), ValidationException);
    }
    SalaryStructure s = monthlyFixed();
    s.workingDaysPerMonth = -1;
    EXPECT_THROW(PayrollCalculator::figures({}, 0, s, Money()), ValidationException);
    EXPECT_THROW(PayrollCalculator::presentDays({}, {}, PayMonth::parse(QStringLiteral("2025-03")), -1),
                 ValidationException);
}

} // namespace
