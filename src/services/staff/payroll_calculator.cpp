#include "services/staff/payroll_calculator.h"

#include <QSet>
#include <algorithm>

#include "utils/app_exception.h"
#include "utils/round.h"

namespace {

const QString kNegativeWorkingDays = QStringLiteral("Working days per month cannot be below 0.");

Money paisa(double rupees) { return Money::of(round2(rupees)); }

double rupees(Money m) { return m.rupees(); }

void requireWorkingDays(double workingDays) {
    if (workingDays < 0) throw ValidationException(kNegativeWorkingDays);
}

double attendanceWeight(const QString& status) {
    const QString s = status.toUpper();
    if (s == QLatin1String("PRESENT") || s == QLatin1String("ON_DUTY") || s == QLatin1String("LATE")) return 1;
    if (s == QLatin1String("HALF_DAY")) return 0.5;
    return 0;
}

// Slabs of monthly gross: each bound belongs to its lower band.
struct Slab {
    double upTo;
    double tax;
};

double bySlabs(double gross, std::initializer_list<Slab> slabs, double above) {
    for (const Slab& s : slabs)
        if (gross <= s.upTo) return s.tax;
    return above;
}

} // namespace

PayMonth PayMonth::parse(const QString& text) {
    const QStringList parts = text.trimmed().split(u'-');
    bool yearOk = false, monthOk = false;
    const int year = parts.size() == 2 ? parts[0].toInt(&yearOk) : 0;
    const int month = parts.size() == 2 ? parts[1].toInt(&monthOk) : 0;
    if (!yearOk || !monthOk || year < 1 || year > 9999 || month < 1 || month > 12)
        throw ValidationException(QStringLiteral("Not a pay month: ") + text);
    PayMonth m;
    m.first = QDate(year, month, 1);
    m.last = m.first.addMonths(1).addDays(-1);
    m.key = QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
    return m;
}

double PayrollCalculator::presentDays(const std::vector<Day>& days, const std::vector<Leave>& leaves,
                                      const PayMonth& month, double workingDays) {
    requireWorkingDays(workingDays);
    QSet<QDate> onLeave;
    double leaveDays = 0;
    for (const Leave& leave : leaves) {
        if (leave.leaveType.toUpper() == QLatin1String("LOP")) continue;
        const QDate from = std::max(leave.from, month.first);
        const QDate to = std::min(leave.to, month.last);
        if (from > to) continue;
        const double span = double(from.daysTo(to) + 1);
        leaveDays += std::max(0.0, std::min(leave.totalDays, span));
        for (QDate d = from; d <= to; d = d.addDays(1)) onLeave.insert(d);
    }
    double attended = 0;
    for (const Day& day : days) {
        if (day.date < month.first || day.date > month.last || onLeave.contains(day.date)) continue;
        attended += attendanceWeight(day.status);
    }
    return std::clamp(attended + leaveDays, 0.0, workingDays);
}

PayrollCalculator::Figures PayrollCalculator::figures(const std::vector<Day>& days, double presentDays,
                                                      const SalaryStructure& structure, Money advanceDue) {
    const double workingDays = double(structure.workingDaysPerMonth);
    requireWorkingDays(workingDays);
    Figures f;
    f.presentDays = presentDays;
    f.lopDays = std::clamp(workingDays - presentDays, 0.0, workingDays);
    f.advanceDue = advanceDue;
    const double standard = structure.standardHoursPerDay > 0 ? structure.standardHoursPerDay : 8.0;
    for (const Day& day : days) {
        if (!day.checkIn || !day.checkOut) continue;
        const qint64 minutes = day.checkIn->msecsTo(*day.checkOut) / 60000;
        // A check-out before the check-in is a mistyped time, not negative work.
        if (minutes <= 0) continue;
        const double hours = double(minutes) / 60.0;
        f.hoursWorked += hours;
        if (hours > standard) f.otHours += hours - standard;
    }
    if (f.hoursWorked == 0) f.hoursWorked = standard * presentDays;
    return f;
}

Money PayrollCalculator::advanceDue(const std::vector<SalaryAdvance>& advances) {
    Money due;
    for (const SalaryAdvance& a : advances) {
        if (a.isDeleted || a.status != QLatin1String("active")) continue;
        due += std::max(Money(), std::min(paisa(a.emiAmount), paisa(a.balanceAmount)));
    }
    return due;
}

void PayrollCalculator::fill(PaySlip& slip, const SalaryStructure& s, const Figures& f) {
    const double workingDays = double(s.workingDaysPerMonth);
    const double ratio = workingDays > 0 ? f.presentDays / workingDays : 0.0;
    const QString& type = s.salaryType;
    const bool daily = type == QLatin1String("daily_wage");
    const bool hourly = type == QLatin1String("hourly");
    const bool consolidated = type == QLatin1String("consolidated");

    Money basic, grade, da, hra, otPay, lop;
    Money allowances[6];
    Money incentive;
    const double allowanceAmounts[6] = {s.conveyance, s.specialAllowance, s.medicalAllowance,
                                        s.childEduAllowance, s.lta, s.nightShiftAllowance};
    if (!consolidated) {
        for (int i = 0; i < 6; ++i) allowances[i] = paisa(allowanceAmounts[i] * ratio);
        incentive = paisa(s.incentiveAmount * ratio);
    }
    if (!daily) otPay = paisa(s.otRatePerHour * f.otHours);
    if (daily) {
        basic = paisa(s.dailyWageRate * f.presentDays);
    } else if (hourly) {
        basic = paisa(s.hourlyRate * f.hoursWorked);
    } else if (consolidated) {
        basic = paisa(s.grossMonthly * ratio);
        if (workingDays > 0) lop = paisa(s.grossMonthly / workingDays * f.lopDays);
    } else { // "monthly_fixed" and any other type: component by component
        const double fullDa = s.basicPay * s.daPercent / 100.0;
        const double fullHra = (s.basicPay + fullDa) * s.hraPercent / 100.0;
        double fullGross = s.basicPay + s.gradePay + fullDa + fullHra + s.incentiveAmount;
        for (double a : allowanceAmounts) fullGross += a;
        basic = paisa(s.basicPay * ratio);
        grade = paisa(s.gradePay * ratio);
        da = paisa(fullDa * ratio);
        hra = paisa(fullHra * ratio);
        if (workingDays > 0) lop = paisa(fullGross / workingDays * f.lopDays);
    }

    // The gross is what the slip's own rows add up to; the loss of pay is already out of it.
    Money gross = basic + grade + da + hra + otPay + incentive;
    for (Money a : allowances) gross += a;

    Money epfEmployee, eps, epfEmployer, edli;
    if (s.isPfApplicable) {
        const double pfWage = std::clamp(rupees(basic + da), 0.0, 15000.0);
        epfEmployee = paisa(0.12 * pfWage);
        eps = paisa(0.0833 * pfWage);
        epfEmployer = paisa(0.0367 * pfWage) + eps;
        edli = paisa(0.005 * pfWage);
    }
    Money esiEmployee, esiEmployer;
    if (s.isEsiApplicable && gross <= Money::fromPaise(2100000)) {
        esiEmployee = paisa(0.0075 * rupees(gross));
        esiEmployer = paisa(0.0325 * rupees(gross));
    }
    const Money pt = s.isPtApplicable ? paisa(professionalTax(slip.state, rupees(gross))) : Money();
    const Money tds = s.isTdsApplicable ? paisa(monthlyTds(slip.taxRegime, rupees(epfEmployee) * 12,
                                                           rupees(gross) * 12, rupees(pt) * 12))
                                        : Money();
    const Money statutory = epfEmployee + esiEmployee + pt + tds;
    // Recovery never takes the net pay below 0.
    const Money room = std::max(Money(), gross - statutory);
    const Money recovery = std::clamp(f.advanceDue, Money(), room);
    const Money deductions = statutory + recovery;
    const Money gratuity = paisa(0.0481 * rupees(basic));

    slip.workingDays = s.workingDaysPerMonth;
    slip.presentDays = f.presentDays;
    slip.lopDays = f.lopDays;
    slip.otHours = f.otHours;
    slip.pieceCount = 0;
    slip.basicPay = rupees(basic);
    slip.gradePay = rupees(grade);
    slip.da = rupees(da);
    slip.hra = rupees(hra);
    slip.conveyance = rupees(allowances[0]);
    slip.specialAllowance = rupees(allowances[1]);
    slip.medicalAllowance = rupees(allowances[2]);
    slip.childEduAllowance = rupees(allowances[3]);
    slip.lta = rupees(allowances[4]);
    slip.nightShiftAllowance = rupees(allowances[5]);
    slip.otPay = rupees(otPay);
    slip.incentive = rupees(incentive);
    slip.commission = 0;
    slip.bonus = 0;
    slip.customEarningsJson = QStringLiteral("[]");
    slip.customDeductionsJson = QStringLiteral("[]");
    slip.grossEarnings = rupees(gross);
    slip.lopDeduction = rupees(lop);
    slip.epfEmployee = rupees(epfEmployee);
    slip.esiEmployee = rupees(esiEmployee);
    slip.professionalTax = rupees(pt);
    slip.tds = rupees(tds);
    slip.advanceRecovery = rupees(recovery);
    slip.totalDeductions = rupees(deductions);
    slip.netPay = rupees(gross - deductions);
    slip.epfEmployer = rupees(epfEmployer);
    slip.epfEPS = rupees(eps);
    slip.edli = rupees(edli);
    slip.esiEmployer = rupees(esiEmployer);
    slip.gratuity = rupees(gratuity);
    slip.totalCTCThisMonth = rupees(gross + epfEmployer + esiEmployer + gratuity);
}

double PayrollCalculator::professionalTax(const QString& state, double gross) {
    const QString s = state.trimmed().toLower();
    const auto is = [&s](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(), [&s](const char* n) { return s == QLatin1String(n); });
    };
    if (is({"maharashtra", "mh"})) return bySlabs(gross, {{7500, 0}, {10000, 175}}, 200);
    if (is({"karnataka", "ka"})) return bySlabs(gross, {{15000, 0}, {19999, 150}}, 200);
    if (is({"west bengal", "wb"})) return bySlabs(gross, {{10000, 0}, {15000, 110}, {25000, 130}, {40000, 150}}, 200);
    if (is({"andhra pradesh", "ap", "telangana", "tg", "ts"})) return bySlabs(gross, {{15000, 0}, {20000, 150}}, 200);
    if (is({"gujarat", "gj"})) return bySlabs(gross, {{12000, 0}}, 200);
    return 0;
}

double PayrollCalculator::monthlyTds(const QString& taxRegime, double annualEpf, double annualGross, double annualPt) {
    double tax = 0;
    if (taxRegime == QLatin1String("old_regime")) {
        const double taxable = std::max(0.0, annualGross - 50000 - std::clamp(annualEpf, 0.0, 150000.0) - annualPt);
        if (taxable > 500000)
            tax = taxable <= 1000000 ? 12500 + 0.20 * (taxable - 500000) : 112500 + 0.30 * (taxable - 1000000);
    } else {
        const double taxable = std::max(0.0, annualGross - 75000);
        if (taxable > 700000) {
            if (taxable <= 1000000)
                tax = 20000 + 0.10 * (taxable - 700000);
            else if (taxable <= 1200000)
                tax = 50000 + 0.15 * (taxable - 1000000);
            else if (taxable <= 1500000)
                tax = 80000 + 0.20 * (taxable - 1200000);
            else
                tax = 140000 + 0.30 * (taxable - 1500000);
        }
    }
    return tax * 1.04 / 12.0;
}
